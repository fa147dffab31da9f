"""Calibration helpers whose instrument has expired refuse to price.

The helpers build their instruments from their curve's reference date, which
stays put while the evaluation date moves on. Once the evaluation date passes
a helper's expiry (an equity option's expiry, a swaption's exercise date, a
cap's first fixing) the helper fails with its expiry named, instead of
comparing a market price with the zero value of an expired instrument; a
calibration over it fails before it starts and leaves the model as it was.
An equity option or a swaption, with no time value left on its expiry or
exercise date, has expired on that date; a cap still works on its first
fixing date.
"""
import math

import pytest

import heston_market as hm
from equity_market import A365, TODAY, settings_on
from gjr_market import LEVERAGED, gjr_process
from orvane import OrvaneError
from orvane.models import BatesModel, CalibrationErrorType, GJRGARCHModel, HestonModelHelper, HullWhite
from orvane.optimization import EndCriteria, LevenbergMarquardt
from orvane.processes import BatesProcess
from orvane.quotes import SimpleQuote
from orvane.termstructures import FlatForward
from orvane.time import Calendar, Date, Period
from short_rate_market import Market

ERROR_TYPES = [CalibrationErrorType.RelativePriceError, CalibrationErrorType.PriceError,
               CalibrationErrorType.ImpliedVolError]
ERROR_IDS = ["relative", "price", "implied-vol"]


def end_criteria():
    return EndCriteria(20, 10, 1e-8, 1e-8, 1e-8)


def expired(expiry, today):
    return rf"^core/.*: calibration helper expired on {expiry} \(evaluation date {today}\)$"


# ---- one kind per helper and the calibration that uses it ---------------------------
# Each kind: its settings (the evaluation date to move), make(error_type) for a
# helper that still works on `last_alive` and has expired on `first_expired`
# (the message shows `shown` and `shown_today`), unexpired(error_type) for
# helpers still alive then, model(), params(model) and
# calibrate(model, helpers, one_free) (one_free: a single parameter is fitted).

class HestonKind:
    # six months from TODAY
    last_alive, first_expired = Date(14, 7, 2024), Date(15, 7, 2024)
    shown, shown_today = "2024-07-15", "2024-07-15"

    def __init__(self):
        self.settings = settings_on()

    def make(self, error_type, months=6, vol=0.2):
        return HestonModelHelper(Period(months, "Months"), Calendar.null_calendar(), 100.0, 100.0, vol, hm.RATE,
                                 hm.DIVIDEND, error_type, TODAY, A365, self.settings)

    def unexpired(self, error_type):
        return [self.make(error_type, months) for months in (9, 12, 18, 24)]

    def model(self):
        return hm.heston_model(r=hm.RATE, q=hm.DIVIDEND)

    def params(self, model):
        return hm.parameters(model)

    def calibrate(self, model, helpers, one_free=False):
        mask = [False] + [True] * 4 if one_free else None
        model.calibrate(helpers, LevenbergMarquardt(), end_criteria(), 144, fix_parameters=mask)


class BatesKind(HestonKind):
    def model(self):
        return BatesModel(BatesProcess(SimpleQuote(100.0), FlatForward(TODAY, hm.RATE, A365),
                                       FlatForward(TODAY, hm.DIVIDEND, A365), 0.04, 1.5, 0.04, 0.3, -0.7, 0.1, -0.1,
                                       0.15))

    def params(self, model):
        return tuple(model.params())

    def calibrate(self, model, helpers, one_free=False):
        free = 1 if one_free else 4
        model.calibrate(helpers, LevenbergMarquardt(), end_criteria(),
                        fix_parameters=[False] * free + [True] * (8 - free))


class GjrKind(HestonKind):
    def model(self):
        return GJRGARCHModel(gjr_process(LEVERAGED))

    def params(self, model):
        # the process is rebuilt from the parameters: it must be the start one too
        p = model.process()
        return tuple(model.params()) + (p.omega(), p.beta(), p.daily_variance())

    def calibrate(self, model, helpers, one_free=False):
        model.calibrate(helpers, LevenbergMarquardt(), end_criteria(),
                        fix_parameters=[False, True, True, True, True, one_free])


class SwaptionKind:
    # exercised one year from TODAY on the TARGET calendar of the 6M Euribor
    last_alive, first_expired = Date(14, 1, 2025), Date(15, 1, 2025)
    shown, shown_today = "2025-01-15", "2025-01-15"

    def __init__(self):
        self.market = Market()
        self.settings = self.market.settings

    def make(self, error_type):
        return self.market.swaption_helper(1, 4, error_type=error_type)

    def unexpired(self, error_type):
        return [self.market.swaption_helper(e, n, v, error_type=error_type) for e, n, v in ((2, 3, 0.19),
                                                                                            (3, 2, 0.18))]

    def model(self):
        return HullWhite(self.market.curve, 0.1, 0.01)

    def params(self, model):
        return (model.a(), model.sigma())

    def calibrate(self, model, helpers, one_free=False):
        model.calibrate(helpers, LevenbergMarquardt(), end_criteria(), one_free)


