"""Hostile inputs to the short-rate, cap/floor, swaption, inflation-volatility and equity bindings.

Every call here must end in a clean OrvaneError, ValueError, TypeError or
OverflowError (never the fault exception, never a crash), and an interrupt
raised by user code inside a conversion must reach the caller unchanged.
"""
import math
import re

import pytest

import cap_market as cm
import heston_market as hm
import short_rate_market as srm
import swaption_market as sm
import yoy_price_grid as ypg
from equity_market import ONE_YEAR, bs_process, settings_on
from orvane import OrvaneError, Settings, gaussian_draws, simulate_gbm, simulate_heston, simulate_merton
from orvane.indexes import Euribor
from orvane.instruments import (BermudanExercise, CapFloor, CapFloorType, EuropeanExercise, MakeSwaption, OptionType,
                                SettlementMethod, SettlementType, Swaption, VanillaOption)
from orvane.models import BatesModel, HestonModel, HullWhite
from orvane.optimization import (BoundaryConstraint, DifferentialEvolution, EndCriteria, HybridSimulatedAnnealing,
                                 LevenbergMarquardt, Simplex)
from orvane.pricingengines import (BatesEngine, BlackCapFloorEngine, BlackSwaptionEngine, CosHestonEngine,
                                   ExponentialFittingHestonEngine, FdBlackScholesVanillaEngine, JumpDiffusionEngine,
                                   MCAmericanEngine, MCEuropeanEngine, TreeCapFloorEngine, TreeSwaptionEngine)
from orvane.processes import BatesProcess, GeometricBrownianMotionProcess, Merton76Process
from orvane.quotes import SimpleQuote
from orvane.termstructures import (BlackConstantVol, CapFloorTermVolCurve, CapFloorTermVolSurface,
                                   ConstantOptionletVolatility, FlatForward, InterpolatedSwaptionVolatilityCube,
                                   OptionletStripper1, OptionletStripper2, StrippedOptionletAdapter,
                                   SwaptionVolatilityMatrix, VolatilityType)
from orvane.time import BusinessDayConvention, Calendar, Date, Period

NAN, INF = math.nan, math.inf
TODAY = srm.TODAY
A365 = srm.A365
TARGET = Calendar.target()
MF = BusinessDayConvention.ModifiedFollowing
LN = VolatilityType.ShiftedLognormal
FIRST, LAST = Date(1, 1, 1901), Date(31, 12, 2199)
END_CRITERIA = EndCriteria(100, 10, 1e-8, 1e-8, 1e-8)
CLEAN = (OrvaneError, ValueError, TypeError, OverflowError)


class Interrupting:
    """A number whose every conversion is interrupted by the user."""

    def __init__(self):
        self.error = KeyboardInterrupt("user interrupt")

    def __float__(self):
        raise self.error

    def __index__(self):
        raise self.error

    def __int__(self):
        raise self.error


# ---- small markets -------------------------------------------------------------------------------------------------

def years(n):
    return Period(n, "Years")


def optionlet_vol(volatility=0.2, reference=TODAY):
    return ConstantOptionletVolatility(reference, TARGET, MF, volatility, A365, LN, 0.0)


def stripper(market):
    return OptionletStripper1(market.term_surface(), market.index, LN)


def atm_curve(market, tenors=cm.TENORS):
    return CapFloorTermVolCurve.moving(2, TARGET, cm.FOLLOWING, tenors, [SimpleQuote(0.2) for _ in tenors], A365,
                                       market.settings)


CUBE_OPTIONS = [years(1), years(5)]
CUBE_SWAPS = [years(2), years(5), years(10)]
CUBE_SPREADS = [-0.01, 0.0, 0.01]


def cube(market, options=CUBE_OPTIONS, spread=0.0):
    atm = SwaptionVolatilityMatrix(TODAY, TARGET, MF, CUBE_OPTIONS, CUBE_SWAPS,
                                   [[0.22, 0.20, 0.18], [0.19, 0.18, 0.17]], A365, LN)
    spreads = [[SimpleQuote(spread) for _ in CUBE_SPREADS] for _ in range(len(options) * len(CUBE_SWAPS))]
    return InterpolatedSwaptionVolatilityCube(atm, options, CUBE_SWAPS, CUBE_SPREADS, spreads,
                                              market.swap_index(years(10)), market.swap_index(years(2)),
                                              market.settings)


