/*
 * Prices a variance swap by Monte Carlo: each path is integrated into its average squared
 * diffusion, and the mean over the paths, less the strike, is scaled by the notional and the
 * settlement discount. The engine's price checks terms, market data and configuration, then builds
 * a path generator and a VariancePathPricer and hands both to the simulation. A CoreError inside a
 * path becomes NaN while the pricer keeps the first one, which the engine reads back after the
 * run. The pricer integrates either directly through the process or from a node table built on the
 * first path, and both routes have to give the same sum and the same errors.
 */
#include "core/pricingengines/forward/mc_variance_swap_engine.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <typeinfo>
#include <utility>

#include "core/math/integrals/segment_integral.hpp"
#include "core/math/randomnumbers/pseudo_random.hpp"
#include "core/math/time_grid.hpp"
#include "core/methods/montecarlo/mc_simulation.hpp"
#include "core/methods/montecarlo/path_generator.hpp"
#include "core/settings.hpp"
#include "core/termstructures/volatility/black_vol_term_structure.hpp"
#include "core/termstructures/volatility/local_constant_vol.hpp"
#include "core/termstructures/volatility/local_vol_curve.hpp"
#include "core/termstructures/volatility/local_vol_term_structure.hpp"
#include "core/termstructures/yield/yield_term_structure.hpp"
#include "support/assert.hpp"