class CapKind(SwaptionKind):
    # the first caplet of a cap without its first swaplet fixes six months after TODAY
    last_alive, first_expired = Date(15, 7, 2024), Date(16, 7, 2024)
    shown, shown_today = "2024-07-15", "2024-07-16"

    def make(self, error_type):
        return self.market.cap_helper(3, error_type=error_type)

    def unexpired(self, error_type):
        return []

    def calibrate(self, model, helpers, one_free=False):
        model.calibrate_caps(helpers, LevenbergMarquardt(), end_criteria(), True, 40)


KINDS = [HestonKind, BatesKind, GjrKind, SwaptionKind, CapKind]
KIND_IDS = ["heston", "bates", "gjr-garch", "swaption", "cap"]


@pytest.mark.parametrize("error_type", ERROR_TYPES, ids=ERROR_IDS)
@pytest.mark.parametrize("kind_class", KINDS, ids=KIND_IDS)
def test_an_expired_helper_names_its_expiry(kind_class, error_type):
    kind = kind_class()
    helper = kind.make(error_type)
    kind.settings.set_evaluation_date(kind.last_alive)
    kind.calibrate(kind.model(), [helper], one_free=True)  # installs the model engine
    alive = helper.calibration_error()
    assert math.isfinite(alive)

    kind.settings.set_evaluation_date(kind.first_expired)
    with pytest.raises(OrvaneError, match=expired(kind.shown, kind.shown_today)):
        helper.calibration_error()

    # nothing is kept: back on the earlier date the helper prices as before
    kind.settings.set_evaluation_date(kind.last_alive)
    assert helper.calibration_error() == alive


@pytest.mark.parametrize("kind_class", KINDS, ids=KIND_IDS)
def test_a_calibration_over_an_expired_helper_fails_and_keeps_the_model(kind_class):
    kind = kind_class()
    error_type = CalibrationErrorType.RelativePriceError
    alive = kind.unexpired(error_type)
    helpers = alive + [kind.make(error_type)]
    model = kind.model()
    before = kind.params(model)
    kind.settings.set_evaluation_date(kind.first_expired)
    with pytest.raises(OrvaneError, match=expired(kind.shown, kind.shown_today)):
        kind.calibrate(model, helpers)
    assert kind.params(model) == before
    # without it the calibration runs
    if alive:
        kind.calibrate(model, alive, one_free=True)
        assert all(math.isfinite(h.calibration_error()) for h in alive)


def test_five_expired_helpers_of_fifteen_no_longer_calibrate_to_nonsense():
    settings = settings_on()
    helpers = hm.helpers_from(hm.quoted_grid(), settings)
    model = hm.heston_model(r=hm.RATE, q=hm.DIVIDEND, v0=0.03, kappa=1.0, theta=0.06, sigma=0.5, rho=-0.4)
    before = hm.parameters(model)
    settings.set_evaluation_date(Date(16, 7, 2024))  # the six-month options have expired
    with pytest.raises(OrvaneError, match=expired("2024-07-15", "2024-07-16")):
        model.calibrate(helpers, LevenbergMarquardt(), end_criteria(), 144)
    assert hm.parameters(model) == before
    # the ten that remain recover the reference model
    model.calibrate(helpers[5:], LevenbergMarquardt(), EndCriteria(1000, 200, 1e-12, 1e-12, 1e-12), 144)
    assert hm.close(hm.parameters(model), hm.REFERENCE, 1e-3), hm.parameters(model)


@pytest.mark.parametrize("include", [False, True], ids=["default", "reference-date-events"])
def test_an_option_has_expired_on_its_expiry_date_whatever_the_reference_date_flag(include):
    kind = HestonKind()
    helper = kind.make(CalibrationErrorType.PriceError)
    kind.settings.set_include_reference_date_events(include)
    kind.settings.set_evaluation_date(kind.last_alive)
    kind.calibrate(kind.model(), [helper], one_free=True)
    assert math.isfinite(helper.calibration_error())
    kind.settings.set_evaluation_date(Date(15, 7, 2024))
    with pytest.raises(OrvaneError, match=expired("2024-07-15", "2024-07-15")):
        helper.calibration_error()
    with pytest.raises(OrvaneError, match=expired("2024-07-15", "2024-07-15")):
        kind.calibrate(kind.model(), [helper])


def test_a_started_cap_answers_no_price_query():
    kind = CapKind()
    helper = kind.make(CalibrationErrorType.PriceError)
    kind.calibrate(kind.model(), [helper])
    helper.market_value()
    kind.settings.set_evaluation_date(kind.first_expired)
    for query in (helper.market_value, helper.model_value, lambda: helper.black_price(0.2),
                  helper.calibration_error):
        with pytest.raises(OrvaneError, match=expired("2024-07-15", "2024-07-16")):
            query()
    # a fixing today is still to come: the cap prices on its first fixing date
    kind.settings.set_include_reference_date_events(True)
    kind.settings.set_evaluation_date(kind.last_alive)
    assert math.isfinite(helper.market_value())
    assert math.isfinite(helper.calibration_error())