def swaption_on(market, exercise_date):
    return Swaption(market.swap(), EuropeanExercise(exercise_date), SettlementType.Physical,
                    SettlementMethod.PhysicalOTC, market.settings)


def call(expiry=ONE_YEAR, strike=100.0):
    return VanillaOption(OptionType.Call, strike, expiry, settings_on())


def bates_process(**overrides):
    p = dict(v0=0.04, kappa=1.5, theta=0.04, sigma=0.3, rho=-0.7, lambda_=0.1, nu=-0.05, delta=0.1)
    p.update(overrides)
    return BatesProcess(SimpleQuote(100.0), FlatForward(TODAY, 0.02, A365), FlatForward(TODAY, 0.01, A365),
                        p["v0"], p["kappa"], p["theta"], p["sigma"], p["rho"], p["lambda_"], p["nu"], p["delta"])


def merton_process(spot=100.0, nu=-0.05, delta=0.1, reference=TODAY):
    return Merton76Process(SimpleQuote(spot), FlatForward(reference, 0.02, A365), FlatForward(reference, 0.01, A365),
                           BlackConstantVol(reference, 0.2, A365), SimpleQuote(0.1), SimpleQuote(nu),
                           SimpleQuote(delta))


def priced_engine(instrument, setter, engine):
    getattr(instrument, setter)(engine)
    return instrument.npv()


# ---- hostile values ------------------------------------------------------------------------------------------------

