// The chart submodule's indicator functions (registry makers).
#pragma once

#include <Python.h>

namespace orvane::py {

// Each is defined in indicators.cpp as a single function_entry call. The argument is ignored
// there; it is present so that all makers have the same function type.
PyObject* adx_entry(PyObject*);
PyObject* sma_entry(PyObject*);
PyObject* ema_entry(PyObject*);
PyObject* vwap_entry(PyObject*);
PyObject* obv_entry(PyObject*);
PyObject* true_range_entry(PyObject*);
PyObject* atr_entry(PyObject*);
PyObject* williams_r_entry(PyObject*);
PyObject* volume_bars_entry(PyObject*);
PyObject* bollinger_bands_entry(PyObject*);
PyObject* keltner_channels_entry(PyObject*);
PyObject* rsi_entry(PyObject*);
PyObject* kd_entry(PyObject*);
PyObject* macd_entry(PyObject*);

}  // namespace orvane::py
