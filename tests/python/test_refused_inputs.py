"""Numbers that could only flow into a NaN, infinite or impossible price are refused, naming the input."""
import math

import numpy as np
import pytest

import orvane
from orvane import OrvaneError, chart, statistics
from orvane.indexes import Currency, CustomIborIndex, Euribor, IborIndex, ZeroInflationIndex
from orvane.instruments import (
    CreditDefaultSwap,
    ForwardRateAgreement,
    MakeVanillaSwap,
    Position,
    ProtectionSide,
    SwapType,
    VanillaSwap,
    YoYInflationCapFloor,
    ZeroCouponInflationSwap,
)
from orvane.indexes import CpiInterpolationType
from orvane.pricingengines import MidPointCdsEngine
from orvane.processes import BlackScholesProcess
from orvane.quotes import SimpleQuote
from orvane.termstructures import (
    DepositRateHelper,
    FlatForward,
    FlatHazardRate,
    FraRateHelper,
    PiecewiseYieldCurve,
)
from orvane.time import (
    BusinessDayConvention,
    Calendar,
    Date,
    DateGeneration,
    DayCounter,
    Frequency,
    Period,
    Schedule,
)
from yoy_option_market import TODAY as YOY_TODAY, YoYMarket

LOCATED = r"^core/[\w/]+\.cpp:\d+: "
TODAY = Date(15, 1, 2024)
A365 = DayCounter.actual365_fixed()
NAN, INF = math.nan, math.inf


@pytest.fixture
def settings():
    s = orvane.Settings()
    s.set_evaluation_date(TODAY)
    return s


@pytest.fixture
def curve():
    return FlatForward(TODAY, 0.03, A365)


@pytest.fixture
def index(curve, settings):
    return Euribor(Period(6, "Months"), curve, settings)


def vanilla_swap(index, settings, nominal):
    target = Calendar.target()
    start, end = Date(17, 1, 2024), Date(17, 1, 2029)
    fixed = Schedule(start, end, Frequency.Annual, target, BusinessDayConvention.ModifiedFollowing)
    floating = Schedule(start, end, Frequency.Semiannual, target, BusinessDayConvention.ModifiedFollowing)
    return VanillaSwap(SwapType.Payer, nominal, fixed, 0.03, DayCounter.thirty360_bond_basis(), floating, index, 0.0,
                       DayCounter.actual360(), settings)


def zero_coupon_swap(settings, nominal):
    uk = Calendar.united_kingdom()
    return ZeroCouponInflationSwap(SwapType.Payer, nominal, TODAY, Date(15, 1, 2029), uk,
                                   BusinessDayConvention.ModifiedFollowing, A365, 0.03,
                                   ZeroInflationIndex.uk_rpi(settings), Period(3, "Months"),
                                   CpiInterpolationType.Flat, None, None, settings)


def cds_priced_with_recovery(settings, curve, recovery):
    schedule = Schedule(Date(20, 12, 2023), Date(20, 12, 2028), Frequency.Quarterly, Calendar.target(),
                        BusinessDayConvention.Following, DateGeneration.CDS)
    cds = CreditDefaultSwap(ProtectionSide.Buyer, 1e6, 0.01, schedule, BusinessDayConvention.Following,
                            DayCounter.actual360(), True, True, settings)
    hazard = FlatHazardRate(TODAY, SimpleQuote(0.02), A365)
    return cds.price(MidPointCdsEngine(hazard, recovery, curve, settings))


