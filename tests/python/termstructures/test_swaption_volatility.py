"""Swaption volatility surfaces: the shared base, ConstantSwaptionVolatility and SwaptionVolatilityMatrix."""
import pytest

import orvane
from orvane import Settings
from orvane.quotes import SimpleQuote
from orvane.termstructures import (
    ConstantSwaptionVolatility,
    SwaptionVolatilityMatrix,
    SwaptionVolatilityStructure,
    VolatilityType,
)
from orvane.time import BusinessDayConvention, Calendar, Date, DayCounter, Period

LOCATED = r"^core/[\w/]+\.cpp:\d+: "
DC = DayCounter.actual365_fixed()
D0 = Date(15, 6, 2023)
TARGET = Calendar.target()
BDC = BusinessDayConvention.Following
LN = VolatilityType.ShiftedLognormal
OPT = [Period(1, "Years"), Period(2, "Years")]
SWP = [Period(1, "Years"), Period(5, "Years")]
VOLS = [[0.20, 0.22], [0.24, 0.26]]


def settings_at(d=D0):
    s = Settings()
    s.set_evaluation_date(d)
    return s


def matrix(vols=VOLS, shifts=None, **kw):
    return SwaptionVolatilityMatrix(D0, TARGET, BDC, OPT, SWP, vols, DC, LN, shifts, **kw)


def test_base_cannot_be_built_and_concrete_forms_are_instances():
    with pytest.raises(TypeError):
        SwaptionVolatilityStructure()
    s = settings_at()
    q = SimpleQuote(0.2)
    quotes = [[SimpleQuote(v) for v in row] for row in VOLS]
    forms = [
        ConstantSwaptionVolatility(D0, TARGET, BDC, 0.2, DC, LN),
        ConstantSwaptionVolatility.with_quote(D0, TARGET, BDC, q, DC, LN),
        ConstantSwaptionVolatility.moving(0, TARGET, BDC, 0.2, DC, LN, s),
        ConstantSwaptionVolatility.moving_with_quote(0, TARGET, BDC, q, DC, LN, s),
        matrix(),
        SwaptionVolatilityMatrix.moving(TARGET, BDC, OPT, SWP, quotes, DC, LN, s),
        SwaptionVolatilityMatrix.fixed_quotes(D0, TARGET, BDC, OPT, SWP, quotes, DC, LN),
        SwaptionVolatilityMatrix.moving_matrix(TARGET, BDC, OPT, SWP, VOLS, DC, LN, s),
        SwaptionVolatilityMatrix.with_option_dates(D0, TARGET, BDC, [Date(17, 6, 2024), Date(16, 6, 2025)], SWP,
                                                   VOLS, DC, LN),
    ]
    for f in forms:
        assert isinstance(f, SwaptionVolatilityStructure)
        assert f.reference_date() == D0


@pytest.mark.parametrize(
    "n, unit, swap, strike",
    [(1, "Months", Period(1, "Years"), 0.0), (10, "Years", Period(30, "Years"), -5.0),
     (6, "Months", Period(18, "Months"), 1e6)],
    ids=["short", "long", "big-strike"],
)
def test_constant_answers_everywhere(n, unit, swap, strike):
    option = Period(n, unit)
    v = ConstantSwaptionVolatility(D0, TARGET, BDC, 0.2, DC, LN)
    assert v.volatility(option, swap, strike) == 0.2
    assert v.shift(Date(15, 6, 2025), 5.0) == 0.0
    option_date = TARGET.advance(D0, n, unit, BDC, False)
    t = DC.year_fraction(D0, option_date)
    assert v.black_variance(option, swap, strike) == pytest.approx(0.04 * t, rel=1e-14)


def test_constant_with_quote_follows_the_quote():
    q = SimpleQuote(0.2)
    v = ConstantSwaptionVolatility.with_quote(D0, TARGET, BDC, q, DC, LN, 0.01)
    assert v.volatility(OPT[0], SWP[0], 0.03) == 0.2
    q.set_value(0.25)
    assert v.volatility(OPT[0], SWP[0], 0.03) == 0.25
    assert v.shift(Date(15, 6, 2025), 5.0) == 0.01


def test_shift_on_normal_surface_fails():
    v = ConstantSwaptionVolatility(D0, TARGET, BDC, 0.01, DC, VolatilityType.Normal)
    with pytest.raises(orvane.OrvaneError, match=LOCATED + ".*shift parameter only makes sense for lognormal volatilities$"):
        v.shift(Date(15, 6, 2025), 5.0)


