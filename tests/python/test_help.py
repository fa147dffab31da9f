"""What help() shows for the whole package: every default in Python syntax, every public name documented."""
import inspect
import pydoc
import types

import numpy as np
import pytest

import orvane
from orvane import randomnumbers, termstructures, time


def public_modules():
    """(dotted name, module) for the package and each submodule."""
    return [("orvane", orvane)] + [(f"orvane.{n}", getattr(orvane, n)) for n in dir(orvane)
                                   if isinstance(getattr(orvane, n), types.ModuleType) and not n.startswith("_")]


def public_members():
    """(qualified name, object, kind) for every public class, function, method and property."""
    seen = set()
    for module_name, module in public_modules():
        for name in dir(module):
            if name.startswith("_"):
                continue
            obj = getattr(module, name)
            if isinstance(obj, types.ModuleType) or not (isinstance(obj, type) or callable(obj)):
                continue  # submodules and constants
            qualified = f"{module_name}.{name}"
            if not isinstance(obj, type):
                yield qualified, obj, "function"
                continue
            yield qualified, obj, "class"
            if obj in seen:
                continue
            seen.add(obj)
            for attr in dir(obj):
                owner = next(c for c in obj.__mro__ if attr in vars(c))
                if attr.startswith("_") or owner.__module__ == "builtins":
                    continue  # private, or Python's own (OrvaneError's with_traceback)
                raw = inspect.getattr_static(obj, attr)
                if isinstance(raw, (property, types.GetSetDescriptorType, types.MemberDescriptorType)):
                    yield f"{qualified}.{attr}", raw, "property"
                elif callable(getattr(obj, attr)) and not isinstance(getattr(obj, attr), type):
                    yield f"{qualified}.{attr}", getattr(obj, attr), "method"
                # the rest are enumeration members and class constants


MEMBERS = list(public_members())


def test_the_walk_reaches_every_kind_of_member():
    names = {q for q, _, _ in MEMBERS}
    assert {"orvane.simulate_gbm", "orvane.pricingengines.FdBlackScholesVanillaEngine",
            "orvane.instruments.Bond.yield_rate", "orvane.instruments.FixedRateBond.yield_rate",
            "orvane.termstructures.FraRateHelper.from_rate", "orvane.chart.ChartSeries.values"} <= names
    assert len(MEMBERS) > 1000


def shown_signature(obj):
    """The signature help() shows, or None for a class without a constructor."""
    try:
        return inspect.signature(obj)
    except ValueError:
        # only a class without a text signature (no constructor) may show none
        assert isinstance(obj, type) and not obj.__text_signature__, f"help() shows no signature for {obj!r}"
        return None


def test_every_signature_shows_its_defaults_in_python_syntax():
    bad = []
    for qualified, obj, kind in MEMBERS:
        if kind == "property":
            continue
        sig = shown_signature(obj)
        if sig is None:
            continue
        text = str(sig)
        if "Ellipsis" in text or "..." in text or any(p.default is Ellipsis for p in sig.parameters.values()):
            bad.append(f"{qualified}{text}")
        raw = getattr(obj, "__text_signature__", None) or ""
        if "..." in raw:
            bad.append(f"{qualified} text {raw}")
    assert bad == []


def test_every_public_class_function_method_and_property_has_a_docstring():
    missing = [qualified for qualified, obj, _ in MEMBERS
               if not isinstance(obj.__doc__, str) or not obj.__doc__.strip()]
    assert missing == []


def test_help_shows_every_routine_with_its_own_docstring():
    # pydoc reads a routine's own docstring past getattr: a wrapped method must answer it too
    bad = []
    for qualified, obj, kind in MEMBERS:
        if kind in ("method", "function") and pydoc.getdoc(obj).strip() != obj.__doc__.strip():
            bad.append(qualified)
    assert bad == []


@pytest.mark.parametrize("cls", [orvane.pricingengines.FdBlackScholesVanillaEngine,
                                 orvane.pricingengines.BachelierCapFloorEngine,
                                 orvane.instruments.FloatingRateBond,
                                 orvane.termstructures.InterpolatedDefaultDensityCurve,
                                 orvane.termstructures.PiecewiseDefaultDensityCurve])
def test_a_fixed_class_docstring_leaves_the_arguments_to_init(cls):
    shown = pydoc.render_doc(cls, renderer=pydoc.plaintext)
    assert cls.__doc__ in shown and "Args:" not in cls.__doc__
    assert "Args:" in cls.__init__.__doc__ and cls.__init__.__doc__.splitlines()[0] in shown


