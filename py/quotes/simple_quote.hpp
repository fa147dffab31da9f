// The Python SimpleQuote (submodule `quotes`).
#pragma once

#include <Python.h>

#include <memory>

#include "core/patterns/handle.hpp"
#include "core/quotes/quote.hpp"
#include "core/quotes/simple_quote.hpp"

namespace orvane::py {

struct PySimpleQuote {
    static constexpr const char* python_module = "orvane.quotes";
    static constexpr const char* python_name = "SimpleQuote";
    static PyTypeObject* create_type();

    std::shared_ptr<SimpleQuote> inner;

    // A new handle linked to this object's core quote. Every call builds a
    // separate handle; all reach the same quote, so a later set_value from
    // Python is seen through each of them.
    [[nodiscard]] Handle<Quote> handle() const { return Handle<Quote>(inner); }
};

}  // namespace orvane::py
