"""Swaption volatility cubes: grid checks before the core, interpolated spreads, SABR fits at the first query."""
import inspect
import re

import pytest

import orvane
from interrupting import assert_interrupted
from short_rate_market import A365, TODAY
from swaption_market import MF, TARGET, SwaptionMarket
from orvane import OrvaneError, Settings
from orvane.indexes import Euribor
from orvane.pricingengines import BachelierSwaptionEngine, BlackSwaptionEngine
from orvane.quotes import SimpleQuote
from orvane.termstructures import (ConstantSwaptionVolatility, InterpolatedSwaptionVolatilityCube,
                                   SabrSwaptionVolatilityCube, SwaptionVolatilityMatrix,
                                   SwaptionVolatilityStructure, VolatilityType)
from orvane.time import Period

LOCATED = r"^core/[\w/]+\.cpp:\d+: "
OPTIONS = [Period(1, "Years"), Period(5, "Years")]
SWAPS = [Period(2, "Years"), Period(5, "Years"), Period(10, "Years")]
SPREADS = [-0.01, 0.0, 0.01]
ATM_VOLS = [[0.22, 0.20, 0.18], [0.19, 0.18, 0.17]]


@pytest.fixture
def market():
    return SwaptionMarket()


@pytest.fixture
def atm(market):
    return SwaptionVolatilityMatrix(TODAY, TARGET, MF, OPTIONS, SWAPS, ATM_VOLS, A365,
                                    VolatilityType.ShiftedLognormal)


def quotes(rows, columns, value=0.0):
    return [[SimpleQuote(value) for _ in range(columns)] for _ in range(rows)]


def interpolated(market, atm, spreads=None, **kwargs):
    spreads = spreads if spreads is not None else quotes(6, 3)
    return InterpolatedSwaptionVolatilityCube(atm, OPTIONS, SWAPS, SPREADS, spreads,
                                              market.swap_index(Period(10, "Years")),
                                              market.swap_index(Period(2, "Years")), market.settings, **kwargs)


def smile_quotes():
    """A skew that SABR fits: higher volatility at low strikes."""
    return [[SimpleQuote(v) for v in (0.02, 0.0, -0.005)] for _ in range(6)]


def guesses(rows=6, columns=4):
    values = (0.2, 0.5, 0.4, -0.2, 0.0)
    return [[SimpleQuote(values[j]) for j in range(columns)] for _ in range(rows)]


def sabr(market, atm, spreads=None, guess=None, fixed=(False, True, False, False), **kwargs):
    return SabrSwaptionVolatilityCube(atm, OPTIONS, SWAPS, SPREADS, spreads if spreads is not None else smile_quotes(),
                                      market.swap_index(Period(10, "Years")), market.swap_index(Period(2, "Years")),
                                      guess if guess is not None else guesses(), list(fixed), False, market.settings,
                                      **kwargs)


def test_registration_and_signatures():
    names = orvane.termstructures.__all__
    at = names.index("SwaptionVolatilityMatrix")
    assert names[at + 1:at + 4] == ["InterpolatedSwaptionVolatilityCube", "SabrSwaptionVolatilityCube",
                                    "SabrSmileSection"]
    assert issubclass(InterpolatedSwaptionVolatilityCube, SwaptionVolatilityStructure)
    assert issubclass(SabrSwaptionVolatilityCube, SwaptionVolatilityStructure)
    assert str(inspect.signature(SabrSwaptionVolatilityCube)) == (
        "(atm_vol, option_tenors, swap_tenors, strike_spreads, vol_spreads, swap_index_base, short_swap_index_base, "
        "parameters_guess, is_parameter_fixed, is_atm_calibrated, settings, vega_weighted_smile_fit=False, "
        "use_max_error=False, max_guesses=50, cutoff_strike=0.0001, backward_flat=False)")
    assert InterpolatedSwaptionVolatilityCube.atm_strike_from_tenor.__doc__.splitlines()[0] == (
        "Return the at-the-money strike for an option tenor and swap tenor.")
    assert "\nBuild the cube; calibrate every node on the first volatility query.\n" in SabrSwaptionVolatilityCube.__doc__
    assert ("\nBuild the cube over an at-the-money surface and its vol spreads.\n"
            in InterpolatedSwaptionVolatilityCube.__doc__)


