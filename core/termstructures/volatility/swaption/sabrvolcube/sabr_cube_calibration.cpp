// The numerical work of the SABR swaption cube's calculation: one SABR fit
// per node (sabr_calibration) and the extension of a market cube onto the
// at-the-money surface's grid (fill_volatility_cube).
#include <algorithm>
#include <cmath>
#include <utility>

#include "core/error.hpp"
#include "core/math/interpolations/sabr_interpolation.hpp"
#include "core/termstructures/volatility/swaption/sabrvolcube/sabr_swaption_volatility_cube.hpp"

namespace orvane {

namespace sabr_cube_detail {

// The corners of the sparse cell around a dense node: option index p,
// swap index q.
struct Bracket {
    // Lower option node; the cell spans p and p + 1.
    std::size_t p;
    // Lower swap node; the cell spans q and q + 1.
    std::size_t q;
};

// Index of the last node strictly below x, but not below 0.
std::size_t previous_index(const std::vector<Real>& axis, Real x) {
    // On {1, 2, 5}, 3 gives 1, and a node such as 2 gives 0, so it is the upper end of its cell.
    // 0.5 gives 0. 9 gives 2, the last node, which has no upper neighbour; fill_volatility_cube
    // refuses that case.
    const auto below = static_cast<std::size_t>(std::lower_bound(axis.begin(), axis.end(), x) - axis.begin());
    return below == 0 ? 0 : below - 1;
}

// Dates ascending, equal ones kept once.
std::vector<Date> union_sorted_dates(const std::vector<Date>& a, const std::vector<Date>& b) {
    std::vector<Date> all(a);
    all.insert(all.end(), b.begin(), b.end());
    std::sort(all.begin(), all.end());
    // unique drops only neighbouring duplicates, so the sort must come first.
    all.erase(std::unique(all.begin(), all.end()), all.end());
    return all;
}

// Tenors ascending under the period ordering, equal ones kept once; a pair
// the ordering cannot decide is refused.
std::vector<Period> union_sorted_tenors(const std::vector<Period>& a, const std::vector<Period>& b) {
    std::vector<Period> sorted;
    sorted.reserve(a.size() + b.size());
    for (const std::vector<Period>* source : {&a, &b}) {
        for (const Period& tenor : *source) {
            // Insertion keeps every comparison explicit.
            std::size_t at = sorted.size();
            bool duplicate = false;
            for (std::size_t i = 0; i < sorted.size(); ++i) {
                // The ordering may have no answer for a pair, so both directions are asked and
                // checked before either is used.
                const std::optional<bool> before = less(tenor, sorted[i]);
                const std::optional<bool> after = less(sorted[i], tenor);
                ORV_REQUIRE(before.has_value() && after.has_value(),
                            "swap tenors {} and {} cannot be ordered for the dense grid", sorted[i], tenor);
                // Neither before nor after means equal. The tenor met first is kept, so the form
                // used in `a` wins over the one in `b`.
                if (!*before && !*after) {
                    duplicate = true;
                    break;
                }
                // The list is ascending, so the first larger tenor marks the place, and an equal
                // one would have been met earlier. In {1Y, 5Y, 10Y}, 7Y goes to index 2; with no
                // larger tenor it is appended.
                if (*before) {
                    at = i;
                    break;
                }
            }
            if (!duplicate) sorted.insert(sorted.begin() + static_cast<std::ptrdiff_t>(at), tenor);
        }
    }
    return sorted;
}

}  // namespace sabr_cube_detail

std::vector<Real> SabrSwaptionVolatilityCube::union_sorted_times(const std::vector<Real>& a,
                                                                 const std::vector<Real>& b) {
    std::vector<Real> all(a);
    all.insert(all.end(), b.begin(), b.end());
    // NaN breaks the ordering std::sort relies on, so it is refused before sorting.
    for (const Real t : all) ORV_REQUIRE(!std::isnan(t), "cannot order a NaN time ({}) in the dense grid", t);
    std::sort(all.begin(), all.end());
    // Only exactly equal times merge. Two that differ by rounding both stay, which
    // fill_volatility_cube then notices as a count that differs from the dates or tenors.
    all.erase(std::unique(all.begin(), all.end()), all.end());
    return all;
}

// Fits each market node on its own, starting from the guess cube, and collects parameters and fit
// errors in plain matrices. The result cube is built only after every node has passed, so one
// failing node throws and no partial cube is returned.
Cube SabrSwaptionVolatilityCube::sabr_calibration(const Cube& market) const {
    const std::vector<Real> option_times = market.option_times();
    const std::vector<Real> swap_lengths = market.swap_lengths();
    const std::vector<Date> option_dates = market.option_dates();
    const std::vector<Period> swap_tenors = market.swap_tenors();
    const std::shared_ptr<SwaptionVolatilityStructure> atm = cube_.atm_vol().current_link();
    const std::size_t n_options = option_times.size();
    const std::size_t n_swaps = swap_lengths.size();
    std::vector<Matrix> layers = zero_matrices(N_LAYERS, n_options, n_swaps);
    {
        const Ref<Cube> guess = guess_cube_.borrow();
        // One optimization method serves all nodes in turn and is borrowed for writing during the
        // whole loop. Both borrows end with this block.
        const RefMut<std::unique_ptr<OptimizationMethod>> method = optimization_method_.borrow_mut();
        const std::vector<Real>& spreads = cube_.strike_spreads();
        // The guess cube must have exactly four layers, because values_at treats any other output
        // size as fatal.
        std::array<Real, 4> start{};
        for (std::size_t i = 0; i < n_options; ++i) {
            for (std::size_t j = 0; j < n_swaps; ++j) {
                const Real forward = cube_.atm_strike(option_dates[i], swap_tenors[j]);
                const Real shift = atm->shift_time(option_times[i], swap_lengths[j], false);
                // Written so that a NaN shift is refused too.
                ORV_REQUIRE(shift == 0.0,
                            "SABR cube with non-zero ATM shift ({}) - displaced SABR is not provided: the smiles "
                            "are fitted on a zero-shift at-the-money surface only",
                            shift);
                // Fresh vectors for each node, since the fit takes them by move.
                std::vector<Real> strikes;
                std::vector<Real> volatilities;
                strikes.reserve(spreads.size());
                volatilities.reserve(spreads.size());
                for (std::size_t k = 0; k < spreads.size(); ++k) {
                    const Real strike = forward + spreads[k];
                    // With a forward of 0.01, a spread of -0.015 and a cutoff of 0, the strike is
                    // -0.005 and is dropped. Strike and volatility are added together, so they
                    // stay aligned. The number of points may therefore differ between nodes.
                    if (strike + shift >= options_.cutoff_strike) {
                        strikes.push_back(strike);
                        // Layer k of the market cube holds the volatilities for strike spread k.
                        volatilities.push_back(market.points()[k](i, j));
                    }
                }
                guess->values_at(option_times[i], swap_lengths[j], start);
                // Between the guess nodes the interpolation may round a held
                // bound a few ulps past it; the fit's maps would turn such a
                // rho into -0.9999 and such a beta into 1e-7. The node guesses
                // were checked, so the value meant lies within the bounds.
                if (options_.is_parameter_fixed[BETA]) start[BETA] = std::clamp(start[BETA], 0.0, 1.0);
                if (options_.is_parameter_fixed[RHO]) start[RHO] = std::clamp(start[RHO], -0.9999, 0.9999);
                SABRInterpolation fit(std::move(strikes), std::move(volatilities), option_times[i], forward,
                                      start[ALPHA], start[BETA], start[NU], start[RHO], options_.is_parameter_fixed,
                                      cube_.vega_weighted_smile_fit(), options_.end_criteria, options_.error_accept,
                                      options_.max_guesses, volatility_type_);
                // Runs the fit; the criteria, errors and parameters read below are its results.
                fit.update(**method);
                // Reaching the iteration limit is refused even if the error would have been within
                // tolerance.
                ORV_REQUIRE(fit.end_criteria_type() != EndCriteriaType::MaxIterations,
                            "global swaptions calibration failed: MaxIterations reached at option maturity {}, swap "
                            "tenor {} (rms error {}, max error {})",
                            option_dates[i], swap_tenors[j], fit.rms_error(), fit.max_error());
                // The chosen measure must be strictly below the tolerance, so an equal value
                // fails.
                const Real measure = options_.use_max_error ? fit.max_error() : fit.rms_error();
                // A NaN rms error means no usable fit at all (no try reached
                // a finite error, or fixed parameters where the smile is
                // undefined): refused like an error past the tolerance.
                ORV_REQUIRE(measure < options_.max_error_tolerance && !std::isnan(fit.rms_error()),
                            "global swaptions calibration failed: error tolerance {} exceeded at option maturity {}, "
                            "swap tenor {} (rms error {}, max error {})",
                            options_.max_error_tolerance, option_dates[i], swap_tenors[j], fit.rms_error(),
                            fit.max_error());
                layers[ALPHA](i, j) = fit.alpha();
                layers[BETA](i, j) = fit.beta();
                layers[NU](i, j) = fit.nu();
                layers[RHO](i, j) = fit.rho();
                layers[FORWARD](i, j) = forward;
                layers[RMS_ERROR](i, j) = fit.rms_error();
                layers[MAX_ERROR](i, j) = fit.max_error();
                // Layers hold reals only, so the enum is stored as its integer value. It has a
                // meaning at a node, not when interpolated between nodes.
                layers[END_CRITERIA](i, j) = static_cast<Real>(static_cast<int>(fit.end_criteria_type()));
            }
        }
    }
    Cube result = Cube::make(option_dates, swap_tenors, option_times, swap_lengths, N_LAYERS, options_.backward_flat);
    for (std::size_t k = 0; k < N_LAYERS; ++k) result.set_layer(k, std::move(layers[k]));
    // The cube was made with zero layers and set_layer leaves the interpolators alone; without
    // this call every read would return zero.
    result.update_interpolators();
    return result;
}

// Adds to `cube` each node of the merged grid that it lacks. For every strike spread, the four
// surrounding sparse smiles are read at the target's moneyness, their distances from their own
// at-the-money volatilities are interpolated, and the result is added to the target's at-the-money
// volatility. A throw part way leaves the nodes added so far in `cube`.
void SabrSwaptionVolatilityCube::fill_volatility_cube(Cube& cube, const Cube& sparse_parameters,
                                                      const SmileRows& sparse_smiles) const {
    const std::shared_ptr<SwaptionVolatilityStructure> atm = cube_.atm_vol().current_link();
    const SwaptionVolatilityGrid atm_grid = atm->discrete_grid();
    // Copies, not references: set_point below grows the cube's own axes. Tested against those, a
    // node in a freshly added row would look like an original one and be skipped with its zeros.
    const std::vector<Real> cube_times = cube.option_times();
    const std::vector<Real> cube_lengths = cube.swap_lengths();

    // Times {1, 2, 5} on the surface and {1, 5, 10} in the cube give {1, 2, 5, 10}.
    const std::vector<Real> dense_times = union_sorted_times(atm_grid.option_times, cube_times);
    const std::vector<Real> dense_lengths = union_sorted_times(atm_grid.swap_lengths, cube_lengths);
    const std::vector<Date> dense_dates =
        sabr_cube_detail::union_sorted_dates(atm_grid.option_dates, cube.option_dates());
    const std::vector<Period> dense_tenors =
        sabr_cube_detail::union_sorted_tenors(atm_grid.swap_tenors, cube.swap_tenors());
    // Dates pair with times, tenors with lengths, by position: the two
    // surfaces must agree on both.
    ORV_REQUIRE(dense_dates.size() == dense_times.size(),
                "dense grid has {} option dates but {} option times: the at-the-money surface's dates and times do "
                "not match the cube's",
                dense_dates.size(), dense_times.size());
    // If the two sides turn one tenor into different lengths, the union holds one tenor but two
    // lengths, and pairing by position would go wrong from there on.
    ORV_REQUIRE(dense_tenors.size() == dense_lengths.size(),
                "dense grid has {} swap tenors but {} swap lengths: the at-the-money surface's tenors and lengths do "
                "not match the cube's",
                dense_tenors.size(), dense_lengths.size());

    const std::vector<Real>& sparse_times = sparse_parameters.option_times();
    const std::vector<Real>& sparse_lengths = sparse_parameters.swap_lengths();
    const std::vector<Real>& spreads = cube_.strike_spreads();
    const Real cutoff = options_.cutoff_strike;
    std::vector<Real> volatilities(spreads.size());
    for (std::size_t a = 0; a < dense_times.size(); ++a) {
        for (std::size_t b = 0; b < dense_lengths.size(); ++b) {
            const Real tau = dense_times[a];
            const Real lambda = dense_lengths[b];
            const Date date = dense_dates[a];
            const Period& tenor = dense_tenors[b];
            // Only nodes with both coordinates in the original cube are skipped, so they keep
            // their market values. An old time with a new length still has to be filled.
            const bool on_cube = std::find(cube_times.begin(), cube_times.end(), tau) != cube_times.end() &&
                                 std::find(cube_lengths.begin(), cube_lengths.end(), lambda) != cube_lengths.end();
            if (on_cube) continue;

            const Real forward = cube_.atm_strike(date, tenor);
            const Real atm_vol = atm->volatility(date, lambda, forward, false);
            // Coordinates recomputed from the date and tenor by this structure's own rules; they
            // place the target in the sparse grid, while tau and lambda place it in the dense one.
            const Real t = time_from_reference(date);
            const Real l = swap_length_tenor(tenor);

            const sabr_cube_detail::Bracket bracket{sabr_cube_detail::previous_index(sparse_times, t),
                                                    sabr_cube_detail::previous_index(sparse_lengths, l)};
            // A target beyond the last sparse node has no upper corner and is refused. One before
            // the first node uses the first cell, whose interpolator clamps it to the edge.
            ORV_REQUIRE(bracket.p + 1 < sparse_smiles.size(), "optionTimesPreviousIndex+1 >= sparseSmiles length");
            ORV_REQUIRE(bracket.p + 1 < sparse_times.size() && bracket.q + 1 < sparse_lengths.size(),
                        "sparse bracket index out of range");
            ORV_REQUIRE(bracket.q + 1 < sparse_smiles[0].size(),
                        "swapLengthsPreviousIndex+1 >= sparseSmiles[0] length");
            const std::size_t p = bracket.p;
            const std::size_t q = bracket.q;
            const std::vector<Date> corner_dates{sparse_parameters.option_dates()[p],
                                                 sparse_parameters.option_dates()[p + 1]};
            const std::vector<Period> corner_tenors{sparse_parameters.swap_tenors()[q],
                                                    sparse_parameters.swap_tenors()[q + 1]};
            const std::vector<Real> corner_times{sparse_times[p], sparse_times[p + 1]};
            const std::vector<Real> corner_lengths{sparse_lengths[q], sparse_lengths[q + 1]};

            // The target's at-the-money strike is the node's forward above.
            const Real target_forward = forward;
            const Real target_shift = atm->shift_time(t, l, false);
            // Corners in the order 00, 01, 10, 11 (option first, swap second).
            std::array<Real, 4> corner_forward{};
            std::array<Real, 4> corner_shift{};
            std::array<Real, 4> corner_vol{};
            for (std::size_t x = 0; x < 2; ++x) {
                for (std::size_t y = 0; y < 2; ++y) {
                    const std::size_t c = 2 * x + y;
                    // Corner values do not depend on the strike spread, so they are read once,
                    // before the loop over spreads.
                    corner_forward[c] = cube_.atm_strike(corner_dates[x], corner_tenors[y]);
                    corner_shift[c] = atm->shift_time(corner_times[x], corner_lengths[y], false);
                    // Each corner's volatility is taken at its own forward, so the spreads below
                    // are measured from that corner's own at-the-money level.
                    corner_vol[c] = atm->volatility(corner_dates[x], corner_lengths[y], corner_forward[c], false);
                }
            }
            // With zero shifts, a target forward of 0.03 and a spread of 0.01, moneyness is 0.03 /
            // 0.04 = 0.75, and a corner with forward 0.06 is read at 0.08. The fmax keeps the
            // shifted target strike from falling below the cutoff.
            for (std::size_t k = 0; k < spreads.size(); ++k) {
                // The same moneyness at every corner as at the target.
                const Real moneyness = (target_forward + target_shift) /
                                       (std::fmax(target_forward + spreads[k], cutoff - target_shift) + target_shift);
                Matrix corner_spreads = Matrix::with_size(2, 2);
                for (std::size_t x = 0; x < 2; ++x) {
                    for (std::size_t y = 0; y < 2; ++y) {
                        const std::size_t c = 2 * x + y;
                        // Solves the moneyness formula for the strike, using the corner's own
                        // forward and shift.
                        const Real strike = (corner_forward[c] + corner_shift[c]) / moneyness - corner_shift[c];
                        // The expansion as it is, like the fit's: a spread
                        // whose strike is below the cutoff is read here at
                        // the cutoff and then left out of the dense fit, so
                        // a value that is not positive must not stop it.
                        corner_spreads(x, y) =
                            sparse_smiles[p + x][q + y]->raw_volatility(strike) - corner_vol[c];
                    }
                }
                // A one-layer, two-by-two cube used as a bilinear interpolator that is flat
                // outside the cell.
                Cube cell = Cube::make(corner_dates, corner_tenors, corner_times, corner_lengths, 1, false);
                cell.set_layer(0, std::move(corner_spreads));
                // Without this the read below would still see the zero layer from make.
                cell.update_interpolators();
                // Halfway in time between corner spreads 0.01 and 0.02, at the lower swap length,
                // the cell gives 0.015; on 0.20 at the money the result is 0.215.
                volatilities[k] = atm_vol + cell.value(0, t, l);
            }
            // Passes tau and lambda rather than t and l: set_point matches nodes exactly, and a
            // coordinate off by rounding would add another row or column.
            cube.set_point(date, tenor, tau, lambda, volatilities);
        }
    }
    // One rebuild is enough, since the loop never reads `cube` by interpolation. By now every node
    // of the merged grid is either original or set above, so no zero filler remains.
    cube.update_interpolators();
}

}  // namespace orvane