def test_a_symbolic_default_is_the_enumeration_member_it_names():
    bad = []
    for qualified, obj, kind in MEMBERS:
        sig = None if kind == "property" else shown_signature(obj)
        for p in sig.parameters.values() if sig else ():
            d = p.default
            if d is inspect.Parameter.empty or d is None or type(d) in (bool, int, float, str):
                continue
            enum_name, _, member = repr(d).partition(".")
            if type(d).__name__ != enum_name or getattr(type(d), member, None) is not d:
                bad.append(f"{qualified}: {p}")
    assert bad == []


SHOWN_DEFAULTS = [
    (termstructures.SwapRateHelper, "pillar=Pillar.LastRelevantDate"),
    (orvane.pricingengines.FdBlackScholesVanillaEngine, "scheme=FdScheme.Douglas"),
    (orvane.pricingengines.BlackSwaptionEngine, "model=CashAnnuityModel.SwapRate"),
    (orvane.pricingengines.BachelierSwaptionEngine.with_flat_vol, "model=CashAnnuityModel.SwapRate"),
    (orvane.pricingengines.ExponentialFittingHestonEngine,
     "control_variate=ExponentialFittingControlVariate.Optimal, scaling=None, alpha=-0.5"),
    (orvane.instruments.FixedRateBond.yield_rate, "price_type=BondPriceType.Clean"),
    (orvane.instruments.CapFloor.overnight, "payment_adjustment=BusinessDayConvention.Following"),
]


@pytest.mark.parametrize("obj, shown", SHOWN_DEFAULTS, ids=[o.__qualname__ for o, _ in SHOWN_DEFAULTS])
def test_help_shows_the_defaults_as_python(obj, shown):
    assert shown in str(inspect.signature(obj))
    assert shown in pydoc.render_doc(obj, renderer=pydoc.plaintext)


def default_of(callable_, name):
    return inspect.signature(callable_).parameters[name].default


# Leaving an argument out gives what passing the default help() shows gives.
def test_sobol_default_direction_integers_are_those_shown():
    shown = default_of(randomnumbers.SobolRsg, "direction_integers")
    assert shown is randomnumbers.DirectionIntegers.Jaeckel
    a = randomnumbers.SobolRsg(7)
    b = randomnumbers.SobolRsg(7, direction_integers=shown)
    c = randomnumbers.SobolRsg(7, direction_integers=randomnumbers.DirectionIntegers.Kuo)
    first = np.array([a.next_sequence() for _ in range(40)])
    assert np.array_equal(first, [b.next_sequence() for _ in range(40)])
    assert not np.array_equal(first, [c.next_sequence() for _ in range(40)])


def test_schedule_default_rule_is_the_one_shown():
    shown = default_of(time.Schedule, "rule")
    assert shown is time.DateGeneration.Forward
    args = (time.Date(31, 1, 2024), time.Date(15, 11, 2025), time.Frequency.Quarterly,
            time.Calendar.target(), time.BusinessDayConvention.Following)
    dates = list(time.Schedule(*args).dates())
    assert dates == list(time.Schedule(*args, rule=shown).dates())
    assert dates != list(time.Schedule(*args, rule=time.DateGeneration.Backward).dates())


def test_sabr_default_volatility_type_is_the_one_shown():
    shown = default_of(termstructures.SabrSmileSection, "volatility_type")
    assert shown is termstructures.VolatilityType.ShiftedLognormal
    args = (1.0, 0.03, 0.02, 0.5, 0.4, -0.2)
    assert termstructures.SabrSmileSection(*args).volatility(0.035) == \
        termstructures.SabrSmileSection(*args, volatility_type=shown).volatility(0.035)


def test_the_routines_that_show_defaults_are_seen_by_the_collector():
    # The wrapper standing for a routine with symbolic defaults holds the routine and its signature, whose defaults
    # are objects: a cycle through them back to the class must be visible to the cyclic collector.
    import gc

    from orvane.instruments import Bond
    from orvane.pricingengines import FdBlackScholesVanillaEngine

    wrapped = inspect.getattr_static(Bond, "yield_rate")
    inspect.signature(wrapped)  # builds and keeps the signature
    assert gc.is_tracked(wrapped)
    referents = gc.get_referents(wrapped)
    assert any(getattr(r, "__name__", None) == "yield_rate" for r in referents)
    assert any(isinstance(r, inspect.Signature) for r in referents)

    inspect.signature(FdBlackScholesVanillaEngine)
    class_signature = vars(FdBlackScholesVanillaEngine)["__signature__"]
    assert gc.is_tracked(class_signature)
    assert any(isinstance(r, inspect.Signature) for r in gc.get_referents(class_signature))
