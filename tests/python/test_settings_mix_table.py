"""Every public entry point that reads two or more inputs following a Settings, found from the bindings' own
signatures, and what it does given them on two Settings objects: refused with its message, or a reason why there is
nothing to compare. A new entry point of that kind fails the test until the table says what it does; an entry the
module no longer has fails it too."""
import inspect
import re
import types
from collections import namedtuple
from functools import cached_property

import pytest

import orvane
from credit_market import TODAY as CREDIT_TODAY, Market as CreditMarket
from inflation_market import FLAT, LAG, UK, Market as InflationMarket
from short_rate_market import TODAY as SHORT_RATE_TODAY, Market as ShortRateMarket
from test_one_settings import (CURVE_DATE, LN, Side, atm_cap_curve, bermudan, european, flat_swaption_vol,
                               interpolated_cube, moving_atm_matrix, on_ois, sabr_cube, second_stage_adapter,
                               term_surface)
from yoy_price_grid import FlatYoYMarket, price_surface, priced_grid, stripped
from yoy_option_market import TARGET as YOY_TARGET, TODAY as YOY_TODAY, YoYMarket, annual_schedule
from orvane import OrvaneError, Settings
from orvane.cashflows import BlackIborCouponPricer, YoYInflationOptionletCouponPricer, npv, npv_at_z_spread, z_spread
from orvane.indexes import (BMAIndex, CustomIborIndex, Currency, Eonia, Estr, EurLibor, Euribor, GbpLibor, IborIndex,
                            JpyLibor, Sofr, SwapIndex, UsdLibor)
from orvane.instruments import (BMASwap, CapFloor, CapFloorType, FixedRateBond, FloatingRateBond,
                                ForwardRateAgreement, MakeOis, MakeVanillaSwap, MakeYoYInflationCapFloor, Position,
                                SwapType, VanillaSwap, YearOnYearInflationSwap, YoYInflationCapFloor,
                                ZeroCouponInflationSwap)
from orvane.models import BatesModel, GJRGARCHModel, HullWhite
from orvane.optimization import EndCriteria, LevenbergMarquardt
from orvane.pricingengines import (BachelierCapFloorEngine, BachelierSwaptionEngine, BlackCapFloorEngine,
                                   BlackSwaptionEngine, CapHelper, DiscountingBondEngine,
                                   DiscountingSwapEngine, IsdaCdsEngine, MidPointCdsEngine, TreeSwaptionEngine,
                                   YoYInflationCapFloorEngine)
from orvane.processes import BatesProcess, BlackScholesProcess, GJRGARCHProcess, Merton76Process
from orvane.quotes import SimpleQuote
from orvane.termstructures import (BMASwapRateHelper, BlackConstantVol, ConstantOptionletVolatility,
                                   DepositRateHelper, IborIborBasisSwapRateHelper, JointYieldCurves, OISRateHelper,
                                   OptionletStripper1, OptionletStripper2, PiecewiseDefaultCurve,
                                   PiecewiseLogLinearDiscount, PiecewiseYieldCurve,
                                   PiecewiseZeroInflationCurve, SpreadCdsHelper, StrippedOptionletAdapter,
                                   SwapRateHelper, UpfrontCdsHelper, VolatilityType, YearOnYearInflationSwapHelper,
                                   YoYCapFloorTermPriceSurface, ZeroCouponInflationSwapHelper)
from orvane.time import (BusinessDayConvention, Calendar, Compounding, Date, DateGeneration, DayCounter, Frequency,
                         Period)

# ---------------------------------------------------------------------------------------------------------------
# The rule: which parameters follow a Settings. A parameter is classed by its name; `self` by its class.

KIND_BY_NAME = {
    "settings": "settings",
    **dict.fromkeys(("index", "ibor_index", "overnight_index", "swap_index", "bma_index", "libor_index", "yoy_index",
                     "inflation_index", "other_index", "base_index", "swap_index_base", "short_swap_index_base",
                     "underlying"), "index"),
    **dict.fromkeys(("helpers", "first_helpers", "second_helpers", "additional_helpers", "basis_helpers"), "helpers"),
    **dict.fromkeys(("curve", "discount", "discount_curve", "discounting_curve", "discounting_term_structure",
                     "nominal_ts", "nominal_term_structure", "risk_free", "dividend", "forwarding", "atm_strike",
                     "probability"), "curve"),
    **dict.fromkeys(("vol", "volatility", "atm_vol", "atm_curve", "term_vol_surface", "cap_floor_prices"), "surface"),
    "stripper": "stripper", "model": "model", "process": "process", "engine": "engine", "pricer": "pricer",
    "leg": "leg", "coupons": "leg", "swap": "instrument",
}
# Names that elsewhere carry a plain value (a volatility number or quote, a probability level, a pricing-model
# enumeration, coupon rates): there they follow a Settings only where the docstring types them as a structure of
# the module's, or, undocumented, where they have no default.
AMBIGUOUS = {"vol", "volatility", "probability", "model", "coupons"}
# Modules whose classes hold or follow a Settings, less the value types among them.
FOLLOWING_MODULES = {"indexes", "instruments", "termstructures", "models", "processes", "pricingengines", "cashflows"}
VALUE_CLASSES = {"Currency", "EuropeanExercise", "BermudanExercise", "SimpleQuoteVariables",
                 "IterativeBootstrapOptions", "MultiplicativePriceSeasonality", "KerkhofSeasonality",
                 "SabrSmileSection", "OptionletSmileSection"}


def submodules():
    return [orvane] + [getattr(orvane, name) for name in dir(orvane)
                       if isinstance(getattr(orvane, name), types.ModuleType)]


def public_classes():
    return {name: obj for module in submodules() for name, obj in vars(module).items()
            if isinstance(obj, type) and not name.startswith("_") and not issubclass(obj, BaseException)}


CLASSES = public_classes()


def following_class(cls):
    """A Settings, or a bound class of a following module that is no enumeration and no value type."""
    if cls is Settings:
        return True
    return (cls.__module__.rsplit(".", 1)[-1] in FOLLOWING_MODULES and type(cls) is not type
            and cls.__name__ not in VALUE_CLASSES)


