/*
 * Builds the two Python smile cubes and answers their at-the-money strike query. A constructor
 * call first turns the nested quote lists into handle rows of the node grid's shape, then makes
 * the core cube under guarded_date_call, and last stores that one cube twice: in the inherited
 * vol_handle and in the typed cube pointer that atm_strike_from_tenor reads. Both members have to
 * refer to the same object, and the two constructors are where they are set. The SABR constructor
 * also checks the parameter guesses and the fixed flags before it calls the core.
 */
#include "py/termstructures/swaption_volatility_cubes.hpp"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "py/indexes/swap_index.hpp"
#include "py/quotes/simple_quote.hpp"
#include "py/settings.hpp"
#include "py/time/date.hpp"
#include "py/toolkit/grid.hpp"
#include "py/toolkit/toolkit.hpp"
#include "support/format.hpp"

namespace orvane::py {

namespace swaption_volatility_cubes_binding {

// ---- docstrings ------------------------------------------------------------------

constexpr const char* INTERPOLATED_DOC =
    R"(InterpolatedSwaptionVolatilityCube(atm_vol, option_tenors, swap_tenors, strike_spreads, vol_spreads, swap_index_base, short_swap_index_base, settings, vega_weighted_smile_fit=False)
--

A swaption smile cube: an at-the-money surface plus interpolated spreads.

At an option time and swap length the smile's strikes are the
at-the-money strike plus each strike spread, its volatilities the
at-the-money volatility plus the spread interpolated bilinearly between the
quoted nodes. The cube observes every spread quote.

Build the cube over an at-the-money surface and its vol spreads.

Args:
    atm_vol (SwaptionVolatilityStructure): The at-the-money surface
        (shared).
    option_tenors (list[Period]): The option axis of the node grid.
    swap_tenors (list[Period]): The swap axis of the node grid.
    strike_spreads (list[float]): The offsets from the at-the-money strike,
        increasing.
    vol_spreads (list[list[SimpleQuote]]): One row per (option tenor, swap
        tenor) node, option tenor outer, one quote per strike spread.
    swap_index_base (SwapIndex): The long base swap index.
    short_swap_index_base (SwapIndex): The short base swap index, of a
        tenor not longer than the long one's.
    settings (Settings): The Settings both swap indexes were built with:
        its evaluation date moves the cube's grid, its history holds the
        fixings the at-the-money strikes read.
    vega_weighted_smile_fit (bool): Whether the smile fit is vega-weighted.

Raises:
    OrvaneError: A grid of the wrong shape (checked before anything is
        built), "cube and swap indexes must share settings" when either
        index was built on another Settings object, "cube and atm vol
        structure must share settings" when atm_vol moves on another
        Settings object, or a refusal of the cube (strike spreads, tenors,
        indexes, the at-the-money surface).)";

// The first line is the signature Python shows, ended by the "--" line. Its defaults are plain
// text and take no part in the call, so they have to be kept equal to the value_or fallbacks in
// sabr_new: false, false, 50, 0.0001 and false.
constexpr const char* SABR_DOC =
    R"(SabrSwaptionVolatilityCube(atm_vol, option_tenors, swap_tenors, strike_spreads, vol_spreads, swap_index_base, short_swap_index_base, parameters_guess, is_parameter_fixed, is_atm_calibrated, settings, vega_weighted_smile_fit=False, use_max_error=False, max_guesses=50, cutoff_strike=0.0001, backward_flat=False)
--

A swaption smile cube whose every node is a fitted SABR smile.

Each node's smile is fitted to the at-the-money volatility plus the quoted
spreads by Levenberg-Marquardt; a query reads a SABR smile whose
parameters and forward are interpolated between the nodes. The fit runs at
the first query and again after any quote it reads has changed, so a
calibration failure surfaces there, not here. A volatility or variance
query where the SABR expansion is not positive (it can turn negative at
low strikes) is refused.

Build the cube; calibrate every node on the first volatility query.

Args:
    atm_vol (SwaptionVolatilityStructure): The at-the-money surface
        (shared).
    option_tenors (list[Period]): The option axis of the node grid.
    swap_tenors (list[Period]): The swap axis of the node grid.
    strike_spreads (list[float]): The offsets from the at-the-money strike,
        increasing.
    vol_spreads (list[list[SimpleQuote]]): One row per node, one quote per
        strike spread.
    swap_index_base (SwapIndex): The long base swap index.
    short_swap_index_base (SwapIndex): The short base swap index.
    parameters_guess (list[list[SimpleQuote]]): One row per node: the
        starting alpha, beta, nu and rho.
    is_parameter_fixed (list[bool]): Four flags: alpha, beta, nu, rho held
        at their guess in every node; a held beta must lie in [0, 1] and
        a held rho in [-0.9999, 0.9999].
    is_atm_calibrated (bool): Whether a second pass re-anchors the smiles
        on the at-the-money surface.
    settings (Settings): The Settings both swap indexes were built with:
        its evaluation date moves the cube's grid, its history holds the
        fixings the at-the-money strikes read.
    vega_weighted_smile_fit (bool): Whether the fit is vega-weighted.
    use_max_error (bool): Judge a fit on its maximum error rather than the
        aggregate one.
    max_guesses (int): How many starting guesses a node may try.
    cutoff_strike (float): The strike floor above which the fit is
        evaluated.
    backward_flat (bool): Backward-flat interpolation in option time.

Raises:
    OrvaneError: A grid or flag list of the wrong shape (checked before
        anything is built), a held beta guess outside [0, 1], a held rho
        guess outside [-0.9999, 0.9999], "cube and swap indexes must share
        settings" when either index was built on another Settings object,
        "cube and atm vol structure must share settings" when atm_vol moves
        on another Settings object, or a refusal of the cube.)";

