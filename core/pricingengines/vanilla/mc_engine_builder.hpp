// McEngineBuilder: the options every vanilla Monte Carlo engine builder takes
// (steps, samples or tolerance, sample cap, seed, antithetic draws) and the
// checks they all make before building. Each builder derives from it with
// itself as Derived, so the setters chain on the builder's own type.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "core/error.hpp"
#include "core/types.hpp"

namespace orvane {

template <class Derived, class Process>
class McEngineBuilder {
public:
    explicit McEngineBuilder(std::shared_ptr<Process> process) : process_(std::move(process)) {}

    Derived& with_steps(std::size_t steps) { return set(steps_, steps); }
    Derived& with_steps_per_year(std::size_t steps) { return set(steps_per_year_, steps); }
    Derived& with_samples(std::size_t samples) { return set(samples_, samples); }
    Derived& with_absolute_tolerance(Real tolerance) { return set(tolerance_, tolerance); }
    Derived& with_max_samples(std::size_t samples) { return set(max_samples_, samples); }
    Derived& with_seed(std::uint32_t seed) { return set(seed_, seed); }
    Derived& with_antithetic_variate(bool flag = true) { return set(antithetic_, flag); }

protected:
    // "number of steps not given", "number of steps overspecified", "number
    // of samples already set".
    void check_steps_and_samples() const {
        ORV_REQUIRE(steps_ || steps_per_year_, "number of steps not given");
        ORV_REQUIRE(!(steps_ && steps_per_year_), "number of steps overspecified");
        ORV_REQUIRE(!(samples_ && tolerance_), "number of samples already set");
    }

    template <class T, class V>
    Derived& set(T& field, V value) {
        field = value;
        return static_cast<Derived&>(*this);
    }

    std::shared_ptr<Process> process_;
    std::optional<std::size_t> steps_;
    std::optional<std::size_t> steps_per_year_;
    std::optional<std::size_t> samples_;
    std::optional<Real> tolerance_;
    std::optional<std::size_t> max_samples_;
    std::uint32_t seed_ = 0;
    bool antithetic_ = false;
};

}  // namespace orvane
