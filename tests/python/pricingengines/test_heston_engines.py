"""CosHestonEngine with its inspectors, ExponentialFittingHestonEngine and its control variates."""
import math

import pytest

import heston_market as hm
from equity_market import european
from orvane import OrvaneError
from orvane.instruments import OptionType
from orvane.pricingengines import CosHestonEngine, ExponentialFittingControlVariate, ExponentialFittingHestonEngine

CV = ExponentialFittingControlVariate


@pytest.fixture
def model():
    return hm.heston_model()


@pytest.fixture
def cos(model):
    return CosHestonEngine(model)


def test_cos_defaults_and_refusals(model):
    option = european()
    assert option.price_cos_heston(CosHestonEngine(model)) == pytest.approx(
        option.price_cos_heston(CosHestonEngine(model, 16.0, 200)), abs=0.0)
    for l in (0.0, math.inf, -1.0, math.nan):
        with pytest.raises(OrvaneError, match="^core/.*: COS truncation width must be positive and finite$"):
            CosHestonEngine(model, l, 0)
    with pytest.raises(OrvaneError, match="^core/.*: COS requires a nonzero expansion size$"):
        CosHestonEngine(model, n=0)
    with pytest.raises(OverflowError):
        CosHestonEngine(model, n=-1)
    with pytest.raises(TypeError, match="l"):
        CosHestonEngine(model, None)
    with pytest.raises(TypeError, match="n"):
        CosHestonEngine(model, 16.0, None)
    with pytest.raises(TypeError, match="model"):
        CosHestonEngine(hm.heston_process())


def test_cumulants_at_zero_time_and_refused_times(cos):
    for c in (cos.c1, cos.c2, cos.c3, cos.c4):
        assert c(0.0) == 0.0
    r = cos.c1(-0.0)
    assert r == 0.0 and math.copysign(1.0, r) == 1.0
    for t in (-1e-300, math.nan, math.inf, -1.0):
        with pytest.raises(OrvaneError, match=r"^py/.*:\d+: time must be finite and nonnegative$"):
            cos.c1(t)
    with pytest.raises(OrvaneError, match="time must be finite and nonnegative$"):
        cos.chf(math.nan, -1.0)
    with pytest.raises(OrvaneError, match=r"^py/.*:\d+: frequency must be finite$"):
        cos.chf(math.nan, 1.0)
    with pytest.raises(OrvaneError, match="time must be finite and nonnegative$"):
        cos.mu_t(-1.0)
    with pytest.raises(TypeError, match="t"):
        cos.c2("1")


def test_cumulants_against_their_closed_forms(cos):
    # the first two cumulants of ln(S_t / F) under Heston: a variance-only check that
    # needs no other numerics; with v0 = theta the expected integrated variance is theta t
    t = 1.0
    assert cos.c1(t) == pytest.approx(-0.5 * hm.THETA * t, rel=1e-12)
    # the characteristic function at zero frequency is one, and bounded by one in modulus
    assert cos.chf(0.0, t) == pytest.approx((1.0, 0.0), abs=1e-14)
    re, im = cos.chf(3.0, t)
    assert re * re + im * im <= 1.0
    # the variance equals -d2/du2 ln phi at u = 0, up to the square of the mean
    h = 1e-3
    log_phi = [math.log(math.hypot(*cos.chf(u, t))) for u in (-h, 0.0, h)]
    second = (log_phi[0] - 2 * log_phi[1] + log_phi[2]) / (h * h)
    assert cos.c2(t) == pytest.approx(-second, rel=1e-5)
    assert cos.c4(t) > 0.0
    assert cos.c3(t) < 0.0  # negative correlation skews left


def test_non_finite_results_are_refused(cos):
    for inspect in (cos.c1, cos.c2, cos.c3, cos.c4, lambda t: cos.chf(1e300, 1.0)):
        with pytest.raises(OrvaneError, match=r"^py/.*:\d+: COS inspector result is not finite$"):
            inspect(1e308)
    with pytest.raises(OrvaneError, match="^core/.*: time .* is past max curve time"):
        cos.mu_t(1e308)


def test_mu_t_is_the_log_forward_ratio():
    engine = CosHestonEngine(hm.heston_model(r=0.05, q=0.02))
    assert engine.mu_t(0.0) == 0.0
    assert engine.mu_t(2.0) == pytest.approx((0.05 - 0.02) * 2.0, rel=1e-12)


