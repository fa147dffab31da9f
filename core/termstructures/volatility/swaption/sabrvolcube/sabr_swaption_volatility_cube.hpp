// SabrSwaptionVolatilityCube: a swaption smile cube whose smile at every
// (option time, swap length) is a SABR smile. On its first query it fits one
// SABR smile per node of its own grid to the at-the-money volatility plus the
// quoted spreads (the sparse parameters) and, when at-the-money calibrated,
// fits a second set on the union with the at-the-money surface's grid after
// re-anchoring the smiles on that surface (the dense parameters). A query is
// answered by a SabrSmileSection whose alpha, beta, nu, rho and forward are
// interpolated from the served parameter cube, flat beyond its grid.
//
// Lazy: any notification of an input (the at-the-money surface or its
// handle, either swap index, a spread or guess quote, the evaluation date)
// marks the cube stale and the next query recalibrates every node. A failed
// calibration is reported by the query that ran it and retried by the next.
//
// Example:
//   auto cube = SabrSwaptionVolatilityCube::make(atm, options, swaps, spreads, quotes, index, short_index,
//       false, settings, guesses, {false, true, false, false}, false, {}, {}, nullptr, {}, false, 1, false, 0.0);
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "core/math/optimization/end_criteria.hpp"
#include "core/math/optimization/method.hpp"
#include "core/patterns/cell.hpp"
#include "core/patterns/lazy_object.hpp"
#include "core/termstructures/volatility/sabr_smile_section.hpp"
#include "core/termstructures/volatility/swaption/sabrvolcube/cube.hpp"
#include "core/termstructures/volatility/swaption/swaption_volatility_cube.hpp"
#include "core/termstructures/volatility/swaption/swaption_volatility_discrete.hpp"
#include "core/termstructures/volatility/swaption/swaption_volatility_structure.hpp"

namespace orvane {

// Marks the SABR calculation stale and tells nobody.
using SabrCubeUpdater = DiscreteUpdater;

class SabrSwaptionVolatilityCube final : public SwaptionVolatilityStructure {
    struct Key {
        explicit Key() = default;
    };

public:
    // The layers of a fitted parameter cube.
    enum Layer : std::size_t { ALPHA, BETA, NU, RHO, FORWARD, RMS_ERROR, MAX_ERROR, END_CRITERIA, N_LAYERS };
    // The SABR smiles of a parameter cube's nodes: one row per option time.
    using SmileRows = std::vector<std::vector<std::shared_ptr<SabrSmileSection>>>;

    // The base's inputs and checks (SwaptionVolatilityCube::make), then, in
    // this order: "parameters guess has {} rows, expected {} (nOptionTenors *
    // nSwapTenors)"; "parameters guess row {} has {} entries, expected {}
    // (alpha, beta, nu, rho)"; the at-the-money surface's type; the guess
    // quotes and the parameter cubes. Absent options: max error tolerance
    // 0.01 (0.0015 vega-weighted), error_accept a fifth of it, end criteria
    // (60000, 100, 1e-8, 1e-8, 1e-8), Levenberg-Marquardt (1e-8, 1e-8, 1e-8)
    // on finite differences. Nothing is calibrated here.
    [[nodiscard]] static std::shared_ptr<SabrSwaptionVolatilityCube> make(
        Handle<SwaptionVolatilityStructure> atm_vol, std::vector<Period> option_tenors,
        std::vector<Period> swap_tenors, std::vector<Real> strike_spreads,
        SwaptionVolatilityCube::QuoteRows vol_spreads,
        std::shared_ptr<SwapIndex> swap_index_base, std::shared_ptr<SwapIndex> short_swap_index_base,
        bool vega_weighted_smile_fit, std::shared_ptr<Settings> settings,
        SwaptionVolatilityCube::QuoteRows parameters_guess, std::array<bool, 4> is_parameter_fixed,
        bool is_atm_calibrated, std::optional<EndCriteria> end_criteria, std::optional<Real> max_error_tolerance,
        std::unique_ptr<OptimizationMethod> optimization_method, std::optional<Real> error_accept,
        bool use_max_error, std::size_t max_guesses, bool backward_flat, Real cutoff_strike);

    struct Options {
        std::array<bool, 4> is_parameter_fixed;
        bool is_atm_calibrated;
        EndCriteria end_criteria;
        Real max_error_tolerance;
        Real error_accept;
        bool use_max_error;
        std::size_t max_guesses;
        bool backward_flat;
        Real cutoff_strike;
    };
    SabrSwaptionVolatilityCube(Key, SwaptionVolatilityCube cube, SwaptionVolatilityCube::QuoteRows parameters_guess,
                               Options options, std::unique_ptr<OptimizationMethod> optimization_method,
                               VolatilityType volatility_type, Cube guess_cube, Cube market_vol_cube,
                               Cube sparse_parameters, Cube dense_parameters);