@pytest.mark.parametrize("spreads, message", [
    (quotes(5, 3), "vol spread grid must have one row per (option tenor, swap tenor) node: expected 6, got 5"),
    (quotes(6, 2), "vol spread rows must have one column per strike spread: expected 3, got 2"),
    ([], "swaption vol spread grid must have at least one row"),
    ([[]] * 6, "swaption vol spread grid rows must have at least one column"),
    (quotes(5, 3) + [[SimpleQuote(0.0)]], "swaption vol spread grid rows must all have the same length"),
], ids=["rows", "columns", "empty", "empty-row", "ragged"])
@pytest.mark.parametrize("kind", ["interpolated", "sabr"])
def test_the_vol_spread_grid_is_checked_before_the_core(market, atm, spreads, message, kind):
    with pytest.raises(OrvaneError, match="^" + message.replace("(", r"\(").replace(")", r"\)") + "$"):
        if kind == "interpolated":
            interpolated(market, atm, spreads)
        else:
            # a bad guess grid and flag list too: the spread grid is reported first
            sabr(market, atm, spreads, guess=[], fixed=[False] * 5)


@pytest.mark.parametrize("guess, fixed, message", [
    ([], [False] * 5, "swaption parameters guess grid must have at least one row"),
    (guesses(6, 3), [False] * 5,
     "parameters guess rows must have one column per SABR parameter (alpha, beta, nu, rho): expected 4, got 3"),
    (guesses(4, 4), [False] * 4,
     "parameters guess grid must have one row per (option tenor, swap tenor) node: expected 6, got 4"),
    (guesses(), [False] * 5,
     "is_parameter_fixed must hold one flag per SABR parameter (alpha, beta, nu, rho): expected 4, got 5"),
    (guesses(), [], "is_parameter_fixed must hold one flag per SABR parameter (alpha, beta, nu, rho): expected 4, "
                    "got 0"),
], ids=["empty-guess", "guess-columns", "guess-rows", "five-flags", "no-flags"])
def test_the_sabr_guess_grid_and_flags_are_checked_in_order(market, atm, guess, fixed, message):
    with pytest.raises(OrvaneError, match="^" + message.replace("(", r"\(").replace(")", r"\)") + "$"):
        sabr(market, atm, guess=guess, fixed=fixed)


def test_wrong_types_and_negative_guess_counts_fail_in_conversion(market, atm):
    with pytest.raises(TypeError, match="vol_spreads"):
        interpolated(market, atm, [[0.0] * 3] * 6)
    with pytest.raises(OverflowError):
        sabr(market, atm, max_guesses=-1)


def test_core_refusals_arrive_located(market, atm):
    with pytest.raises(OrvaneError, match=LOCATED + "non increasing strike spreads"):
        InterpolatedSwaptionVolatilityCube(atm, OPTIONS, SWAPS, [0.0, -0.01, 0.01], quotes(6, 3),
                                           market.swap_index(Period(10, "Years")),
                                           market.swap_index(Period(2, "Years")), market.settings)
    with pytest.raises(OrvaneError, match=LOCATED + r"short index tenor \(.*\) is not less or equal than index tenor"):
        InterpolatedSwaptionVolatilityCube(atm, OPTIONS, SWAPS, SPREADS, quotes(6, 3),
                                           market.swap_index(Period(2, "Years")),
                                           market.swap_index(Period(10, "Years")), market.settings)


