// LongstaffSchwartzPathPricer: least-squares Monte Carlo (Longstaff and
// Schwartz, Rev. Financial Studies 14, 2001) on one time grid, in two phases.
//
// Calibration phase: as the pricer of a first simulation it stores a copy of
// every path it is given and prices it 0. `calibrate` then regresses, from
// the last grid index backwards, the discounted realised value of continuing
// on the basis functions of the state over the in-the-money paths, keeping
// one coefficient vector per exercise index. Pricing phase: as the pricer of
// a second, independent simulation it exercises each path at the first index
// where the exercise value beats the regressed continuation value, and counts
// the paths that end exercised.
//
// The pricer is shared by the engine and the simulations: the stored paths
// and the exercise statistics sit in cells, so `price` is const.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "core/math/array.hpp"
#include "core/math/randomnumbers/pseudo_random.hpp"
#include "core/math/statistics/general_statistics.hpp"
#include "core/math/statistics/incremental_statistics.hpp"
#include "core/math/time_grid.hpp"
#include "core/methods/montecarlo/early_exercise_path_pricer.hpp"
#include "core/methods/montecarlo/lsm_basis_system.hpp"
#include "core/methods/montecarlo/mc_simulation.hpp"
#include "core/methods/montecarlo/monte_carlo_model.hpp"
#include "core/methods/montecarlo/path.hpp"
#include "core/methods/montecarlo/path_generator.hpp"
#include "core/methods/montecarlo/path_pricer.hpp"
#include "core/patterns/cell.hpp"
#include "core/patterns/handle.hpp"
#include "core/termstructures/yield/yield_term_structure.hpp"

namespace orvane {

class LongstaffSchwartzPathPricer final : public PathPricer<Path> {
public:
    // Fails with "at least two exercise times required" for a grid of one
    // time, with the empty handle's error, and with the curve's discount
    // errors (no extrapolation) for the one-period discount factors.
    LongstaffSchwartzPathPricer(const TimeGrid& time_grid, std::shared_ptr<const EarlyExercisePathPricer<Path>> pricer,
                                const Handle<YieldTermStructure>& discount_curve);

    // Calibration phase: stores a copy of the path, returns 0. Pricing phase:
    // the discounted value of exercising by the regressed rule.
    [[nodiscard]] Real price(const Path& path) const override;

    // Regresses on the stored paths (releasing them) and enters the pricing
    // phase. Fails only as the least-squares fit fails (std::bad_alloc among
    // them, for a fit past the memory budget) or as the interrupt hook
    // throws (polled per run of paths, per exercise time, per run of basis
    // values and within a large fit); the coefficients of the later indices
    // fitted before the failure stay.
    void calibrate();

    // The mean of the 0/1 exercise indicators of the pricing phase; "sample
    // weight is 0: insufficient" before any.
    [[nodiscard]] Real exercise_probability() const;

    [[nodiscard]] bool calibration_phase() const noexcept { return calibration_phase_; }
    // dF[i] = D(t[i+1]) / D(t[i]), i = 0 .. n-2.
    [[nodiscard]] const std::vector<Real>& discount_factors() const noexcept { return df_; }
    // Coefficient array i-1 belongs to grid index i (i = 1 .. n-2); empty
    // until calibrated.
    [[nodiscard]] const std::vector<Array>& coefficients() const noexcept { return coefficients_; }
    // Room for `count` calibration paths, taken at once: grown path by path,
    // the store would hold up to half as much again while it moves.
    void reserve_calibration_paths(std::size_t count) { paths_.borrow_mut()->reserve(count); }
    // The number of calibration paths stored so far.
    [[nodiscard]] std::size_t calibration_paths() const { return paths_.borrow()->size(); }

private:
    // A run of the basis: either one function, called as given, or the
    // consecutive degrees first_degree, first_degree + 1, ... of one family of
    // LsmBasisSystem, evaluated together.
    struct BasisRun {
        std::size_t begin;
        std::size_t count;
        bool family;
        std::size_t first_degree;
        LsmPolynomialType type;
    };

    // out[k] = basis_[k](x) for every k, bit for bit.
    void basis_values(Real x, Real* out) const;
    [[nodiscard]] Real continuation_value(const Array& coefficients, Real x) const;

    std::vector<std::function<Real(Real)>> basis_;
    std::vector<BasisRun> runs_;
    std::vector<Real> df_;
    std::shared_ptr<const EarlyExercisePathPricer<Path>> pricer_;
    std::size_t n_;
    std::vector<Array> coefficients_;
    mutable Cell<std::vector<Path>> paths_{std::vector<Path>{}};
    mutable Cell<IncrementalStatistics> exercise_statistics_{IncrementalStatistics{}};
    bool calibration_phase_ = true;
};

// The American engine's instances, compiled once in
// longstaff_schwartz_path_pricer.cpp.
extern template class MonteCarloModel<PathGenerator<PseudoRandom::rsg_type>, LongstaffSchwartzPathPricer,
                                      GeneralStatistics>;
extern template class McSimulation<PathGenerator<PseudoRandom::rsg_type>, LongstaffSchwartzPathPricer,
                                   GeneralStatistics>;

}  // namespace orvane