# (id, call) : each must raise one of CLEAN.
REFUSED = [
    # short-rate models and their helpers
    ("Hull-White NaN reversion", lambda: HullWhite(srm.Market().curve, NAN, 0.01)),
    ("Hull-White bond option NaN maturity",
     lambda: HullWhite(srm.Market().curve, 0.1, 0.01).discount_bond_option(OptionType.Call, 0.9, NAN, 2.0)),
    ("Hull-White bond option huge maturity",
     lambda: HullWhite(srm.Market().curve, 0.1, 0.01).discount_bond_option(OptionType.Call, 0.9, 1e300, 1e308)),
    ("Hull-White bond option maturity after the bond",
     lambda: HullWhite(srm.Market().curve, 0.1, 0.01).discount_bond_option(OptionType.Call, 0.9, 3.0, 2.0)),
    ("swaption helper expiry past 2199", lambda: srm.Market().swaption_helper(expiry=300).calibration_error()),
    ("swaption helper length past 2199", lambda: srm.Market().swaption_helper(length=300).calibration_error()),
    ("swaption helper infinite nominal", lambda: srm.Market().swaption_helper(nominal=INF).calibration_error()),
    ("cap helper past 2199", lambda: srm.Market().cap_helper(years=300).calibration_error()),
    ("cap helper of zero length", lambda: srm.Market().cap_helper(years=0)),
    ("cap helper NaN volatility", lambda: srm.Market().cap_helper(vol=NAN)),
    # calibration controls
    ("end criteria 2**64 iterations", lambda: EndCriteria(2 ** 64, 10, 1e-8, 1e-8, 1e-8)),
    ("end criteria negative iterations", lambda: EndCriteria(-1, 10, 1e-8, 1e-8, 1e-8)),
    ("simplex NaN step", lambda: Simplex(NAN)),
    ("global method seed 2**64", lambda: DifferentialEvolution([(0.01, 0.2), (0.001, 0.02)], seed=2 ** 64)),
    ("annealing 2**64 local steps",
     lambda: HybridSimulatedAnnealing([(0.01, 0.2), (0.001, 0.02)], local_search_steps=2 ** 64)),
    ("calibration with no helpers",
     lambda: HullWhite(srm.Market().curve, 0.1, 0.01).calibrate([], LevenbergMarquardt(), END_CRITERIA, False)),
    ("calibration with helpers of the wrong class",
     lambda: HullWhite(srm.Market().curve, 0.1, 0.01).calibrate([1, 2], LevenbergMarquardt(), END_CRITERIA, False)),
    ("calibration with every parameter fixed",
     lambda: HullWhite(srm.Market().curve, 0.1, 0.01).calibrate(srm.Market().swaption_helpers(), LevenbergMarquardt(),
                                                                END_CRITERIA, False, fix_parameters=[True, True])),
    ("calibration with a NaN boundary",
     lambda: HullWhite(srm.Market().curve, 0.1, 0.01).calibrate(srm.Market().swaption_helpers(), LevenbergMarquardt(),
                                                                END_CRITERIA, False,
                                                                constraint=BoundaryConstraint(NAN, NAN))),
    ("differential evolution of 2**63 members",
     lambda: HullWhite(srm.Market().curve, 0.1, 0.01).calibrate(
         srm.Market().swaption_helpers(), DifferentialEvolution([(0.01, 0.2), (0.001, 0.02)], population_size=2 ** 63),
         END_CRITERIA, False)),
    ("differential evolution NaN bound",
     lambda: HullWhite(srm.Market().curve, 0.1, 0.01).calibrate(
         srm.Market().swaption_helpers(), DifferentialEvolution([(0.01, 0.2), (NAN, 0.02)]), END_CRITERIA, False)),
    ("cap tree on an empty grid", lambda: TreeCapFloorEngine.with_time_grid(HullWhite(cm.Market().curve, 0.1, 0.01), [])),
    ("cap tree on a NaN grid",
     lambda: TreeCapFloorEngine.with_time_grid(HullWhite(cm.Market().curve, 0.1, 0.01), [NAN, 1.0])),
    # caps and floors
    ("cap past 2199", lambda: cm.Market().cap(years=300)),
    ("cap forward start past 2199",
     lambda: cm.Market().cap(forward_start=years(300))),
    ("cap of negative length", lambda: cm.Market().cap(years=-5)),
    ("caplet volatility at 300Y", lambda: optionlet_vol().volatility(years(300), 0.03, True)),
    ("caplet smile at NaN time", lambda: optionlet_vol().smile_section(NAN, True)),
    ("caplet surface referenced on 2199-12-31", lambda: optionlet_vol(reference=LAST).volatility(Period(1, "Days"),
                                                                                                 0.03, True)),
    ("moving caplet surface 2**31 settlement days",
     lambda: ConstantOptionletVolatility.moving(2 ** 31, TARGET, MF, 0.2, A365, LN,
                                                cm.Market().settings).volatility(years(1), 0.03)),
    ("term surface tenor past 2199",
     lambda: cm.Market().term_surface(tenors=[years(1), years(300)], vols=[[0.2] * 5, [0.2] * 5])),
    ("term surface query past 2199", lambda: cm.Market().term_surface().volatility(years(300), 0.03)),
    ("term surface of no rows", lambda: cm.Market().term_surface(tenors=[], vols=[])),
    ("term surface short rows", lambda: cm.Market().term_surface(vols=[[0.2] * 4] * 10)),
    ("term surface evaluated in 2195",
     lambda: CapFloorTermVolSurface.moving(2, TARGET, cm.FOLLOWING, cm.TENORS, cm.STRIKES, cm.VOLS, A365,
                                           cm.settings_at(Date(1, 6, 2195))).volatility(years(2), 0.03)),
    ("ATM curve tenor past 2199", lambda: atm_curve(cm.Market(), tenors=[years(1), years(300)])),
    ("stripper 2**64 iterations",
     lambda: OptionletStripper1(cm.Market().term_surface(), cm.Market().index, LN, max_iter=2 ** 64)),
    ("Black cap engine NaN displacement",
     lambda: priced_engine(cm.Market().cap(), "set_black_engine",
                           BlackCapFloorEngine(optionlet_vol(), cm.Market().curve, NAN))),
    # swaptions
    ("swaption exercised on 2199-12-31 on the tree",
     lambda: priced_engine(swaption_on(sm.SwaptionMarket(), LAST), "set_tree_engine",
                           TreeSwaptionEngine(HullWhite(sm.SwaptionMarket().curve, 0.1, 0.01), 50, Settings()))),
    ("swaption exercised on 2199-12-31 by Jamshidian",
     lambda: priced_engine(swaption_on(sm.SwaptionMarket(), LAST), "set_jamshidian_engine",
                           HullWhite(sm.SwaptionMarket().curve, 0.1, 0.01))),
    ("Bermudan swaption of no dates", lambda: BermudanExercise([])),
    ("MakeSwaption option tenor past 2199",
     lambda: MakeSwaption(sm.SwaptionMarket().swap_index(), years(300), 0.05).build()),
    ("MakeSwaption swap past 2199",
     lambda: MakeSwaption(sm.SwaptionMarket().swap_index(years(300)), years(1), 0.05).build()),
    ("MakeSwaption fixing on 2199-12-31",
     lambda: MakeSwaption(sm.SwaptionMarket().swap_index(), None, 0.05, fixing_date=LAST).build()),
    ("MakeSwaption with both option sources",
     lambda: MakeSwaption(sm.SwaptionMarket().swap_index(), years(1), 0.05, fixing_date=Date(15, 1, 2025)).build()),
    ("cube option tenor past 2199", lambda: cube(sm.SwaptionMarket(), options=[years(1), years(300)])),
    ("cube query past 2199", lambda: cube(sm.SwaptionMarket()).volatility(years(300), years(5), 0.03, True)),
    ("cube swap length 1e300",
     lambda: cube(sm.SwaptionMarket()).volatility_date(Date(15, 1, 2026), 1e300, 0.03, True)),
    ("cube swap length NaN", lambda: cube(sm.SwaptionMarket()).volatility_date(Date(15, 1, 2026), NAN, 0.03, True)),
    ("cube ATM strike of a 300Y swap", lambda: cube(sm.SwaptionMarket()).atm_strike_from_tenor(years(2), years(300))),
    ("cube of infinite spreads", lambda: cube(sm.SwaptionMarket(), spread=INF).volatility(years(2), years(5), 0.03)),
    # equity
    ("FD grid of 2**64 steps", lambda: FdBlackScholesVanillaEngine(bs_process(), 2 ** 64, 100)),
    ("FD grid of one point", lambda: FdBlackScholesVanillaEngine(bs_process(), 1, 1)),
    ("FD on a zero spot",
     lambda: call().price_fd(FdBlackScholesVanillaEngine(bs_process(spot=0.0), 50, 50))),
    ("Monte Carlo 2**62 steps",
     lambda: call().price_mc(MCEuropeanEngine(bs_process(), steps=2 ** 62, samples=10))),
    ("Monte Carlo 2**40 steps a year to 2199",
     lambda: call(LAST).price_mc(MCEuropeanEngine(bs_process(), steps_per_year=2 ** 40, samples=10))),
    ("Monte Carlo NaN tolerance", lambda: call().price_mc(MCEuropeanEngine(bs_process(), steps=1,
                                                                           absolute_tolerance=NAN))),
    ("Monte Carlo seed 2**32", lambda: MCEuropeanEngine(bs_process(), steps=1, samples=10, seed=2 ** 32)),
    ("American Monte Carlo unknown basis", lambda: MCAmericanEngine(bs_process(), steps=1, samples=10, basis_system=99)),
    ("Heston integration order 2**31", lambda: call().price_heston(hm.heston_model(), 2 ** 31)),
    ("Heston integration order 2**64", lambda: call().price_heston(hm.heston_model(), 2 ** 64)),
    ("Heston struck at zero", lambda: call(strike=0.0).price_heston(hm.heston_model(), 144)),
    ("Heston model rho 1.5", lambda: hm.heston_model(rho=1.5)),
    ("COS of 2**64 terms", lambda: CosHestonEngine(hm.heston_model(), 16.0, 2 ** 64)),
    ("COS infinite width", lambda: CosHestonEngine(hm.heston_model(), INF, 200)),
    ("COS inspector at NaN time", lambda: CosHestonEngine(hm.heston_model()).chf(1.0, NAN)),
    ("exponential fitting huge alpha",
     lambda: call().price_exponential_fitting_heston(ExponentialFittingHestonEngine(hm.heston_model(), alpha=1e300))),
    ("Heston helper expiry past 2199",
     lambda: hm.helper((300, "Years"), 100.0, 0.2, settings_on()).calibration_error()),
    ("Heston calibration on a helper past 2199",
     lambda: hm.heston_model().calibrate([hm.helper((300, "Years"), 100.0, 0.2, settings_on())], LevenbergMarquardt(),
                                         END_CRITERIA, 144)),
    ("Bates jump compensation overflow", lambda: bates_process(nu=800.0, delta=1.0)),
    ("Bates parameters NaN", lambda: BatesModel(bates_process()).set_params([NAN] * 8)),
    ("Bates parameters too few", lambda: BatesModel(bates_process()).set_params([0.1])),
    ("Bates integration order 2**31", lambda: BatesEngine(BatesModel(bates_process()), 2 ** 31)),
    ("Merton jump compensation overflow", lambda: merton_process(nu=800.0, delta=1.0)),
    ("Merton NaN spot", lambda: merton_process(spot=NAN)),
    ("jump engine 2**40 terms", lambda: JumpDiffusionEngine(merton_process(), 1e-4, 2 ** 40)),
    ("jump engine curves from 2199-12-31",
     lambda: call(LAST).price_jump_diffusion(JumpDiffusionEngine(merton_process(reference=LAST)))),
    ("GBM process huge state",
     lambda: GeometricBrownianMotionProcess(1e308, 1e308, 1e308).expectation(0.0, 1e308, 1e308)),
    ("GBM process NaN time", lambda: GeometricBrownianMotionProcess(1.0, 0.1, 0.2).evolve(NAN, 1.0, 1.0, 0.5)),
    # package-level simulators
    ("gaussian draws count 2**64", lambda: gaussian_draws(2 ** 64, 1)),
    ("gaussian draws count 2**62", lambda: gaussian_draws(2 ** 62, 1)),
    ("gaussian draws negative seed", lambda: gaussian_draws(10, -1)),
    ("GBM paths 2**62 by 2**62", lambda: simulate_gbm([100.0], [0.05], [0.2], 1.0, 2 ** 62, 2 ** 62, 1)),
    ("GBM paths beyond a raised budget",
     lambda: simulate_gbm([100.0], [0.05], [0.2], 1.0, 2 ** 40, 2 ** 20, 1, max_output_values=2 ** 63 - 1)),
    ("GBM of no assets", lambda: simulate_gbm([], [], [], 1.0, 10, 10, 1)),
    ("GBM correlation not positive definite",
     lambda: simulate_gbm([100.0] * 3, [0.05] * 3, [0.2] * 3, 1.0, 10, 10, 1, correlation=[1.0] * 9)),
    ("Heston paths huge inputs",
     lambda: simulate_heston(1e308, 1e308, 1e308, -1e308, 1e308, 1e308, 1e308, 1.0, 1e308, 10, 10, 1)),
    ("Merton paths intensity 1e300", lambda: simulate_merton(100.0, 0.05, 0.2, 1e300, -0.05, 0.1, 1.0, 10, 10, 1)),
]