def test_the_interpolated_cube_adds_the_spread_to_the_atm_volatility(market, atm):
    spreads = quotes(6, 3)
    cube = interpolated(market, atm, spreads)
    option, swap = Period(1, "Years"), Period(5, "Years")
    k = cube.atm_strike_from_tenor(option, swap)
    expiry = TARGET.advance(TODAY, 1, "Years", MF, False)
    assert k == pytest.approx(market.swap_index(Period(5, "Years")).fixing(expiry), rel=1e-12)
    assert cube.volatility(option, swap, k) == pytest.approx(0.20, abs=1e-12)
    assert cube.volatility(option, swap, k + 0.01) == pytest.approx(0.20, abs=1e-12)
    spreads[1][2].set_value(0.015)  # node (1Y, 5Y), strike spread +1%
    assert cube.volatility(option, swap, k + 0.01) == pytest.approx(0.215, abs=1e-12)
    assert cube.volatility(option, swap, k + 0.005) == pytest.approx(0.2075, abs=1e-12)
    assert cube.volatility(option, swap, k) == pytest.approx(0.20, abs=1e-12)


def test_a_swaption_engine_takes_a_cube(market, atm):
    spreads = quotes(6, 3)
    cube = interpolated(market, atm, spreads)
    swaption = market.european(market.swap(1, 5, rate=0.06))
    swaption.set_black_engine(BlackSwaptionEngine(cube, market.curve, market.settings))
    before = swaption.npv()
    for row in spreads:
        row[2].set_value(0.02)
    assert not swaption.is_calculated()
    assert swaption.npv() > before


def test_atm_strike_needs_a_fixable_index(market, atm):
    unlinked = SwaptionMarket()
    unlinked.index = Euribor(Period(6, "Months"), None, unlinked.settings)
    cube = interpolated(unlinked, atm)
    with pytest.raises(OrvaneError, match=LOCATED + ".*term structure"):
        cube.atm_strike_from_tenor(Period(1, "Years"), Period(5, "Years"))
    # indexes fixing under Settings without an evaluation date while the cube's own has one: refused
    # when built, so no strike is ever read from the undated history
    undated = SwaptionMarket()
    undated.settings = Settings()
    undated.index = Euribor(Period(6, "Months"), market.curve, undated.settings)
    with pytest.raises(OrvaneError, match=LOCATED + "cube and swap indexes must share settings$"):
        InterpolatedSwaptionVolatilityCube(atm, OPTIONS, SWAPS, SPREADS, quotes(6, 3),
                                           undated.swap_index(Period(10, "Years")),
                                           undated.swap_index(Period(2, "Years")), market.settings)
    # on one undated Settings the cube cannot even place its grid
    with pytest.raises(OrvaneError, match=LOCATED + "no evaluation date set"):
        InterpolatedSwaptionVolatilityCube(atm, OPTIONS, SWAPS, SPREADS, quotes(6, 3),
                                           undated.swap_index(Period(10, "Years")),
                                           undated.swap_index(Period(2, "Years")), undated.settings)


def test_the_sabr_cube_fits_at_its_first_query_and_refits_after_a_quote_moves(market, atm):
    spreads = smile_quotes()
    cube = sabr(market, atm, spreads)
    option, swap = Period(1, "Years"), Period(5, "Years")
    k = cube.atm_strike_from_tenor(option, swap)
    low, mid, high = (cube.volatility(option, swap, k + s) for s in SPREADS)
    assert mid == pytest.approx(0.20, abs=2e-3)
    assert low == pytest.approx(0.22, abs=2e-3)
    assert high == pytest.approx(0.195, abs=2e-3)
    spreads[1][0].set_value(0.03)
    assert cube.volatility(option, swap, k - 0.01) > low + 5e-3


def test_the_sabr_defaults_are_the_documented_values(market, atm):
    option, swap = Period(5, "Years"), Period(10, "Years")
    implicit = sabr(market, atm)
    explicit = sabr(market, atm, vega_weighted_smile_fit=False, use_max_error=False, max_guesses=50,
                    cutoff_strike=0.0001, backward_flat=False)
    k = implicit.atm_strike_from_tenor(option, swap)
    for strike in (k - 0.01, k, k + 0.01):
        assert implicit.volatility(option, swap, strike) == explicit.volatility(option, swap, strike)