// One text serves both cube classes, since both register an instantiation of the same template.
constexpr const char* ATM_STRIKE_DOC = R"(atm_strike_from_tenor($self, option_tenor, swap_tenor)
--

Return the at-the-money strike for an option tenor and swap tenor.

The fixing of the base swap index the swap tenor selects, on the option
date the tenor gives from the cube's reference date; the strike a query's
moneyness is measured from.

Args:
    option_tenor (Period): The option tenor.
    swap_tenor (Period): The swap tenor.

Returns:
    float: The at-the-money strike.

Raises:
    OrvaneError: If the index cannot fix (no evaluation date, an unlinked
        forwarding curve).)";

// ---- argument checks -------------------------------------------------------------

using Periods = std::vector<Ref<PyPeriod>>;
using QuoteRowsArg = std::vector<std::vector<Ref<PySimpleQuote>>>;

// Alpha, beta, nu and rho, in that order: the width of a guess row and the length of the flag
// list. The four-element array in sabr_new and its indexed reads spell the number out, so a change
// here has to be made there too.
constexpr std::size_t SABR_PARAMETERS = 4;

// Copies the core Period out of each Python object, in list order. The order matters, since a
// node's row number is counted from the positions in the two tenor lists.
std::vector<Period> periods_of(const Periods& periods) {
    std::vector<Period> out;
    out.reserve(periods.size());
    for (const auto& p : periods) out.push_back(p->inner);
    return out;
}

