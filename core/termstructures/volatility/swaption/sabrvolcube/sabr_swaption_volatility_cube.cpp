/*
 * Builds a swaption volatility surface from SABR smiles and answers queries from the fitted
 * parameters. make checks the inputs and allocates the parameter cubes without fitting anything.
 * The first query goes through calculate to recalculate, which rebuilds the guesses, turns
 * at-the-money volatilities plus spreads into a market cube, fits it and, when asked, fits again
 * on an extended grid. Queries then interpolate one served cube in served_values and pass the
 * result to a SABR formula. The stored cubes sit in mutable cells so that const queries can
 * refresh them, and calculate has to run before a served cube is borrowed.
 */
#include "core/termstructures/volatility/swaption/sabrvolcube/sabr_swaption_volatility_cube.hpp"

#include <utility>

#include "core/error.hpp"
#include "core/math/interpolations/sabr_interpolation.hpp"
#include "core/math/optimization/levenberg_marquardt.hpp"
#include "core/termstructures/volatility/sabr.hpp"

namespace orvane {

std::shared_ptr<SabrSwaptionVolatilityCube> SabrSwaptionVolatilityCube::make(
    Handle<SwaptionVolatilityStructure> atm_vol, std::vector<Period> option_tenors, std::vector<Period> swap_tenors,
    std::vector<Real> strike_spreads, SwaptionVolatilityCube::QuoteRows vol_spreads,
    std::shared_ptr<SwapIndex> swap_index_base, std::shared_ptr<SwapIndex> short_swap_index_base,
    bool vega_weighted_smile_fit, std::shared_ptr<Settings> settings,
    SwaptionVolatilityCube::QuoteRows parameters_guess, std::array<bool, 4> is_parameter_fixed,
    bool is_atm_calibrated, std::optional<EndCriteria> end_criteria, std::optional<Real> max_error_tolerance,
    std::unique_ptr<OptimizationMethod> optimization_method, std::optional<Real> error_accept, bool use_max_error,
    std::size_t max_guesses, bool backward_flat, Real cutoff_strike) {
    SwaptionVolatilityCube cube = SwaptionVolatilityCube::make(
        std::move(atm_vol), std::move(option_tenors), std::move(swap_tenors), std::move(strike_spreads),
        std::move(vol_spreads), std::move(swap_index_base), std::move(short_swap_index_base), vega_weighted_smile_fit,
        std::move(settings));
    // Stays armed until dismiss at the end, so a throw from any check or cube construction in
    // between leaves through this guard.
    AtmExtrapolationRollback rollback = cube.extrapolation_rollback();

    const std::size_t expected_rows = cube.n_option_tenors() * cube.n_swap_tenors();
    // build_guess_cube indexes the rows as i * n_swaps + j without a bounds check, so the count
    // has to be exact. With 3 option tenors and 2 swap tenors it is 6, and the last node (2, 1)
    // reads row 5.
    ORV_REQUIRE(parameters_guess.size() == expected_rows,
                "parameters guess has {} rows, expected {} (nOptionTenors * nSwapTenors)", parameters_guess.size(),
                expected_rows);
    for (std::size_t r = 0; r < parameters_guess.size(); ++r) {
        // The message numbers rows from 1, while r counts from 0.
        ORV_REQUIRE(parameters_guess[r].size() == 4,
                    "parameters guess row {} has {} entries, expected {} (alpha, beta, nu, rho)", r + 1,
                    parameters_guess[r].size(), 4);
    }
    const VolatilityType volatility_type = cube.volatility_type();
    // A caller's own tolerance also moves the default for error_accept: 0.02 given alone yields
    // 0.02 / 5 = 0.004, against 0.002 from the plain default of 0.01.
    const Real tolerance = max_error_tolerance.value_or(cube.vega_weighted_smile_fit() ? 0.0015 : 0.01);
    // Initialised by position, so the order here has to follow the field order of Options;
    // neighbouring fields of like type would swap silently.
    Options options{is_parameter_fixed,
                    is_atm_calibrated,
                    end_criteria ? *std::move(end_criteria) : EndCriteria(60000, 100, 1e-8, 1e-8, 1e-8),
                    tolerance,
                    error_accept.value_or(tolerance / 5.0),
                    use_max_error,
                    max_guesses,
                    backward_flat,
                    cutoff_strike};
    if (!optimization_method) optimization_method = std::make_unique<LevenbergMarquardt>(1e-8, 1e-8, 1e-8, false);

    // The cubes are built while cube and parameters_guess are still intact, since both are moved
    // from in the make_shared call below. Building the guesses here also makes a fixed beta or rho
    // that cannot be held fail in make rather than at the first query.
    Cube guess_cube = build_guess_cube(cube, parameters_guess, backward_flat, is_parameter_fixed);
    const Grid grid = cube_grid(cube);
    Cube market_vol_cube =
        Cube::make(grid.option_dates, grid.swap_tenors, grid.option_times, grid.swap_lengths, cube.n_strikes(), false);
    // Placeholders on the cube's own grid, replaced when a calibration succeeds. The dense one is
    // replaced only when at-the-money calibration is on.
    Cube sparse_parameters = zero_cube(cube, backward_flat);
    Cube dense_parameters = zero_cube(cube, backward_flat);

    auto result = std::make_shared<SabrSwaptionVolatilityCube>(
        Key{}, std::move(cube), std::move(parameters_guess), std::move(options), std::move(optimization_method),
        volatility_type, std::move(guess_cube), std::move(market_vol_cube), std::move(sparse_parameters),
        std::move(dense_parameters));
    rollback.dismiss();
    return result;
}

// Public so that make_shared can reach it, yet only make can call it in practice because Key is
// private. Members initialise in declaration order, so lazy_ has to stay declared before
// sabr_updater_, which is built from it.
SabrSwaptionVolatilityCube::SabrSwaptionVolatilityCube(Key, SwaptionVolatilityCube cube,
                                                       SwaptionVolatilityCube::QuoteRows parameters_guess,
                                                       Options options,
                                                       std::unique_ptr<OptimizationMethod> optimization_method,
                                                       VolatilityType volatility_type, Cube guess_cube,
                                                       Cube market_vol_cube, Cube sparse_parameters,
                                                       Cube dense_parameters)
    : cube_(std::move(cube)),
      parameters_guess_(std::move(parameters_guess)),
      lazy_(LazyObject::make(true)),
      sabr_updater_(make_shared_cell<SabrCubeUpdater>(lazy_)),
      guess_cube_(std::move(guess_cube)),
      market_vol_cube_(std::move(market_vol_cube)),
      sparse_parameters_(std::move(sparse_parameters)),
      dense_parameters_(std::move(dense_parameters)),
      options_(std::move(options)),
      optimization_method_(std::move(optimization_method)),
      volatility_type_(volatility_type) {
    // sabr_updater_ listens to the cube's observable alone. Guess quotes are therefore registered
    // with the base updater, so that their changes reach the calibration by the same route as the
    // cube's other inputs.
    cube_.observable().register_observer(sabr_updater_);
    const auto& updater = cube_.base().updater();
    for (const auto& row : parameters_guess_)
        for (const auto& quote : row) quote.register_observer(updater);
}

SabrSwaptionVolatilityCube::Grid SabrSwaptionVolatilityCube::cube_grid(const SwaptionVolatilityCube& cube) {
    // Brings the grid up to date before it is read. The returned Grid holds copies, so callers may
    // move its vectors out and keep them after state is gone.
    cube.discrete().calculate();
    const auto state = cube.discrete().state();
    return Grid{state->grid.option_dates, cube.swap_tenors(), state->grid.option_times, state->grid.swap_lengths};
}

Cube SabrSwaptionVolatilityCube::zero_cube(const SwaptionVolatilityCube& cube, bool backward_flat) {
    Grid grid = cube_grid(cube);
    return Cube::make(std::move(grid.option_dates), std::move(grid.swap_tenors), std::move(grid.option_times),
                      std::move(grid.swap_lengths), N_LAYERS, backward_flat);
}

Cube SabrSwaptionVolatilityCube::build_guess_cube(const SwaptionVolatilityCube& cube,
                                                  const SwaptionVolatilityCube::QuoteRows& parameters_guess,
                                                  bool backward_flat, const std::array<bool, 4>& is_parameter_fixed) {
    Grid grid = cube_grid(cube);
    // Both sizes are taken before the grid's vectors are moved into Cube::make, after which they
    // could no longer be relied on.
    const std::size_t n_options = grid.option_times.size();
    const std::size_t n_swaps = grid.swap_lengths.size();
    Cube guess = Cube::make(std::move(grid.option_dates), std::move(grid.swap_tenors), std::move(grid.option_times),
                            std::move(grid.swap_lengths), 4, backward_flat);
    // Layers follow the quote order alpha, beta, nu, rho, which is also the order of the first
    // four Layer values; that is why k can be compared with BETA and RHO.
    for (std::size_t k = 0; k < 4; ++k) {
        for (std::size_t i = 0; i < n_options; ++i) {
            for (std::size_t j = 0; j < n_swaps; ++j) {
                const Real value = parameters_guess[i * n_swaps + j][k].current_link()->value();
                // The fit's parameter maps cannot carry a fixed beta outside
                // [0, 1]: they would hold the node at the floor 1e-7, far from
                // the beta asked for.
                if (k == BETA && is_parameter_fixed[BETA]) validate_sabr_beta(value);
                // Nor a fixed rho beyond 0.9999 in size: arcsin has no value
                // there and the NaN would come back as -0.9999.
                if (k == RHO && is_parameter_fixed[RHO]) validate_held_sabr_rho(value);
                guess.set_element(k, i, j, value);
            }
        }
    }
    // Runs once, after the last node is set, so that interpolation sees the complete layers.
    guess.update_interpolators();
    return guess;
}

// Layer k holds the at-the-money volatility plus the k-th spread: 0.20 with a spread of -0.01 is
// stored as 0.19. Spread rows use the same i * n_swaps + j layout as the guesses.
Cube SabrSwaptionVolatilityCube::build_market_vol_cube() const {
    // Holding the shared pointer keeps one surface for the whole loop, even if the handle were
    // relinked.
    const std::shared_ptr<SwaptionVolatilityStructure> atm = cube_.atm_vol().current_link();
    const Grid grid = cube_grid(cube_);
    Cube market = Cube::make(grid.option_dates, grid.swap_tenors, grid.option_times, grid.swap_lengths,
                             cube_.n_strikes(), false);
    const std::size_t n_swaps = grid.swap_lengths.size();
    const auto& spreads = cube_.vol_spreads();
    for (std::size_t i = 0; i < grid.option_times.size(); ++i) {
        for (std::size_t j = 0; j < n_swaps; ++j) {
            // The forward and its volatility depend on the node only, so they are computed once
            // per node and shared by its strikes.
            const Real forward = cube_.atm_strike(grid.option_dates[i], grid.swap_tenors[j]);
            const Real atm_vol = atm->volatility(grid.option_dates[i], grid.swap_lengths[j], forward, false);
            for (std::size_t k = 0; k < cube_.n_strikes(); ++k)
                market.set_element(k, i, j, atm_vol + spreads[i * n_swaps + j][k].current_link()->value());
        }
    }
    market.update_interpolators();
    return market;
}

void SabrSwaptionVolatilityCube::calculate() const {
    // Fast path for queries on a fresh cube. The borrow is a temporary of this condition and has
    // ended before LazyObject::calculate is given the same cell.
    if (lazy_->borrow()->calculated()) [[likely]]
        return;
    LazyObject::calculate(lazy_, [this] { recalculate(); });
}

// Both fits work on local cubes and the results are stored last, so a throw from either leaves the
// previous market, sparse and dense cubes in place. The guess cube is the exception, having been
// replaced already.
void SabrSwaptionVolatilityCube::recalculate() const {
    cube_.discrete().calculate();
    {
        // Built before the mutable borrow is taken, so a rejected guess leaves the stored cube
        // alone. The guesses are stored ahead of the fits because sabr_calibration receives only
        // the market cube.
        Cube guess = build_guess_cube(cube_, parameters_guess_, options_.backward_flat, options_.is_parameter_fixed);
        *guess_cube_.borrow_mut() = std::move(guess);
    }
    Cube market = build_market_vol_cube();
    Cube sparse = sabr_calibration(market);
    if (options_.is_atm_calibrated) {
        // One row per option time and one section per swap length, so smiles[i][j] matches node
        // (i, j) of the sparse cube.
        SmileRows smiles(sparse.option_times().size());
        for (std::size_t i = 0; i < smiles.size(); ++i) {
            smiles[i].reserve(sparse.swap_lengths().size());
            for (const Real length : sparse.swap_lengths())
                smiles[i].push_back(smile_section_from_cube(sparse, sparse.option_times()[i], length));
        }
        // A second market cube is built because fill_volatility_cube changes its argument, while
        // market has to keep the original grid for storing below.
        Cube atm_calibrated = build_market_vol_cube();
        fill_volatility_cube(atm_calibrated, sparse, smiles);
        Cube dense = sabr_calibration(atm_calibrated);
        *dense_parameters_.borrow_mut() = std::move(dense);
    }
    *market_vol_cube_.borrow_mut() = std::move(market);
    *sparse_parameters_.borrow_mut() = std::move(sparse);
}

// Reads the cube it is given and never calls calculate, which lets recalculate use it on a sparse
// cube not yet stored.
std::shared_ptr<SabrSmileSection> SabrSwaptionVolatilityCube::smile_section_from_cube(const Cube& parameters,
                                                                                      Real option_time,
                                                                                      Real swap_length) const {
    std::array<Real, N_LAYERS> values{};
    parameters.values_at(option_time, swap_length, values);
    return section_from_values(values, option_time, swap_length);
}

std::shared_ptr<SabrSmileSection> SabrSwaptionVolatilityCube::section_from_values(
    const std::array<Real, N_LAYERS>& values, Real option_time, Real swap_length) const {
    // The shift is read from the linked surface on each call; it is not one of the fitted layers.
    const Real shift = cube_.atm_vol().current_link()->shift_time(option_time, swap_length, false);
    // The forward comes first here but is the fifth layer, so values are picked by Layer name
    // rather than passed in cube order.
    return SabrSmileSection::with_exercise_time(volatility_type_, option_time, values[FORWARD], values[ALPHA],
                                                values[BETA], values[NU], values[RHO], shift);
}

std::shared_ptr<SabrSmileSection> SabrSwaptionVolatilityCube::served_smile_section(Real option_time,
                                                                                   Real swap_length) const {
    return section_from_values(served_values(option_time, swap_length), option_time, swap_length);
}

std::array<Real, SabrSwaptionVolatilityCube::N_LAYERS> SabrSwaptionVolatilityCube::served_values(
    Real option_time, Real swap_length) const {
    // Has to precede the borrow below: a recalculation replaces the cubes through mutable borrows.
    calculate();
    std::array<Real, N_LAYERS> values{};
    // Released before the caller asks the surface for its shift.
    const Ref<Cube> parameters = options_.is_atm_calibrated ? dense_parameters_.borrow() : sparse_parameters_.borrow();
    parameters->values_at(option_time, swap_length, values);
    return values;
}

// Has to stay in step with section_from_values: the same shift and the same parameters in the same
// order, or a direct volatility query would disagree with the smile section at that point.
Real SabrSwaptionVolatilityCube::volatility_impl(Real option_time, Real swap_length, Real strike) const {
    // served_smile_section(option_time, swap_length)->volatility(strike),
    // without building the section.
    const std::array<Real, N_LAYERS> values = served_values(option_time, swap_length);
    const Real shift = cube_.atm_vol().current_link()->shift_time(option_time, swap_length, false);
    return SabrSmileSection::volatility_at(volatility_type_, option_time, values[FORWARD], values[ALPHA],
                                           values[BETA], values[NU], values[RHO], shift, strike);
}

}  // namespace orvane