def test_a_sabr_cube_over_a_normal_surface_fails_at_its_first_query(market):
    normal = ConstantSwaptionVolatility(TODAY, TARGET, MF, 0.01, A365, VolatilityType.Normal)
    cube = sabr(market, normal)  # the fit, and with it the refusal, waits for the first query
    with pytest.raises(OrvaneError, match=LOCATED):
        cube.volatility(Period(1, "Years"), Period(5, "Years"), 0.05)


@pytest.mark.parametrize("kind", ["interpolated", "sabr"])
def test_option_tenors_rolled_past_2199_are_refused_with_a_location(market, atm, kind):
    out_of_range = LOCATED + r"year 2224 out of bounds\. It must be in \[1901,2199\]$"
    long_options = [Period(1, "Years"), Period(200, "Years")]
    with pytest.raises(OrvaneError, match=out_of_range):
        if kind == "interpolated":
            InterpolatedSwaptionVolatilityCube(atm, long_options, SWAPS, SPREADS, quotes(6, 3),
                                               market.swap_index(Period(10, "Years")),
                                               market.swap_index(Period(2, "Years")), market.settings)
        else:
            SabrSwaptionVolatilityCube(atm, long_options, SWAPS, SPREADS, smile_quotes(),
                                       market.swap_index(Period(10, "Years")), market.swap_index(Period(2, "Years")),
                                       guesses(), [False, True, False, False], False, market.settings)
    cube = interpolated(market, atm) if kind == "interpolated" else sabr(market, atm)
    with pytest.raises(OrvaneError, match=out_of_range):
        cube.volatility(Period(200, "Years"), Period(5, "Years"), 0.03)
    with pytest.raises(OrvaneError, match=out_of_range):
        cube.atm_strike_from_tenor(Period(200, "Years"), Period(5, "Years"))
    # a 200-year swap has no underlying swap either: the index says so
    with pytest.raises(OrvaneError, match=LOCATED + ".*year 2225 out of bounds"):
        cube.atm_strike_from_tenor(Period(1, "Years"), Period(200, "Years"))
    assert cube.volatility(Period(1, "Years"), Period(5, "Years"), cube.atm_strike_from_tenor(
        Period(1, "Years"), Period(5, "Years"))) == pytest.approx(0.20, abs=2e-3)


@pytest.mark.parametrize("beta, shown", [(1.0001, "1.0001"), (1.2, "1.2"), (2.0, "2"), (-0.1, "-0.1"),
                                         (float("nan"), "NaN")])
def test_a_fixed_beta_the_smile_section_refuses_is_refused_at_construction(market, atm, beta, shown):
    guess = [[SimpleQuote(v) for v in (0.2, beta, 0.4, -0.2)] for _ in range(6)]
    with pytest.raises(OrvaneError, match=LOCATED + r"beta must be in \[0\.0, 1\.0\]: " + shown + " not allowed$"):
        sabr(market, atm, guess=guess)


def test_a_fixed_beta_at_the_ends_of_its_range_fits_and_interpolates_sensibly(market, atm):
    for beta in (0.0, 1.0):
        guess = [[SimpleQuote(v) for v in (0.2, beta, 0.4, -0.2)] for _ in range(6)]
        cube = sabr(market, atm, guess=guess)
        option, swap = Period(3, "Years"), Period(5, "Years")
        # between the option nodes, where the matrix says 0.19
        assert cube.volatility(option, swap, cube.atm_strike_from_tenor(option, swap)) == pytest.approx(0.19, abs=2e-3)


