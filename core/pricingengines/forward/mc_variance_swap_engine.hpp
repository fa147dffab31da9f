// MCVarianceSwapEngine: values a variance swap that starts today by Monte
// Carlo. It simulates the underlying of a GeneralizedBlackScholesProcess on a
// uniform grid to maturity and integrates, on each path, the squared local
// diffusion coefficient over time (trapezoid rule); the mean of these
// integrals over the horizon is the fair annualised variance. It estimates
// the variance of the model's diffusion along the path, not the realised
// variance of the simulated log-returns.
//
// Market inputs and the configuration are checked strictly: steps, samples
// and total work (2 steps + 2 per path) have fixed limits, and every
// non-finite or out-of-range quantity is an error. A failed calculation
// leaves the results cleared.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/error.hpp"
#include "core/instruments/variance_swap.hpp"
#include "core/math/time_grid.hpp"
#include "core/methods/montecarlo/path.hpp"
#include "core/methods/montecarlo/path_pricer.hpp"
#include "core/patterns/cell.hpp"
#include "core/pricingengines/limited_mc_config.hpp"
#include "core/pricingengines/generic_engine.hpp"
#include "core/processes/black_scholes_process.hpp"
#include "core/termstructures/volatility/local_vol_term_structure.hpp"
#include "core/types.hpp"

namespace orvane {

// The simulation options of the engine and their limits (all inclusive).
struct VarianceMcConfig : LimitedMcConfig {
    // In this order: "exactly one of steps and steps per year must be given",
    // "variance MC step limit exceeded", "exactly one of samples and
    // tolerance must be given", "variance MC tolerance must be finite and
    // positive" (the maximum then defaults to 50000 and is stored), "variance
    // MC maximum samples below initial batch", "variance MC samples outside
    // supported range", "required samples exceed maximum samples", then
    // validate_work with fixed steps.
    void validate();

    // The step count for an horizon of t years under steps per year:
    // max(1, floor(t x steps per year)); "variance MC step limit exceeded"
    // unless the product is finite and below 100001.
    [[nodiscard]] std::size_t steps_for(Real t) const;

    // "variance MC step limit exceeded", "variance MC work limit exceeded"
    // (the work product, 2 steps + 2 per path, computed without overflow,
    // above 100,000,000).
    void validate_work(std::size_t steps) const;
};

// The time average of sigma(t, S_t)^2 along one path. It cannot throw through
// the simulation: the first error it meets is kept in its slot and the path
// is priced NaN, which stops the simulation; later errors are dropped.
//
// By default every node asks the process afresh. A pricer used within one
// calculation may be told to tabulate its nodes: the integration times and
// state indices are then found once per grid, the local volatility is read
// once, and a local volatility that ignores the level (a constant or a
// variance-curve one) is integrated once for all paths. Prices and errors are
// those of the node-by-node integral, bit for bit.
class VariancePathPricer final : public PathPricer<Path> {
public:
    explicit VariancePathPricer(std::shared_ptr<const GeneralizedBlackScholesProcess> process);

    [[nodiscard]] Real price(const Path& path) const override;

    // The first error met, if any.
    [[nodiscard]] std::optional<CoreError> error() const { return *error_.borrow(); }

    // From now on the process's inputs are taken as fixed (see above). Only
    // for a pricer that lives within one calculation.
    void tabulate_nodes() noexcept { tabulate_ = true; }

private:
    // What the integral needs of one grid, found on its first path.
    struct Nodes {
        const TimeGrid* grid = nullptr;
        std::size_t values = 0;
        std::size_t intervals = 0;
        // the local volatility read at every node; null when the whole
        // integral below serves every path
        std::shared_ptr<LocalVolTermStructure> local;
        // the integration times and their state indices, in the integrator's
        // order; the node after the last fails with `failure`, if set
        std::vector<Real> times;
        std::vector<std::size_t> indices;
        std::optional<CoreError> failure;
        // a level-independent local volatility: the integral or its error
        Real integral = 0.0;
    };

    [[nodiscard]] Real integrated_variance(const Path& path) const;
    [[nodiscard]] Real live_integral(const Path& path, std::size_t intervals, Real horizon, Real spacing) const;
    [[nodiscard]] Real tabulated_integral(const Path& path, std::size_t intervals, Real horizon, Real spacing) const;
    void tabulate(const Path& path, std::size_t intervals, Real horizon, Real spacing) const;
    void keep(const CoreError& error) const;

    std::shared_ptr<const GeneralizedBlackScholesProcess> process_;
    // shared with the simulation through the pricer, hence a checked cell
    mutable Cell<std::optional<CoreError>> error_{std::nullopt};
    bool tabulate_ = false;
    // set on the first path once tabulate_ is on; empty when the nodes could
    // not be tabulated (the local volatility is not available), which leaves
    // every path live
    mutable std::optional<Nodes> nodes_;
    mutable bool tabulated_ = false;
};

class MCVarianceSwapEngine final : public GenericEngine<VarianceSwapArguments, VarianceSwapResults> {
    struct Key {
        explicit Key() = default;
    };

public:
    // "variance MC seed exceeds 32-bit range" for a seed of 2^32 or more, then
    // the configuration's checks; registers with the process.
    [[nodiscard]] static std::shared_ptr<MCVarianceSwapEngine> make(
        std::shared_ptr<GeneralizedBlackScholesProcess> process, std::optional<std::size_t> steps,
        std::optional<std::size_t> steps_per_year, std::optional<std::size_t> samples,
        std::optional<Real> tolerance, std::optional<std::size_t> max_samples, std::uint64_t seed);

    // Built by make only, from a validated configuration.
    MCVarianceSwapEngine(Key, std::shared_ptr<GeneralizedBlackScholesProcess> process, const VarianceMcConfig& config,
                         std::uint32_t seed);

    // Writes value, error estimate, variance, its standard error and the
    // sample count, or leaves every result cleared.
    void calculate() override;

    [[nodiscard]] const VarianceMcConfig& config() const noexcept { return config_; }
    [[nodiscard]] std::uint32_t seed() const noexcept { return seed_; }
    [[nodiscard]] const std::shared_ptr<GeneralizedBlackScholesProcess>& process() const noexcept {
        return process_;
    }

private:
    void price();

    VarianceMcConfig config_;
    std::uint32_t seed_;
    std::shared_ptr<GeneralizedBlackScholesProcess> process_;
};

}  // namespace orvane
