// The Python exercise schedules (submodule `instruments`): EuropeanExercise
// (one date) and BermudanExercise (a sorted list of dates). Each holds one
// shared core exercise; the options and swaptions built from them share that
// very object.
#pragma once

#include <Python.h>

#include <memory>

#include "core/instruments/exercise.hpp"

namespace orvane::py {

struct PyEuropeanExercise {
    static constexpr const char* python_module = "orvane.instruments";
    static constexpr const char* python_name = "EuropeanExercise";
    static PyTypeObject* create_type();

    std::shared_ptr<const EuropeanExercise> inner;
};

struct PyBermudanExercise {
    static constexpr const char* python_module = "orvane.instruments";
    static constexpr const char* python_name = "BermudanExercise";
    static PyTypeObject* create_type();

    std::shared_ptr<const BermudanExercise> inner;
};

}  // namespace orvane::py
