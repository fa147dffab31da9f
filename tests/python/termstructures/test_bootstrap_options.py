"""Iterative bootstrap options, quote variables and the Python callables of a global bootstrap."""
import gc
import inspect
import math
import weakref

import pytest

import orvane
from orvane.indexes import Euribor
from orvane.quotes import SimpleQuote
from orvane.termstructures import (
    DepositRateHelper,
    FuturesRateHelper,
    FuturesType,
    IterativeBootstrapOptions,
    PiecewiseYieldCurve,
    SimpleQuoteVariables,
    SwapRateHelper,
)
from orvane.time import BusinessDayConvention, Calendar, Date, DayCounter, Frequency, Period

LOCATED = r"^core/[\w/]+\.cpp:\d+: "
PY_LOCATED = r"^py/termstructures/[\w/]+\.cpp:\d+: "
SPOT = Date(17, 1, 2024)
A365 = DayCounter.actual365_fixed()


@pytest.fixture
def settings():
    s = orvane.Settings()
    s.set_evaluation_date(Date(15, 1, 2024))
    return s


@pytest.fixture
def strip(settings):
    """A deposit and three par swaps, with their quotes."""
    index = Euribor(Period(6, "Months"), None, settings)
    quotes = [SimpleQuote(r) for r in (0.035, 0.033, 0.031, 0.030)]
    helpers = [DepositRateHelper(quotes[0], Euribor(Period(3, "Months"), None, settings))]
    helpers += [SwapRateHelper(q, Period(y, "Years"), Calendar.target(), Frequency.Annual,
                               BusinessDayConvention.ModifiedFollowing, DayCounter.thirty360_bond_basis(), index)
                for q, y in zip(quotes[1:], (2, 5, 10))]
    return helpers, quotes


def global_curve(helpers, **kwargs):
    return PiecewiseYieldCurve(SPOT, helpers, A365, bootstrap="global", **kwargs)


# ---- IterativeBootstrapOptions ---------------------------------------------------------

def test_options_validation():
    assert str(inspect.signature(IterativeBootstrapOptions)) == (
        "(accuracy=None, min_value=None, max_value=None, max_attempts=1, max_factor=2.0, min_factor=2.0, "
        "dont_throw=False, dont_throw_steps=10, max_evaluations=100)")
    IterativeBootstrapOptions()
    IterativeBootstrapOptions(accuracy=None, max_value=1.0)
    cases = [
        (dict(accuracy=0.0), "bootstrap accuracy must be finite and positive"),
        (dict(accuracy=float("nan")), "bootstrap accuracy must be finite and positive"),
        (dict(min_value=float("inf")), "bootstrap bounds must be finite"),
        (dict(min_value=0.5, max_value=0.5), "bootstrap minimum must be below maximum with finite width"),
        (dict(max_attempts=0), "bootstrap attempt, fallback step, and evaluation limits must be positive"),
        (dict(dont_throw_steps=0), "bootstrap attempt, fallback step, and evaluation limits must be positive"),
        (dict(max_evaluations=0), "bootstrap attempt, fallback step, and evaluation limits must be positive"),
        (dict(max_factor=0.5), "bootstrap widening factors must be finite and at least one"),
        (dict(min_factor=float("inf")), "bootstrap widening factors must be finite and at least one"),
        # the first failing check in order is the one reported
        (dict(accuracy=-1.0, max_attempts=0), "bootstrap accuracy must be finite and positive"),
    ]
    for kwargs, message in cases:
        with pytest.raises(orvane.OrvaneError, match=LOCATED + message + "$"):
            IterativeBootstrapOptions(**kwargs)
    with pytest.raises(OverflowError):
        IterativeBootstrapOptions(max_attempts=-1)
    with pytest.raises(TypeError):
        IterativeBootstrapOptions(dont_throw=1)


# ---- SimpleQuoteVariables --------------------------------------------------------------

def test_variables_validation():
    a, b = SimpleQuote(0.1), SimpleQuote(0.2)
    SimpleQuoteVariables([a, b])
    SimpleQuoteVariables([a, b], None, [-1.0])
    SimpleQuoteVariables([a, b], [0.5, 1.0], [0.0, 0.9])
    bad = "initial guesses must be finite and strictly above finite lower bounds"
    for guesses, bounds in [(None, [0.0]), ([float("nan")], None), ([1.0], [float("-inf")]), ([0.5, 0.5], [0.0, 0.5])]:
        with pytest.raises(orvane.OrvaneError, match="^" + bad + "$"):
            SimpleQuoteVariables([a, b], guesses, bounds)
    # the core's count checks come before the finiteness checks
    with pytest.raises(orvane.OrvaneError, match=LOCATED + r"too many initialGuesses \(2\) for 1 quotes$"):
        SimpleQuoteVariables([a], [float("nan"), 1.0])
    with pytest.raises(orvane.OrvaneError, match=LOCATED + r"too many lowerBounds \(3\) for 2 quotes$"):
        SimpleQuoteVariables([a, b], None, [0.0, 0.0, 0.0])
    with pytest.raises(TypeError):
        SimpleQuoteVariables("ab")