@pytest.mark.parametrize("call_", [c[1] for c in REFUSED], ids=[c[0] for c in REFUSED])
def test_a_hostile_input_is_refused_cleanly(call_):
    # pytest.raises lets the fault exception (a BaseException) through, failing the test
    with pytest.raises(CLEAN):
        call_()


def priced_on_a_tree(m, steps):
    return priced_engine(m.european(m.swap()), "set_tree_engine",
                         TreeSwaptionEngine(HullWhite(m.curve, 0.1, 0.01), steps, m.settings))


def second_stripper(m, atm_quote):
    atm = CapFloorTermVolCurve.moving(2, TARGET, cm.FOLLOWING, cm.TENORS, [SimpleQuote(atm_quote) for _ in cm.TENORS],
                                      A365, m.settings)
    return OptionletStripper2(stripper(m), atm)


def cap_built_in(m, year):
    settings = cm.settings_at(Date(1, 6, year))
    return CapFloor(CapFloorType.Cap, years(5), Euribor(Period(6, "Months"), m.curve, settings), 0.03,
                    Period(0, "Days"), settings)


# (id, market, call(market), the end of the message): every input from one market, so on one Settings object, each
# refused for the hostile value it is named for rather than for a mix of two Settings objects
REFUSED_FOR_THEIR_VALUE = [
    ("tree of 2**40 steps", sm.SwaptionMarket, lambda m: priced_on_a_tree(m, 2 ** 40),
     "time grid would need more than 10000000 steps"),
    ("stripper optionlet frequency 0D", cm.Market,
     lambda m: OptionletStripper1(m.term_surface(), m.index, LN,
                                  optionlet_frequency=Period(0, "Days")).atm_optionlet_rates(),
     "optionlet frequency outside supported date range"),
    ("adapter query past 2199", cm.Market,
     lambda m: StrippedOptionletAdapter(stripper(m), m.settings).volatility(years(300), 0.03, True),
     r"year 2324 out of bounds. It must be in \[1901,2199\]"),
    ("second stripper on huge ATM quotes", cm.Market, lambda m: second_stripper(m, 1e300).spreads_vol(),
     r"stdDev \(inf\) must be non-negative"),
    ("cap struck at infinity", cm.Market,
     lambda m: priced_engine(CapFloor(CapFloorType.Cap, years(5), m.index, INF, Period(0, "Days"), m.settings),
                             "set_black_engine", BlackCapFloorEngine(optionlet_vol(), m.curve)),
     r"strike \(inf\) must be finite"),
    ("cap built in 2198", cm.Market, lambda m: cap_built_in(m, 2198),
     r"year 2203 out of bounds. It must be in \[1901,2199\]"),
    ("swaption on an infinite flat volatility", sm.SwaptionMarket,
     lambda m: priced_engine(m.european(m.swap()), "set_black_engine", m.black_engine(INF)[1]),
     r"stdDev \(inf\) must be non-negative"),
]