def test_ctrl_c_stops_a_long_sabr_fit_and_the_next_query_fits_afresh(market, atm):
    # A W-shaped smile SABR cannot fit within the accepted error: the first
    # node spends its whole guess budget (several seconds) before failing.
    spreads = [-0.02, -0.01, 0.0, 0.01, 0.02]
    quotes_ = [[SimpleQuote(v) for v in (0.03, -0.02, 0.0, -0.02, 0.03)] for _ in range(6)]

    def build(rows):
        return SabrSwaptionVolatilityCube(atm, OPTIONS, SWAPS, spreads, rows, market.swap_index(Period(10, "Years")),
                                          market.swap_index(Period(2, "Years")), guesses(),
                                          [False, True, False, False], False, market.settings, max_guesses=150_000)

    cube = build(quotes_)
    option, swap = Period(1, "Years"), Period(5, "Years")
    assert_interrupted(lambda: cube.volatility(option, swap, 0.03))
    # nothing half-fitted was kept: the next query fits again from the start
    assert_interrupted(lambda: cube.volatility(option, swap, 0.03))
    for row in quotes_:
        for q in row:
            q.set_value(0.0)
    fresh = build([[SimpleQuote(0.0) for _ in spreads] for _ in range(6)])
    assert cube.volatility(option, swap, 0.03) == fresh.volatility(option, swap, 0.03)
    assert cube.volatility(option, swap, cube.atm_strike_from_tenor(option, swap)) == pytest.approx(0.20, abs=2e-3)


HELD_RHO = (False, True, False, True)
RHO_REFUSED = r"rho must be in \[-0\.9999, 0\.9999\] when held: "


def with_rho(rho):
    return [[SimpleQuote(v) for v in (0.2, 0.5, 0.4, rho)] for _ in range(6)]


@pytest.mark.parametrize("rho, shown", [(0.99995, "0.99995"), (-0.99995, "-0.99995"), (1.0, "1"), (-1.0, "-1"),
                                        (1.5, "1.5"), (float("nan"), "NaN")])
def test_a_held_rho_the_fit_cannot_carry_is_refused_at_construction(market, atm, rho, shown):
    with pytest.raises(OrvaneError, match=LOCATED + RHO_REFUSED + shown + " not allowed$"):
        sabr(market, atm, guess=with_rho(rho), fixed=HELD_RHO)


def test_a_held_rho_within_the_bounds_is_kept_and_a_live_one_recovers(market, atm):
    option, swap = Period(3, "Years"), Period(5, "Years")
    for rho in (0.9999, -0.9999, 0.5):
        sabr(market, atm, guess=with_rho(rho), fixed=HELD_RHO)
    # A free rho's guess only starts the search.
    free = sabr(market, atm, guess=with_rho(1.5), fixed=(False, True, False, False))
    assert free.volatility(option, swap, free.atm_strike_from_tenor(option, swap)) == pytest.approx(0.19, abs=2e-3)
    guess = with_rho(-0.2)
    cube = sabr(market, atm, guess=guess, fixed=HELD_RHO)
    strike = cube.atm_strike_from_tenor(option, swap)
    before = cube.volatility(option, swap, strike)
    for moved, shown in ((0.99995, "0.99995"), (float("nan"), "NaN")):
        guess[4][3].set_value(moved)
        with pytest.raises(OrvaneError, match=LOCATED + RHO_REFUSED + shown + " not allowed$"):
            cube.volatility(option, swap, strike)
    guess[4][3].set_value(-0.2)
    assert cube.volatility(option, swap, strike) == before


NOT_POSITIVE = LOCATED + (r"SABR volatility (\S+) at strike (\S+) is not positive: "
                          r"the expansion is outside its domain there$")
FIVE = Period(5, "Years")


def frown_quotes(low=None):
    """Flat smiles but at 5Y x 5Y, whose quotes frown: -0.62%, 0, -1.91% at -1%, 0, +1%."""
    rows = quotes(6, 3 if low is None else 4)
    frown = (-0.0062, 0.0, -0.0191) if low is None else (low, -0.0062, 0.0, -0.0191)
    for q, v in zip(rows[4], frown):
        q.set_value(v)
    return rows


def refused_value(strike, query, *args):
    """The value query(*args) refuses at strike, read off its message."""
    with pytest.raises(OrvaneError, match=NOT_POSITIVE) as err:
        query(*args)
    value, shown = re.match(NOT_POSITIVE, str(err.value)).groups()
    assert float(shown) == strike
    return float(value)


