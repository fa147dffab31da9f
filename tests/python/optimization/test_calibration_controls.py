import math

import pytest

from orvane import OrvaneError
from orvane.models import CalibrationErrorType
from orvane.optimization import (
    BoundaryConstraint,
    CompositeConstraint,
    ConjugateGradient,
    EndCriteria,
    LevenbergMarquardt,
    NoConstraint,
    PositiveConstraint,
    Simplex,
    SteepestDescent,
)

CONSTRAINT_TYPE_ERROR = (
    r"^constraint must be NoConstraint, PositiveConstraint, BoundaryConstraint or CompositeConstraint$"
)


@pytest.mark.parametrize(
    "args",
    [(100, None, 1e-8, 1e-8, None), (400, None, 1e-8, 1e-8, None), (10, 9, -0.0, 0.0, 0.0), (3, 2, 0.0, 0.0, None)],
    ids=["half-of-100", "capped-at-100", "negative-zero-epsilon", "explicit-two"],
)
def test_end_criteria_accepts_valid_rules(args):
    EndCriteria(*args)


@pytest.mark.parametrize(
    "args, message",
    [
        ((3, None, 0.0, 0.0, None), r"maxStationaryStateIterations \(1\) must be greater than one$"),
        ((10, 10, 1e-8, 1e-8, None), r"maxStationaryStateIterations \(10\) must be less than maxIterations \(10\)$"),
        ((10, 1, 1e-8, 1e-8, None), r"maxStationaryStateIterations \(1\) must be greater than one$"),
        ((10, 5, -1e-8, 1e-8, None), r"rootEpsilon \(-0.00000001\) must be finite and non-negative$"),
        ((10, 5, 1e-8, math.nan, None), r"functionEpsilon \(NaN\) must be finite and non-negative$"),
        ((10, 5, 1e-8, 1e-8, math.inf), r"gradientNormEpsilon \(inf\) must be finite and non-negative$"),
    ],
    ids=["default-stationary-one", "stationary-equals-max", "stationary-one", "root", "function", "gradient"],
)
def test_end_criteria_reports_the_core_rule_it_breaks(args, message):
    with pytest.raises(OrvaneError, match=r"^core/.*: " + message):
        EndCriteria(*args)


@pytest.mark.parametrize(
    "kwargs, exc",
    [
        (dict(max_iterations=-1, max_stationary_state_iterations=None), OverflowError),
        (dict(max_iterations=10, max_stationary_state_iterations=-2), OverflowError),
        (dict(max_iterations=10.0, max_stationary_state_iterations=None), TypeError),
        (dict(max_iterations=10, max_stationary_state_iterations="5"), TypeError),
    ],
    ids=["negative-max", "negative-stationary", "float-max", "str-stationary"],
)
def test_end_criteria_argument_types_are_checked_by_name(kwargs, exc):
    with pytest.raises(exc):
        EndCriteria(root_epsilon=1e-8, function_epsilon=1e-8, gradient_norm_epsilon=None, **kwargs)


def test_end_criteria_takes_all_five_arguments():
    with pytest.raises(TypeError):
        EndCriteria(100, None, 1e-8, 1e-8)


def test_levenberg_marquardt_stores_its_settings_without_checking_them():
    LevenbergMarquardt()
    LevenbergMarquardt(epsfcn=-1.0, xtol=0.0, gtol=math.nan, use_cost_functions_jacobian=True)
    with pytest.raises(TypeError, match="use_cost_functions_jacobian"):
        LevenbergMarquardt(use_cost_functions_jacobian=1)


@pytest.mark.parametrize("value", [5e-324, 0.05, 1e300], ids=["subnormal", "typical", "huge"])
def test_simplex_accepts_any_finite_positive_size(value):
    Simplex(value)


@pytest.mark.parametrize("value", [0.0, -0.0, -1.0, math.nan, math.inf, -math.inf],
                         ids=["zero", "negative-zero", "negative", "nan", "inf", "minus-inf"])
def test_simplex_refuses_a_size_that_is_not_finite_and_positive(value):
    with pytest.raises(ValueError, match=r"^lambda_ must be finite and positive$"):
        Simplex(value)


def test_line_search_methods_take_no_arguments():
    SteepestDescent()
    ConjugateGradient()
    with pytest.raises(TypeError):
        SteepestDescent(1.0)


@pytest.mark.parametrize("low, high", [(0.5, 0.5), (-1.0, 1.0)], ids=["equal", "ordered"])
def test_boundary_constraint_accepts_ordered_finite_bounds(low, high):
    BoundaryConstraint(low, high)


@pytest.mark.parametrize(
    "low, high",
    [(1.0, 0.0), (0.0, math.inf), (-math.inf, 0.0), (math.nan, 1.0), (0.0, math.nan)],
    ids=["reversed", "inf-high", "inf-low", "nan-low", "nan-high"],
)
def test_boundary_constraint_refuses_unusable_bounds(low, high):
    with pytest.raises(ValueError, match=r"^constraint bounds must be finite and ordered$"):
        BoundaryConstraint(low, high)


def test_composite_constraint_nests_any_of_the_four_kinds():
    inner = CompositeConstraint(PositiveConstraint(), BoundaryConstraint(0.0, 1.0))
    CompositeConstraint(inner, NoConstraint())
    CompositeConstraint(NoConstraint(), CompositeConstraint(inner, inner))


@pytest.mark.parametrize("a, b", [(NoConstraint(), 3), ("x", NoConstraint()), (None, None)],
                         ids=["int-second", "str-first", "none"])
def test_composite_constraint_refuses_other_objects_with_the_unprefixed_type_error(a, b):
    with pytest.raises(TypeError, match=CONSTRAINT_TYPE_ERROR):
        CompositeConstraint(a, b)


def test_calibration_error_type_members_compare_by_value_only():
    E = CalibrationErrorType
    assert [int(E.RelativePriceError), int(E.PriceError), int(E.ImpliedVolError)] == [0, 1, 2]
    assert E.PriceError == 1
    assert E.PriceError != E.ImpliedVolError
    assert E.PriceError is E.PriceError
    assert repr(E.ImpliedVolError) == "CalibrationErrorType.ImpliedVolError"
    with pytest.raises(TypeError):
        E.PriceError < E.ImpliedVolError
    with pytest.raises(TypeError):
        E()


@pytest.mark.parametrize(
    "cls, module",
    [(EndCriteria, "orvane.optimization"), (Simplex, "orvane.optimization"),
     (CompositeConstraint, "orvane.optimization"), (CalibrationErrorType, "orvane.models")],
    ids=["EndCriteria", "Simplex", "CompositeConstraint", "CalibrationErrorType"],
)
def test_classes_name_their_submodule(cls, module):
    assert cls.__module__ == module


def test_docstrings_carry_the_text_signatures():
    import inspect

    assert LevenbergMarquardt.__text_signature__ == (
        "(epsfcn=1e-8, xtol=1e-8, gtol=1e-8, use_cost_functions_jacobian=False)"
    )
    assert str(inspect.signature(EndCriteria)) == (
        "(max_iterations, max_stationary_state_iterations, root_epsilon, function_epsilon, gradient_norm_epsilon)"
    )
    assert Simplex.__doc__ == "The downhill simplex method for derivative-free calibration."
