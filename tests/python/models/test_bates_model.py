"""BatesModel: parameters, set_params, the Bates engine and its calibration."""
import gc
import math

import pytest

import heston_market as hm
from equity_market import A365, TODAY, european, settings_on
from orvane import OrvaneError
from orvane.instruments import OptionType
from orvane.models import BatesModel
from orvane.optimization import EndCriteria, LevenbergMarquardt
from orvane.pricingengines import BatesEngine
from orvane.processes import BatesProcess
from orvane.quotes import SimpleQuote
from orvane.termstructures import FlatForward

# theta, kappa, sigma, rho, v0, nu, delta, lambda
PARAMS = [0.04, 1.5, 0.3, -0.7, 0.04, -0.1, 0.15, 0.2]


def bates_process(spot=None, r=0.0, q=0.0, params=PARAMS):
    theta, kappa, sigma, rho, v0, nu, delta, lam = params
    return BatesProcess(spot or SimpleQuote(100.0), FlatForward(TODAY, r, A365), FlatForward(TODAY, q, A365), v0,
                        kappa, theta, sigma, rho, lam, nu, delta)


@pytest.fixture
def model():
    return BatesModel(bates_process())


def test_params_are_the_process_values_in_order(model):
    assert model.params() == PARAMS
    assert [model.theta(), model.kappa(), model.sigma(), model.rho(), model.v0(), model.nu(), model.delta(),
            model.lambda_()] == PARAMS
    model.set_params(model.params())
    assert model.params() == PARAMS
    assert BatesModel.__doc__.startswith(
        "Eight-parameter Bates model retaining the original observable market")


def with_(index, value, params=PARAMS):
    p = list(params)
    p[index] = value
    return p


@pytest.mark.parametrize("params, message", [
    (PARAMS[:7], "Bates model requires eight parameters"),
    (PARAMS + [0.0], "Bates model requires eight parameters"),
    (with_(5, math.nan, with_(0, 0.0)), "Bates parameters must be finite"),
    (with_(0, 0.0), "Bates theta, kappa, sigma and v0 must be positive"),
    (with_(3, 1.0 + 1e-12), r"Bates rho must lie in \[-1, 1\]"),
    (with_(6, -0.1), "Bates delta and lambda must be non-negative"),
    (with_(5, 800.0), "Bates jump compensation is not representable"),
], ids=["seven", "nine", "nan-with-zero-theta", "zero-theta", "rho", "negative-delta", "compensation"])
def test_set_params_refusals_change_nothing(model, params, message):
    with pytest.raises(OrvaneError, match=f"^core/.*: {message}$"):
        model.set_params(params)
    assert model.params() == PARAMS


def test_set_params_accepts_the_edges_and_reaches_existing_engines(model):
    engine = BatesEngine(model)
    option = european()
    before = option.price_bates(engine)
    for rho in (1.0, -1.0):
        model.set_params(with_(3, rho))
    model.set_params(with_(5, -0.3))  # a negative nu
    assert option.npv() != before
    with pytest.raises(TypeError):
        model.set_params("abcdefgh")


def test_without_jumps_the_bates_engine_is_the_heston_one():
    model = BatesModel(bates_process(params=PARAMS[:7] + [0.0]))
    assert european().price_bates(BatesEngine(model)) == pytest.approx(hm.ATM_CALL, abs=1e-6)


def test_engine_orders(model):
    for order in (0, 193):
        with pytest.raises(OrvaneError, match=r"^core/.*: Bates integration order must be in 1\.\.=192$"):
            BatesEngine(model, order)
    with pytest.raises(OverflowError):
        BatesEngine(model, -1)
    option = european()
    default = option.price_bates(BatesEngine(model))
    assert default == option.price_bates(BatesEngine(model, 144))
    assert option.price_bates(BatesEngine(model, 192)) == pytest.approx(default, abs=1e-6)
    BatesEngine(model, 1)
    with pytest.raises(OrvaneError, match="not provided"):
        option.delta()


def test_one_engine_object_serves_two_options_and_outlives_its_python_object(model):
    engine = BatesEngine(model)
    call, put = european(OptionType.Call, 90.0), european(OptionType.Put, 90.0)
    call.set_bates_engine(engine)
    put.set_bates_engine(engine)
    del engine, model
    gc.collect()
    assert call.npv() - put.npv() == pytest.approx(100.0 - 90.0, abs=1e-8)


def test_jumps_put_call_parity(model):
    call = european(OptionType.Call, 90.0).price_bates(BatesEngine(model))
    put = european(OptionType.Put, 90.0).price_bates(BatesEngine(model))
    assert call - put == pytest.approx(100.0 - 90.0, abs=1e-8)


def test_model_construction_is_checked():
    process = bates_process()
    assert BatesModel(process).params() == PARAMS
    with pytest.raises(TypeError, match="process"):
        BatesModel(hm.heston_process())


def test_calibration_to_heston_quotes_with_the_jumps_switched_off():
    rows = hm.quoted_grid()
    model = BatesModel(bates_process(r=hm.RATE, q=hm.DIVIDEND, params=[0.06, 1.0, 0.5, -0.4, 0.03, 0.0, 0.1, 0.0]))
    helpers = hm.helpers_from(rows)
    model.calibrate(helpers, LevenbergMarquardt(), EndCriteria(1000, 200, 1e-12, 1e-12, 1e-12),
                    fix_parameters=[False] * 5 + [True] * 3)
    assert hm.close(model.params()[:5], hm.REFERENCE, 1e-3), model.params()
    assert max(abs(h.calibration_error()) for h in helpers) < 1e-6


def test_calibration_refusals(model):
    helpers = hm.helpers_from(hm.quoted_grid()[:3])
    ec = EndCriteria(100, 20, 1e-8, 1e-8, 1e-8)
    with pytest.raises(OrvaneError, match=r"Bates integration order must be in 1\.\.=192$"):
        model.calibrate(helpers, LevenbergMarquardt(), ec, 0)
    with pytest.raises(TypeError, match="^method must be LevenbergMarquardt"):
        model.calibrate(helpers, None, ec)
    # the Bates engine goes on the helpers only once the method is accepted
    for h in helpers:
        with pytest.raises(OrvaneError, match="no model pricing engine set on the heston model helper$"):
            h.calibration_error()
    with pytest.raises(OrvaneError, match="^core/.*: no instruments provided$"):
        model.calibrate([], LevenbergMarquardt(), ec)
    with pytest.raises(OrvaneError, match=r"mismatch between number of parameters \(8\) and fixed-parameter specs \(5\)"):
        model.calibrate(helpers, LevenbergMarquardt(), ec, fix_parameters=[False] * 5)
    with pytest.raises(OrvaneError, match=r"mismatch between number of instruments \(3\) and weights \(1\)"):
        model.calibrate(helpers, LevenbergMarquardt(), ec, weights=[1.0])
    assert model.params() == PARAMS