namespace orvane {

namespace variance_mc_detail {

// The configuration's failures, and the work of one path: 2 steps + 2.
constexpr LimitedMcConfig::Messages MESSAGES{
    "variance MC step limit exceeded", "variance MC tolerance must be finite and positive",
    "variance MC maximum samples below initial batch", "variance MC samples outside supported range",
    "variance MC work limit exceeded"};
constexpr LimitedMcConfig::PathWork PATH_WORK{2, 2, 1};

bool positive_finite(Real x) { return std::isfinite(x) && x > 0.0; }

// Returned wherever no value could be computed; it carries through any sum, so a failed integrand
// cannot pass for a number.
constexpr Real NaN = std::numeric_limits<Real>::quiet_NaN();

// The index of the state the integrand reads at time t.
std::size_t node_index(Real t, Real spacing, std::size_t nodes, std::size_t values) {
    const Real k = t / spacing;
    // The range is tested on the Real, since converting NaN, a negative or a too large value to an
    // unsigned integer is undefined. The conversion then truncates to the node at or before t: t =
    // 0.6 with spacing 0.25 gives 2.4, hence state 2, the one at time 0.5.
    ORV_REQUIRE(std::isfinite(k) && k >= 0.0 && k < static_cast<Real>(nodes), "variance MC integration index invalid");
    const auto idx = static_cast<std::size_t>(k);
    // The path's length is checked apart from the grid's node count, because the index is used on
    // the path.
    ORV_REQUIRE(idx < values, "variance MC integration state missing");
    return idx;
}

Real checked_square(Real sigma) {
    const Real sigma2 = sigma * sigma;
    // The sign has to be tested on sigma, as squaring would hide it (-0.2 gives 0.04). The square
    // needs its own test because a finite sigma such as 1e200 overflows when squared.
    ORV_REQUIRE(std::isfinite(sigma) && sigma >= 0.0 && std::isfinite(sigma2),
                "variance MC diffusion must be finite and nonnegative");
    return sigma2;
}

// The local volatilities that never read the level: at any finite level they
// answer (or fail) alike. Both are final, so the exact type decides.
bool level_independent(const LocalVolTermStructure& local) {
    // A type missing from this list is still read path by path, which only costs time. A type
    // listed here although it reads the level would give the first path's integral to all the
    // others.
    const std::type_info& shape = typeid(local);
    return shape == typeid(LocalConstantVol) || shape == typeid(LocalVolCurve);
}

}  // namespace variance_mc_detail

// ---- configuration ----

void VarianceMcConfig::validate() { check(variance_mc_detail::MESSAGES, variance_mc_detail::PATH_WORK); }

std::size_t VarianceMcConfig::steps_for(Real t) const {
    // A fixed step count wins and ignores the maturity.
    if (steps) return *steps;
    ORV_ASSERT(steps_per_year.has_value(), "a validated configuration has steps or steps per year");
    const Real x = t * static_cast<Real>(*steps_per_year);
    // The bound is MAX_STEPS + 1, exclusive, because the fraction is dropped afterwards: anything
    // that truncates to MAX_STEPS still passes. The test also keeps the conversion below defined.
    ORV_REQUIRE(std::isfinite(x) && x < static_cast<Real>(MAX_STEPS + 1), "variance MC step limit exceeded");
    // Half a year at 365 steps per year gives 182.5, hence 182 steps. A very short maturity would
    // truncate to 0, so at least one step is taken.
    return std::max<std::size_t>(1, static_cast<std::size_t>(x));
}

// Runs apart from validate because a count given per year becomes known only once the time to
// maturity is.
void VarianceMcConfig::validate_work(std::size_t steps_count) const {
    check_work(steps_count, variance_mc_detail::MESSAGES, variance_mc_detail::PATH_WORK);
}

// ---- path pricer ----

VariancePathPricer::VariancePathPricer(std::shared_ptr<const GeneralizedBlackScholesProcess> process)
    : process_(std::move(process)) {
    ORV_ASSERT(process_ != nullptr, "a variance path pricer needs a process");
}

// The first error stays and later ones are dropped, so the error reported is the one that started
// the trouble.
void VariancePathPricer::keep(const CoreError& error) const {
    auto slot = error_.borrow_mut();
    if (!slot->has_value()) *slot = error;
}

// Only a CoreError is turned into NaN; other exceptions leave the simulation directly.
Real VariancePathPricer::price(const Path& path) const {
    try {
        return integrated_variance(path);
    } catch (const CoreError& error) {
        keep(error);
        return variance_mc_detail::NaN;
    }
}

Real VariancePathPricer::integrated_variance(const Path& path) const {
    const TimeGrid& grid = path.time_grid();
    const std::size_t nodes = grid.size();
    ORV_REQUIRE(nodes >= 2, "variance MC path is empty");
    const std::size_t values = path.length();
    // All states are checked before any integration. The tabulated route depends on this, since it
    // reads the local volatility without going through the process.
    for (std::size_t i = 0; i < values; ++i) {
        const Real s = path[i];
        ORV_REQUIRE(std::isfinite(s) && s > 0.0, "variance MC path states must be finite and positive");
    }
    const Real horizon = grid[nodes - 1];
    // The first step speaks for the whole grid, so the states are picked correctly only on an
    // evenly spaced grid, such as the one the engine builds from a time and a step count.
    const Real spacing = grid.steps()[0];
    ORV_REQUIRE(variance_mc_detail::positive_finite(horizon) && variance_mc_detail::positive_finite(spacing),
                "variance MC grid must have positive finite spacing");
    // Recovers the number of intervals from the grid: a horizon of 1.0 with spacing 0.25 gives 4
    // intervals over 5 nodes.
    const Real m = horizon / spacing;
    ORV_REQUIRE(std::isfinite(m) && m >= 1.0 && m <= static_cast<Real>(nodes), "variance MC integration count invalid");
    const auto intervals = static_cast<std::size_t>(m);

    const Real integral = tabulate_ ? tabulated_integral(path, intervals, horizon, spacing)
                                    : live_integral(path, intervals, horizon, spacing);
    // Dividing by the horizon turns total variance into a yearly average: a constant volatility of
    // 0.2 over two years integrates to 0.08 and gives 0.04.
    const Real result = integral / horizon;
    ORV_REQUIRE(std::isfinite(result) && result >= 0.0,
                "variance MC integrated variance must be finite and nonnegative");
    return result;
}

Real VariancePathPricer::live_integral(const Path& path, std::size_t intervals, Real horizon, Real spacing) const {
    const std::size_t nodes = path.time_grid().size();
    const std::size_t values = path.length();
    // The integrand has no error channel of its own: it keeps the first
    // error and answers NaN from then on.
    std::optional<CoreError> failure;
    const auto squared_diffusion = [&](Real t) -> Real {
        if (failure) return variance_mc_detail::NaN;
        try {
            const std::size_t idx = variance_mc_detail::node_index(t, spacing, nodes, values);
            return variance_mc_detail::checked_square(process_->diffusion(t, path[idx]));
        } catch (const CoreError& error) {
            failure = error;
            return variance_mc_detail::NaN;
        }
    };
    const Real integral = SegmentIntegral(intervals).integrate(squared_diffusion, 0.0, horizon);
    // The integral is NaN after a failure, so the error has to be thrown before the value is used.
    if (failure) throw *failure;
    return integral;
}

Real VariancePathPricer::tabulated_integral(const Path& path, std::size_t intervals, Real horizon,
                                            Real spacing) const {
    // The table is rebuilt when the path does not match the one it was made for. The grid is
    // compared by address, so an equal grid held elsewhere also causes a rebuild.
    if (!tabulated_ || (nodes_ && (nodes_->grid != &path.time_grid() || nodes_->values != path.length() ||
                                   nodes_->intervals != intervals))) [[unlikely]]
        tabulate(path, intervals, horizon, spacing);
    // No table after tabulate means that the local volatility could not be obtained. As tabulated_
    // stays set, later paths of the same kind come straight here without another attempt.
    if (!nodes_) return live_integral(path, intervals, horizon, spacing);
    const Nodes& n = *nodes_;
    // A null local volatility marks the level-independent case, where the stored integral or the
    // stored failure serves this path as it is.
    if (!n.local) {
        if (n.failure) throw *n.failure;
        return n.integral;
    }
    // The same integrator over the same nodes, so the same sum; only the
    // local volatility is read per path. The times are finite and the states
    // finite and positive here, which is all the process checks before it.
    const LocalVolTermStructure& local = *n.local;
    // Counts the integrand's calls and replaces the time argument. This holds only while the
    // integrator visits its nodes in the same order here as in the recording pass of tabulate.
    std::size_t next = 0;
    std::optional<CoreError> failure;
    const auto squared_diffusion = [&](Real) -> Real {
        if (failure) return variance_mc_detail::NaN;
        const std::size_t at = next++;
        // Recording stopped at the first node that failed, so the table ends there. Raising that
        // error at this position lets a local volatility error at an earlier node come first, as
        // in live_integral.
        if (at >= n.times.size()) {
            ORV_ASSERT(n.failure.has_value(), "variance MC node table shorter than the integral");
            failure = n.failure;
            return variance_mc_detail::NaN;
        }
        try {
            return variance_mc_detail::checked_square(local.local_vol(n.times[at], path[n.indices[at]], true));
        } catch (const CoreError& error) {
            failure = error;
            return variance_mc_detail::NaN;
        }
    };
    const Real integral = SegmentIntegral(intervals).integrate(squared_diffusion, 0.0, horizon);
    if (failure) throw *failure;
    return integral;
}

void VariancePathPricer::tabulate(const Path& path, std::size_t intervals, Real horizon, Real spacing) const {
    // Set before anything can fail, so that a failed attempt is not repeated for every path; the
    // reset drops nodes that belong to another grid.
    tabulated_ = true;
    nodes_.reset();
    std::shared_ptr<LocalVolTermStructure> local;
    try {
        local = process_->local_volatility().current_link();
    } catch (const CoreError&) {
        // every path asks the process, which fails in its place
        return;
    }
    Nodes n;
    // Grid address, path length and interval count form the key that tabulated_integral compares
    // with later paths.
    n.grid = &path.time_grid();
    n.values = path.length();
    n.intervals = intervals;
    if (variance_mc_detail::level_independent(*local)) {
        // every path whose states pass the checks integrates to this
        try {
            // The first path is integrated the direct way, and local stays null so that its
            // outcome is reused. An error is stored too, since later paths would meet the same
            // one.
            n.integral = live_integral(path, intervals, horizon, spacing);
        } catch (const CoreError& error) {
            n.failure = error;
        }
        nodes_ = std::move(n);
        return;
    }
    n.local = std::move(local);
    const std::size_t nodes = n.grid->size();
    n.times.reserve(intervals + 1);
    n.indices.reserve(intervals + 1);
    // A dry run of the integrator that notes which times it asks for and which state belongs to
    // each. Its sum is discarded, so the value returned does not matter.
    const auto record = [&](Real t) -> Real {
        if (n.failure) return variance_mc_detail::NaN;
        try {
            // The index comes first because node_index may throw; nothing has been added then, and
            // both vectors keep the same length.
            n.indices.push_back(variance_mc_detail::node_index(t, spacing, nodes, n.values));
            n.times.push_back(t);
        } catch (const CoreError& error) {
            n.failure = error;
        }
        return 0.0;
    };
    (void)SegmentIntegral(intervals).integrate(record, 0.0, horizon);
    nodes_ = std::move(n);
}

// ---- engine ----

std::shared_ptr<MCVarianceSwapEngine> MCVarianceSwapEngine::make(
    std::shared_ptr<GeneralizedBlackScholesProcess> process, std::optional<std::size_t> steps,
    std::optional<std::size_t> steps_per_year, std::optional<std::size_t> samples, std::optional<Real> tolerance,
    std::optional<std::size_t> max_samples, std::uint64_t seed) {
    // Checked before the cast to 32 bits, which would silently wrap: 4294967296 would become seed
    // 0.
    ORV_REQUIRE(seed <= std::numeric_limits<std::uint32_t>::max(), "variance MC seed exceeds 32-bit range");
    VarianceMcConfig config{{steps, steps_per_year, samples, tolerance, max_samples}};
    // Has to precede any pricing, as steps_for asserts that a step count or a count per year is
    // present.
    config.validate();
    return std::make_shared<MCVarianceSwapEngine>(Key(), std::move(process), config, static_cast<std::uint32_t>(seed));
}

MCVarianceSwapEngine::MCVarianceSwapEngine(Key, std::shared_ptr<GeneralizedBlackScholesProcess> process,
                                           const VarianceMcConfig& config, std::uint32_t seed)
    : config_(config), seed_(seed), process_(std::move(process)) {
    ORV_ASSERT(process_ != nullptr, "a Monte Carlo variance-swap engine needs a process");
    observe(*process_);
}

void MCVarianceSwapEngine::calculate() {
    // Cleared at the start and again on any exception, so a failed run never leaves the figures of
    // an earlier one behind.
    results_.reset();
    try {
        price();
    } catch (...) {
        results_.reset();
        throw;
    }
}

void MCVarianceSwapEngine::price() {
    using variance_mc_detail::positive_finite;
    arguments_.validate();
    ORV_REQUIRE(arguments_.start_date.has_value() && arguments_.maturity_date.has_value(),
                "variance swap dates missing");
    ORV_REQUIRE(arguments_.settings != nullptr, "variance swap settings missing");
    const Date start = *arguments_.start_date;
    const Date maturity = *arguments_.maturity_date;
    const std::optional<Date> today = arguments_.settings->evaluation_date();
    ORV_REQUIRE(today.has_value() && *today == start,
                "variance swap requires current spot start; forward/seasoned starts unsupported");

    const std::shared_ptr<YieldTermStructure> risk_free = process_->risk_free_rate().current_link();
    const std::shared_ptr<YieldTermStructure> dividend = process_->dividend_yield().current_link();
    const std::shared_ptr<BlackVolTermStructure> volatility = process_->black_volatility().current_link();
    // The curves and the process measure time from their own reference dates; requiring all of
    // them to equal the start gives them one common time zero.
    ORV_REQUIRE(risk_free->reference_date() == start && dividend->reference_date() == start &&
                    volatility->reference_date() == start,
                "variance swap start must match all market reference dates");

    const Real t = process_->time(maturity);
    ORV_REQUIRE(positive_finite(t), "variance MC time must be finite and positive");
    const Real tv = volatility->time_from_reference(maturity);
    const Real tq = dividend->time_from_reference(maturity);
    ORV_REQUIRE(positive_finite(tv) && positive_finite(tq), "invalid variance MC market time");

    ORV_REQUIRE(positive_finite(process_->x0()), "variance MC spot must be finite and positive");

    // Fetched here so that a local volatility that cannot be built fails before any path is drawn.
    const std::shared_ptr<LocalVolTermStructure> local_volatility = process_->local_volatility().current_link();
    ORV_REQUIRE(local_volatility->reference_date() == start, "variance MC local-vol reference date mismatch");

    // These two discounts are only checked for being usable. The payoff is scaled by
    // settlement_discount, read at the maturity date, further down.
    const Real risk_free_discount = risk_free->discount(t, false);
    const Real dividend_discount = dividend->discount_date(maturity, false);
    ORV_REQUIRE(positive_finite(risk_free_discount) && positive_finite(dividend_discount),
                "invalid variance MC discount");
    const Real settlement_discount = risk_free->discount_date(maturity, false);
    ORV_REQUIRE(positive_finite(settlement_discount), "invalid variance MC settlement discount");

    const std::size_t steps = config_.steps_for(t);
    // The work limit depends on the resolved step count, so it is tested here, before the grid and
    // the generator are allocated.
    config_.validate_work(steps);

    TimeGrid grid(t, steps);
    ORV_REQUIRE(grid.size() >= 2 && positive_finite(grid.steps()[0]) && positive_finite(grid[grid.size() - 1]),
                "invalid variance MC grid");

    using Generator = PathGenerator<PseudoRandom::rsg_type>;
    Generator generator = Generator::assemble(process_, std::move(grid),
                                              PseudoRandom::make_sequence_generator(steps, seed_), false);
    // A new pricer for each run, so that neither a kept error nor a node table from earlier market
    // data carries over. The engine holds on to the pointer to read the error after the
    // simulation.
    const auto pricer = std::make_shared<VariancePathPricer>(process_);
    // the inputs stay fixed for the run: steps and nodes are prepared once
    generator.tabulate_steps();
    pricer->tabulate_nodes();
    McSimulation<Generator, PathPricer<Path>> simulation(false, false);
    try {
        simulation.calculate(std::move(generator), pricer, config_.tolerance, config_.samples, config_.max_samples);
    } catch (const CoreError&) {
        // the pricer's own error explains the NaN the accumulator refused
        if (std::optional<CoreError> kept = pricer->error()) throw *kept;
        throw;
    }
    // Asked after a normal return as well, so that a kept error outranks whatever mean was
    // accumulated.
    if (std::optional<CoreError> kept = pricer->error()) throw *kept;

    const Real variance = simulation.sample_accumulator().mean();
    const Real variance_error = simulation.error_estimate();
    ORV_REQUIRE(std::isfinite(variance) && variance >= 0.0 && std::isfinite(variance_error) && variance_error >= 0.0,
                "invalid variance MC sampling results");

    ORV_REQUIRE(arguments_.position.has_value() && arguments_.strike.has_value() && arguments_.notional.has_value(),
                "variance swap terms missing");
    // With a discount of 0.95, a notional of 1000000, a variance of 0.045 and a strike of 0.04,
    // the multiplier is 950000 and the value about 4750; a short position gets -4750.
    Real multiplier = settlement_discount * *arguments_.notional;
    if (*arguments_.position == Position::Short) multiplier = -multiplier;
    const Real spread = variance - *arguments_.strike;
    const Real value = multiplier * spread;
    // signed with the position, not an absolute size
    const Real error_estimate = multiplier * variance_error;
    // Finite inputs can still overflow when multiplied, so the products are tested too.
    ORV_REQUIRE(std::isfinite(multiplier) && std::isfinite(spread) && std::isfinite(value) &&
                    std::isfinite(error_estimate),
                "nonfinite variance MC NPV or error estimate");

    // The results are written together once all checks have passed.
    results_.npv = value;
    results_.error_estimate = error_estimate;
    results_.variance = variance;
    results_.variance_error = variance_error;
    results_.samples = simulation.sample_accumulator().samples();
}

}  // namespace orvane
