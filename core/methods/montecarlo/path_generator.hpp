// PathGenerator: draws paths of a one-dimensional process on a time grid from
// a Gaussian sequence generator, one standard normal shock per step in time
// order (direct copy of the sequence; no Brownian bridge).
//
// The generator owns one path buffer and hands out a reference to it: a draw
// overwrites the previous path and allocates nothing. A caller that keeps a
// path copies it.
//
// By default every step asks the process afresh, so a draw sees the process's
// current inputs. An engine that holds the inputs fixed for one calculation
// calls `tabulate_steps` first: the process's state-independent step data is
// then computed once for the grid and reused by every path (the same paths,
// bit for bit, at a fraction of the cost).
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <utility>

#include "core/math/randomnumbers/generic_low_discrepancy.hpp"
#include "core/math/randomnumbers/pseudo_random.hpp"
#include "core/math/randomnumbers/rng_traits.hpp"
#include "core/math/time_grid.hpp"
#include "core/methods/montecarlo/path.hpp"
#include "core/methods/montecarlo/sample.hpp"
#include "core/processes/stochastic_process.hpp"

namespace orvane {

namespace path_generator_detail {
[[noreturn]] void fail_brownian_bridge();
[[noreturn]] void fail_dimension(std::size_t dimension, std::size_t steps);
[[noreturn]] void fail_no_path_drawn();
}  // namespace path_generator_detail

template <SequenceGenerator GSG>
class PathGenerator {
public:
    using sample_type = Sample<Path>;
    using path_type = Path;
    using generator_type = GSG;

    // Refuses a Brownian bridge, and a grid that does not have exactly one
    // more time than the generator's dimension: "sequence generator
    // dimensionality ({}) != timeSteps ({})".
    [[nodiscard]] static PathGenerator from_time_grid(std::shared_ptr<const StochasticProcess1D> process,
                                                      TimeGrid time_grid, GSG generator, bool brownian_bridge) {
        return PathGenerator(std::move(process), std::move(time_grid), std::move(generator), brownian_bridge);
    }
    // The same checks and construction; the engines' factory calls this one.
    [[nodiscard]] static PathGenerator assemble(std::shared_ptr<const StochasticProcess1D> process,
                                                TimeGrid time_grid, GSG generator, bool brownian_bridge) {
        return PathGenerator(std::move(process), std::move(time_grid), std::move(generator), brownian_bridge);
    }

    // A fresh path (antithetic false), or the mirror of the last one: the same
    // sequence negated, without advancing the generator. Errors of the
    // generator and the process pass through; the buffer is then unspecified.
    const sample_type& generate(bool antithetic);

    // From now on the process's inputs are taken as fixed: its steps over the
    // grid are prepared once (see GridEvolver) and every draw uses them. Only
    // for a generator that lives within one calculation.
    void tabulate_steps() {
        evolver_ = process_->grid_evolver(time_grid_->times(), time_grid_->steps());
    }
    [[nodiscard]] bool steps_tabulated() const noexcept { return evolver_ != nullptr; }

    [[nodiscard]] std::size_t dimension() const noexcept { return dimension_; }
    [[nodiscard]] const TimeGrid& time_grid() const noexcept { return *time_grid_; }
    [[nodiscard]] const GSG& generator() const noexcept { return generator_; }
    [[nodiscard]] const std::shared_ptr<const StochasticProcess1D>& process() const noexcept { return process_; }

private:
    PathGenerator(std::shared_ptr<const StochasticProcess1D> process, TimeGrid time_grid, GSG generator,
                  bool brownian_bridge);

    GSG generator_;
    std::shared_ptr<const TimeGrid> time_grid_;
    std::shared_ptr<const StochasticProcess1D> process_;
    std::size_t dimension_;
    bool drawn_ = false;
    sample_type next_;
    std::shared_ptr<const GridEvolver> evolver_;
};

// ---- implementation ----

template <SequenceGenerator GSG>
PathGenerator<GSG>::PathGenerator(std::shared_ptr<const StochasticProcess1D> process, TimeGrid time_grid,
                                  GSG generator, bool brownian_bridge)
    : generator_(std::move(generator)),
      time_grid_(std::make_shared<const TimeGrid>(std::move(time_grid))),
      process_(std::move(process)),
      dimension_(generator_.dimension()),
      next_{Path(time_grid_), 1.0} {
    if (brownian_bridge) path_generator_detail::fail_brownian_bridge();
    if (time_grid_->size() != dimension_ + 1) path_generator_detail::fail_dimension(dimension_, time_grid_->size() - 1);
}

template <SequenceGenerator GSG>
auto PathGenerator<GSG>::generate(bool antithetic) -> const sample_type& {
    if (antithetic && !drawn_) path_generator_detail::fail_no_path_drawn();
    const auto& sequence = antithetic ? generator_.last_sequence() : generator_.next_sequence();
    drawn_ = true;
    const auto& z = sequence.value;
    next_.weight = sequence.weight;

    Path& path = next_.value;
    const auto times = time_grid_->times();
    const auto dt = time_grid_->steps();
    const std::size_t n = times.size();
    path[0] = process_->x0();
    if (evolver_) {
        evolver_->evolve_path(z, antithetic, std::span<Real>(&path[0], n));
    } else if (antithetic) {
        for (std::size_t i = 1; i < n; ++i) path[i] = process_->evolve(times[i - 1], path[i - 1], dt[i - 1], -z[i - 1]);
    } else {
        for (std::size_t i = 1; i < n; ++i) path[i] = process_->evolve(times[i - 1], path[i - 1], dt[i - 1], z[i - 1]);
    }
    return next_;
}

// The pseudo-random and Sobol instances are compiled once, in path_generator.cpp.
extern template class PathGenerator<PseudoRandom::rsg_type>;
extern template class PathGenerator<GenericLowDiscrepancy<>::rsg_type>;

}  // namespace orvane