def documented_type(doc, name):
    found = re.search(r"^\s+" + re.escape(name) + r" \(([^)]*)\):", doc or "", re.M)
    return found.group(1) if found else None


def names_following_class(type_text):
    return any(word in CLASSES and following_class(CLASSES[word]) for word in re.findall(r"\w+", type_text))


def kind_of(parameter, doc):
    kind = KIND_BY_NAME.get(parameter.name)
    if kind is None or parameter.name not in AMBIGUOUS:
        return kind
    typed = documented_type(doc, parameter.name)
    if typed is not None:
        return kind if names_following_class(typed) else None
    return kind if parameter.default is inspect.Parameter.empty else None


def callables():
    """(qualified name, signature, docstring, owning class or None) of every public constructor, method and
    function; a class whose constructor has no signature cannot be made (checked below)."""
    for module in submodules():
        for name, obj in sorted(vars(module).items()):
            if name.startswith("_") or isinstance(obj, types.ModuleType):
                continue
            qualified = f"{module.__name__}.{name}"
            if not isinstance(obj, type):
                if callable(obj):
                    yield qualified, inspect.signature(obj), obj.__doc__, None
                continue
            if issubclass(obj, BaseException):
                continue
            try:
                yield qualified, inspect.signature(obj), obj.__doc__, None
            except ValueError:
                pass
            for attr, raw in sorted(vars(obj).items()):
                if attr.startswith("_") or isinstance(raw, property) or not callable(getattr(obj, attr)):
                    continue
                bound_to = None if isinstance(raw, (staticmethod, classmethod)) else obj
                method = getattr(obj, attr)
                yield f"{qualified}.{attr}", inspect.signature(method), method.__doc__, bound_to


def following_inputs(signature, doc, owner):
    kinds = []
    for parameter in signature.parameters.values():
        if parameter.name == "self":
            if owner is not None and following_class(owner):
                kinds.append(("self", owner.__name__))
            continue
        kind = kind_of(parameter, doc)
        if kind:
            kinds.append((parameter.name, kind))
    return kinds


def entry_points():
    found = {}
    for qualified, signature, doc, owner in callables():
        kinds = following_inputs(signature, doc, owner)
        if len(kinds) >= 2:
            found[qualified] = kinds
    return found


ENTRY_POINTS = entry_points()

# ---------------------------------------------------------------------------------------------------------------
# What the cases build on: one Settings and its objects per world.

A365 = DayCounter.actual365_fixed()
A360 = DayCounter.actual360()
TARGET = Calendar.target()
MF = BusinessDayConvention.ModifiedFollowing
FOLLOWING = BusinessDayConvention.Following
CRITERIA = EndCriteria(5, 3, 1e-8, 1e-8, 1e-8)  # the mixed cases stop before it; one Settings runs briefly


class World:
    """One Settings (the side's) with a curve that follows it, and the shared markets, each built once on its own
    Settings: a case builds on one of them, so that on one world it is on one Settings throughout."""

    def __init__(self, today):
        self.today = today
        self.side = Side(today)
        self.settings = self.side.settings

    @cached_property
    def moving_curve(self):
        """A curve over OIS helpers on this Settings, to 30 years: its nodes move with the helpers' dates."""
        return following(self.settings)

    @cached_property
    def short_rate(self):
        return ShortRateMarket()

    @cached_property
    def credit(self):
        return CreditMarket()

    @cached_property
    def default_curve(self):
        """A default-probability curve over the credit market's CDS helpers: it follows that market's Settings."""
        return PiecewiseDefaultCurve(CREDIT_TODAY, self.credit.spread_strip()[1], A365)

    @cached_property
    def inflation(self):
        return InflationMarket()

    @cached_property
    def yoy(self):
        return YoYMarket()

    @cached_property
    def flat_yoy(self):
        return FlatYoYMarket()

    @cached_property
    def flat_yoy_prices(self):
        return price_surface(self.flat_yoy, *priced_grid(self.flat_yoy))

    def zc_curve(self):
        """A zero-inflation curve over this world's helpers: it follows the inflation market's Settings."""
        return self.inflation.zc_curve()

    @cached_property
    def short_rate_curve(self):
        """A curve over OIS helpers on the short-rate market's Settings, for a Hull-White model to follow."""
        settings = self.short_rate.settings
        return PiecewiseLogLinearDiscount(SHORT_RATE_TODAY, ois_helpers(Estr(None, settings), settings, 0.05), A365)


def following(settings, reference=CURVE_DATE):
    """A curve over OIS helpers on `settings`, to 30 years: its nodes move with the helpers' dates."""
    return PiecewiseLogLinearDiscount(reference, ois_helpers(Estr(None, settings), settings), A365)


def ois_helpers(estr, settings, rate=0.03):
    return [OISRateHelper(2, Period(years, "Years"), SimpleQuote(rate), estr, 0, FOLLOWING, Frequency.Annual,
                          Period(0, "Days"), settings) for years in (1, 2, 3, 5, 10, 30)]


# ---------------------------------------------------------------------------------------------------------------
# The table: each entry point either Refused(cases), a case being (message, build(own, held)) where `own` is the
# world of the object or call and `held` the world of the input it is given from another Settings, or a reason.

Refused = namedtuple("Refused", "cases")
# The one refusal of a Settings mix not worded "... must share settings".
WHOLE_MESSAGES = {"helper settings differ from joint indices"}
ATTACHED = ("an engine (or a model or process standing for one) attached to an instrument after it is made: not "
            "compared, the documented decision; it must carry the instrument's Settings object")


def one(message, build):
    return Refused([(message, build)])


def ibor_family(cls):
    return one("index and forwarding curve", lambda own, held: cls(Period(6, "Months"), held.moving_curve,
                                                                   own.settings))


def overnight_family(cls):
    return one("index and forwarding curve", lambda own, held: cls(held.moving_curve, own.settings))


