// The chart submodule's result classes: ChartSeries and the records of
// multi-line indicators. They have no constructor, are immutable and any
// thread may read them. Being immutable, they share their storage: a line
// read from a record is a ChartSeries over the record's own values, and only
// `values` (a fresh array each time) copies.
#pragma once

#include <Python.h>

#include <memory>
#include <utility>

#include "core/chart/adx.hpp"
#include "core/chart/bands_rsi.hpp"
#include "core/chart/chart_series.hpp"
#include "core/chart/kd_macd.hpp"
#include "core/chart/keltner.hpp"
#include "core/chart/trend_volume.hpp"

namespace orvane::py {

// An immutable result held behind a shared pointer, so that its parts can be
// handed out without a copy.
template <class T>
struct SharedResult {
    SharedResult(T value) : inner(std::make_shared<const T>(std::move(value))) {}  // NOLINT: implicit by design
    explicit SharedResult(std::shared_ptr<const T> shared) noexcept : inner(std::move(shared)) {}
    std::shared_ptr<const T> inner;
};

struct PyChartSeries : SharedResult<chart::ChartSeries> {
    using SharedResult::SharedResult;
    static constexpr const char* python_module = "orvane.chart";
    static constexpr const char* python_name = "ChartSeries";
    static constexpr bool unsendable = false;
    static PyTypeObject* create_type();

};

struct PyAdx : SharedResult<chart::Adx> {
    using SharedResult::SharedResult;
    static constexpr const char* python_module = "orvane.chart";
    static constexpr const char* python_name = "Adx";
    static constexpr bool unsendable = false;
    static PyTypeObject* create_type();

};

struct PyVolumeBars : SharedResult<chart::VolumeBars> {
    using SharedResult::SharedResult;
    static constexpr const char* python_module = "orvane.chart";
    static constexpr const char* python_name = "VolumeBars";
    static constexpr bool unsendable = false;
    static PyTypeObject* create_type();

};

struct PyBollingerBands : SharedResult<chart::BollingerBands> {
    using SharedResult::SharedResult;
    static constexpr const char* python_module = "orvane.chart";
    static constexpr const char* python_name = "BollingerBands";
    static constexpr bool unsendable = false;
    static PyTypeObject* create_type();

};

struct PyKeltnerChannels : SharedResult<chart::KeltnerChannels> {
    using SharedResult::SharedResult;
    static constexpr const char* python_module = "orvane.chart";
    static constexpr const char* python_name = "KeltnerChannels";
    static constexpr bool unsendable = false;
    static PyTypeObject* create_type();

};

struct PyKd : SharedResult<chart::Kd> {
    using SharedResult::SharedResult;
    static constexpr const char* python_module = "orvane.chart";
    static constexpr const char* python_name = "Kd";
    static constexpr bool unsendable = false;
    static PyTypeObject* create_type();

};

struct PyMacd : SharedResult<chart::Macd> {
    using SharedResult::SharedResult;
    static constexpr const char* python_module = "orvane.chart";
    static constexpr const char* python_name = "Macd";
    static constexpr bool unsendable = false;
    static PyTypeObject* create_type();

};

}  // namespace orvane::py