def test_the_sabr_cube_refuses_where_its_expansion_is_not_positive(atm):
    # On a 3% curve the smile fitted to the frown turns negative below about 1%.
    market = SwaptionMarket(rate=0.03)
    cube = sabr(market, atm, frown_quotes())
    k = cube.atm_strike_from_tenor(FIVE, FIVE)
    # the fitted smile answers the quotes; the option runs 1827 days
    for spread, quoted in zip(SPREADS, (0.18 - 0.0062, 0.18, 0.18 - 0.0191)):
        v = cube.volatility(FIVE, FIVE, k + spread)
        assert v == pytest.approx(quoted, abs=2e-3)
        assert cube.black_variance(FIVE, FIVE, k + spread) == pytest.approx(v * v * 1827 / 365, rel=1e-14)
    # below it the expansion is -0.755 at 0.2% and -0.0038 at 0.8%: refused,
    # as are the variances (2.85 and 7.1e-5) that squared them
    for strike, value, tolerance in ((0.002, -0.755, 5e-4), (0.008, -0.0038, 5e-5)):
        for query in (cube.volatility, cube.black_variance):
            assert refused_value(strike, query, FIVE, FIVE, strike) == pytest.approx(value, abs=tolerance)


def test_swaption_engines_on_a_sabr_cube_refuse_a_volatility_that_is_not_positive(atm):
    market = SwaptionMarket(rate=0.03)
    cube = sabr(market, atm, frown_quotes())
    low = market.european(market.swap(5, 5, rate=0.002), expiry_years=5)
    low.set_black_engine(BlackSwaptionEngine(cube, market.curve, market.settings))
    assert refused_value(0.002, low.npv) == pytest.approx(-0.755, abs=5e-3)
    # an ordinary strike is priced
    ordinary = market.european(market.swap(5, 5, rate=cube.atm_strike_from_tenor(FIVE, FIVE)), expiry_years=5)
    ordinary.set_black_engine(BlackSwaptionEngine(cube, market.curve, market.settings))
    assert ordinary.npv() > 0.0
    # a normal-volatility engine refuses the lognormal cube before it reads it
    low.set_bachelier_engine(BachelierSwaptionEngine(cube, market.curve, market.settings))
    with pytest.raises(OrvaneError, match=LOCATED + "BachelierSwaptionEngine requires normal input volatility$"):
        low.npv()


def test_the_atm_calibration_reads_sparse_smiles_where_they_are_not_positive(atm):
    # A -2.8% spread lies below the 0.5% cutoff at every node, so no fit uses
    # it; the fill still reads the 5Y x 5Y smile at the cutoff, where it is
    # negative, and must carry on to fit the 3Y nodes the matrix adds.
    market = SwaptionMarket(rate=0.03)
    options = [Period(1, "Years"), Period(3, "Years"), Period(5, "Years")]
    dense_atm = SwaptionVolatilityMatrix(TODAY, TARGET, MF, options, SWAPS,
                                         [ATM_VOLS[0], [0.205, 0.25, 0.175], ATM_VOLS[1]], A365,
                                         VolatilityType.ShiftedLognormal)
    spreads = [-0.028] + SPREADS
    cubes = [SabrSwaptionVolatilityCube(dense_atm, OPTIONS, SWAPS, spreads, frown_quotes(low=-0.05),
                                        market.swap_index(Period(10, "Years")), market.swap_index(Period(2, "Years")),
                                        guesses(), [False, True, False, False], calibrated, market.settings,
                                        cutoff_strike=0.005) for calibrated in (False, True)]
    sparse, dense = cubes
    assert refused_value(0.005, sparse.volatility, FIVE, FIVE, 0.005) < 0.0
    three = Period(3, "Years")
    k = dense.atm_strike_from_tenor(three, FIVE)
    # anchored on the matrix's 3Y x 5Y volatility, within the fit's tolerance
    assert dense.volatility(three, FIVE, k) == pytest.approx(0.25, abs=1e-2)
    assert dense.volatility(FIVE, FIVE, dense.atm_strike_from_tenor(FIVE, FIVE)) == pytest.approx(0.18, abs=2e-3)
