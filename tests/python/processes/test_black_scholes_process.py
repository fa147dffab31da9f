"""BlackScholesProcess: built from numbers or on the caller's curves."""
import inspect
import math

import pytest

from equity_market import A365, TODAY, bs_process
from orvane import OrvaneError
from orvane.processes import BlackScholesProcess
from orvane.quotes import SimpleQuote
from orvane.termstructures import BlackConstantVol, FlatForward


def test_process_surface():
    assert BlackScholesProcess.__module__ == "orvane.processes"
    assert BlackScholesProcess.__doc__.startswith(
        "A generalized Black-Scholes process, built from scalars or curve objects.")
    assert str(inspect.signature(BlackScholesProcess)) == (
        "(spot, risk_free_rate, dividend_yield, volatility, reference_date, day_counter)")
    assert BlackScholesProcess.from_curves.__text_signature__ == "(spot, risk_free, dividend, vol)"


def test_rates_land_on_their_own_curves():
    process = BlackScholesProcess(100.0, 0.05, 0.02, 0.2, TODAY, A365)
    assert process.risk_free_rate() == pytest.approx(0.05, abs=1e-12)
    assert process.dividend_yield() == pytest.approx(0.02, abs=1e-12)


def test_from_curves_reads_each_curve_on_its_side():
    r = FlatForward(TODAY, 0.04, A365)
    q = FlatForward(TODAY, 0.01, A365)
    vol = BlackConstantVol(TODAY, 0.2, A365)
    process = BlackScholesProcess.from_curves(100.0, r, q, vol)
    assert process.risk_free_rate() == pytest.approx(0.04, abs=1e-12)
    assert process.dividend_yield() == pytest.approx(0.01, abs=1e-12)
    same = BlackScholesProcess.from_curves(100.0, r, r, vol)
    assert same.risk_free_rate() == same.dividend_yield()


def test_from_curves_follows_the_callers_quote():
    quote = SimpleQuote(0.03)
    curve = FlatForward.from_quote(TODAY, quote, A365)
    process = BlackScholesProcess.from_curves(100.0, curve, curve, BlackConstantVol(TODAY, 0.2, A365))
    quote.set_value(0.06)
    assert process.risk_free_rate() == pytest.approx(0.06, abs=1e-12)


@pytest.mark.parametrize("spot, r, q, vol", [
    (0.0, 0.05, 0.0, 0.2),
    (100.0, 0.05, 0.0, -0.2),
    (100.0, 0.05, 0.0, 0.0),
    (-1.0, math.nan, math.nan, math.nan),
], ids=["zero-spot", "negative-vol", "zero-vol", "nan-rates"])
def test_constructor_checks_none_of_its_numbers(spot, r, q, vol):
    BlackScholesProcess(spot, r, q, vol, TODAY, A365)


def test_a_nan_rate_fails_when_read():
    process = bs_process(r=math.nan)
    with pytest.raises(OrvaneError, match=r"^core/.*: flat forward rate must be finite, not NaN$"):
        process.risk_free_rate()


@pytest.mark.parametrize("call, arg", [
    (lambda: BlackScholesProcess("100", 0.05, 0.0, 0.2, TODAY, A365), "spot"),
    (lambda: BlackScholesProcess(100.0, 0.05, 0.0, 0.2, 45000, A365), "reference_date"),
    (lambda: BlackScholesProcess.from_curves(100.0, 0.05, FlatForward(TODAY, 0.0, A365),
                                             BlackConstantVol(TODAY, 0.2, A365)), "risk_free"),
    (lambda: BlackScholesProcess.from_curves(100.0, FlatForward(TODAY, 0.0, A365), FlatForward(TODAY, 0.0, A365),
                                             FlatForward(TODAY, 0.0, A365)), "vol"),
], ids=["spot", "reference_date", "risk_free", "vol"])
def test_wrong_types_name_the_argument(call, arg):
    with pytest.raises(TypeError, match=f"'{arg}'"):
        call()

