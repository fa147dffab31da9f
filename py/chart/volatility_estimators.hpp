// The chart submodule's volatility estimators: their result records and
// functions (registry makers), and the dated OHLC bars of interval_prices.
#pragma once

#include <Python.h>

#include "core/chart/interval_price.hpp"
#include "core/chart/volatility_estimators.hpp"
#include "core/time/date.hpp"

namespace orvane::py {

struct PyOhlcOvernightEstimates {
    static constexpr const char* python_module = "orvane.chart";
    static constexpr const char* python_name = "OhlcOvernightEstimates";
    static constexpr bool unsendable = false;
    static PyTypeObject* create_type();

    chart::OhlcOvernightEstimates inner;
};

struct PyOhlcPointEstimates {
    static constexpr const char* python_module = "orvane.chart";
    static constexpr const char* python_name = "OhlcPointEstimates";
    static constexpr bool unsendable = false;
    static PyTypeObject* create_type();

    chart::OhlcPointEstimates inner;
};

// One validated bar and its date; `date` reads as a new Date each time.
struct PyDatedIntervalPrice {
    static constexpr const char* python_module = "orvane.chart";
    static constexpr const char* python_name = "DatedIntervalPrice";
    static constexpr bool unsendable = false;
    static PyTypeObject* create_type();

    Date date;
    chart::IntervalPrice bar;
};

PyObject* simple_local_volatility_entry(PyObject*);
PyObject* simple_local_volatility_constant_fraction_entry(PyObject*);
PyObject* constant_volatility_entry(PyObject*);
PyObject* ohlc_overnight_volatility_entry(PyObject*);
PyObject* ohlc_overnight_volatility_constant_fraction_entry(PyObject*);
PyObject* ohlc_point_volatility_entry(PyObject*);
PyObject* ohlc_point_volatility_constant_fraction_entry(PyObject*);
PyObject* interval_prices_entry(PyObject*);

}  // namespace orvane::py