def swap_index_with_discount(own, held, ibor=None, curve=None):
    return SwapIndex.with_exogenous_discount(
        "EuriborSwapIsdaFixA", Period(5, "Years"), 2, Currency.eur(), TARGET, Period(1, "Years"), MF,
        DayCounter.thirty360_bond_basis(), ibor or own.side.euribor, curve or own.side.curve, own.settings)


def fixed_bond(world):
    return FixedRateBond(0, 100.0, world.side.schedule(), [0.04], A365, world.settings)


def bond_call(call):
    """A bond on `own` given a curve following `held`."""
    return lambda own, held: call(fixed_bond(own), held.moving_curve)


def bma_swap(own, held):
    bma = BMAIndex(own.side.curve, own.settings)
    return BMASwap(SwapType.Payer, 1e6, own.side.schedule(Frequency.Quarterly), 1.0, 0.0, held.side.euribor, A360,
                   own.side.schedule(Frequency.Quarterly), bma, A365, own.settings)


def adapter_on(world):
    return StrippedOptionletAdapter(world.side.stripper(), world.settings)


def capped_bond(world):
    return FloatingRateBond(0, 100.0, world.side.schedule(Frequency.Semiannual), world.side.euribor, A360,
                            world.settings, caps=[0.05])


def fra(own, held, maturity=False):
    if maturity:
        return ForwardRateAgreement.with_maturity(own.side.euribor, Date(7, 9, 2025), Date(9, 3, 2026),
                                                  Position.Long, 0.03, 1e6, held.moving_curve)
    return ForwardRateAgreement(own.side.euribor, Date(7, 9, 2025), Position.Long, 0.03, 1e6, held.moving_curve)


def yoy_engine(factory, own, held, volatility=None, nominal=None):
    return factory(own.yoy.index, volatility or held.yoy.volatility(), nominal or own.yoy.nominal)


def yoy_cap_floor(own, held, **terms):
    return MakeYoYInflationCapFloor(CapFloorType.Cap, own.yoy.index, 5, YOY_TARGET, LAG,
                                    FLAT, own.yoy.settings, **terms).build()


def yoy_price_surface(own, held, nominal=None, index=None):
    strikes = [0.01, 0.02, 0.03]
    maturities = [Period(n, "Years") for n in (1, 2, 3)]
    caps = [[0.01 * (3 - k) * (m + 1) for m in range(3)] for k in range(3)]  # by strike, then maturity
    floors = [[0.01 * (k + 1) * (m + 1) for m in range(3)] for k in range(3)]
    return YoYCapFloorTermPriceSurface(0, LAG, index or own.yoy.index, FLAT,
                                       nominal or own.yoy.nominal, A365, YOY_TARGET, MF, strikes, strikes,
                                       maturities, caps, floors, own.yoy.settings)


def zc_swap(own, held):
    return ZeroCouponInflationSwap(SwapType.Payer, 1e6, Date(15, 4, 2024), Date(15, 4, 2029), UK, MF, A365, 0.03,
                                   held.inflation.rpi, LAG, FLAT, UK, MF,
                                   own.inflation.settings)


def yoy_swap(own, held):
    sched = annual_schedule()
    return YearOnYearInflationSwap(SwapType.Payer, 1e6, sched, 0.03, A365, sched, held.yoy.index, LAG,
                                   FLAT, 0.0, A365, YOY_TARGET, MF,
                                   own.yoy.settings)


def deposit_helpers(world, rates=(0.03, 0.032)):
    return [DepositRateHelper(SimpleQuote(r), Euribor(Period(m, "Months"), world.side.curve, world.settings))
            for r, m in zip(rates, (3, 6))]


def calibrate_hull_white(caps):
    def build(own, held):
        model = HullWhite(held.short_rate_curve, 0.1, 0.01)
        if caps:
            helpers = [own.short_rate.cap_helper(years) for years in (2, 3, 5)]
            return model.calibrate_caps(helpers, LevenbergMarquardt(), CRITERIA, False, 40)
        return model.calibrate(own.short_rate.swaption_helpers(), LevenbergMarquardt(), CRITERIA, False)
    return build


def heston_calibration(method, own_model, *args):
    def build(own, held):
        import heston_market as hm
        helpers = [hm.helper(maturity, strike, 0.2, own.settings, reference=own.today)
                   for maturity in ((1, "Years"), (2, "Years")) for strike in (80.0, 90.0, 100.0, 110.0, 120.0)]
        return getattr(own_model(held), method)(helpers, LevenbergMarquardt(), CRITERIA, *args)
    return build


def joint_curves(own, held):
    """The basis templates and their indexes on `own`, a plain helper of the first curve on `held`. (Two indexes
    on two Settings cannot reach the joint curves: each basis helper refuses them first.)"""
    base, other = own.side.euribor, Euribor(Period(3, "Months"), own.side.curve, own.settings)
    basis = [IborIborBasisSwapRateHelper(SimpleQuote(0.001), Period(years, "Years"), 2, TARGET, MF, False, base,
                                         other, own.side.curve, fits_base)
             for years, fits_base in ((2, True), (3, False))]
    return JointYieldCurves(CURVE_DATE, deposit_helpers(held), deposit_helpers(own), basis, A365)


def tree_swaption_engine(own, held):
    return TreeSwaptionEngine(HullWhite(held.short_rate_curve, 0.1, 0.01), 20, own.short_rate.settings)