@pytest.mark.parametrize("length", [0.0, -1.0], ids=["zero", "negative"])
def test_non_positive_swap_length_fails(length):
    v = ConstantSwaptionVolatility(D0, TARGET, BDC, 0.2, DC, LN)
    with pytest.raises(orvane.OrvaneError, match=LOCATED + "non-positive swap length"):
        v.volatility_date(Date(15, 6, 2025), length, 0.03)


def test_moving_needs_then_follows_evaluation_date():
    s = Settings()
    v = ConstantSwaptionVolatility.moving(2, TARGET, BDC, 0.2, DC, LN, s)
    with pytest.raises(orvane.OrvaneError, match="no evaluation date set: a moving term structure needs one"):
        v.reference_date()
    s.set_evaluation_date(D0)
    assert v.reference_date() == Date(19, 6, 2023)
    s.set_evaluation_date(Date(3, 7, 2023))
    assert v.reference_date() == Date(5, 7, 2023)


@pytest.mark.parametrize("days", [-1, 2**32], ids=["negative", "too-big"])
def test_settlement_days_out_of_range(days):
    with pytest.raises(OverflowError):
        ConstantSwaptionVolatility.moving(days, TARGET, BDC, 0.2, DC, LN, settings_at())


def test_volatility_type_must_be_member():
    with pytest.raises(TypeError, match="volatility_type"):
        ConstantSwaptionVolatility(D0, TARGET, BDC, 0.2, DC, 0)


@pytest.mark.parametrize(
    "vols, shifts, message",
    [
        pytest.param([], None, "swaption volatility grid must have at least one row", id="vol-no-row"),
        pytest.param([[]], None, "swaption volatility grid rows must have at least one column", id="vol-empty-row"),
        pytest.param([[0.2, 0.2], [0.2]], None, "swaption volatility grid rows must all have the same length",
                     id="vol-ragged-2-1"),
        pytest.param([[0.2], []], None, "swaption volatility grid rows must all have the same length",
                     id="vol-ragged-1-0"),
        pytest.param(VOLS, [], "swaption shift grid must have at least one row", id="shift-no-row"),
        pytest.param(VOLS, [[0.0, 0.0], [0.0]], "swaption shift grid rows must all have the same length",
                     id="shift-ragged"),
        pytest.param([], [], "swaption volatility grid must have at least one row", id="volatility-first"),
    ],
)
def test_grid_messages(vols, shifts, message):
    with pytest.raises(orvane.OrvaneError, match=f"^{message}$"):
        matrix(vols, shifts)
    quotes = [[SimpleQuote(v) for v in row] for row in vols]
    with pytest.raises(orvane.OrvaneError, match=f"^{message}$"):
        SwaptionVolatilityMatrix.fixed_quotes(D0, TARGET, BDC, OPT, SWP, quotes, DC, LN, shifts)


def test_shift_grid_one_column_short_fails_in_core():
    with pytest.raises(orvane.OrvaneError, match=LOCATED + ".*in the shift matrix"):
        matrix(VOLS, [[0.0], [0.0]])


def test_grid_shape_against_axes_fails_in_core():
    with pytest.raises(orvane.OrvaneError, match=LOCATED + ".*in the vol matrix"):
        matrix([[0.2, 0.2]])


def test_matrix_nodes_shifts_and_extrapolation():
    m = matrix(shifts=[[0.01, 0.02], [0.03, 0.04]])
    assert m.volatility(OPT[0], SWP[0], 0.03) == pytest.approx(0.20, rel=1e-12)
    assert m.volatility(OPT[1], SWP[1], 0.03) == pytest.approx(0.26, rel=1e-12)
    d1 = TARGET.advance(D0, 1, "Years", BDC, False)
    assert m.shift(d1, 1.0) == pytest.approx(0.01, rel=1e-12)
    with pytest.raises(orvane.OrvaneError, match=LOCATED):
        m.volatility(Period(5, "Years"), SWP[0], 0.03)
    assert m.volatility(Period(5, "Years"), SWP[0], 0.03, True) > 0.0
    assert matrix().shift(d1, 1.0) == 0.0