@pytest.mark.parametrize("market, call_, message", [c[1:] for c in REFUSED_FOR_THEIR_VALUE],
                         ids=[c[0] for c in REFUSED_FOR_THEIR_VALUE])
def test_a_hostile_value_on_one_settings_is_refused_for_that_value(market, call_, message):
    with pytest.raises(OrvaneError, match=message + "$"):
        call_(market())


def test_no_hostile_input_stops_at_a_mix_of_settings():
    """A case built from two market objects, so on two Settings objects, would be refused for the mix and no longer
    reach the value it is named for."""
    for name, call_ in REFUSED:
        try:
            call_()
        except CLEAN as error:
            assert not re.search(r"must share settings|settings differ", str(error)), name


# ---- interrupts raised by user code -----------------------------------------------------------------------------

# (id, call(ki)) : ki converts by raising a KeyboardInterrupt, which must come out as it is.
INTERRUPTED = [
    ("Hull-White reversion", lambda ki: HullWhite(srm.Market().curve, ki, 0.01)),
    ("swaption helper volatility", lambda ki: srm.Market().swaption_helper(vol=ki)),
    ("cap helper shift", lambda ki: srm.Market().cap_helper(shift=ki)),
    ("end criteria iterations", lambda ki: EndCriteria(ki, 10, 1e-8, 1e-8, 1e-8)),
    ("end criteria epsilon", lambda ki: EndCriteria(10, 5, ki, 1e-8, 1e-8)),
    ("boundary constraint", lambda ki: BoundaryConstraint(ki, 1.0)),
    ("global method bound", lambda ki: DifferentialEvolution([(0.01, ki), (0.001, 0.02)])),
    ("global method seed", lambda ki: DifferentialEvolution([(0.01, 0.2), (0.001, 0.02)], seed=ki)),
    ("tree steps", lambda ki: TreeSwaptionEngine(HullWhite(srm.Market().curve, 0.1, 0.01), ki, Settings())),
    ("cap tree grid time", lambda ki: TreeCapFloorEngine.with_time_grid(HullWhite(cm.Market().curve, 0.1, 0.01), [ki])),
    ("cap strike", lambda ki: CapFloor(CapFloorType.Cap, years(5), cm.Market().index, ki, Period(0, "Days"),
                                       cm.Market().settings)),
    ("caplet volatility", lambda ki: optionlet_vol(ki)),
    ("moving caplet settlement days",
     lambda ki: ConstantOptionletVolatility.moving(ki, TARGET, MF, 0.2, A365, LN, cm.Market().settings)),
    ("term surface volatility", lambda ki: cm.Market().term_surface(vols=[[ki] * 5] * 10)),
    ("stripper switch strike",
     lambda ki: OptionletStripper1(cm.Market().term_surface(), cm.Market().index, LN, switch_strike=ki)),
    ("Black cap engine displacement",
     lambda ki: BlackCapFloorEngine.with_flat_vol(cm.Market().curve, SimpleQuote(0.2), A365, ki, Settings())),
    ("Black swaption engine displacement",
     lambda ki: BlackSwaptionEngine.with_flat_vol(sm.SwaptionMarket().curve, SimpleQuote(0.2), A365, ki, Settings())),
    ("MakeSwaption strike", lambda ki: MakeSwaption(sm.SwaptionMarket().swap_index(), years(1), ki).build()),
    ("vanilla strike", lambda ki: call(strike=ki)),
    ("FD time grid", lambda ki: FdBlackScholesVanillaEngine(bs_process(), ki)),
    ("Monte Carlo seed", lambda ki: MCEuropeanEngine(bs_process(), steps=1, samples=10, seed=ki)),
    ("Monte Carlo tolerance", lambda ki: MCEuropeanEngine(bs_process(), steps=1, absolute_tolerance=ki)),
    ("Heston integration order", lambda ki: call().price_heston(hm.heston_model(), ki)),
    ("Heston process variance", lambda ki: hm.heston_process(v0=ki)),
    ("COS width", lambda ki: CosHestonEngine(hm.heston_model(), ki, 200)),
    ("exponential fitting alpha", lambda ki: ExponentialFittingHestonEngine(hm.heston_model(), alpha=ki)),
    ("Heston helper strike", lambda ki: hm.helper((1, "Years"), ki, 0.2, settings_on())),
    ("Bates parameter", lambda ki: bates_process(v0=ki)),
    ("Bates set_params", lambda ki: BatesModel(bates_process()).set_params([ki] * 8)),
    ("jump engine terms", lambda ki: JumpDiffusionEngine(merton_process(), 1e-4, ki)),
    ("GBM process state", lambda ki: GeometricBrownianMotionProcess(ki, 0.1, 0.2)),
    ("gaussian draws count", lambda ki: gaussian_draws(ki, 1)),
    ("GBM paths volatility", lambda ki: simulate_gbm([100.0], [0.05], [ki], 1.0, 10, 10, 1)),
    ("GBM paths steps", lambda ki: simulate_gbm([100.0], [0.05], [0.2], 1.0, ki, 10, 1)),
    ("GBM paths correlation",
     lambda ki: simulate_gbm([100.0, 100.0], [0.05] * 2, [0.2] * 2, 1.0, 10, 10, 1, correlation=[1.0, ki, 0.5, 1.0])),
]


