// The chart submodule's result classes: ChartSeries and the records of
// multi-line indicators. They have no constructor, are immutable and any
// thread may read them; every property read returns a new copy.
#pragma once

#include <Python.h>

#include "core/chart/adx.hpp"
#include "core/chart/bands_rsi.hpp"
#include "core/chart/chart_series.hpp"
#include "core/chart/kd_macd.hpp"
#include "core/chart/keltner.hpp"
#include "core/chart/trend_volume.hpp"

namespace orvane::py {

struct PyChartSeries {
    static constexpr const char* python_module = "orvane.chart";
    static constexpr const char* python_name = "ChartSeries";
    static constexpr bool unsendable = false;
    static PyTypeObject* create_type();

    chart::ChartSeries inner;
};

struct PyAdx {
    static constexpr const char* python_module = "orvane.chart";
    static constexpr const char* python_name = "Adx";
    static constexpr bool unsendable = false;
    static PyTypeObject* create_type();

    chart::Adx inner;
};

struct PyVolumeBars {
    static constexpr const char* python_module = "orvane.chart";
    static constexpr const char* python_name = "VolumeBars";
    static constexpr bool unsendable = false;
    static PyTypeObject* create_type();

    chart::VolumeBars inner;
};

struct PyBollingerBands {
    static constexpr const char* python_module = "orvane.chart";
    static constexpr const char* python_name = "BollingerBands";
    static constexpr bool unsendable = false;
    static PyTypeObject* create_type();

    chart::BollingerBands inner;
};

struct PyKeltnerChannels {
    static constexpr const char* python_module = "orvane.chart";
    static constexpr const char* python_name = "KeltnerChannels";
    static constexpr bool unsendable = false;
    static PyTypeObject* create_type();

    chart::KeltnerChannels inner;
};

struct PyKd {
    static constexpr const char* python_module = "orvane.chart";
    static constexpr const char* python_name = "Kd";
    static constexpr bool unsendable = false;
    static PyTypeObject* create_type();

    chart::Kd inner;
};

struct PyMacd {
    static constexpr const char* python_module = "orvane.chart";
    static constexpr const char* python_name = "Macd";
    static constexpr bool unsendable = false;
    static PyTypeObject* create_type();

    chart::Macd inner;
};

}  // namespace orvane::py
