// The global calibration methods of submodule `optimization`:
// DifferentialEvolution, ParticleSwarm, HybridSimulatedAnnealing and Firefly.
// Each holds one core global method, built at construction; a calibration
// lends it by reference and the run's result stays in it (last_result).
#pragma once

#include <Python.h>

#include "core/math/optimization/global.hpp"

namespace orvane::py {

struct PyDifferentialEvolution {
    static constexpr const char* python_module = "orvane.optimization";
    static constexpr const char* python_name = "DifferentialEvolution";
    static PyTypeObject* create_type();

    DifferentialEvolution method;
};

struct PyParticleSwarm {
    static constexpr const char* python_module = "orvane.optimization";
    static constexpr const char* python_name = "ParticleSwarm";
    static PyTypeObject* create_type();

    ParticleSwarm method;
};

struct PyHybridSimulatedAnnealing {
    static constexpr const char* python_module = "orvane.optimization";
    static constexpr const char* python_name = "HybridSimulatedAnnealing";
    static PyTypeObject* create_type();

    HybridSimulatedAnnealing method;
};

struct PyFirefly {
    static constexpr const char* python_module = "orvane.optimization";
    static constexpr const char* python_name = "Firefly";
    static PyTypeObject* create_type();

    Firefly method;
};

}  // namespace orvane::py