# (id, call(index, curve, settings), message)
NON_FINITE_OR_OUT_OF_RANGE = [
    ("swap NaN nominal", lambda i, c, s: vanilla_swap(i, s, NAN), "vanilla swap nominal must be finite, not NaN"),
    ("swap infinite nominal", lambda i, c, s: vanilla_swap(i, s, INF),
     "vanilla swap nominal must be finite, not inf"),
    ("MakeVanillaSwap infinite fixed rate",
     lambda i, c, s: MakeVanillaSwap(Period(5, "Years"), i, s, fixed_rate=INF).build(),
     "vanilla swap fixed rate must be finite, not inf"),
    ("MakeVanillaSwap NaN nominal",
     lambda i, c, s: MakeVanillaSwap(Period(5, "Years"), i, s, fixed_rate=0.03, nominal=NAN).build(),
     "vanilla swap nominal must be finite, not NaN"),
    ("FRA NaN strike", lambda i, c, s: ForwardRateAgreement(i, Date(15, 7, 2024), Position.Long, NAN, 1e6, None),
     "strikeForwardRate must be finite, not NaN"),
    ("zero-coupon inflation swap NaN nominal", lambda i, c, s: zero_coupon_swap(s, NAN),
     "zero-coupon inflation swap nominal must be finite, not NaN"),
    ("mid-point CDS NaN recovery", lambda i, c, s: cds_priced_with_recovery(s, c, NAN),
     r"recovery rate must be in \[0, 1\], not NaN"),
    ("mid-point CDS recovery above one", lambda i, c, s: cds_priced_with_recovery(s, c, 1.5),
     r"recovery rate must be in \[0, 1\], not 1.5"),
    ("mid-point CDS negative recovery", lambda i, c, s: cds_priced_with_recovery(s, c, -0.1),
     r"recovery rate must be in \[0, 1\], not -0.1"),
    ("flat forward NaN rate", lambda i, c, s: FlatForward(TODAY, NAN, A365).discount(1.0),
     "flat forward rate must be finite, not NaN"),
    ("flat forward infinite rate", lambda i, c, s: FlatForward(TODAY, INF, A365).discount(1.0),
     "flat forward rate must be finite, not inf"),
    ("flat forward -infinite rate", lambda i, c, s: FlatForward(TODAY, -INF, A365).zero_rate(1.0),
     "flat forward rate must be finite, not -inf"),
    ("flat forward on a NaN quote", lambda i, c, s: FlatForward.from_quote(TODAY, SimpleQuote(NAN), A365).discount(1.0),
     "flat forward rate must be finite, not NaN"),
    ("swap priced on a NaN flat curve",
     lambda i, c, s: vanilla_swap(i, s, 1e6).price(FlatForward(TODAY, NAN, A365), s),
     "flat forward rate must be finite, not NaN"),
    ("flat hazard rate on a negative quote",
     lambda i, c, s: FlatHazardRate(TODAY, SimpleQuote(-0.01), A365).survival_probability(1.0),
     "hazard rate must be finite and nonnegative, not -0.01"),
    ("flat hazard rate on a NaN quote",
     lambda i, c, s: FlatHazardRate(TODAY, SimpleQuote(NAN), A365).default_probability(1.0),
     "hazard rate must be finite and nonnegative, not NaN"),
]


@pytest.mark.parametrize("call, message", [c[1:] for c in NON_FINITE_OR_OUT_OF_RANGE],
                         ids=[c[0] for c in NON_FINITE_OR_OUT_OF_RANGE])
def test_a_bad_number_is_refused_naming_the_input(index, curve, settings, call, message):
    with pytest.raises(OrvaneError, match=LOCATED + message):
        call(index, curve, settings)


@pytest.mark.parametrize("build", [
    lambda c, s: Euribor(Period(0, "Months"), c, s),
    lambda c, s: Euribor(Period(-6, "Months"), None, s),
    lambda c, s: IborIndex("Euribor", Period(-6, "Months"), 2, Currency.eur(), Calendar.target(),
                           BusinessDayConvention.ModifiedFollowing, True, DayCounter.actual360(), c, s),
    lambda c, s: CustomIborIndex("Custom", Period(0, "Years"), 2, Currency.eur(), Calendar.target(),
                                 Calendar.target(), Calendar.target(), BusinessDayConvention.ModifiedFollowing, True,
                                 DayCounter.actual360(), c, s),
], ids=["Euribor 0M", "Euribor -6M", "IborIndex -6M", "CustomIborIndex 0Y"])
def test_an_ibor_index_of_a_non_positive_tenor_is_refused(curve, settings, build):
    with pytest.raises(OrvaneError, match=r"^index tenor must be positive, not -?\d+[MY]$"):
        build(curve, settings)