TABLE = {
    # cashflows
    "cashflows.YoYInflationLeg.capped_floored_coupons": one(
        "coupon and pricer", lambda own, held: own.yoy.leg().capped_floored_coupons(
            YoYInflationOptionletCouponPricer.black(held.yoy.volatility(), own.yoy.nominal))),
    "cashflows.YoYInflationOptionletCouponPricer.bachelier": one(
        "volatility surface and nominal curve", lambda own, held: YoYInflationOptionletCouponPricer.bachelier(
            own.yoy.volatility(settings=own.settings), held.moving_curve)),
    "cashflows.YoYInflationOptionletCouponPricer.black": one(
        "volatility surface and nominal curve", lambda own, held: YoYInflationOptionletCouponPricer.black(
            own.yoy.volatility(settings=own.settings), held.moving_curve)),
    "cashflows.YoYInflationOptionletCouponPricer.unit_displaced": one(
        "volatility surface and nominal curve", lambda own, held: YoYInflationOptionletCouponPricer.unit_displaced(
            own.yoy.volatility(settings=own.settings), held.moving_curve)),
    "cashflows.npv": Refused([
        ("leg analytics and index", lambda own, held: npv(held.side.bond_leg(), own.side.curve, own.settings)),
        ("leg analytics and discount curve",
         lambda own, held: npv(own.side.bond_leg(), held.moving_curve, own.settings))]),
    "cashflows.npv_at_z_spread": Refused([
        ("leg analytics and index", lambda own, held: npv_at_z_spread(
            held.side.bond_leg(), own.side.curve, 0.001, Compounding.Continuous, Frequency.Annual, own.settings)),
        ("leg analytics and discount curve", lambda own, held: npv_at_z_spread(
            own.side.bond_leg(), held.moving_curve, 0.001, Compounding.Continuous, Frequency.Annual,
            own.settings))]),
    "cashflows.z_spread": Refused([
        ("leg analytics and index", lambda own, held: z_spread(
            held.side.bond_leg(), 100.0, own.side.curve, Compounding.Continuous, Frequency.Annual, own.settings)),
        ("leg analytics and discount curve", lambda own, held: z_spread(
            own.side.bond_leg(), 100.0, held.moving_curve, Compounding.Continuous, Frequency.Annual,
            own.settings))]),
    # indexes
    "indexes.BMAIndex": one("index and forwarding curve",
                            lambda own, held: BMAIndex(held.moving_curve, own.settings)),
    "indexes.CustomIborIndex": one("index and forwarding curve", lambda own, held: CustomIborIndex(
        "Custom", Period(6, "Months"), 2, Currency.eur(), TARGET, TARGET, TARGET, MF, False, A360,
        held.moving_curve, own.settings)),
    "indexes.Eonia": overnight_family(Eonia),
    "indexes.Estr": overnight_family(Estr),
    "indexes.Sofr": overnight_family(Sofr),
    "indexes.EurLibor": ibor_family(EurLibor),
    "indexes.Euribor": ibor_family(Euribor),
    "indexes.GbpLibor": ibor_family(GbpLibor),
    "indexes.JpyLibor": ibor_family(JpyLibor),
    "indexes.UsdLibor": ibor_family(UsdLibor),
    "indexes.Euribor.six_months": one("index and forwarding curve",
                                      lambda own, held: Euribor.six_months(held.moving_curve, own.settings)),
    "indexes.Euribor.three_months": one("index and forwarding curve",
                                        lambda own, held: Euribor.three_months(held.moving_curve, own.settings)),
    "indexes.IborIndex": one("index and forwarding curve", lambda own, held: IborIndex(
        "Custom", Period(6, "Months"), 2, Currency.eur(), TARGET, MF, False, A360, held.moving_curve, own.settings)),
    "indexes.SwapIndex": one("swap index and ibor index", lambda own, held: SwapIndex(
        "EuriborSwapIsdaFixA", Period(5, "Years"), 2, Currency.eur(), TARGET, Period(1, "Years"), MF,
        DayCounter.thirty360_bond_basis(), held.side.euribor, own.settings)),
    "indexes.SwapIndex.with_exogenous_discount": Refused([
        ("swap index and ibor index", lambda own, held: swap_index_with_discount(own, held, ibor=held.side.euribor)),
        ("swap index and discount curve",
         lambda own, held: swap_index_with_discount(own, held, curve=held.moving_curve))]),
    "indexes.ZeroInflationIndex.link_to": one("index and forwarding curve",
                                              lambda own, held: own.inflation.rpi.link_to(held.zc_curve())),
    "indexes.YoYInflationIndex.link_to": one(
        "index and forwarding curve", lambda own, held: own.inflation.yoy_index().link_to(
            held.inflation.yoy_curve(held.inflation.yoy_index()))),
    # instruments
    "instruments.BMASwap": one("BMA swap indexes", bma_swap),
    "instruments.BMASwap.leg_bps": "reads one input: `leg` is a leg number, not a leg",
    "instruments.BMASwap.leg_npv": "reads one input: `leg` is a leg number, not a leg",
    "instruments.BMASwap.set_engine": ATTACHED,
    "instruments.Bond.clean_price_from_curve": one(
        "bond and discount curve", bond_call(lambda bond, curve: bond.clean_price_from_curve(curve))),
    "instruments.Bond.dirty_price_from_curve": one(
        "bond and discount curve", bond_call(lambda bond, curve: bond.dirty_price_from_curve(curve))),
    "instruments.Bond.clean_price_at_z_spread": one("bond and discount curve", bond_call(
        lambda bond, curve: bond.clean_price_at_z_spread(curve, 0.001, Compounding.Continuous, Frequency.Annual))),
    "instruments.Bond.dirty_price_at_z_spread": one("bond and discount curve", bond_call(
        lambda bond, curve: bond.dirty_price_at_z_spread(curve, 0.001, Compounding.Continuous, Frequency.Annual))),
    "instruments.Bond.z_spread": one("bond and discount curve", bond_call(
        lambda bond, curve: bond.z_spread(100.0, curve, Compounding.Continuous, Frequency.Annual))),
    "instruments.Bond.set_engine": one("bond and engine", lambda own, held: fixed_bond(own).set_engine(
        DiscountingBondEngine(held.side.curve, held.settings))),
    "instruments.CapFloor": one("cap/floor and index", lambda own, held: CapFloor(
        CapFloorType.Cap, Period(2, "Years"), held.side.euribor, 0.03, Period(0, "Days"), own.settings)),
    "instruments.CapFloor.cap": one("cap/floor and index",
                                    lambda own, held: CapFloor.cap(held.side.leg(), [0.03], own.settings)),
    "instruments.CapFloor.floor": one("cap/floor and index",
                                      lambda own, held: CapFloor.floor(held.side.leg(), [0.01], own.settings)),
    "instruments.CapFloor.collar": one("cap/floor and index", lambda own, held: CapFloor.collar(
        held.side.leg(), [0.04], [0.01], own.settings)),
    "instruments.CapFloor.overnight": one("cap/floor and index", lambda own, held: CapFloor.overnight(
        CapFloorType.Cap, own.side.schedule(Frequency.Quarterly), held.side.estr, [0.03], [], own.settings)),
    "instruments.CapFloor.price": ATTACHED,
    "instruments.CapFloor.set_bachelier_engine": ATTACHED,
    "instruments.CapFloor.set_black_engine": ATTACHED,
    "instruments.CapFloor.set_tree_engine": ATTACHED,
    "instruments.CreditDefaultSwap.implied_hazard_rate": one(
        "CDS and discount curve", lambda own, held: own.credit.cds().implied_hazard_rate(
            0.0, following(held.credit.settings, CREDIT_TODAY), A365, 0.4, 1e-8,
            orvane.instruments.PricingModel.Midpoint)),
    "instruments.CreditDefaultSwap.price": ATTACHED,
    "instruments.CreditDefaultSwap.set_engine": ATTACHED,
    "instruments.CreditDefaultSwap.set_isda_engine": ATTACHED,
    "instruments.FloatingRateBond": one("bond and index", lambda own, held: FloatingRateBond(
        0, 100.0, own.side.schedule(Frequency.Semiannual), held.side.euribor, A360, own.settings)),
    "instruments.FloatingRateBond.set_coupon_pricer": one(
        "bond and moving optionlet surface",
        lambda own, held: capped_bond(own).set_coupon_pricer(BlackIborCouponPricer(adapter_on(held)))),
    "instruments.ForwardRateAgreement": one("FRA and discount curve", fra),
    "instruments.ForwardRateAgreement.with_maturity": one("FRA and discount curve",
                                                          lambda own, held: fra(own, held, maturity=True)),
    "instruments.MakeOis": Refused([
        ("swap and index", lambda own, held: MakeOis(Period(2, "Years"), held.side.estr, own.settings)),
        ("swap and discount curve", lambda own, held: MakeOis(
            Period(2, "Years"), own.side.estr, own.settings, fixed_rate=0.03,
            discounting_term_structure=held.moving_curve))]),
    "instruments.MakeVanillaSwap": one("swap and index", lambda own, held: MakeVanillaSwap(
        Period(2, "Years"), held.side.euribor, own.settings)),
    "instruments.MakeYoYInflationCapFloor": Refused([
        ("cap/floor and index", lambda own, held: MakeYoYInflationCapFloor(
            CapFloorType.Cap, held.yoy.index, 5, YOY_TARGET, LAG, FLAT,
            own.yoy.settings, strike=0.03).build()),
        ("cap/floor and engine", lambda own, held: MakeYoYInflationCapFloor(
            CapFloorType.Cap, own.yoy.index, 5, YOY_TARGET, LAG, FLAT,
            own.yoy.settings, strike=0.03,
            engine=yoy_engine(YoYInflationCapFloorEngine.black, held, held)).build()),
        ("cap/floor and ATM curve", lambda own, held: MakeYoYInflationCapFloor(
            CapFloorType.Cap, own.yoy.index, 5, YOY_TARGET, LAG, FLAT,
            own.yoy.settings, engine=yoy_engine(YoYInflationCapFloorEngine.black, own, own),
            atm_strike=following(held.yoy.settings, YOY_TODAY)).build())]),
    "instruments.Swaption": one("swaption and swap", lambda own, held: european(own.side, held.side)),
    "instruments.Swaption.from_bermudan": one("swaption and swap", lambda own, held: bermudan(own.side, held.side)),
    "instruments.Swaption.from_ois": one("swaption and swap", lambda own, held: on_ois(own.side, held.side)),
    "instruments.Swaption.price": ATTACHED,
    "instruments.Swaption.set_bachelier_engine": ATTACHED,
    "instruments.Swaption.set_black_engine": ATTACHED,
    "instruments.Swaption.set_jamshidian_engine": ATTACHED,
    "instruments.Swaption.set_tree_engine": ATTACHED,
    "instruments.VanillaOption.price": ATTACHED,
    "instruments.VanillaSwap": one("swap and index", lambda own, held: VanillaSwap(
        SwapType.Payer, 1e6, own.side.schedule(), 0.03, A365, own.side.schedule(Frequency.Semiannual),
        held.side.euribor, 0.0, A360, own.settings)),
    "instruments.VanillaSwap.price": ATTACHED,
    "instruments.VanillaSwap.set_engine": ATTACHED,
    "instruments.VarianceSwap.set_engine": ATTACHED,
    "instruments.YearOnYearInflationSwap": one("swap and index", yoy_swap),
    "instruments.YearOnYearInflationSwap.price": ATTACHED,
    "instruments.YearOnYearInflationSwap.set_engine": ATTACHED,
    "instruments.YoYInflationCapFloor.atm_rate": one(
        "cap/floor and discount curve", lambda own, held: yoy_cap_floor(own, held, strike=0.03).atm_rate(
            following(held.yoy.settings, YOY_TODAY))),
    "instruments.YoYInflationCapFloor.cap": one("cap/floor and index", lambda own, held: YoYInflationCapFloor.cap(
        held.yoy.leg().coupons(), [0.03], own.yoy.settings)),
    "instruments.YoYInflationCapFloor.floor": one("cap/floor and index", lambda own, held: YoYInflationCapFloor.floor(
        held.yoy.leg().coupons(), [0.01], own.yoy.settings)),
    "instruments.YoYInflationCapFloor.collar": one("cap/floor and index", lambda own, held: (
        YoYInflationCapFloor.collar(held.yoy.leg().coupons(), [0.03], [0.01], own.yoy.settings))),
    "instruments.YoYInflationCapFloor.new": one("cap/floor and index", lambda own, held: YoYInflationCapFloor.new(
        CapFloorType.Cap, held.yoy.leg().coupons(), [0.03], [], own.yoy.settings)),
    "instruments.YoYInflationCapFloor.with_strikes": one("cap/floor and index", lambda own, held: (
        YoYInflationCapFloor.with_strikes(CapFloorType.Cap, held.yoy.leg().coupons(), [0.03], own.yoy.settings))),
    "instruments.YoYInflationCapFloor.price": ATTACHED,
    "instruments.YoYInflationCapFloor.set_engine": ATTACHED,
    "instruments.ZeroCouponInflationSwap": one("swap and index", zc_swap),
    "instruments.ZeroCouponInflationSwap.price": ATTACHED,
    "instruments.ZeroCouponInflationSwap.set_engine": ATTACHED,
    **dict.fromkeys(("instruments.VanillaOption." + name for name in (
        "price", "price_bates", "price_cos_heston", "price_exponential_fitting_heston", "price_fd", "price_gjr",
        "price_heston", "price_jump_diffusion", "price_mc", "price_mc_american", "price_mc_gjr", "price_mc_heston",
        "price_qmc", "set_bates_engine", "set_cos_heston_engine", "set_engine", "set_exponential_fitting_heston_engine",
        "set_fd_engine", "set_gjr_engine", "set_heston_engine", "set_jump_diffusion_engine", "set_mc_american_engine",
        "set_mc_engine", "set_mc_gjr_engine", "set_mc_heston_engine", "set_qmc_engine")), ATTACHED),
    # models
    **dict.fromkeys(("models.HestonModel.calibrate", "models.HestonModel.calibrate_cos",
                     "models.HestonModel.calibrate_exponential_fitting"),
                    "the model's process (HestonProcess: numbers on a fixed reference date) follows no Settings, so "
                    "only the helpers are compared, with each other: \"calibration helpers must share settings\""),
    "models.BatesModel.calibrate": one("model and calibration helpers", heston_calibration(
        "calibrate", lambda held: BatesModel(BatesProcess(SimpleQuote(100.0), held.moving_curve, held.moving_curve,
                                                          0.04, 1.5, 0.04, 0.3, -0.7, 0.1, -0.05, 0.1)))),
    "models.GJRGARCHModel.calibrate": one("model and calibration helpers", heston_calibration(
        "calibrate", lambda held: GJRGARCHModel(GJRGARCHProcess(SimpleQuote(100.0), held.moving_curve,
                                                                held.moving_curve, 1.2e-4, 2e-6, 0.05, 0.8, 0.05,
                                                                0.1)))),
    "models.HullWhite.calibrate": one("model and calibration helpers", calibrate_hull_white(caps=False)),
    "models.HullWhite.calibrate_caps": one("model and calibration helpers", calibrate_hull_white(caps=True)),
    "models.SwaptionHelper": one("helper and discount curve", lambda own, held: orvane.models.SwaptionHelper(
        Period(1, "Years"), Period(4, "Years"), 0.2, own.side.euribor, Period(1, "Years"), A365, A360,
        held.moving_curve, orvane.models.CalibrationErrorType.RelativePriceError, 1.0)),
    # pricing engines
    "pricingengines.BlackCapFloorEngine": one("discount curve and volatility surface", lambda own, held:
                                              BlackCapFloorEngine(adapter_on(own), held.moving_curve)),
    "pricingengines.BachelierCapFloorEngine": one("discount curve and volatility surface", lambda own, held:
                                                  BachelierCapFloorEngine(ConstantOptionletVolatility.moving(
                                                      0, TARGET, FOLLOWING, 0.01, A365, VolatilityType.Normal,
                                                      own.settings), held.moving_curve)),
    "pricingengines.BlackCapFloorEngine.with_flat_vol": one(
        "discount curve and volatility surface", lambda own, held: BlackCapFloorEngine.with_flat_vol(
            held.moving_curve, SimpleQuote(0.2), A365, 0.0, own.settings)),
    "pricingengines.BachelierCapFloorEngine.with_flat_vol": one(
        "discount curve and volatility surface", lambda own, held: BachelierCapFloorEngine.with_flat_vol(
            held.moving_curve, SimpleQuote(0.01), A365, own.settings)),
    "pricingengines.BlackSwaptionEngine": Refused([
        ("engine and volatility surface", lambda own, held: BlackSwaptionEngine(
            flat_swaption_vol(held.side, LN, 0.2), own.side.curve, own.settings)),
        ("engine and discount curve", lambda own, held: BlackSwaptionEngine(
            flat_swaption_vol(own.side, LN, 0.2), held.moving_curve, own.settings))]),
    "pricingengines.BachelierSwaptionEngine": Refused([
        ("engine and volatility surface", lambda own, held: BachelierSwaptionEngine(
            flat_swaption_vol(held.side, VolatilityType.Normal, 0.01), own.side.curve, own.settings)),
        ("engine and discount curve", lambda own, held: BachelierSwaptionEngine(
            flat_swaption_vol(own.side, VolatilityType.Normal, 0.01), held.moving_curve, own.settings))]),
    "pricingengines.BlackSwaptionEngine.with_flat_vol": one(
        "engine and discount curve", lambda own, held: BlackSwaptionEngine.with_flat_vol(
            held.moving_curve, SimpleQuote(0.2), A365, 0.0, own.settings)),
    "pricingengines.BachelierSwaptionEngine.with_flat_vol": one(
        "engine and discount curve", lambda own, held: BachelierSwaptionEngine.with_flat_vol(
            held.moving_curve, SimpleQuote(0.01), A365, 0.0, own.settings)),
    "pricingengines.CapHelper": one("helper and discount curve", lambda own, held: CapHelper(
        Period(3, "Years"), SimpleQuote(0.2), own.side.euribor, Frequency.Annual, A365, False, held.moving_curve,
        orvane.models.CalibrationErrorType.RelativePriceError, VolatilityType.ShiftedLognormal)),
    "pricingengines.CapHelper.set_tree_engine": ATTACHED,
    "pricingengines.DiscountingBondEngine": one("engine and discount curve", lambda own, held: DiscountingBondEngine(
        held.moving_curve, own.settings)),
    "pricingengines.DiscountingSwapEngine": one("engine and discount curve", lambda own, held: DiscountingSwapEngine(
        held.moving_curve, own.settings)),
    "pricingengines.IsdaCdsEngine": Refused([
        ("engine and discount curve", lambda own, held: IsdaCdsEngine(
            own.credit.curve, 0.4, held.moving_curve, own.settings)),
        ("engine and probability curve", lambda own, held: IsdaCdsEngine(
            held.default_curve, 0.4, own.credit.discount, own.credit.settings))]),
    "pricingengines.MidPointCdsEngine": Refused([
        ("engine and discount curve", lambda own, held: MidPointCdsEngine(
            own.credit.curve, 0.4, held.moving_curve, own.settings)),
        ("engine and probability curve", lambda own, held: MidPointCdsEngine(
            held.default_curve, 0.4, own.credit.discount, own.credit.settings))]),
    "pricingengines.TreeSwaptionEngine": one("engine and model curve", tree_swaption_engine),
    "pricingengines.YoYInflationCapFloorEngine.black": Refused([
        ("volatility surface and index",
         lambda own, held: yoy_engine(YoYInflationCapFloorEngine.black, own, held)),
        ("nominal curve and index", lambda own, held: yoy_engine(
            YoYInflationCapFloorEngine.black, own, own, volatility=own.yoy.volatility(),
            nominal=following(held.yoy.settings, YOY_TODAY)))]),
    "pricingengines.YoYInflationCapFloorEngine.bachelier": one(
        "volatility surface and index", lambda own, held: yoy_engine(YoYInflationCapFloorEngine.bachelier, own, held)),
    "pricingengines.YoYInflationCapFloorEngine.unit_displaced": one(
        "volatility surface and index",
        lambda own, held: yoy_engine(YoYInflationCapFloorEngine.unit_displaced, own, held)),
    # processes
    "processes.BatesProcess": one("risk-free and dividend curves", lambda own, held: BatesProcess(
        SimpleQuote(100.0), own.moving_curve, held.moving_curve, 0.04, 1.5, 0.04, 0.3, -0.7, 0.1, -0.05, 0.1)),
    "processes.GJRGARCHProcess": one("risk-free and dividend curves", lambda own, held: GJRGARCHProcess(
        SimpleQuote(100.0), own.moving_curve, held.moving_curve, 1.2e-4, 2e-6, 0.05, 0.8, 0.05, 0.1)),
    "processes.Merton76Process": one("risk-free and dividend curves", lambda own, held: Merton76Process(
        SimpleQuote(100.0), own.moving_curve, held.moving_curve, BlackConstantVol(CURVE_DATE, 0.2, A365),
        SimpleQuote(0.1), SimpleQuote(-0.05), SimpleQuote(0.1))),
    "processes.BlackScholesProcess.from_curves": one(
        "risk-free and dividend curves", lambda own, held: BlackScholesProcess.from_curves(
            100.0, own.moving_curve, held.moving_curve, BlackConstantVol(CURVE_DATE, 0.2, A365))),
    # term structures
    "termstructures.BMASwapRateHelper": one("BMA and Ibor indexes", lambda own, held: BMASwapRateHelper(
        SimpleQuote(0.7), Period(2, "Years"), 2, TARGET, Period(1, "Years"), FOLLOWING, A365,
        BMAIndex(own.side.curve, own.settings), held.side.euribor)),
    "termstructures.IborIborBasisSwapRateHelper": Refused([
        ("basis indices", lambda own, held: IborIborBasisSwapRateHelper(
            SimpleQuote(0.001), Period(2, "Years"), 2, TARGET, MF, False, own.side.euribor,
            Euribor(Period(3, "Months"), held.side.curve, held.settings), own.side.curve, False)),
        ("helper and discount curve", lambda own, held: IborIborBasisSwapRateHelper(
            SimpleQuote(0.001), Period(2, "Years"), 2, TARGET, MF, False, own.side.euribor,
            Euribor(Period(3, "Months"), own.side.curve, own.settings), held.moving_curve, False))]),
    "termstructures.InterpolatedSwaptionVolatilityCube": Refused([
        ("cube and swap indexes", lambda own, held: interpolated_cube(own.side, held.side)),
        ("cube and atm vol structure",
         lambda own, held: interpolated_cube(own.side, own.side, atm=moving_atm_matrix(held.side)))]),
    "termstructures.SabrSwaptionVolatilityCube": Refused([
        ("cube and swap indexes", lambda own, held: sabr_cube(own.side, held.side)),
        ("cube and atm vol structure", lambda own, held: sabr_cube(own.side, own.side,
                                                                   atm=moving_atm_matrix(held.side)))]),
    "termstructures.JointYieldCurves": one("helper settings differ from joint indices", joint_curves),
    "termstructures.KInterpolatedYoYOptionletVolatilitySurface": one(
        "surface and index", lambda own, held: stripped(own.flat_yoy, held.flat_yoy_prices)),
    "termstructures.OISRateHelper": Refused([
        ("helper and index", lambda own, held: OISRateHelper(
            2, Period(1, "Years"), SimpleQuote(0.03), held.side.estr, 0, FOLLOWING, Frequency.Annual,
            Period(0, "Days"), own.settings)),
        ("helper and discount curve", lambda own, held: OISRateHelper(
            2, Period(1, "Years"), SimpleQuote(0.03), own.side.estr, 0, FOLLOWING, Frequency.Annual,
            Period(0, "Days"), own.settings, held.moving_curve))]),
    "termstructures.OptionletStripper1": Refused([
        ("surface and index",
         lambda own, held: OptionletStripper1(term_surface(held.side), own.side.euribor, LN)),
        ("discount curve and index", lambda own, held: OptionletStripper1(
            term_surface(own.side), own.side.euribor, LN, discount=held.moving_curve))]),
    "termstructures.OptionletStripper1.overnight": one("surface and index", lambda own, held: (
        OptionletStripper1.overnight(term_surface(held.side), own.side.estr, LN, Period(6, "Months")))),
    "termstructures.OptionletStripper2": one("stripper and ATM curve", lambda own, held: OptionletStripper2(
        own.side.stripper(), atm_cap_curve(held.side))),
    "termstructures.PiecewiseYieldCurve": one("curve and helpers", lambda own, held: PiecewiseYieldCurve(
        CURVE_DATE, deposit_helpers(own), A365, bootstrap="global",
        additional_helpers=deposit_helpers(held, (0.031,)))),
    "termstructures.PiecewiseZeroInflationCurve.with_last_fixing_date": one(
        "curve and helpers", lambda own, held: PiecewiseZeroInflationCurve.with_last_fixing_date(
            Date(15, 4, 2024), held.inflation.rpi, Frequency.Monthly, A365, own.inflation.zc_helpers())),
    "termstructures.SpreadCdsHelper": one("helper and discount curve", lambda own, held: SpreadCdsHelper(
        SimpleQuote(0.01), Period(2, "Years"), 0, TARGET, Frequency.Quarterly, FOLLOWING, DateGeneration.CDS2015,
        A360, 0.4, held.moving_curve, own.settings)),
    "termstructures.SpreadCdsHelper.with_terms": one("helper and discount curve", lambda own, held: (
        SpreadCdsHelper.with_terms(SimpleQuote(0.01), Period(2, "Years"), 0, TARGET, Frequency.Quarterly, FOLLOWING,
                                   DateGeneration.CDS2015, A360, 0.4, held.moving_curve, own.settings,
                                   settles_accrual=False))),
    "termstructures.UpfrontCdsHelper": one("helper and discount curve", lambda own, held: UpfrontCdsHelper(
        SimpleQuote(0.02), 0.01, Period(2, "Years"), 0, TARGET, Frequency.Quarterly, FOLLOWING,
        DateGeneration.CDS2015, A360, 0.4, held.moving_curve, own.settings)),
    "termstructures.StrippedOptionletAdapter": Refused([
        ("adapter and stripper", lambda own, held: StrippedOptionletAdapter(held.side.stripper(), own.settings)),
        ("adapter and stripper", lambda own, held: second_stage_adapter(own.side, held.side))]),
    "termstructures.SwapRateHelper": one("helper and discount curve", lambda own, held: SwapRateHelper(
        SimpleQuote(0.03), Period(2, "Years"), TARGET, Frequency.Annual, MF, A365, own.side.euribor,
        held.moving_curve)),
    "termstructures.YearOnYearInflationSwapHelper": Refused([
        ("helper and index", lambda own, held: YearOnYearInflationSwapHelper(
            SimpleQuote(0.03), LAG, Date(15, 4, 2026), UK, MF, A365, held.inflation.yoy_index(),
            FLAT, own.inflation.nominal, own.inflation.settings)),
        ("helper and nominal curve", lambda own, held: YearOnYearInflationSwapHelper(
            SimpleQuote(0.03), LAG, Date(15, 4, 2026), UK, MF, A365, own.inflation.yoy_index(),
            FLAT, following(held.inflation.settings, YOY_TODAY),
            own.inflation.settings))]),
    "termstructures.YoYCapFloorTermPriceSurface": Refused([
        ("surface and index", lambda own, held: yoy_price_surface(own, held, index=held.yoy.index)),
        ("surface and nominal curve", lambda own, held: yoy_price_surface(
            own, held, nominal=following(held.yoy.settings, YOY_TODAY)))]),
    "termstructures.ZeroCouponInflationSwapHelper": one(
        "helper and index", lambda own, held: ZeroCouponInflationSwapHelper(
            SimpleQuote(0.03), LAG, Date(15, 4, 2026), UK, MF, A365, held.inflation.rpi,
            FLAT, own.inflation.settings)),
}