@pytest.mark.parametrize("call_", [c[1] for c in INTERRUPTED], ids=[c[0] for c in INTERRUPTED])
def test_an_interrupt_in_a_conversion_reaches_the_caller_unchanged(call_):
    ki = Interrupting()
    with pytest.raises(KeyboardInterrupt) as raised:
        call_(ki)
    assert raised.value is ki.error


# ---- evaluation dates at the ends of the calendar ------------------------------------------------------------------

def stripped_yoy_surface():
    market = ypg.FlatYoYMarket()
    c_price, f_price = ypg.priced_grid(market)
    return market, ypg.stripped(market, ypg.price_surface(market, c_price, f_price))


def test_a_yoy_surface_survives_an_evaluation_date_in_1901():
    # the stripper's year-on-year swap helpers rebuild their schedule on the
    # date change; stepping a year back from 1901 is an error of the query
    market, surface = stripped_yoy_surface()
    market.settings.set_evaluation_date(FIRST)
    with pytest.raises(OrvaneError, match=r"outside allowed range \[367-109574\]"):
        surface.volatility(Date(1, 6, 1902), 0.03)
    market.settings.set_evaluation_date(ypg.TODAY)
    assert surface.volatility(Date(15, 4, 2026), 0.03) == pytest.approx(ypg.SIGMA, abs=1e-8)


