import re
import sys

import pytest

import orvane

SUBMODULES = [
    "time", "quotes", "termstructures", "processes", "indexes", "cashflows", "instruments", "models",
    "pricingengines", "optimization", "optimize", "randomnumbers", "results", "statistics", "chart",
]


def test_package_attributes():
    assert orvane.__version__ == "0.43.0"
    assert orvane.DEFAULT_MAX_OUTPUT_VALUES == 16777216
    assert type(orvane.DEFAULT_MAX_OUTPUT_VALUES) is int


def test_all_lists_names_in_registration_order():
    assert orvane.__all__[:3] == ["__version__", "DEFAULT_MAX_OUTPUT_VALUES", "OrvaneError"]
    assert orvane.__all__[-15:] == SUBMODULES
    assert orvane.__all__[-1] == "chart"


@pytest.mark.parametrize("name", SUBMODULES)
def test_submodules_are_registered_under_dotted_names(name):
    module = getattr(orvane, name)
    assert module.__name__ == name
    assert sys.modules["orvane." + name] is module


def test_import_of_a_dotted_submodule_reaches_the_same_object():
    import orvane.time
    from orvane import time as t

    assert t is orvane.time is sys.modules["orvane.time"]


def test_orvane_error_class():
    assert issubclass(orvane.OrvaneError, Exception)
    assert orvane.OrvaneError.__module__ == "orvane"
    assert orvane.OrvaneError.__name__ == "OrvaneError"
    assert orvane.OrvaneError.__doc__ == (
        "Error raised by the orvane API, carrying the located message.\n\n"
        "Every fallible core call surfaces as this exception, whose message is the\n"
        'located form "file:line: message".'
    )


def test_module_docstring_mentions_dotted_registration():
    assert "sys.modules" in orvane.__doc__


def test_core_error_becomes_located_orvane_error(testing):
    with pytest.raises(orvane.OrvaneError) as info:
        testing.raise_core_error("duplicated fixing", 241)
    assert info.value.args == ("core/settings.cpp:241: duplicated fixing",)
    assert type(info.value) is orvane.OrvaneError


def test_located_error_names_a_repository_relative_file(testing):
    with pytest.raises(orvane.OrvaneError) as info:
        testing.raise_located_here("boom: x")
    (text,) = info.value.args
    assert re.fullmatch(r"tests/python/ext/testing_module\.cpp:\d+: boom: x", text)


@pytest.mark.parametrize("hook", ["raise_bad_alloc", "raise_bad_alloc_in_nanobind"])
def test_an_allocation_failure_says_out_of_memory(testing, hook):
    # once a MemoryError that said nothing at all
    with pytest.raises(MemoryError) as info:
        getattr(testing, hook)()
    assert info.value.args == ("out of memory",)


def test_fatal_error_is_not_an_exception(testing):
    fault = testing.fault_type()
    assert issubclass(fault, BaseException) and not issubclass(fault, Exception)
    with pytest.raises(fault, match=r"^year 2200 outside valid range$"):
        try:
            testing.raise_fatal("year 2200 outside valid range")
        except Exception:  # pragma: no cover - must not catch the fault
            pytest.fail("the fault exception was caught by `except Exception`")
    assert not hasattr(orvane, fault.__name__)


TIME_NAMES = ["Date", "Period", "Calendar", "DayCounter", "Frequency", "Compounding", "BusinessDayConvention",
              "DateGeneration", "Schedule", "is_imm_date", "next_imm_date"]


def test_time_lists_its_names_in_registration_order():
    assert orvane.time.__all__ == TIME_NAMES
    for name in TIME_NAMES:
        assert getattr(orvane.time, name).__module__ == "orvane.time"


def test_dotted_imports_reach_the_same_class():
    from orvane.time import Date

    import orvane.time

    assert Date is orvane.time.Date is sys.modules["orvane.time"].Date


def test_test_helpers_stay_out_of_the_package(testing):
    public = set(dir(orvane))
    assert testing.fault_type().__name__ not in public
    assert "_orvane_testing" not in public


def test_registered_class_modules():
    assert orvane.quotes.SimpleQuote.__module__ == "orvane.quotes"
    assert orvane.indexes.Currency.__module__ == "orvane.indexes"
    assert orvane.results.Results.__module__ == "orvane.results"
    assert "Currency" in orvane.indexes.__all__


# The registration order of two submodules, as the package lists them; the
# names registered so far appear in this order.
REGISTRATION_ORDER = {
    "termstructures": [
        "YieldTermStructure", "BlackVolTermStructure", "FlatForward", "ZeroCurve", "DiscountCurve", "ForwardCurve",
        "BlackConstantVol", "BlackVolTimeExtrapolation", "BlackVarianceCurve", "BlackVarianceSurface", "RateHelper",
        "BMASwapRateHelper", "IborIborBasisSwapRateHelper", "JointYieldCurves", "OvernightIndexFutureRateHelper",
        "SofrFutureRateHelper", "DepositRateHelper", "SwapRateHelper", "FuturesType", "FuturesRateHelper", "Pillar",
        "FraRateHelper", "RateAveraging", "OISRateHelper", "BondPriceType", "FixedRateBondHelper",
        "SimpleQuoteVariables", "IterativeBootstrapOptions", "PiecewiseYieldCurve", "PiecewiseLogLinearDiscount",
        "PiecewiseLinearZero", "PiecewiseCubicZero", "PiecewiseLinearForward", "PiecewiseConvexMonotoneForward",
        "PiecewiseFlatForward", "SwaptionVolatilityStructure", "VolatilityType", "ConstantSwaptionVolatility",
        "SwaptionVolatilityMatrix", "InterpolatedSwaptionVolatilityCube", "SabrSwaptionVolatilityCube",
        "SabrSmileSection", "OptionletVolatilityStructure", "DefaultProbabilityTermStructure",
    ],
    "instruments": [
        "Bond", "FloatingRateBond", "FixedRateBond", "ZeroCouponBond", "VarianceSwap", "OptionType", "VanillaOption",
        "SwapType", "VanillaSwap",
    ],
    "indexes": [
        "Sofr", "Currency", "IborIndex", "BMAIndex", "Euribor", "UsdLibor", "JpyLibor", "GbpLibor", "EurLibor",
        "CustomIborIndex", "OvernightIndex", "Estr", "Eonia", "SwapIndex", "CpiInterpolationType",
        "ZeroInflationIndex", "YoYInflationIndex",
    ],
}


@pytest.mark.parametrize("name", sorted(REGISTRATION_ORDER))
def test_curve_and_index_names_in_registration_order(name):
    order = REGISTRATION_ORDER[name]
    registered = [n for n in getattr(orvane, name).__all__ if n in order]
    assert registered == sorted(registered, key=order.index)
    for n in registered:
        assert getattr(getattr(orvane, name), n).__module__ == f"orvane.{name}"