def test_variables_are_solved_with_the_nodes(settings, strip):
    # a futures convexity adjustment carried by a quote, pinned by a penalty to 0.001
    helpers, _ = strip
    index = Euribor(Period(3, "Months"), None, settings)
    conv = SimpleQuote(0.0)
    futures = FuturesRateHelper.from_index(SimpleQuote(96.7), Date(20, 3, 2024), index, conv, FuturesType.Imm,
                                           register_conv_adj=False)
    curve = global_curve(helpers, additional_helpers=[futures],
                         additional_variables=SimpleQuoteVariables([conv], [0.0005], [-1.0]),
                         additional_penalties=lambda times, data: [conv.value() - 0.001])
    curve.discount(1.0)
    assert conv.value() == pytest.approx(0.001, abs=1e-9)


def test_additional_helpers_reach_the_fit_only_through_the_penalties(settings, strip):
    doc = " ".join(PiecewiseYieldCurve.__doc__.split())
    assert ("additional_helpers (Sequence[RateHelper] | None): Helpers priced on the curve (global only). They "
            "define no node and enter the fit only through additional_penalties") in doc
    # without a penalty reading it, a far move of an additional helper's quote leaves the fit where it was (the
    # curve solves again from its nodes)
    helpers, _ = strip
    index = Euribor(Period(3, "Months"), None, settings)
    price = SimpleQuote(96.7)
    futures = FuturesRateHelper.from_index(price, Date(20, 3, 2024), index, SimpleQuote(0.0), FuturesType.Imm)
    curve = global_curve(helpers, additional_helpers=[futures])
    before = [curve.discount(t) for t in (0.5, 2.0, 7.0)]
    price.set_value(80.0)
    assert [curve.discount(t) for t in (0.5, 2.0, 7.0)] == pytest.approx(before, rel=1e-14)


# ---- the callables ---------------------------------------------------------------------

def test_additional_dates_add_nodes_and_are_called_once_per_solve(strip):
    helpers, quotes = strip
    calls = []
    extra = Date(17, 1, 2030)
    t_extra = A365.year_fraction(SPOT, extra)

    def dates():
        calls.append(1)
        return [Date(17, 1, 2020), extra]  # the first is before the reference date: dropped

    def on_the_line(times, data):
        # the extra node sits on the log-linear line between its neighbours
        j = min(range(len(times)), key=lambda k: abs(times[k] - t_extra))
        w = (times[j] - times[j - 1]) / (times[j + 1] - times[j - 1])
        return [math.log(data[j]) - ((1 - w) * math.log(data[j - 1]) + w * math.log(data[j + 1]))]

    plain = global_curve(helpers)
    curve = global_curve(helpers, additional_dates=dates, additional_penalties=on_the_line)
    for t in (0.5, 3.0, 6.0, 9.0):
        assert curve.discount(t) == pytest.approx(plain.discount(t), abs=1e-10)
    assert len(calls) == 1
    curve.discount(4.0)
    assert len(calls) == 1
    quotes[2].set_value(0.032)
    curve.discount(4.0)
    assert len(calls) == 2
    # without the penalty the extra node leaves the fit underdetermined
    with pytest.raises(orvane.OrvaneError, match=LOCATED):
        global_curve(helpers, additional_dates=dates).discount(1.0)


def test_penalties_receive_the_trial_nodes(strip):
    helpers, _ = strip
    seen = []

    def penalties(times, data):
        assert isinstance(times, list) and isinstance(data, list)
        seen.append((list(times), list(data)))
        times.append(99.0)  # copies: changing them does nothing
        return []

    curve = global_curve(helpers, additional_penalties=penalties)
    curve.discount(1.0)
    times, data = seen[-1]
    assert times[0] == 0.0 and data[0] == 1.0
    assert len(times) == len(data) == len(helpers) + 1
    assert data[-1] == pytest.approx(curve.discount(times[-1]), rel=1e-14)