def test_a_hazard_quote_moved_back_to_a_valid_value_answers_again():
    # the quote is read at each query: the refusal follows it
    q = SimpleQuote(-0.01)
    curve = FlatHazardRate(TODAY, q, A365)
    with pytest.raises(OrvaneError, match="hazard rate must be finite and nonnegative"):
        curve.survival_probability(1.0)
    q.set_value(0.02)
    assert curve.survival_probability(1.0) == pytest.approx(math.exp(-0.02), rel=1e-15)


def test_a_flat_forward_quote_turned_non_finite_is_refused_at_the_query():
    # the curve caches its rate, but a quote change drops it: nothing stale is priced
    market = YoYMarket()
    q = SimpleQuote(0.03)
    curve = FlatForward.from_quote(YOY_TODAY, q, A365)
    cap = YoYInflationCapFloor.cap(market.leg().coupons(), [0.02], market.settings)
    atm = cap.atm_rate(curve)
    assert math.isfinite(atm)
    for value, shown in [(NAN, "NaN"), (INF, "inf"), (-INF, "-inf")]:
        q.set_value(value)
        with pytest.raises(OrvaneError, match=LOCATED + f"flat forward rate must be finite, not {shown}$"):
            curve.discount(1.0)
        with pytest.raises(OrvaneError, match=f"flat forward rate must be finite, not {shown}$"):
            cap.atm_rate(curve)
    q.set_value(0.03)
    assert cap.atm_rate(curve) == atm
    # a constant rate is the curve's own quote: refused at every query, never priced
    with pytest.raises(OrvaneError, match="flat forward rate must be finite, not NaN$"):
        cap.atm_rate(FlatForward(YOY_TODAY, NAN, A365))


def test_an_fra_helper_cannot_span_a_non_positive_tenor(curve, settings):
    # the helper spans its index's tenor: the index already refuses one that is not positive
    with pytest.raises(OrvaneError, match="index tenor must be positive, not -6M"):
        FraRateHelper(SimpleQuote(0.03), Period(3, "Months"), Euribor(Period(-6, "Months"), None, settings))


TEXT = [b"\x01\x02\x03", bytearray(b"\x01\x02\x03")]


@pytest.mark.parametrize("text", TEXT, ids=lambda t: type(t).__name__)
@pytest.mark.parametrize("call", [
    lambda x: statistics.mean(x),
    lambda x: statistics.standard_deviation(x),
    lambda x: chart.sma(x, 2),
    lambda x: chart.rsi(x, 2),
], ids=["mean", "standard_deviation", "sma", "rsi"])
def test_bytes_are_refused_like_str(call, text):
    with pytest.raises(TypeError, match=f"a {type(text).__name__} is not accepted as a sequence"):
        call(text)


def test_penalty_results_as_bytes_are_refused(settings):
    helpers = [DepositRateHelper(SimpleQuote(0.03), Euribor(Period(3, "Months"), None, settings))]
    curve = PiecewiseYieldCurve(Date(17, 1, 2024), helpers, A365, bootstrap="global",
                                additional_penalties=lambda times, values: b"\x00")
    # the callback's failure is reported by the bootstrap, with the conversion's own text
    with pytest.raises(OrvaneError, match="additional_penalties': a bytes is not accepted as a sequence"):
        curve.discount(1.0)


COMPLEX = [np.array([1.0 + 2.0j, 3.0 + 0.0j]), np.array([1.0, 2.0], dtype=np.complex64), [np.complex128(1.0)]]


@pytest.mark.parametrize("values", COMPLEX, ids=["complex128 array", "complex64 array", "list of complex128"])
@pytest.mark.parametrize("call", [lambda x: statistics.mean(x), lambda x: chart.sma(x, 1)], ids=["mean", "sma"])
def test_complex_numbers_are_refused_not_truncated(call, values):
    with pytest.raises(TypeError, match="must be real number, not complex"):
        call(values)


def test_real_arrays_still_read(settings):
    assert statistics.mean(np.array([1.0, 2.0, 3.0])) == 2.0
    assert statistics.mean(np.array([1, 2, 3], dtype=np.int32)) == 2.0
    assert statistics.mean([np.float32(1.0), np.float64(3.0)]) == 2.0
