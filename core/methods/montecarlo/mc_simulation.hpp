// McSimulation: the driver of the Monte Carlo engines. `calculate` builds a
// fresh MonteCarloModel and runs it either for a fixed number of samples or,
// in batches, until the error estimate of the mean falls to a tolerance.
// Every `calculate` starts from zero samples; the model stays in place after
// the run (successful or not) for the accessors to read.
//
// Example:
//   McSimulation<PathGenerator<PseudoRandom::rsg_type>, PathPricer<Path>> simulation(true, false);
//   simulation.calculate(std::move(generator), pricer, 1e-3, std::nullopt, 100000);
#pragma once

#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <optional>
#include <utility>

#include "core/math/comparison.hpp"
#include "core/math/randomnumbers/generic_low_discrepancy.hpp"
#include "core/math/randomnumbers/pseudo_random.hpp"
#include "core/math/statistics/general_statistics.hpp"
#include "core/methods/montecarlo/monte_carlo_model.hpp"
#include "core/methods/montecarlo/multi_path.hpp"
#include "core/methods/montecarlo/multi_path_generator.hpp"
#include "core/methods/montecarlo/path.hpp"
#include "core/methods/montecarlo/path_generator.hpp"
#include "core/methods/montecarlo/path_pricer.hpp"

namespace orvane {

namespace mc_simulation_detail {
[[noreturn]] void fail_max_samples(std::size_t max_samples, Real error, Real tolerance);
[[noreturn]] void fail_not_initialized();
[[noreturn]] void fail_no_stopping_rule();
[[noreturn]] void fail_control_variate();
}  // namespace mc_simulation_detail

template <class PG, class P, class S = GeneralStatistics>
class McSimulation {
public:
    using model_type = MonteCarloModel<PG, P, S>;

    // The control-variate flag is kept only to be refused by `calculate`.
    McSimulation(bool antithetic_variate, bool control_variate)
        : antithetic_variate_(antithetic_variate), control_variate_(control_variate) {}

    // A tolerance takes precedence over a sample count. Fails with "neither
    // tolerance nor number of samples set", "control variate not supported",
    // "max number of samples ({}) reached, while error ({}) is still above
    // tolerance ({})", "empty sample set" for a fixed run of 0 samples, and
    // with the errors of the model and the accumulator.
    void calculate(PG path_generator, std::shared_ptr<P> path_pricer, std::optional<Real> required_tolerance,
                   std::optional<std::size_t> required_samples, std::optional<std::size_t> max_samples);

    // Both fail with "Monte Carlo model not initialized" before any calculate.
    [[nodiscard]] Real error_estimate() const { return sample_accumulator().error_estimate(); }
    [[nodiscard]] const S& sample_accumulator() const {
        if (!model_) mc_simulation_detail::fail_not_initialized();
        return model_->sample_accumulator();
    }

    [[nodiscard]] const std::optional<model_type>& model() const noexcept { return model_; }
    [[nodiscard]] bool antithetic_variate() const noexcept { return antithetic_variate_; }
    [[nodiscard]] bool control_variate() const noexcept { return control_variate_; }

    // The batch of the first error check, and the least batch after it.
    static constexpr std::size_t MIN_SAMPLES = 1023;

private:
    void value_with_tolerance(Real tolerance, std::size_t max_samples);

    std::optional<model_type> model_;
    bool antithetic_variate_;
    bool control_variate_;
};

// ---- implementation ----

template <class PG, class P, class S>
void McSimulation<PG, P, S>::calculate(PG path_generator, std::shared_ptr<P> path_pricer,
                                       std::optional<Real> required_tolerance,
                                       std::optional<std::size_t> required_samples,
                                       std::optional<std::size_t> max_samples) {
    if (!required_tolerance && !required_samples) mc_simulation_detail::fail_no_stopping_rule();
    if (control_variate_) mc_simulation_detail::fail_control_variate();
    model_.reset();
    model_.emplace(std::move(path_generator), std::move(path_pricer), S(), antithetic_variate_);
    if (required_tolerance) {
        value_with_tolerance(*required_tolerance, max_samples.value_or(std::numeric_limits<std::size_t>::max()));
    } else {
        model_->add_samples(*required_samples);
        // a run of 0 samples fails as the accumulator's mean does: "empty sample set"
        if (model_->sample_accumulator().samples() == 0) (void)model_->sample_accumulator().mean();
    }
}

template <class PG, class P, class S>
void McSimulation<PG, P, S>::value_with_tolerance(Real tolerance, std::size_t max_samples) {
    model_->add_samples(MIN_SAMPLES);
    std::size_t count = model_->sample_accumulator().samples();
    Real error = model_->sample_accumulator().error_estimate();
    // a NaN error estimate ends the loop as converged
    while (tolerance < error) {
        if (count >= max_samples) mc_simulation_detail::fail_max_samples(max_samples, error, tolerance);
        // 80% of the count at which an error falling as 1/sqrt(N) meets the
        // tolerance, but at least MIN_SAMPLES more
        Real order = error * error / tolerance / tolerance;
        Real next = order * static_cast<Real>(count) * 0.8 - static_cast<Real>(count);
        if (std::isnan(next) || next < static_cast<Real>(MIN_SAMPLES)) next = static_cast<Real>(MIN_SAMPLES);
        const std::size_t batch = std::min(max_samples - count, saturating_cast<std::size_t>(next));
        model_->add_samples(batch);
        count += batch;
        error = model_->sample_accumulator().error_estimate();
    }
}

// The instances of the engines: single paths over pseudo-random and Sobol
// draws, multi-paths over pseudo-random draws, each behind the pricer
// interface, are compiled once in mc_simulation.cpp.
extern template class MonteCarloModel<PathGenerator<PseudoRandom::rsg_type>, PathPricer<Path>, GeneralStatistics>;
extern template class MonteCarloModel<PathGenerator<GenericLowDiscrepancy<>::rsg_type>, PathPricer<Path>,
                                      GeneralStatistics>;
extern template class MonteCarloModel<MultiPathGenerator<PseudoRandom::rsg_type>, PathPricer<MultiPath>,
                                      GeneralStatistics>;
extern template class McSimulation<PathGenerator<PseudoRandom::rsg_type>, PathPricer<Path>, GeneralStatistics>;
extern template class McSimulation<PathGenerator<GenericLowDiscrepancy<>::rsg_type>, PathPricer<Path>,
                                   GeneralStatistics>;
extern template class McSimulation<MultiPathGenerator<PseudoRandom::rsg_type>, PathPricer<MultiPath>,
                                   GeneralStatistics>;

}  // namespace orvane
