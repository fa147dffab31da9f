"""The volatility enumerations: VolatilityType, OptionType and BlackVolTimeExtrapolation."""
import pytest

from orvane.instruments import OptionType
from orvane.termstructures import BlackVolTimeExtrapolation, VolatilityType

MEMBERS = [
    pytest.param(VolatilityType, "ShiftedLognormal", 0, id="vol-shifted-lognormal"),
    pytest.param(VolatilityType, "Normal", 1, id="vol-normal"),
    pytest.param(OptionType, "Call", 0, id="option-call"),
    pytest.param(OptionType, "Put", 1, id="option-put"),
    pytest.param(BlackVolTimeExtrapolation, "FlatVolatility", 0, id="extrap-flat-vol"),
    pytest.param(BlackVolTimeExtrapolation, "UseInterpolator", 1, id="extrap-interpolator"),
    pytest.param(BlackVolTimeExtrapolation, "LinearVariance", 2, id="extrap-linear-variance"),
]


@pytest.mark.parametrize("cls, name, value", MEMBERS)
def test_member_value_repr_identity_and_int_equality(cls, name, value):
    m = getattr(cls, name)
    assert m is getattr(cls, name)
    assert int(m) == value
    assert repr(m) == f"{cls.__name__}.{name}"
    assert m == value and not (m != value)
    assert m != value + 7
    assert (m == name) is False


@pytest.mark.parametrize("cls, name, value", MEMBERS)
def test_member_has_no_order_and_no_hash(cls, name, value):
    m = getattr(cls, name)
    for op in (lambda a, b: a < b, lambda a, b: a <= b, lambda a, b: a > b, lambda a, b: a >= b):
        with pytest.raises(TypeError):
            op(m, m)
    with pytest.raises(TypeError):
        hash(m)
    with pytest.raises(TypeError):
        {m: 1}


@pytest.mark.parametrize("cls", [VolatilityType, OptionType, BlackVolTimeExtrapolation],
                         ids=["volatility-type", "option-type", "time-extrapolation"])
def test_no_constructor(cls):
    with pytest.raises(TypeError):
        cls(0)


def test_bool_compares_as_integer_and_members_differ():
    assert VolatilityType.Normal == True  # noqa: E712
    assert OptionType.Put == True  # noqa: E712
    assert VolatilityType.Normal != VolatilityType.ShiftedLognormal
    assert not (OptionType.Call == OptionType.Put)
    assert BlackVolTimeExtrapolation.LinearVariance == 2


def test_modules():
    assert VolatilityType.__module__ == "orvane.termstructures"
    assert BlackVolTimeExtrapolation.__module__ == "orvane.termstructures"
    assert OptionType.__module__ == "orvane.instruments"
