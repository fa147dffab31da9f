"""SabrSmileSection: construction refusals in order, the strike floor and the exercise-time rules."""
import math
import re

import pytest

import orvane
from orvane.termstructures import SabrSmileSection, VolatilityType

LOCATED = r"^core/[\w/]+\.cpp:\d+: "
# exercise_time, forward, alpha, beta, nu, rho
GOOD = dict(exercise_time=2.0, forward=0.03, alpha=0.04, beta=0.5, nu=0.4, rho=-0.3)


def build(**changes):
    args = dict(GOOD)
    args.update(changes)
    return SabrSmileSection(**args)


@pytest.mark.parametrize(
    "changes, pattern",
    [
        pytest.param(dict(shift=0.01), "shift", id="shift"),
        pytest.param(dict(shift=0.01, alpha=-1.0, exercise_time=-1.0), "shift", id="shift-first"),
        pytest.param(dict(volatility_type=VolatilityType.Normal, alpha=-1.0), "normal", id="normal-before-alpha"),
        pytest.param(dict(forward=0.0), "at the money forward rate \\+ shift must be positive", id="forward-zero"),
        pytest.param(dict(forward=0.0, alpha=0.0), "at the money forward", id="forward-before-alpha"),
        pytest.param(dict(alpha=0.0), "alpha must be positive", id="alpha-zero"),
        pytest.param(dict(beta=1.01), r"beta must be in \[0.0, 1.0\]", id="beta-high"),
        pytest.param(dict(nu=-0.01), "nu must be non negative", id="nu-negative"),
        pytest.param(dict(rho=-1.0), "rho square must be less than one", id="rho-minus-one"),
        pytest.param(dict(alpha=math.nan), "alpha must be positive", id="alpha-nan"),
        pytest.param(dict(exercise_time=-0.5), r"exercise time \(-0.5\) must be non-negative", id="time-negative"),
        # A NaN time is refused where it is given, not answered as NaN later.
        pytest.param(dict(exercise_time=math.nan), r"exercise time \(NaN\) must be non-negative", id="time-nan"),
    ],
)
def test_refusals(changes, pattern):
    with pytest.raises(orvane.OrvaneError, match=LOCATED + ".*" + pattern):
        build(**changes)


@pytest.mark.parametrize(
    "changes",
    [dict(beta=0.0), dict(beta=1.0), dict(nu=0.0), dict(rho=0.999), dict(shift=0.0),
     dict(volatility_type=VolatilityType.ShiftedLognormal)],
    ids=["beta-0", "beta-1", "nu-0", "rho-0.999", "shift-0", "lognormal"],
)
def test_accepted_edges(changes):
    assert build(**changes).volatility(0.03) > 0.0


def test_strike_floor():
    s = build()
    floor = s.volatility(1e-5)
    assert s.volatility(0.0) == floor
    assert s.volatility(-1.0) == floor


def test_zero_exercise_time_gives_zero_variance():
    s = build(exercise_time=0.0)
    for k in (1e-5, 0.03, 0.1):
        assert s.variance(k) == 0.0


def test_variance_is_squared_volatility_times_time():
    s = build()
    v = s.volatility(0.035)
    assert s.variance(0.035) == pytest.approx(v * v * 2.0, rel=1e-15)


def test_lognormal_beta_one_without_volvol_is_flat_alpha():
    # beta 1 and nu 0: the Hagan formula reduces to alpha at every strike.
    s = build(beta=1.0, nu=0.0, alpha=0.25)
    for k in (0.01, 0.03, 0.09):
        assert s.volatility(k) == pytest.approx(0.25, rel=1e-12)


def test_attributes_return_inputs_exactly():
    s = build()
    assert (s.exercise_time, s.atm_level, s.alpha, s.beta, s.nu, s.rho) == (2.0, 0.03, 0.04, 0.5, 0.4, -0.3)
    with pytest.raises(AttributeError):
        s.alpha = 0.1


def test_volatility_type_must_be_member():
    with pytest.raises(TypeError, match="volatility_type"):
        build(volatility_type=0)


# After five years these parameters put Hagan's expansion below zero at low
# strikes; the values are the textbook formula's.
LOW_STRIKE_NEGATIVE = dict(exercise_time=5.0, forward=0.03, alpha=0.03, beta=0.5, nu=2.0, rho=-0.95)
NOT_POSITIVE = LOCATED + (r"SABR volatility (\S+) at strike (\S+) is not positive: "
                          r"the expansion is outside its domain there$")


@pytest.mark.parametrize("strike, value, shown", [
    (0.001, -0.13006951171941816, "0.001"),
    (0.0, -3.476459679629978, "0.00001"),  # read, and named, at the floor
], ids=["low", "below-floor"])
def test_no_volatility_or_variance_where_the_expansion_is_not_positive(strike, value, shown):
    s = build(**LOW_STRIKE_NEGATIVE)
    for query in (s.volatility, s.variance):
        with pytest.raises(orvane.OrvaneError, match=NOT_POSITIVE) as err:
            query(strike)
        got_value, got_strike = re.match(NOT_POSITIVE, str(err.value)).groups()
        assert float(got_value) == pytest.approx(value, rel=1e-12)
        assert got_strike == shown
    # the same smile answers where the expansion is positive
    for k in (0.002, 0.03):
        v = s.volatility(k)
        assert v > 0.0
        assert s.variance(k) == v * v * 5.0
