"""GJRGARCHModel: parameters, replacement of its process, and the engines that follow it or not."""
import re

import pytest

from equity_market import CALL, european
from gjr_market import LEVERAGED, gjr_process
from orvane import OrvaneError
from orvane.models import GJRGARCHModel
from orvane.pricingengines import AnalyticGJRGARCHEngine, MCEuropeanGJRGARCHEngine

# omega, alpha, beta, gamma, lambda, daily variance
MODEL_ORDER = [LEVERAGED[1], LEVERAGED[2], LEVERAGED[3], LEVERAGED[4], LEVERAGED[5], LEVERAGED[0]]
NEW = [3e-6, 0.04, 0.85, 0.08, 0.0, 1.5e-4]


def read_back(process):
    return [process.omega(), process.alpha(), process.beta(), process.gamma(), process.lambda_(),
            process.daily_variance()]


def test_class_doc_and_module():
    assert GJRGARCHModel.__doc__ == "Six-parameter GJR-GARCH model retaining live spot and yield curves"
    assert GJRGARCHModel.__module__ == "orvane.models"


def test_params_come_from_the_process_in_model_order():
    model = GJRGARCHModel(gjr_process())
    assert model.params() == MODEL_ORDER
    assert [model.omega(), model.alpha(), model.beta(), model.gamma(), model.lambda_(),
            model.daily_variance()] == MODEL_ORDER
    model.set_params(model.params())
    assert model.params() == MODEL_ORDER


@pytest.mark.parametrize("params", [NEW[:5], NEW + [0.0], [-1e-6] + NEW[1:], [0.0, 0.5, 0.6, 0.0, 0.0, 1e-4]],
                         ids=["five", "seven", "negative-omega", "non-stationary"])
def test_refused_parameters_leave_the_model_unchanged(params):
    model = GJRGARCHModel(gjr_process())
    process = model.process()
    with pytest.raises(OrvaneError, match="^core/.*: invalid GJR-GARCH model parameters$"):
        model.set_params(params)
    assert model.params() == MODEL_ORDER
    assert read_back(model.process()) == read_back(process)


def test_set_params_refuses_a_string():
    with pytest.raises(TypeError, match="params"):
        GJRGARCHModel(gjr_process()).set_params("123456")


def test_a_parameter_change_replaces_the_process():
    model = GJRGARCHModel(gjr_process(scheme="Reflection"))
    before = model.process()
    model.set_params(NEW)
    after = model.process()
    assert read_back(before) == MODEL_ORDER
    assert read_back(after) == NEW
    assert model.params() == NEW
    assert before.discretization() == after.discretization() == "FullTruncation"
    assert before.days_per_year() == after.days_per_year() == 252.0


def test_the_model_process_follows_the_spot_quote():
    from orvane.quotes import SimpleQuote
    spot = SimpleQuote(100.0)
    model = GJRGARCHModel(gjr_process(spot=spot))
    spot.set_value(90.0)
    assert model.process().initial_values()[0] == 90.0


def test_mc_engine_keeps_its_process_while_the_analytic_engine_follows_the_model():
    model = GJRGARCHModel(gjr_process())
    mc = MCEuropeanGJRGARCHEngine(model.process(), steps=20, samples=2000, seed=7)
    analytic = AnalyticGJRGARCHEngine(model)
    option = european(CALL)
    mc_before = option.price_mc_gjr(mc)
    analytic_before = option.price_gjr(analytic)

    model.set_params(NEW)
    assert option.price_mc_gjr(mc) == mc_before
    analytic_after = option.price_gjr(analytic)
    assert analytic_after != analytic_before
    # the same prices as engines built afresh on the new parameters
    fresh = GJRGARCHModel(model.process())
    assert option.price_gjr(AnalyticGJRGARCHEngine(fresh)) == analytic_after
    assert option.price_mc_gjr(MCEuropeanGJRGARCHEngine(model.process(), steps=20, samples=2000, seed=7)) != mc_before


def test_an_attached_analytic_engine_reprices_after_set_params():
    model = GJRGARCHModel(gjr_process())
    option = european(CALL)
    option.set_gjr_engine(AnalyticGJRGARCHEngine(model))
    before = option.npv()
    model.set_params(NEW)
    assert not option.is_calculated()
    assert option.npv() != before
