"""MakeCreditDefaultSwap from Python: keyword configuration, a fresh contract per build, the evaluation date."""
import inspect
import re

import pytest

import orvane
from credit_market import TODAY, Market
from orvane import Settings
from orvane.instruments import CreditDefaultSwap, MakeCreditDefaultSwap, ProtectionSide
from orvane.pricingengines import MidPointCdsEngine
from orvane.time import Date

LOCATED = r"^core/[\w/]+\.cpp:\d+: "
TERM = Date(20, 6, 2028)


@pytest.fixture
def market():
    return Market()


def engine(market):
    return MidPointCdsEngine(market.curve, 0.4, market.discount, market.settings)


def test_signature_and_docstrings():
    assert MakeCreditDefaultSwap.__module__ == "orvane.instruments"
    assert str(inspect.signature(MakeCreditDefaultSwap)) == (
        "(term_date, running_spread, settings, nominal=None, upfront_rate=None, side=None, trade_date=None)"
    )
    assert str(inspect.signature(MakeCreditDefaultSwap.build)) == "(self, /)"
    doc = MakeCreditDefaultSwap.build.__doc__
    assert doc.startswith("Build the contract, which carries no engine.")
    assert "The contract on the market conventions." in doc
    assert "OrvaneError" in doc


def test_build_needs_an_evaluation_date_and_succeeds_once_one_is_set():
    settings = Settings()
    builder = MakeCreditDefaultSwap(TERM, 0.01, settings)
    with pytest.raises(orvane.OrvaneError) as info:
        builder.build()
    message = str(info.value)
    assert re.match(LOCATED, message)
    assert message.endswith("no evaluation date set: MakeCreditDefaultSwap needs one to derive the trade date")
    settings.set_evaluation_date(TODAY)
    assert isinstance(builder.build(), CreditDefaultSwap)


def test_an_explicit_trade_date_needs_no_evaluation_date():
    cds = MakeCreditDefaultSwap(TERM, 0.01, Settings(), trade_date=TODAY).build()
    assert cds.protection_end_date() == TERM


def test_each_build_is_an_independent_contract(market):
    builder = MakeCreditDefaultSwap(TERM, 0.01, market.settings)
    first, second = builder.build(), builder.build()
    assert first is not second
    first.set_engine(engine(market))
    first.npv()
    with pytest.raises(orvane.OrvaneError, match="null pricing engine"):
        second.npv()


def test_each_build_follows_the_evaluation_date_of_its_own_time(market):
    # The cash-settlement date (where the accrual rebate pays) is three
    # weekdays past the trade date, taken from the evaluation date at build.
    builder = MakeCreditDefaultSwap(TERM, 0.01, market.settings)
    before = builder.build()
    market.settings.set_evaluation_date(Date(16, 6, 2023))
    after = builder.build()
    assert before.accrual_rebate_date() == Date(20, 6, 2023)
    assert after.accrual_rebate_date() == Date(21, 6, 2023)


def test_unset_options_keep_the_defaults(market):
    default = MakeCreditDefaultSwap(TERM, 0.01, market.settings).build()
    explicit_none = MakeCreditDefaultSwap(TERM, 0.01, market.settings, nominal=None, upfront_rate=None, side=None,
                                          trade_date=None).build()
    buyer = MakeCreditDefaultSwap(TERM, 0.01, market.settings, side=ProtectionSide.Buyer).build()
    seller = MakeCreditDefaultSwap(TERM, 0.01, market.settings, side=ProtectionSide.Seller).build()
    assert default.notional() == 1.0
    assert explicit_none.notional() == 1.0
    values = []
    for cds in (default, explicit_none, buyer, seller):
        cds.set_engine(engine(market))
        values.append(cds.npv())
    assert values[0] == values[1] == values[2]
    assert values[3] == pytest.approx(-values[0], abs=1e-15)


def test_options_reach_the_contract(market):
    plain = MakeCreditDefaultSwap(TERM, 0.01, market.settings, nominal=1e6).build()
    upfront = MakeCreditDefaultSwap(TERM, 0.01, market.settings, nominal=1e6, upfront_rate=0.02).build()
    assert plain.notional() == 1e6
    for cds in (plain, upfront):
        cds.set_engine(engine(market))
    # The buyer pays the upfront on the cash-settlement date.
    assert upfront.npv() < plain.npv() - 0.019 * 1e6
    assert upfront.fair_upfront() == pytest.approx(plain.fair_upfront(), abs=1e-12)


@pytest.mark.parametrize(
    "kwargs, argument",
    [
        ({"side": 0}, "side"),
        ({"nominal": "1"}, "nominal"),
        ({"trade_date": 45000}, "trade_date"),
    ],
)
def test_argument_errors(market, kwargs, argument):
    with pytest.raises(TypeError, match=argument):
        MakeCreditDefaultSwap(TERM, 0.01, market.settings, **kwargs)
    with pytest.raises(TypeError, match="settings"):
        MakeCreditDefaultSwap(TERM, 0.01, None)