def test_flat_extrapolation_takes_the_corner():
    m = matrix(flat_extrapolation=True)
    assert m.volatility(Period(5, "Years"), Period(10, "Years"), 0.03, True) == pytest.approx(0.26, rel=1e-12)


def test_quote_forms_follow_quotes_and_number_forms_copy():
    quotes = [[SimpleQuote(v) for v in row] for row in VOLS]
    s = settings_at()
    live = [
        SwaptionVolatilityMatrix.fixed_quotes(D0, TARGET, BDC, OPT, SWP, quotes, DC, LN),
        SwaptionVolatilityMatrix.moving(TARGET, BDC, OPT, SWP, quotes, DC, LN, s),
    ]
    rows = [list(r) for r in VOLS]
    copied = [matrix(rows), SwaptionVolatilityMatrix.moving_matrix(TARGET, BDC, OPT, SWP, rows, DC, LN, s)]
    quotes[0][0].set_value(0.5)
    rows[0][0] = 0.5
    for m in live:
        assert m.volatility(OPT[0], SWP[0], 0.03) == pytest.approx(0.5, rel=1e-12)
    for m in copied:
        assert m.volatility(OPT[0], SWP[0], 0.03) == pytest.approx(0.2, rel=1e-12)


def test_option_dates_must_follow_reference_date():
    with pytest.raises(orvane.OrvaneError, match=LOCATED + r"first option date .* must be greater than reference date"):
        SwaptionVolatilityMatrix.with_option_dates(D0, TARGET, BDC, [D0, Date(16, 6, 2025)], SWP, VOLS, DC, LN)


def test_grid_refuses_non_numbers_and_strings():
    with pytest.raises(TypeError, match="volatilities"):
        matrix([["a", 0.2], [0.2, 0.2]])
    with pytest.raises(TypeError, match="option_tenors"):
        SwaptionVolatilityMatrix(D0, TARGET, BDC, "1Y", SWP, VOLS, DC, LN)


def test_roll_past_calendar_years_raises_orvane_error():
    tadawul = Calendar.saudi_arabia()  # holidays tabulated through 2027
    s = settings_at(Date(15, 6, 2022))
    v = ConstantSwaptionVolatility.moving(2, tadawul, BDC, 0.2, DC, LN, s)
    assert v.volatility(Period(1, "Months"), SWP[0], 0.03) == 0.2
    s.set_evaluation_date(Date(15, 6, 2030))
    with pytest.raises(orvane.OrvaneError, match=r"tabulated only through 2027$"):
        v.reference_date()
    fixed = ConstantSwaptionVolatility(Date(15, 6, 2022), tadawul, BDC, 0.2, DC, LN)
    with pytest.raises(orvane.OrvaneError, match=r"tabulated only through 2027$"):
        fixed.volatility(Period(10, "Years"), SWP[0], 0.03)
    with pytest.raises(orvane.OrvaneError, match=r"tabulated only through 2027$"):
        SwaptionVolatilityMatrix(Date(15, 6, 2022), tadawul, BDC, [Period(10, "Years"), Period(20, "Years")], SWP,
                                 VOLS, DC, LN)
    with pytest.raises(orvane.OrvaneError, match=r"tabulated only through 2027$"):
        SwaptionVolatilityMatrix.moving_matrix(tadawul, BDC, OPT, SWP, VOLS, DC, LN, s)


def test_option_tenors_rolled_past_2199_are_refused_with_a_location():
    out_of_range = LOCATED + r"year 2223 out of bounds\. It must be in \[1901,2199\]$"
    long_options = [Period(1, "Years"), Period(200, "Years")]
    quotes = [[SimpleQuote(v) for v in row] for row in VOLS]
    with pytest.raises(orvane.OrvaneError, match=out_of_range):
        SwaptionVolatilityMatrix(D0, TARGET, BDC, long_options, SWP, VOLS, DC, LN)
    with pytest.raises(orvane.OrvaneError, match=out_of_range):
        SwaptionVolatilityMatrix.moving(TARGET, BDC, long_options, SWP, quotes, DC, LN, settings_at())
    for surface in (ConstantSwaptionVolatility(D0, TARGET, BDC, 0.2, DC, LN), matrix()):
        with pytest.raises(orvane.OrvaneError, match=out_of_range):
            surface.volatility(Period(200, "Years"), SWP[0], 0.03)
        assert surface.volatility(Period(1, "Years"), SWP[0], 0.03) == 0.2
