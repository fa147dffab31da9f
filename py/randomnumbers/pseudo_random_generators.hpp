// The pseudo-random classes of the `randomnumbers` submodule: uniform and
// Gaussian scalars and sequences over MT19937. Each object owns its generator
// by value; nothing is shared between objects.
#pragma once

#include <Python.h>

#include <cmath>

#include "core/math/randomnumbers/mersenne_twister_uniform_rng.hpp"
#include "core/math/randomnumbers/pseudo_random.hpp"
#include "core/math/randomnumbers/random_sequence_generator.hpp"

namespace orvane::py {

struct PyUniformRandomGenerator {
    static constexpr const char* python_module = "orvane.randomnumbers";
    static constexpr const char* python_name = "UniformRandomGenerator";
    static PyTypeObject* create_type();

    MersenneTwisterUniformRng rng;
};

struct PyGaussianRandomGenerator {
    static constexpr const char* python_module = "orvane.randomnumbers";
    static constexpr const char* python_name = "GaussianRandomGenerator";
    static PyTypeObject* create_type();

    bool has_cached = false;
    double cached = 0.0;
    MersenneTwisterUniformRng rng;

    // The polar Box-Muller transform: the first uniform of an accepted pair
    // gives the returned deviate, the second the cached one.
    double next_gaussian() noexcept {
        const bool had_cached = has_cached;
        has_cached = false;
        if (had_cached) return cached;
        double x1, x2, r;
        do {
            const double u1 = rng.next_real();
            const double u2 = rng.next_real();
            x1 = 2.0 * u1 - 1.0;
            x2 = 2.0 * u2 - 1.0;
            r = x1 * x1 + x2 * x2;
        } while (!(r < 1.0 && r != 0.0));
        const double f = std::sqrt((std::log(r) * -2.0) / r);
        cached = x2 * f;
        has_cached = true;
        return x1 * f;
    }
};

struct PyUniformRandomSequenceGenerator {
    static constexpr const char* python_module = "orvane.randomnumbers";
    static constexpr const char* python_name = "UniformRandomSequenceGenerator";
    static PyTypeObject* create_type();

    RandomSequenceGenerator inner;
};

struct PyGaussianRandomSequenceGenerator {
    static constexpr const char* python_module = "orvane.randomnumbers";
    static constexpr const char* python_name = "GaussianRandomSequenceGenerator";
    static PyTypeObject* create_type();

    PseudoRandom::rsg_type inner;
};

}  // namespace orvane::py
