// The Python SimpleQuote (submodule `quotes`).
#pragma once

#include <Python.h>

#include <memory>
#include <vector>

#include "core/patterns/handle.hpp"
#include "core/quotes/quote.hpp"
#include "core/quotes/simple_quote.hpp"
#include "py/toolkit/instance.hpp"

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

// A `SimpleQuote` argument of a curve, helper or instrument: a fresh handle
// registered with the caller's quote (SimpleQuote.handle), so later
// set_value calls re-drive whatever is built on it. (A plain float rate is
// passed as a double and wrapped by the core.)
struct QuoteArg {
    Handle<Quote> handle;
};
// A `SimpleQuote` or None (an optional quote): None gives an empty handle,
// which the core reads as zero where the quote is optional.
struct OptionalQuoteArg {
    Handle<Quote> handle;
};

template <>
struct Arg<QuoteArg> {
    static QuoteArg load(PyObject* o, const char* arg) { return QuoteArg{Ref<PySimpleQuote>::acquire(o, arg)->handle()}; }
};
template <>
struct Arg<OptionalQuoteArg> {
    static OptionalQuoteArg load(PyObject* o, const char* arg) {
        if (o == Py_None) return OptionalQuoteArg{Handle<Quote>::empty()};
        return OptionalQuoteArg{Ref<PySimpleQuote>::acquire(o, arg)->handle()};
    }
};

// The quote-handle collector shared by every binding that takes a list (or
// a grid, row by row) of SimpleQuote objects: one new handle per quote, in
// order, each reaching the caller's quote.
[[nodiscard]] std::vector<Handle<Quote>> quote_handles(const std::vector<Ref<PySimpleQuote>>& quotes);
[[nodiscard]] std::vector<std::vector<Handle<Quote>>> quote_handle_rows(
    const std::vector<std::vector<Ref<PySimpleQuote>>>& rows);

}  // namespace orvane::py