def term_surface_query(m):
    surface = m.term_surface()
    return lambda: surface.volatility(years(2), 0.03)


def adapter_query(m):
    adapter = StrippedOptionletAdapter(stripper(m), m.settings)
    return lambda: adapter.volatility(years(1), 0.03)


def second_stripper_query(m):
    second = OptionletStripper2(stripper(m), atm_curve(m))
    return second.spreads_vol


@pytest.mark.parametrize("evaluation", [FIRST, LAST], ids=["1901-01-01", "2199-12-31"])
@pytest.mark.parametrize("build", [term_surface_query, adapter_query, second_stripper_query],
                         ids=["term surface", "stripped adapter", "second stripper"])
def test_cap_volatilities_built_before_the_date_moves_to_an_end_refuse_cleanly(evaluation, build):
    market = cm.Market()
    query = build(market)
    market.settings.set_evaluation_date(evaluation)
    try:
        query()
    except CLEAN:
        pass


@pytest.mark.parametrize("evaluation", [FIRST, LAST], ids=["1901-01-01", "2199-12-31"])
def test_swaption_cube_and_market_after_the_evaluation_date_moves_to_an_end(evaluation):
    market = sm.SwaptionMarket()
    built = cube(market)
    swaption = market.european(market.swap())
    swaption.set_black_engine(BlackSwaptionEngine(built, market.curve, market.settings))
    market.settings.set_evaluation_date(evaluation)
    for query in (lambda: built.volatility(years(2), years(5), 0.03),
                  lambda: MakeSwaption(market.swap_index(), years(1), 0.05).build(),
                  swaption.npv):
        try:
            query()
        except CLEAN:
            pass