def cases():
    return [pytest.param(message, build, id=f"{name}[{number}]")
            for name, entry in sorted(TABLE.items()) if isinstance(entry, Refused)
            for number, (message, build) in enumerate(entry.cases)]


@pytest.fixture
def worlds():
    """The object's world on 5 March 2025, the other input's on 7 March."""
    return World(Date(5, 3, 2025)), World(Date(7, 3, 2025))


def test_every_entry_point_reading_two_following_inputs_is_in_the_table():
    missing = {name: ENTRY_POINTS[name] for name in ENTRY_POINTS if name not in TABLE}
    assert not missing, f"entry points with neither a mixed case nor a reason: {missing}"


def test_the_table_names_only_entry_points_the_module_has():
    stale = sorted(set(TABLE) - set(ENTRY_POINTS))
    assert not stale, f"the table names entry points the module no longer has (or that read one input): {stale}"


def test_each_entry_is_a_mixed_case_or_a_written_reason():
    for name, entry in TABLE.items():
        assert (isinstance(entry, Refused) and entry.cases) or (isinstance(entry, str) and entry.strip()), name


@pytest.mark.parametrize("message, build", cases())
def test_a_mixed_case_is_refused(worlds, message, build):
    own, held = worlds
    full = message if message in WHOLE_MESSAGES else message + " must share settings"
    with pytest.raises(OrvaneError, match=r"(^|: )" + re.escape(full) + "$"):
        build(own, held)


@pytest.mark.parametrize("message, build", cases())
def test_the_same_case_on_one_settings_is_accepted(worlds, message, build):
    own, _ = worlds
    build(own, own)


def test_the_rule_classes_every_parameter_typed_as_a_following_structure():
    """Checked against the docstrings: a parameter whose documented type is a class that holds or follows a Settings
    is classed by the rule, and a name the rule classes is never documented as such a plain value."""
    unclassed, misclassed = set(), set()
    for qualified, signature, doc, _ in callables():
        for parameter in signature.parameters.values():
            typed = documented_type(doc, parameter.name)
            if typed is None:
                continue
            follows = names_following_class(typed)
            if follows and kind_of(parameter, doc) is None:
                unclassed.add((qualified, parameter.name, typed))
            if not follows and kind_of(parameter, doc) is not None:
                misclassed.add((qualified, parameter.name, typed))
    assert not unclassed
    assert not misclassed


def test_a_class_without_a_signature_cannot_be_made():
    """The walk reads constructors from signatures: a class without one must have no constructor to miss."""
    for name, cls in CLASSES.items():
        try:
            inspect.signature(cls)
        except ValueError:
            with pytest.raises(TypeError, match="cannot create"):
                cls()
