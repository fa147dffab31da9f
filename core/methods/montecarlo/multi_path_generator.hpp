// MultiPathGenerator: draws multi-paths of a multi-factor process from a
// Gaussian sequence generator read time-major: the factors' shocks of step 1,
// then those of step 2, and so on (no Brownian bridge).
//
// Like PathGenerator it owns one multi-path buffer, a state buffer and a shock
// buffer, and hands out a reference to the multi-path: drawing allocates
// nothing (processes that override initial_values_into, as Heston does).
// As there, an engine that holds the process's inputs fixed for one
// calculation calls `tabulate_steps` first, so that the state-independent
// step data is computed once for the grid.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "core/math/randomnumbers/pseudo_random.hpp"
#include "core/math/randomnumbers/rng_traits.hpp"
#include "core/math/time_grid.hpp"
#include "core/methods/montecarlo/multi_path.hpp"
#include "core/methods/montecarlo/sample.hpp"
#include "core/processes/stochastic_process.hpp"

namespace orvane {

namespace multi_path_generator_detail {
[[noreturn]] void fail_brownian_bridge();
[[noreturn]] void fail_no_times();
[[noreturn]] void fail_dimension(std::size_t dimension, std::size_t factors, std::size_t steps);
}  // namespace multi_path_generator_detail

template <SequenceGenerator GSG>
class MultiPathGenerator {
public:
    using sample_type = Sample<MultiPath>;
    using path_type = MultiPath;
    using generator_type = GSG;

    // Refuses a Brownian bridge, a grid of fewer than two times ("no times
    // given") and a generator whose dimension is not steps * factors; a
    // process of no state variable fails with "number of asset must be
    // positive".
    MultiPathGenerator(std::shared_ptr<const StochasticProcess> process, TimeGrid time_grid, GSG generator,
                       bool brownian_bridge);

    // A fresh multi-path (antithetic false), or the one from the negated last
    // sequence: zeros before the first draw, which is not checked. Errors of
    // the generator and the process pass through.
    const sample_type& generate(bool antithetic);

    // From now on the process's inputs are taken as fixed: its steps over the
    // grid are prepared once (see MultiGridEvolver) and every draw uses them.
    // Only for a generator that lives within one calculation.
    void tabulate_steps() { evolver_ = process_->grid_evolver(time_grid_->times(), time_grid_->steps()); }
    [[nodiscard]] bool steps_tabulated() const noexcept { return evolver_ != nullptr; }

    [[nodiscard]] std::size_t dimension() const noexcept { return generator_.dimension(); }
    [[nodiscard]] const TimeGrid& time_grid() const noexcept { return *time_grid_; }
    [[nodiscard]] const GSG& generator() const noexcept { return generator_; }
    [[nodiscard]] const std::shared_ptr<const StochasticProcess>& process() const noexcept { return process_; }

private:
    [[nodiscard]] static std::shared_ptr<const TimeGrid> checked_grid(const StochasticProcess& process,
                                                                      TimeGrid time_grid, const GSG& generator,
                                                                      bool brownian_bridge);

    GSG generator_;
    std::shared_ptr<const StochasticProcess> process_;
    std::shared_ptr<const TimeGrid> time_grid_;
    std::size_t factors_;
    sample_type next_;
    std::vector<Real> state_;
    std::vector<Real> shocks_;  // one step's negated shocks for an antithetic draw
    std::shared_ptr<const MultiGridEvolver> evolver_;
};

// ---- implementation ----

template <SequenceGenerator GSG>
std::shared_ptr<const TimeGrid> MultiPathGenerator<GSG>::checked_grid(const StochasticProcess& process,
                                                                      TimeGrid time_grid, const GSG& generator,
                                                                      bool brownian_bridge) {
    if (brownian_bridge) multi_path_generator_detail::fail_brownian_bridge();
    if (time_grid.size() < 2) multi_path_generator_detail::fail_no_times();
    const std::size_t steps = time_grid.size() - 1;
    const std::size_t factors = process.factors();
    if (steps * factors != generator.dimension() || (factors != 0 && steps > generator.dimension() / factors))
        multi_path_generator_detail::fail_dimension(generator.dimension(), factors, steps);
    return std::make_shared<const TimeGrid>(std::move(time_grid));
}

template <SequenceGenerator GSG>
MultiPathGenerator<GSG>::MultiPathGenerator(std::shared_ptr<const StochasticProcess> process, TimeGrid time_grid,
                                            GSG generator, bool brownian_bridge)
    : generator_(std::move(generator)),
      process_(std::move(process)),
      time_grid_(checked_grid(*process_, std::move(time_grid), generator_, brownian_bridge)),
      factors_(process_->factors()),
      next_{MultiPath(process_->size(), time_grid_), 1.0},
      state_(process_->size(), 0.0),
      shocks_(factors_, 0.0) {}

template <SequenceGenerator GSG>
auto MultiPathGenerator<GSG>::generate(bool antithetic) -> const sample_type& {
    const auto& sequence = antithetic ? generator_.last_sequence() : generator_.next_sequence();
    const auto& z = sequence.value;
    next_.weight = sequence.weight;

    MultiPath& paths = next_.value;
    const std::size_t size = state_.size();
    const std::span<Real> state(state_);
    process_->initial_values_into(state);
    for (std::size_t j = 0; j < size; ++j) paths[j][0] = state[j];

    const auto times = time_grid_->times();
    const auto dt = time_grid_->steps();
    const std::size_t n = times.size();
    for (std::size_t i = 1; i < n; ++i) {
        const std::size_t offset = (i - 1) * factors_;
        std::span<const Real> dw(z.data() + offset, factors_);
        if (antithetic) {
            for (std::size_t k = 0; k < factors_; ++k) shocks_[k] = -z[offset + k];
            dw = shocks_;
        }
        if (evolver_) {
            evolver_->evolve_step(i - 1, state, dw, state);
        } else {
            process_->evolve_into(times[i - 1], state, dt[i - 1], dw, state);
        }
        for (std::size_t j = 0; j < size; ++j) paths[j][i] = state[j];
    }
    return next_;
}

// The pseudo-random instance is compiled once, in multi_path_generator.cpp.
extern template class MultiPathGenerator<PseudoRandom::rsg_type>;

}  // namespace orvane