// The rows as quote handles once their shape is that of the node grid.
SwaptionVolatilityCube::QuoteRows node_grid(const QuoteRowsArg& rows, std::size_t expected_rows,
                                            std::size_t expected_columns, std::string_view grid,
                                            std::string_view column) {
    // The code below takes the returned count as holding for every row, so the shared grid check
    // has to come before the comparisons. The grid's name goes into its message, for example
    // "swaption vol spread grid".
    const std::size_t columns = check_grid(rows, "swaption " + std::string(grid) + " grid");
    // Rows run over the nodes with the swap tenor moving fastest. Two option tenors and three swap
    // tenors need 6 rows, and row 4, counted from zero, is option tenor 1 with swap tenor 1 (1 * 3
    // + 1). Only the number of rows is compared, so their order is the caller's duty.
    if (rows.size() != expected_rows)
        throw_plain_error(fmt("{} grid must have one row per (option tenor, swap tenor) node: expected {}, got {}",
                              grid, expected_rows, rows.size()));
    // The expected width is the number of strike spreads for the vol spreads and SABR_PARAMETERS
    // for the guesses; column merely names that unit in the message.
    if (columns != expected_columns)
        throw_plain_error(
            fmt("{} rows must have one column per {}: expected {}, got {}", grid, column, expected_columns, columns));
    SwaptionVolatilityCube::QuoteRows out;
    out.reserve(rows.size());
    // Handles go in rather than values, which is what lets the cube follow a quote whose value is
    // changed later.
    for (const auto& row : rows) {
        // The reference to the new row stays valid through the inner loop, because out does not
        // grow again until the next round.
        auto& handles = out.emplace_back();
        handles.reserve(row.size());
        for (const auto& q : row) handles.push_back(q->handle());
    }
    return out;
}

// ---- construction ----------------------------------------------------------------

PyInterpolatedSwaptionVolatilityCube interpolated_new(const PySwaptionVolatilityStructure& atm_vol,
                                                      Periods option_tenors, Periods swap_tenors,
                                                      std::vector<double> strike_spreads, QuoteRowsArg vol_spreads,
                                                      const PySwapIndex& swap_index_base,
                                                      const PySwapIndex& short_swap_index_base,
                                                      const PySettings& settings,
                                                      Opt<bool> vega_weighted_smile_fit) {
    // The shape is checked while strike_spreads still has its size; the call below moves it away.
    // With 2 option tenors, 3 swap tenors and 5 spreads, vol_spreads has to be 6 rows of 5 quotes.
    auto spreads = node_grid(vol_spreads, option_tenors.size() * swap_tenors.size(), strike_spreads.size(),
                             "vol spread", "strike spread");
    // A fatal stop in a date roll while the cube is made becomes an OrvaneError. The lambda moves
    // from what it captures, so it can be run only once.
    auto cube = guarded_date_call([&] {
        return InterpolatedSwaptionVolatilityCube::make(
            atm_vol.vol_handle, periods_of(option_tenors), periods_of(swap_tenors), std::move(strike_spreads),
            std::move(spreads), swap_index_base.inner, short_swap_index_base.inner,
            vega_weighted_smile_fit.value_or(false), settings.inner);
    });
    PyInterpolatedSwaptionVolatilityCube out;
    // The handle takes its reference before the pointer is moved into out.cube; in the other order
    // it would be built from an empty pointer.
    out.vol_handle = Handle<SwaptionVolatilityStructure>(cube);
    out.cube = std::move(cube);
    return out;
}