def test_callback_failures_are_located_with_the_exception(strip):
    helpers, quotes = strip

    def boom():
        raise ValueError("boom")

    curve = global_curve(helpers, additional_dates=boom)
    with pytest.raises(orvane.OrvaneError) as err:
        curve.discount(1.0)
    assert str(err.value).endswith("additional_dates callback failed: ValueError: boom")
    assert err.value.args[0].startswith("py/termstructures/")

    class Weird(Exception):
        def __str__(self):
            raise RuntimeError("no text")

    def weird(times, data):
        raise Weird()

    cases = [
        (dict(additional_dates=lambda: "2024-01-01"), "additional_dates callback failed: TypeError: "),
        (dict(additional_dates=lambda: [1.0]), "additional_dates callback failed: TypeError: "),
        (dict(additional_penalties=lambda t, d: "0"), "additional_penalties callback failed: TypeError: "),
        (dict(additional_penalties=lambda t: [0.0]), "additional_penalties callback failed: TypeError: "),
        (dict(additional_penalties=weird),
         "additional_penalties callback failed: test_callback_failures_are_located_with_the_exception.<locals>."
         "Weird: <exception str() failed>"),
    ]
    for kwargs, fragment in cases:
        with pytest.raises(orvane.OrvaneError, match=PY_LOCATED) as err:
            global_curve(helpers, **kwargs).discount(1.0)
        assert fragment in str(err.value), str(err.value)
    # the failure is not cached: a later query tries again
    state = {"fail": True}

    def flaky():
        if state["fail"]:
            raise ValueError("once")
        return []

    curve = global_curve(helpers, additional_dates=flaky)
    with pytest.raises(orvane.OrvaneError, match="additional_dates callback failed: ValueError: once$"):
        curve.discount(1.0)
    state["fail"] = False
    assert 0.0 < curve.discount(1.0) < 1.0


def test_interrupts_reach_the_caller_unchanged(strip):
    helpers, _ = strip

    def interrupt(times, data):
        raise KeyboardInterrupt

    with pytest.raises(KeyboardInterrupt):
        global_curve(helpers, additional_penalties=interrupt).discount(1.0)


def test_set_value_is_refused_inside_callbacks(strip):
    helpers, quotes = strip
    outside = SimpleQuote(1.0)
    refused = []

    def penalties(times, data):
        try:
            outside.set_value(2.0)
        except orvane.OrvaneError as e:
            refused.append(str(e))
        return []

    curve = global_curve(helpers, additional_penalties=penalties)
    curve.discount(1.0)
    assert refused and set(refused) == {"SimpleQuote mutation is not allowed inside bootstrap callbacks"}
    assert outside.value() == 1.0
    outside.set_value(3.0)  # the depth is back to zero after the query
    assert outside.value() == 3.0

    def escaping(times, data):
        quotes[1].set_value(0.5)
        return []

    with pytest.raises(orvane.OrvaneError) as err:
        global_curve(helpers, additional_penalties=escaping).discount(1.0)
    assert str(err.value).endswith(
        "additional_penalties callback failed: OrvaneError: SimpleQuote mutation is not allowed inside bootstrap callbacks")
    assert quotes[1].value() == 0.033
    quotes[1].set_value(0.034)


def test_penalty_results_are_checked(strip):
    helpers, quotes = strip
    with pytest.raises(orvane.OrvaneError, match=PY_LOCATED + "additional_penalties must return finite residuals$"):
        global_curve(helpers, additional_penalties=lambda t, d: [float("nan")]).discount(1.0)
    with pytest.raises(orvane.OrvaneError, match=PY_LOCATED + "additional_penalties must return finite residuals$"):
        global_curve(helpers, additional_penalties=lambda t, d: [0.0, -math.inf]).discount(1.0)

    calls = []

    def growing(times, data):
        calls.append(1)
        return [0.0] * (1 if len(calls) == 1 else 2)

    with pytest.raises(orvane.OrvaneError,
                       match=PY_LOCATED + "additional_penalties residual count changed during calculation$"):
        global_curve(helpers, additional_penalties=growing).discount(1.0)

    # a different count in a later solve is accepted: the count is per solve
    size = {"n": 1}
    curve = global_curve(helpers, additional_penalties=lambda t, d: [0.0] * size["n"])
    first = curve.discount(5.0)
    size["n"] = 2
    quotes[2].set_value(0.0315)
    assert curve.discount(5.0) != first
    # an empty list is fine, and a numpy array of floats too
    np = pytest.importorskip("numpy")
    global_curve(helpers, additional_penalties=lambda t, d: []).discount(1.0)
    global_curve(helpers, additional_penalties=lambda t, d: np.zeros(2)).discount(1.0)


def test_callables_live_with_the_curve(strip):
    helpers, _ = strip

    class Dates:
        def __call__(self):
            return []

    dates = Dates()
    probe = weakref.ref(dates)
    curve = global_curve(helpers, additional_dates=dates)
    del dates
    gc.collect()
    assert probe() is not None  # held by the curve
    curve.discount(1.0)
    del curve
    gc.collect()
    assert probe() is None


def test_a_failed_solve_puts_the_variables_quotes_back(strip):
    helpers, quotes = strip
    moved = quotes[1]  # backs a helper of the strip, so a trial value re-enters the solve
    curve = global_curve(helpers, additional_variables=SimpleQuoteVariables([moved]))
    with pytest.raises(orvane.OrvaneError, match=LOCATED + "global bootstrap re-entered during calculation"):
        curve.discount(1.0)
    assert moved.value() == 0.033