def test_inspectors_follow_a_calibration(cos):
    before = cos.c2(1.0)
    helpers = hm.helpers_from(hm.quoted_grid()[:5])
    from orvane.optimization import EndCriteria, LevenbergMarquardt
    fitted = hm.heston_model(r=hm.RATE, q=hm.DIVIDEND, v0=0.09, kappa=3.0, theta=0.09)
    engine = CosHestonEngine(fitted)
    wide = engine.c2(1.0)
    fitted.calibrate(helpers, LevenbergMarquardt(), EndCriteria(200, 50, 1e-8, 1e-8, 1e-8), 144)
    assert engine.c2(1.0) != wide
    assert cos.c2(1.0) == before


def test_exponential_fitting_defaults_and_refusals(model):
    option = european(OptionType.Put, 110.0)
    default = option.price_exponential_fitting_heston(ExponentialFittingHestonEngine(model))
    assert default == pytest.approx(
        option.price_exponential_fitting_heston(ExponentialFittingHestonEngine(model, CV.Optimal, None, -0.5)),
        abs=0.0)
    assert option.price_heston(model, 144) == pytest.approx(default, abs=1e-6)
    ExponentialFittingHestonEngine(model, CV.AsymptoticChF)
    ExponentialFittingHestonEngine(model, CV.AngledContourNoCV, 1.0, -0.4)
    with pytest.raises(OrvaneError, match="^core/.*: asymptotic control variate requires alpha = -0.5$"):
        ExponentialFittingHestonEngine(model, CV.AsymptoticChF, alpha=-0.4)
    with pytest.raises(OrvaneError, match="^core/.*: positive finite integration scaling required$"):
        ExponentialFittingHestonEngine(model, scaling=0.0, alpha=math.nan)
    with pytest.raises(OrvaneError, match="^core/.*: finite alpha required$"):
        ExponentialFittingHestonEngine(model, alpha=math.inf)
    for bad in (None, 0):
        with pytest.raises(TypeError, match="control_variate"):
            ExponentialFittingHestonEngine(model, bad)
    assert ExponentialFittingHestonEngine.__text_signature__ == (
        "(model, control_variate=ExponentialFittingControlVariate.Optimal, scaling=None, alpha=-0.5)")
    assert ExponentialFittingHestonEngine.__doc__.startswith(
        "Exponentially fitted quadrature retaining its live Heston model")


# the fixed asymptotic and the uncorrected contour variates leave more quadrature error than the others
@pytest.mark.parametrize("cv, tol", [(0, 1e-9), (1, 1e-9), (2, 1e-9), (3, 1e-4), (4, 1e-9), (5, 2e-3)],
                         ids=["Optimal", "AndersenPiterbarg", "AndersenPiterbargOptCV", "AsymptoticChF",
                              "AngledContour", "AngledContourNoCV"])
def test_every_control_variate_prices_the_reference_call(model, cv, tol):
    member = [CV.Optimal, CV.AndersenPiterbarg, CV.AndersenPiterbargOptCV, CV.AsymptoticChF, CV.AngledContour,
              CV.AngledContourNoCV][cv]
    assert int(member) == cv
    analytic = european().price_heston(model, 192)
    assert european().price_exponential_fitting_heston(ExponentialFittingHestonEngine(model, member)) == \
        pytest.approx(analytic, abs=tol)


def test_control_variate_members():
    assert repr(CV.AngledContourNoCV) == "ExponentialFittingControlVariate.AngledContourNoCV"
    assert int(CV.AngledContourNoCV) == 5
    assert CV.AsymptoticChF == 3
    assert CV.Optimal != CV.AndersenPiterbarg
    assert CV.Optimal is CV.Optimal
    with pytest.raises(TypeError):
        CV.Optimal < CV.AsymptoticChF  # noqa: B015
    with pytest.raises(TypeError):
        hash(CV.Optimal)


def test_cos_converges_to_the_analytic_price_across_strikes(model):
    engine = CosHestonEngine(model, 16.0, 400)
    for strike in (70.0, 100.0, 140.0):
        for kind in (OptionType.Call, OptionType.Put):
            option = european(kind, strike)
            assert option.price_cos_heston(engine) == pytest.approx(option.price_heston(model, 144), abs=1e-6)