// Checks run from the spread grid to the guesses to the flags, so the first wrong shape is
// reported and the core is not called. Unlike the later options, is_parameter_fixed and
// is_atm_calibrated have no fallback and must be passed. The ranges of a held beta or rho are not
// tested in this function, which looks at shapes alone.
PySabrSwaptionVolatilityCube sabr_new(const PySwaptionVolatilityStructure& atm_vol, Periods option_tenors,
                                      Periods swap_tenors, std::vector<double> strike_spreads,
                                      QuoteRowsArg vol_spreads, const PySwapIndex& swap_index_base,
                                      const PySwapIndex& short_swap_index_base, QuoteRowsArg parameters_guess,
                                      std::vector<bool> is_parameter_fixed, bool is_atm_calibrated,
                                      const PySettings& settings, Opt<bool> vega_weighted_smile_fit,
                                      Opt<bool> use_max_error, Opt<std::size_t> max_guesses,
                                      Opt<double> cutoff_strike, Opt<bool> backward_flat) {
    // One node per pair of tenors. Both grids are measured against this count, so row i of the
    // guesses and row i of the spreads belong to the same node.
    const std::size_t nodes = option_tenors.size() * swap_tenors.size();
    auto spreads = node_grid(vol_spreads, nodes, strike_spreads.size(), "vol spread", "strike spread");
    // Guesses are quotes as well, so they share the conversion of the spreads. With 6 nodes this
    // grid has 6 rows of 4, whatever the number of strike spreads.
    auto guesses =
        node_grid(parameters_guess, nodes, SABR_PARAMETERS, "parameters guess", "SABR parameter (alpha, beta, nu, rho)");
    // The length has to be settled first: the indexed reads below would run past the end of a
    // shorter list, and would silently drop the tail of a longer one.
    if (is_parameter_fixed.size() != SABR_PARAMETERS)
        throw_plain_error(fmt("is_parameter_fixed must hold one flag per SABR parameter (alpha, beta, nu, rho): "
                              "expected {}, got {}",
                              SABR_PARAMETERS, is_parameter_fixed.size()));
    // The flags follow the column order of a guess row. For example, false, true, false, false
    // holds beta at its guess in every node and leaves the other three parameters to the fit.
    const std::array<bool, 4> fixed{is_parameter_fixed[0], is_parameter_fixed[1], is_parameter_fixed[2],
                                    is_parameter_fixed[3]};
    // The empty and null arguments in the middle leave the core's own choices in place, so what
    // follows them depends on exact position. The core takes backward_flat before cutoff_strike,
    // while the Python signature has them the other way round; a bool and a double convert into
    // each other implicitly, so the compiler cannot be relied on to catch a swap.
    auto cube = guarded_date_call([&] {
        // the core's Levenberg-Marquardt, end criteria and error tolerances
        return SabrSwaptionVolatilityCube::make(
            atm_vol.vol_handle, periods_of(option_tenors), periods_of(swap_tenors), std::move(strike_spreads),
            std::move(spreads), swap_index_base.inner, short_swap_index_base.inner,
            vega_weighted_smile_fit.value_or(false), settings.inner, std::move(guesses), fixed, is_atm_calibrated,
            std::nullopt, std::nullopt, nullptr, std::nullopt, use_max_error.value_or(false),
            max_guesses.value_or(50), backward_flat.value_or(false), cutoff_strike.value_or(0.0001));
    });
    PySabrSwaptionVolatilityCube out;
    // From here the handle and the typed pointer share one cube, so a calibration started by an
    // inherited query is not repeated for the object behind the pointer.
    out.vol_handle = Handle<SwaptionVolatilityStructure>(cube);
    out.cube = std::move(cube);
    return out;
}

// One body serves both Python classes, because each has a member named cube. P is given explicitly
// at registration, so that each class gets a function taking its own type as receiver.
template <class P>
double atm_strike_from_tenor(const P& self, const PyPeriod& option_tenor, const PyPeriod& swap_tenor) {
    // The option tenor is advanced from the cube's reference date, and that roll can leave the
    // supported range; the guard turns this into an OrvaneError.
    return guarded_date_call(
        [&] { return self.cube->cube().atm_strike_from_tenor(option_tenor.inner, swap_tenor.inner); });
}

}  // namespace swaption_volatility_cubes_binding

// Adds a constructor and one method; the volatility queries come from the base class. The class's
// name and base are not repeated here, as they stand in the header as python_name and bound_base.
PyTypeObject* PyInterpolatedSwaptionVolatilityCube::create_type() {
    namespace b = swaption_volatility_cubes_binding;
    return ClassBuilder<PyInterpolatedSwaptionVolatilityCube>(b::INTERPOLATED_DOC)
        .init<&b::interpolated_new>()
        .method<&b::atm_strike_from_tenor<PyInterpolatedSwaptionVolatilityCube>>(b::ATM_STRIKE_DOC)
        .create();
}

// Differs from the class above in its constructor and class text; the strike method is the same
// template with this class as receiver.
PyTypeObject* PySabrSwaptionVolatilityCube::create_type() {
    namespace b = swaption_volatility_cubes_binding;
    return ClassBuilder<PySabrSwaptionVolatilityCube>(b::SABR_DOC)
        .init<&b::sabr_new>()
        .method<&b::atm_strike_from_tenor<PySabrSwaptionVolatilityCube>>(b::ATM_STRIKE_DOC)
        .create();
}

}  // namespace orvane::py