    // ---- the surface ----
    [[nodiscard]] const TermStructureBase& base() const override { return cube_.base(); }
    [[nodiscard]] const Observable& observable() const override { return cube_.observable(); }
    [[nodiscard]] Date max_date() const override { return cube_.max_date(); }
    [[nodiscard]] BusinessDayConvention business_day_convention() const override {
        return cube_.business_day_convention();
    }
    [[nodiscard]] Real min_strike() const override { return -MAX_REAL; }
    [[nodiscard]] Real max_strike() const override { return MAX_REAL; }
    // The volatility of served_smile_section(option_time, swap_length) at
    // `strike`: refused where the SABR expansion is not positive, so every
    // volatility and variance query fails there.
    [[nodiscard]] Real volatility_impl(Real option_time, Real swap_length, Real strike) const override;
    [[nodiscard]] Period max_swap_tenor() const override { return cube_.max_swap_tenor(); }
    // The at-the-money surface's type as read at construction.
    [[nodiscard]] VolatilityType volatility_type() const override { return volatility_type_; }
    [[nodiscard]] Real shift_impl(Real option_time, Real swap_length) const override {
        return cube_.shift_impl(option_time, swap_length);
    }

    // ---- calibration ----
    // Recalibrates when stale; a failure is returned and retried next time.
    void calculate() const;
    // The section answering queries at (option_time, swap_length), from the
    // dense parameters when at-the-money calibrated, else the sparse ones.
    [[nodiscard]] std::shared_ptr<SabrSmileSection> served_smile_section(Real option_time, Real swap_length) const;
    // One SABR fit per node of `market` (one layer per strike spread); the
    // 8-layer parameter cube, or the first node's failure.
    [[nodiscard]] Cube sabr_calibration(const Cube& market) const;
    // Extends `cube` (a market-volatility cube) onto the union with the
    // at-the-money surface's grid, the spreads read off the sparse smiles'
    // raw expansions.
    void fill_volatility_cube(Cube& cube, const Cube& sparse_parameters, const SmileRows& sparse_smiles) const;
    // The SABR section over a parameter cube's values at (option_time, swap_length).
    [[nodiscard]] std::shared_ptr<SabrSmileSection> smile_section_from_cube(const Cube& parameters, Real option_time,
                                                                            Real swap_length) const;
    // The union of two lists, ascending, exactly equal values kept once;
    // refuses a NaN.
    [[nodiscard]] static std::vector<Real> union_sorted_times(const std::vector<Real>& a, const std::vector<Real>& b);

    // ---- state, read-only ----
    [[nodiscard]] const SwaptionVolatilityCube& cube() const noexcept { return cube_; }
    [[nodiscard]] const SwaptionVolatilityCube::QuoteRows& parameters_guess() const noexcept {
        return parameters_guess_;
    }
    [[nodiscard]] Ref<Cube> guess_cube() const { return guess_cube_.borrow(); }
    [[nodiscard]] Ref<Cube> market_vol_cube() const { return market_vol_cube_.borrow(); }
    [[nodiscard]] Ref<Cube> sparse_parameters() const { return sparse_parameters_.borrow(); }
    [[nodiscard]] Ref<Cube> dense_parameters() const { return dense_parameters_.borrow(); }
    [[nodiscard]] const Options& options() const noexcept { return options_; }
    [[nodiscard]] const EndCriteria& end_criteria() const noexcept { return options_.end_criteria; }
    [[nodiscard]] Real max_error_tolerance() const noexcept { return options_.max_error_tolerance; }
    [[nodiscard]] Real error_accept() const noexcept { return options_.error_accept; }
    [[nodiscard]] const LazyCell& lazy() const noexcept { return lazy_; }

private:
    // The cube's grid brought up to date: dates, tenors, times, lengths.
    struct Grid {
        std::vector<Date> option_dates;
        std::vector<Period> swap_tenors;
        std::vector<Real> option_times;
        std::vector<Real> swap_lengths;
    };
    [[nodiscard]] static Grid cube_grid(const SwaptionVolatilityCube& cube);
    [[nodiscard]] static Cube zero_cube(const SwaptionVolatilityCube& cube, bool backward_flat);
    // Refuses a fixed beta guess outside [0, 1] (NaN included) with the
    // smile section's message, and a fixed rho guess beyond 0.9999 in size
    // (NaN included) that the fit cannot carry: each would be the parameter
    // of every served smile.
    [[nodiscard]] static Cube build_guess_cube(const SwaptionVolatilityCube& cube,
                                               const SwaptionVolatilityCube::QuoteRows& parameters_guess,
                                               bool backward_flat, const std::array<bool, 4>& is_parameter_fixed);
    [[nodiscard]] Cube build_market_vol_cube() const;
    // The served parameter cube's values at (option_time, swap_length),
    // after calculate().
    [[nodiscard]] std::array<Real, N_LAYERS> served_values(Real option_time, Real swap_length) const;
    // The section at parameter values (alpha, beta, nu, rho, forward, ...)
    // and the at-the-money surface's shift there.
    [[nodiscard]] std::shared_ptr<SabrSmileSection> section_from_values(const std::array<Real, N_LAYERS>& values,
                                                                        Real option_time, Real swap_length) const;
    void recalculate() const;

    SwaptionVolatilityCube cube_;
    SwaptionVolatilityCube::QuoteRows parameters_guess_;
    LazyCell lazy_;
    std::shared_ptr<Cell<SabrCubeUpdater>> sabr_updater_;
    mutable Cell<Cube> guess_cube_;
    mutable Cell<Cube> market_vol_cube_;
    mutable Cell<Cube> sparse_parameters_;
    mutable Cell<Cube> dense_parameters_;
    Options options_;
    mutable Cell<std::unique_ptr<OptimizationMethod>> optimization_method_;
    VolatilityType volatility_type_;
};

}  // namespace orvane
