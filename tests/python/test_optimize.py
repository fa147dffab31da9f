"""orvane.optimize: minimize, OptimizeResult and Status."""
import gc
import inspect
import math
import re
import weakref

import numpy as np
import pytest

import orvane
from orvane.optimize import OptimizeResult, Status, minimize

OrvaneError = orvane.OrvaneError


def quadratic(x):
    """(x0 - 1)^2 + 2 (x1 + 2)^2, minimum 0 at (1, -2)."""
    return (x[0] - 1.0) ** 2 + 2.0 * (x[1] + 2.0) ** 2


def quadratic_grad(x):
    return [2.0 * (x[0] - 1.0), 4.0 * (x[1] + 2.0)]


def rosen(x):
    return float(np.sum(100.0 * (x[1:] - x[:-1] ** 2) ** 2 + (1.0 - x[:-1]) ** 2))


def exact(message):
    return "^" + re.escape(message) + "$"


# ---- Status -------------------------------------------------------------

STATUS_VALUES = [
    ("ConvergedXTol", 0), ("ConvergedFTol", 1), ("ConvergedGTol", 2), ("MaxIterations", 3),
    ("MaxEvaluations", 4), ("Cancelled", 5), ("Nonfinite", 6), ("LineSearchFailed", 7), ("Infeasible", 8),
]


@pytest.mark.parametrize("name,value", STATUS_VALUES)
def test_status_members_carry_the_termination_values(name, value):
    member = getattr(Status, name)
    assert int(member) == value
    assert repr(member) == str(member) == f"Status.{name}"
    assert member == value and not (member != value)
    assert member == member and member is getattr(Status, name)


def test_status_compares_only_for_equality():
    assert Status.Cancelled == 5
    assert Status.Cancelled != Status.Nonfinite
    assert not (Status.Cancelled == Status.Nonfinite)
    assert Status.Cancelled != "Cancelled" and not (Status.Cancelled == 5.0)
    with pytest.raises(TypeError):
        Status.Cancelled < Status.Nonfinite
    with pytest.raises(TypeError):
        Status.Cancelled >= 5
    with pytest.raises(TypeError):
        hash(Status.Cancelled)
    with pytest.raises(TypeError):
        Status()


def test_status_class_identity():
    assert Status.__module__ == "orvane.optimize" and Status.__name__ == "Status"
    first, rest = Status.__doc__.split("\n\n", 1)
    assert first == "Why a minimize run stopped."
    assert "fixed" in rest and "append-only" in rest


# ---- OptimizeResult --------------------------------------------------------

def test_optimize_result_class():
    assert OptimizeResult.__module__ == "orvane.optimize"
    assert OptimizeResult.__doc__ == "The outcome of a minimize run: the best point found and why it stopped."
    assert OptimizeResult.x.__doc__ == "The best point found, as a new float64 array."
    with pytest.raises(TypeError):
        OptimizeResult()
    assert orvane.optimize.__all__ == ["minimize", "OptimizeResult", "Status"]


def test_result_fields_and_default_repr():
    r = minimize(quadratic, [0.0, 0.0])
    assert isinstance(r.fun, float) and r.fun < 1e-7
    assert all(isinstance(v, int) and not isinstance(v, bool) for v in (r.nit, r.nfev, r.njev))
    assert r.nit > 0 and r.nfev > r.nit and r.njev == 0
    assert r.status is Status.ConvergedXTol and r.success is True
    assert r.message == "converged: step below the x tolerance"
    assert repr(r).startswith("<orvane.optimize.OptimizeResult object at 0x")


def test_result_x_is_a_new_array_on_every_read():
    r = minimize(quadratic, [0.0, 0.0])
    a, b = r.x, r.x
    assert a is not b
    assert a.dtype == np.float64 and a.shape == (2,) and a.flags.c_contiguous and a.flags.writeable
    assert a.flags.owndata and a.base is None  # a fresh array, not a view of anything
    a[0] = 99.0
    assert r.x[0] != 99.0
    np.testing.assert_allclose(r.x, [1.0, -2.0], atol=1e-3)


@pytest.mark.parametrize("field", ["x", "fun", "nit", "nfev", "njev", "status", "success", "message"])
def test_result_attributes_are_read_only(field):
    r = minimize(quadratic, [0.0, 0.0])
    with pytest.raises(AttributeError):
        setattr(r, field, 1)


# ---- signature and docstring -------------------------------------------------

MINIMIZE_DOC = """Minimize a scalar function of one or more variables.

Args:
    fun (Callable): Called as fun(x) with a float64 array; returns a float.
    x0 (Sequence[float]): The starting point.
    method (str): "Nelder-Mead", "BFGS", "L-BFGS-B", "SLSQP", or
        "Differential-Evolution", "Particle-Swarm", "Hybrid-Simulated-Annealing" or "Firefly" (any case).
    options (dict | None): Nelder-Mead accepts maxiter, maxfev, xatol,
        fatol and adaptive. BFGS accepts maxiter, gtol and eps. L-BFGS-B
        accepts maxiter, maxfev, maxcor, ftol, gtol and eps. SLSQP accepts
        maxiter, maxfev and ftol. Differential-Evolution accepts maxiter,
        maxfev, seed, population_size, initial_population, xatol, fatol,
        mutation and recombination. Seed zero is deterministic; population
        rows are used unchanged, without inserting x0. Global convergence
        tolerances are normalized coordinate spread and absolute fun spread.
        Particle-Swarm accepts the same shared controls plus inertia, cognitive,
        social and velocity_clamp, instead of mutation and recombination.
        Its convergence additionally requires small normalized velocity.
        Hybrid-Simulated-Annealing accepts maxiter, maxfev, seed, xatol,
        fatol, initial_temperature, cooling_rate, step_size, local_search_interval,
        local_search_steps and reanneal_interval. It uses a reflected uniform
        proposal, Metropolis acceptance and bounded coordinate local searches.
        It does not accept population controls.
        Firefly accepts the shared population controls plus alpha, beta0,
        gamma and alpha_decay. Distances and random displacements are
        normalized by the finite box; attraction uses a frozen generation.
    callback (Callable | None): Called as callback(xk) after every
        iteration. Raising StopIteration stops the run with
        Status.Cancelled.
    jac (Callable | None): Analytic objective gradient for BFGS, L-BFGS-B
        or SLSQP, called as jac(x).
    bounds: L-BFGS-B or SLSQP pairs of (lower, upper), with None for an
        open side. Global methods require finite bounds and x0
        inside them; equal lower and upper bounds fix a coordinate. Other
        methods reject bounds.
    constraints (Sequence[dict] | None): SLSQP constraints with type "eq"
        (fun(x) == 0) or "ineq" (fun(x) >= 0), fun(x) returning a scalar
        or vector, and optional jac(x) returning a gradient or 2-D rows.

Returns:
    OptimizeResult: The best point found and why the run stopped.

Raises:
    OrvaneError: On an unknown method or option, or a rejected input.
    Exception: Whatever fun, jac, a constraint or callback raised, re-raised unchanged."""


def test_minimize_signature_and_docstring():
    assert minimize.__module__ == "orvane.optimize"
    assert minimize.__text_signature__ == (
        '(fun, x0, method="Nelder-Mead", options=None, callback=None, jac=None, bounds=None, constraints=None)'
    )
    assert str(inspect.signature(minimize)) == (
        "(fun, x0, method='Nelder-Mead', options=None, callback=None, jac=None, bounds=None, constraints=None)"
    )
    assert minimize.__doc__ == MINIMIZE_DOC


def test_every_argument_may_be_given_by_keyword():
    r = minimize(fun=quadratic, x0=[0.0, 0.0], method="BFGS", options=None, callback=None, jac=None,
                 bounds=None, constraints=None)
    assert r.success
    with pytest.raises(TypeError, match="missing 1 required positional argument: 'x0'"):
        minimize(quadratic)


# ---- method names --------------------------------------------------------------

@pytest.mark.parametrize("spelling", ["nelder-mead", "NELDER-MEAD", "Nelder-Mead", "nElDeR-mEaD"])
def test_method_names_ignore_ascii_case(spelling):
    reference = minimize(quadratic, [0.0, 0.0])
    r = minimize(quadratic, [0.0, 0.0], method=spelling)
    assert r.nfev == reference.nfev and list(r.x) == list(reference.x)


@pytest.mark.parametrize("spelling", ["bfgs", "l-bfgs-b", "L-BFGS-b"])
def test_gradient_method_names_ignore_ascii_case(spelling):
    assert minimize(quadratic, [0.0, 0.0], method=spelling).success


def test_unknown_method_is_named_as_written():
    with pytest.raises(OrvaneError, match=exact("unknown method Nelder Mead")):
        minimize(quadratic, [0.0, 0.0], method="Nelder Mead")
    with pytest.raises(TypeError, match="method"):
        minimize(quadratic, [0.0, 0.0], method=None)


@pytest.mark.parametrize("method,kwargs,message", [
    ("Nelder Mead", {"bounds": [(0, 1), (0, 1)]}, "method Nelder Mead does not support bounds"),
    ("Nelder Mead", {"constraints": []}, "method Nelder Mead does not support constraints"),
    ("nelder-mead", {"bounds": [(0, 1), (0, 1)]}, "method nelder-mead does not support bounds"),
    ("bfgs", {"bounds": [(0, 1), (0, 1)]}, "method bfgs does not support bounds"),
    ("L-BFGS-B", {"constraints": [{"type": "eq", "fun": quadratic}]}, "method L-BFGS-B does not support constraints"),
    ("nelder-mead", {"jac": quadratic_grad}, "method Nelder-Mead does not support jac"),
])
def test_inputs_a_method_does_not_take(method, kwargs, message):
    with pytest.raises(ValueError, match=exact(message)):
        minimize(quadratic, [0.0, 0.0], method=method, **kwargs)


def test_bounds_are_refused_before_constraints_and_before_the_name():
    with pytest.raises(ValueError, match=exact("method nope does not support bounds")):
        minimize(quadratic, [0.0, 0.0], method="nope", bounds=[(0, 1)], constraints=[{}])


# ---- options of the local methods ----------------------------------------------

@pytest.mark.parametrize("key", ["gtol", "tol", "initial_simplex"])
def test_unknown_nelder_mead_option_is_an_orvane_error(key):
    with pytest.raises(OrvaneError, match=exact(f"method Nelder-Mead does not support option {key}")):
        minimize(quadratic, [0.0, 0.0], options={key: 1})


@pytest.mark.parametrize("method,key,name", [
    ("bfgs", "maxfev", "BFGS"), ("BFGS", "tol", "BFGS"), ("BFGS", "ftol", "BFGS"),
    ("l-bfgs-b", "xatol", "L-BFGS-B"), ("L-BFGS-B", "Maxiter", "L-BFGS-B"),
])
def test_unknown_option_of_other_local_methods_is_a_value_error(method, key, name):
    with pytest.raises(ValueError, match=exact(f"method {name} does not support option {key}")):
        minimize(quadratic, [0.0, 0.0], method=method, options={key: 1})


def test_options_are_read_in_order_and_the_first_bad_one_raises():
    with pytest.raises(OrvaneError, match="does not support option foo"):
        minimize(quadratic, [0.0, 0.0], options={"foo": 1, "maxiter": -1})
    with pytest.raises(OverflowError):
        minimize(quadratic, [0.0, 0.0], options={"maxiter": -1, "foo": 1})


@pytest.mark.parametrize("method,options,error", [
    ("Nelder-Mead", {"adaptive": None}, TypeError),
    ("Nelder-Mead", {"adaptive": 1}, TypeError),
    ("Nelder-Mead", {"xatol": "small"}, TypeError),
    ("Nelder-Mead", {"maxfev": 2.5}, TypeError),
    ("Nelder-Mead", {"maxiter": -3}, OverflowError),
    ("BFGS", {"gtol": [1e-5]}, TypeError),
    ("L-BFGS-B", {"maxcor": -1}, OverflowError),
    ("L-BFGS-B", {"maxcor": "10"}, TypeError),
])
def test_option_values_of_the_wrong_type(method, options, error):
    with pytest.raises(error):
        minimize(quadratic, [0.0, 0.0], method=method, options=options)


@pytest.mark.parametrize("options", [[("maxiter", 5)], "maxiter", 5])
def test_options_must_be_a_dict(options):
    with pytest.raises(TypeError, match="options"):
        minimize(quadratic, [0.0, 0.0], options=options)


def test_option_keys_must_be_str():
    with pytest.raises(TypeError):
        minimize(quadratic, [0.0, 0.0], options={1: 5})


def test_none_leaves_a_local_option_at_its_default():
    reference = minimize(quadratic, [3.0, 3.0], method="BFGS")
    r = minimize(quadratic, [3.0, 3.0], method="BFGS", options={"maxiter": None, "gtol": None, "eps": None})
    assert (r.nit, r.nfev, list(r.x)) == (reference.nit, reference.nfev, list(reference.x))
    r = minimize(quadratic, [3.0, 3.0], options={"maxiter": None, "maxfev": None, "xatol": None, "fatol": None})
    assert r.nfev == minimize(quadratic, [3.0, 3.0]).nfev


def test_counts_take_bools_and_numpy_integers():
    r = minimize(quadratic, [3.0, 3.0], options={"maxiter": True})
    assert r.nit == 1 and r.status is Status.MaxIterations and not r.success
    assert r.message == "maximum number of iterations reached"
    r = minimize(quadratic, [3.0, 3.0], method="L-BFGS-B", options={"maxiter": np.int64(2), "maxcor": np.uint8(3)})
    assert r.nit == 2 and r.status is Status.MaxIterations


def test_adaptive_takes_bools_only():
    plain = minimize(rosen, np.full(4, 2.0), options={"adaptive": False})
    adaptive = minimize(rosen, np.full(4, 2.0), options={"adaptive": True})
    assert plain.nfev != adaptive.nfev
    assert minimize(rosen, np.full(4, 2.0), options={"adaptive": np.bool_(True)}).nfev == adaptive.nfev


@pytest.mark.parametrize("method,options,message", [
    ("Nelder-Mead", {"maxiter": 0}, "maxiter must be positive"),
    ("Nelder-Mead", {"maxfev": 0}, "maxfev must be positive"),
    ("Nelder-Mead", {"xatol": -1.0}, "xatol must be finite and non-negative"),
    ("BFGS", {"gtol": 0.0}, "gtol must be finite and positive"),
    ("BFGS", {"eps": math.inf}, "eps must be finite and positive"),
    ("L-BFGS-B", {"maxcor": 0}, "maxcor must be positive"),
    ("L-BFGS-B", {"ftol": math.nan}, "ftol must be finite and non-negative"),
])
def test_library_validation_is_an_unlocated_orvane_error(method, options, message):
    with pytest.raises(OrvaneError, match=exact(message)):
        minimize(quadratic, [0.0, 0.0], method=method, options=options)


def test_budgets_end_runs_without_raising():
    r = minimize(rosen, np.zeros(3), options={"maxfev": 10})
    assert r.nfev == 10 and r.status is Status.MaxEvaluations and not r.success
    assert r.message == "maximum number of function evaluations reached"
    r = minimize(rosen, np.zeros(3), method="L-BFGS-B", options={"maxfev": 5})
    assert r.status is Status.MaxEvaluations and r.nfev <= 5


# ---- x0 --------------------------------------------------------------------------

@pytest.mark.parametrize("x0", [[0.0, 0.0], (0.0, 0.0), np.zeros(2), np.zeros(2, dtype=np.float32), [0, 0]])
def test_x0_takes_any_sequence_of_reals(x0):
    np.testing.assert_allclose(minimize(quadratic, x0, method="BFGS").x, [1.0, -2.0], atol=1e-4)


def test_x0_is_copied_and_never_modified():
    x0 = np.array([0.0, 0.0])
    minimize(quadratic, x0, method="BFGS")
    assert list(x0) == [0.0, 0.0]


@pytest.mark.parametrize("x0,error,message", [
    ("12", TypeError, "x0"),
    ([1.0, "a"], TypeError, "x0"),
    (3.0, TypeError, "x0"),
    ([], OrvaneError, exact("x0 must not be empty")),
    ([1.0, math.nan], OrvaneError, exact("x0[1] is not finite")),
])
def test_bad_x0(x0, error, message):
    with pytest.raises(error, match=message):
        minimize(quadratic, x0)


# ---- bounds ------------------------------------------------------------------------

def test_bounds_hold_the_solution_in_the_box():
    r = minimize(quadratic, [0.0, 0.0], method="L-BFGS-B", bounds=[(None, 0.5), (-1.0, 3.0)])
    np.testing.assert_allclose(r.x, [0.5, -1.0], atol=1e-8)
    assert r.success


def test_open_bound_pairs_leave_the_coordinates_free():
    free = minimize(quadratic, [0.0, 0.0], method="L-BFGS-B")
    open_box = minimize(quadratic, [0.0, 0.0], method="L-BFGS-B", bounds=[(None, None), (None, None)])
    assert list(open_box.x) == list(free.x) and open_box.nfev == free.nfev


@pytest.mark.parametrize("bounds,error,message", [
    ([(0.0, 1.0)], ValueError, exact("bounds length must match x0")),
    ([(0.0, 1.0), (0.0, 1.0), (0.0, 1.0)], ValueError, exact("bounds length must match x0")),
    ([[0.0, 1.0], [0.0, 1.0]], TypeError, "bounds"),
    ([(0.0, 1.0, 2.0), (0.0, 1.0)], TypeError, "bounds"),
    ([(0.0, "1"), (0.0, 1.0)], TypeError, "bounds"),
    ("bounds", TypeError, "bounds"),
    ([(2.0, 1.0), (0.0, 1.0)], OrvaneError, exact("the lower bound at index 0 exceeds the upper bound")),
    ([(0.0, 1.0), (math.nan, 1.0)], OrvaneError, exact("the bound at index 1 is NaN")),
    ([(0.0, 1.0), (math.inf, None)], OrvaneError, exact("the bounds at index 1 admit no finite coordinate")),
])
def test_bad_bounds(bounds, error, message):
    with pytest.raises(error, match=message):
        minimize(quadratic, [0.0, 0.0], method="L-BFGS-B", bounds=bounds)


def test_unknown_option_is_reported_before_bad_bounds():
    with pytest.raises(ValueError, match="does not support option foo"):
        minimize(quadratic, [0.0, 0.0], method="L-BFGS-B", options={"foo": 1}, bounds=[(0.0, 1.0)])


# ---- the objective bridge -----------------------------------------------------------

def test_every_call_receives_a_fresh_float64_copy():
    seen = []

    def fun(x):
        seen.append(x)
        value = quadratic(x)
        x[:] = 1e6  # the run must not notice
        return value

    reference = minimize(quadratic, [0.0, 0.0], method="BFGS")
    r = minimize(fun, [0.0, 0.0], method="BFGS")
    assert (r.nfev, list(r.x)) == (reference.nfev, list(reference.x))
    assert len(seen) == r.nfev and len({id(a) for a in seen}) == len(seen)
    assert all(a.dtype == np.float64 and a.shape == (2,) and a.flags.writeable and a.flags.c_contiguous
               and a.flags.owndata and a.base is None for a in seen)
    # kept arrays share no memory with the points that followed them
    assert all(list(a) == [1e6, 1e6] for a in seen)




@pytest.mark.parametrize("role", ["fun", "jac", "callback", "constraint fun", "constraint jac"])
def test_every_callable_receives_its_own_fresh_copy(role):
    # Each callable may keep and overwrite its array without the run noticing,
    # and no array is handed to two calls.
    seen = []

    def vandal(fn):
        def wrapped(x):
            assert x.dtype == np.float64 and x.shape == (2,) and x.flags.writeable and x.flags.c_contiguous
            assert x.flags.owndata and x.base is None
            seen.append(x)
            result = fn(x.copy())
            x[:] = 1e6
            return result
        return wrapped

    def run(wrap):
        callables = {
            "fun": quadratic, "jac": quadratic_grad, "callback": lambda x: None,
            "constraint fun": lambda x: [10.0 - x[0], x[1] + 1.5], "constraint jac": lambda x: [[-1.0, 0.0], [0.0, 1.0]],
        }
        if wrap:
            callables[role] = vandal(callables[role])
        return minimize(callables["fun"], [0.0, 0.0], method="SLSQP", jac=callables["jac"],
                        callback=callables["callback"],
                        constraints=[{"type": "ineq", "fun": callables["constraint fun"],
                                      "jac": callables["constraint jac"]}])

    reference, r = run(False), run(True)
    assert (r.nit, r.nfev, r.njev, list(r.x)) == (reference.nit, reference.nfev, reference.njev, list(reference.x))
    np.testing.assert_allclose(r.x, [1.0, -1.5], atol=1e-8)
    assert len(seen) > 1 and len({id(a) for a in seen}) == len(seen)
    assert all(list(a) == [1e6, 1e6] for a in seen)

class ClearsItsList:
    """A real that empties the list holding it when converted, as a hostile __float__ may."""

    def __init__(self, owner, value):
        self.owner, self.value = owner, float(value)

    def __float__(self):
        self.owner.clear()
        return self.value

    __index__ = None


def self_clearing(values):
    """A list whose first item empties the list when it is converted."""
    out = list(values)
    out[0] = ClearsItsList(out, values[0])
    return out


def self_clearing_rows(rows):
    out = [list(r) for r in rows]
    out[0][0] = ClearsItsList(out, rows[0][0])
    return out


@pytest.mark.parametrize("case", ["x0", "bounds", "jac", "constraint fun", "constraint jac"])
def test_a_list_emptied_while_its_items_convert_is_read_as_given(case):
    # Each list is read from a snapshot: the conversion of one item may run
    # Python code that changes the list, and must neither crash nor see it.
    x0, kwargs = [0.0, 0.0], {"method": "SLSQP"}
    if case == "x0":
        x0 = self_clearing([0.0, 0.0])
    elif case == "bounds":
        bounds = [None, (-5.0, 5.0)]
        bounds[0] = (ClearsItsList(bounds, -5.0), 5.0)
        kwargs["bounds"] = bounds
    elif case == "jac":
        kwargs["jac"] = lambda x: self_clearing(quadratic_grad(x))
    elif case == "constraint fun":
        kwargs["constraints"] = [{"type": "ineq", "fun": lambda x: self_clearing([10.0 - x[0], 10.0 + x[1]])}]
    else:
        kwargs["constraints"] = [{"type": "ineq", "fun": lambda x: [10.0 - x[0], 10.0 + x[1]],
                                  "jac": lambda x: self_clearing_rows([[-1.0, 0.0], [0.0, 1.0]])}]
    r = minimize(quadratic, x0, **kwargs)
    assert r.success
    np.testing.assert_allclose(r.x, [1.0, -2.0], atol=1e-5)


class Callable:
    """A callable that weak references can follow."""

    def __init__(self, fn, arrays=None):
        self.fn, self.arrays = fn, arrays

    def __call__(self, x):
        if self.arrays is not None:
            self.arrays.append(weakref.ref(x))
        return self.fn(x)


@pytest.mark.parametrize("fail", [False, True])
def test_minimize_keeps_no_reference_after_returning_or_raising(fail):
    arrays = []

    def constraint_fun(x):
        if fail and len(arrays) > 6:
            raise ArithmeticError
        return x[0] + x[1]

    callables = [Callable(quadratic, arrays), Callable(quadratic_grad, arrays), Callable(lambda x: None, arrays),
                 Callable(constraint_fun, arrays), Callable(lambda x: [1.0, 1.0], arrays)]
    fun, jac, callback, cfun, cjac = callables
    refs = [weakref.ref(c) for c in callables]
    try:
        minimize(fun, [0.0, 0.0], method="SLSQP", jac=jac, callback=callback,
                 constraints=[{"type": "eq", "fun": cfun, "jac": cjac}])
    except ArithmeticError:
        assert fail
    else:
        assert not fail
    del fun, jac, callback, cfun, cjac, callables
    gc.collect()
    assert all(r() is None for r in refs)
    assert len(arrays) > 6 and all(a() is None for a in arrays)


@pytest.mark.parametrize("convert", [float, np.float64, np.float32, lambda v: int(round(v * 1000))])
def test_fun_may_return_any_real(convert):
    r = minimize(lambda x: convert(quadratic(x)), [0.0, 0.0])
    assert r.nfev > 0 and isinstance(r.fun, float)


def test_fun_returning_a_str_raises_the_float_conversion_error():
    with pytest.raises(TypeError):
        minimize(lambda x: "1.0", [0.0, 0.0])


@pytest.mark.parametrize("method", ["Nelder-Mead", "BFGS", "L-BFGS-B"])
def test_exceptions_of_fun_pass_through_unchanged(method):
    error = KeyError("boom")

    def fun(x):
        raise error

    with pytest.raises(KeyError) as info:
        minimize(fun, [0.0, 0.0], method=method)
    assert info.value is error


def test_a_nonfinite_value_ends_the_run():
    r = minimize(lambda x: math.nan, [0.0, 0.0], method="BFGS")
    assert r.status is Status.Nonfinite and not r.success
    assert r.message.startswith("a nonfinite value ended the search")


@pytest.mark.parametrize("jac", [
    quadratic_grad,
    lambda x: np.array(quadratic_grad(x)),
    lambda x: tuple(quadratic_grad(x)),
    lambda x: np.array([quadratic_grad(x)[0], 0.0, quadratic_grad(x)[1]])[::2],  # strided view
    lambda x: np.array(quadratic_grad(x), dtype=">f8"),  # foreign byte order
    lambda x: np.array(quadratic_grad(x), dtype=np.float32),
])
@pytest.mark.parametrize("method", ["BFGS", "L-BFGS-B"])
def test_analytic_gradient_in_any_sequence_form(method, jac):
    calls = []

    def counted(x):
        calls.append(1)
        return jac(x)

    r = minimize(quadratic, [0.0, 0.0], method=method, jac=counted)
    np.testing.assert_allclose(r.x, [1.0, -2.0], atol=1e-6)
    assert r.njev == len(calls) > 0
    numeric = minimize(quadratic, [0.0, 0.0], method=method)
    assert r.nfev < numeric.nfev


@pytest.mark.parametrize("jac,error,message", [
    (lambda x: [1.0], ValueError, exact("jac returned the wrong gradient length")),
    (lambda x: np.zeros(3), ValueError, exact("jac returned the wrong gradient length")),
    (lambda x: "12", TypeError, "str"),
    (lambda x: 1.0, TypeError, "jac"),
    (lambda x: [1.0, "a"], TypeError, "jac"),
    (True, TypeError, "'bool' object is not callable"),
])
def test_bad_gradients_end_the_run(jac, error, message):
    with pytest.raises(error, match=message):
        minimize(quadratic, [0.0, 0.0], method="BFGS", jac=jac)


def test_callback_sees_every_iteration_and_its_return_value_is_ignored():
    points = []

    def callback(xk):
        points.append(xk.copy())
        return True

    r = minimize(quadratic, [0.0, 0.0], callback=callback)
    assert len(points) == r.nit and r.success
    assert all(p.dtype == np.float64 and p.shape == (2,) for p in points)


class Halt(StopIteration):
    pass


@pytest.mark.parametrize("stop", [StopIteration, Halt])
@pytest.mark.parametrize("method", ["Nelder-Mead", "BFGS", "L-BFGS-B"])
def test_stop_iteration_in_the_callback_cancels_the_run(method, stop):
    count = []

    def callback(xk):
        count.append(1)
        if len(count) == 3:
            raise stop

    r = minimize(rosen, np.zeros(3), method=method, callback=callback)
    assert r.status is Status.Cancelled and r.success is False
    assert r.message == "stopped by the callback" and r.nit == 3


def test_a_stop_on_the_last_allowed_iteration_reports_cancelled():
    def callback(xk):
        raise StopIteration

    r = minimize(rosen, np.zeros(3), options={"maxiter": 1}, callback=callback)
    assert r.status is Status.Cancelled and r.nit == 1


def test_other_callback_exceptions_pass_through_unchanged():
    error = KeyError("stop here")

    def callback(xk):
        raise error

    with pytest.raises(KeyError) as info:
        minimize(quadratic, [0.0, 0.0], callback=callback)
    assert info.value is error


# ---- SLSQP and constraints ------------------------------------------------------------

def test_equality_constraint_meets_the_closed_form():
    # min (x0-1)^2 + 2(x1+2)^2 on x0 + x1 = 0: 2(x0-1) = 4(2-x0), so x0 = 5/3.
    r = minimize(quadratic, [0.0, 0.0], method="SLSQP", constraints=[{"type": "eq", "fun": lambda x: x[0] + x[1]}])
    np.testing.assert_allclose(r.x, [5.0 / 3.0, -5.0 / 3.0], atol=1e-6)
    assert r.success and r.message.startswith("converged")


def test_inequality_constraint_and_bounds_together():
    # x1 >= -1 is active; the bound x0 <= 0.5 is active too.
    r = minimize(quadratic, [0.0, 0.0], method="slsqp", bounds=[(None, 0.5), (None, None)],
                 constraints=({"type": "ineq", "fun": lambda x: x[1] + 1.0, "jac": lambda x: [0.0, 1.0]},))
    np.testing.assert_allclose(r.x, [0.5, -1.0], atol=1e-8)
    assert r.success


def test_slsqp_options():
    with pytest.raises(ValueError, match=exact("method SLSQP does not support option gtol")):
        minimize(quadratic, [0.0, 0.0], method="SLSQP", options={"gtol": 1e-3})
    with pytest.raises(OrvaneError, match=exact("ftol must be finite and positive")):
        minimize(quadratic, [0.0, 0.0], method="SLSQP", options={"ftol": 0.0})
    r = minimize(rosen, np.zeros(4), method="SLSQP", options={"maxiter": 2, "maxfev": None, "ftol": None})
    assert r.nit == 2 and r.status is Status.MaxIterations


@pytest.mark.parametrize("constraint,error,message", [
    ({"type": "EQ", "fun": quadratic}, ValueError, exact("constraint type must be 'eq' or 'ineq'")),
    ({"fun": quadratic}, ValueError, exact("constraint type must be 'eq' or 'ineq'")),
    ({"type": b"eq", "fun": quadratic}, ValueError, exact("constraint type must be 'eq' or 'ineq'")),
    ({"type": "eq"}, ValueError, exact("constraint fun is required")),
    ({"type": "ineq", "fun": 1.0}, ValueError, exact("constraint fun must be callable")),
    ({"type": "ineq", "fun": None}, ValueError, exact("constraint fun must be callable")),
    ({"type": "ineq", "fun": quadratic, "jac": [1.0, 0.0]}, ValueError, exact("constraint jac must be callable")),
    ([("type", "eq")], TypeError, "constraints"),
])
def test_bad_constraint_dicts(constraint, error, message):
    with pytest.raises(error, match=message):
        minimize(quadratic, [0.0, 0.0], method="SLSQP", constraints=[constraint])


def test_constraints_must_be_a_sequence_of_dicts():
    with pytest.raises(TypeError, match="constraints"):
        minimize(quadratic, [0.0, 0.0], method="SLSQP", constraints="eq")
    with pytest.raises(TypeError, match="constraints"):
        minimize(quadratic, [0.0, 0.0], method="SLSQP", constraints={"type": "eq", "fun": quadratic})



class EmptiesTheDictOnCompare:
    """A key hashing like "jac" whose comparison empties the dict being searched."""

    def __init__(self, owner):
        self.owner = owner

    def __hash__(self):
        return hash("jac")

    def __eq__(self, other):
        self.owner.clear()
        return False


def test_a_constraint_dict_emptied_during_its_lookups_keeps_what_was_read():
    # Looking up "jac" compares keys and may run Python code that changes the
    # dict; the fun already read stays alive.
    d = {"type": "ineq", "fun": lambda x: 10.0 - x[0]}
    d[EmptiesTheDictOnCompare(d)] = None
    r = minimize(lambda x: (x[0] - 1.0) ** 2, [0.0], method="SLSQP", constraints=[d])
    assert r.success and d == {}
    np.testing.assert_allclose(r.x, [1.0], atol=1e-6)

def test_every_dict_is_checked_before_any_constraint_runs():
    calls = []
    good = {"type": "eq", "fun": lambda x: calls.append(1) or x[0], "unused": "ignored"}
    with pytest.raises(ValueError, match="constraint type"):
        minimize(quadratic, [0.0, 0.0], method="SLSQP", constraints=[good, {"type": "both", "fun": quadratic}])
    assert calls == []


def test_library_validation_comes_before_the_probe():
    def never(x):
        raise AssertionError("called")

    with pytest.raises(OrvaneError, match=exact("maxiter must be positive")):
        minimize(quadratic, [0.0, 0.0], method="SLSQP", options={"maxiter": 0},
                 constraints=[{"type": "eq", "fun": never}])
    with pytest.raises(OrvaneError, match=exact("the lower bound at index 1 exceeds the upper bound")):
        minimize(quadratic, [0.0, 0.0], method="SLSQP", bounds=[(0, 1), (1, 0)],
                 constraints=[{"type": "eq", "fun": never}])


def test_the_probe_point_is_x0_clamped_into_the_bounds():
    seen = []

    def fun(x):
        seen.append(x.copy())
        return x[0] - 1.0

    minimize(quadratic, [-3.0, 7.0], method="SLSQP", bounds=[(-1.0, 2.0), (None, 4.0)],
             constraints=[{"type": "ineq", "fun": fun}])
    assert list(seen[0]) == [-1.0, 4.0]


def test_a_constraint_fun_error_passes_through_unchanged():
    error = ZeroDivisionError("in the constraint")

    def fun(x):
        raise error

    with pytest.raises(ZeroDivisionError) as info:
        minimize(quadratic, [0.0, 0.0], method="SLSQP", constraints=[{"type": "eq", "fun": fun}])
    assert info.value is error


@pytest.mark.parametrize("result,error,message", [
    ([], ValueError, exact("constraint fun returned an empty vector")),
    (np.zeros(0), ValueError, exact("constraint fun returned an empty vector")),
    ("ab", TypeError, "str"),
    (None, TypeError, "constraint fun"),
    ([1.0, "a"], TypeError, "constraint fun"),
])
def test_bad_constraint_results_at_the_probe(result, error, message):
    with pytest.raises(error, match=message):
        minimize(quadratic, [0.0, 0.0], method="SLSQP", constraints=[{"type": "eq", "fun": lambda x: result}])


def test_components_are_numbered_across_dicts_and_each_is_its_own_call():
    calls = {"scalar": 0, "vector": 0}

    def scalar(x):
        calls["scalar"] += 1
        return x[0] - 1.0

    def vector(x):
        calls["vector"] += 1
        return np.array([x[1] - 2.0, x[2] - 3.0, x[3] + 1.0])

    r = minimize(lambda x: float(np.sum(x ** 2)), np.zeros(4), method="SLSQP",
                 constraints=[{"type": "eq", "fun": scalar}, {"type": "eq", "fun": vector}])
    np.testing.assert_allclose(r.x, [1.0, 2.0, 3.0, -1.0], atol=1e-8)
    # one probe call each, then three calls of `vector` for every call of `scalar`
    assert calls["vector"] - 1 == 3 * (calls["scalar"] - 1) > 0


@pytest.mark.parametrize("value", [0.5, np.float64(0.5), np.float32(0.5), 1, np.array(0.5), [0.5], (0.5,),
                                   np.array([0.5])])
def test_a_constraint_may_return_a_real_or_one_value(value):
    r = minimize(quadratic, [0.0, 0.0], method="SLSQP", options={"maxiter": 1},
                 constraints=[{"type": "ineq", "fun": lambda x: value}])
    assert r.nit == 1


def test_a_changing_output_dimension_fails_the_run():
    calls = []

    def fun(x):
        calls.append(1)
        return [x[0], x[1]] if len(calls) == 1 else [x[0], x[1], 0.0]

    with pytest.raises(ValueError, match=exact("constraint fun changed output dimension")):
        minimize(quadratic, [0.0, 0.0], method="SLSQP", constraints=[{"type": "ineq", "fun": fun}])


def two_rows(x):
    return [[1.0, 0.0], [0.0, 1.0]]


@pytest.mark.parametrize("jac", [two_rows, lambda x: np.array(two_rows(x)), lambda x: np.eye(3)[:2, :2],
                                 lambda x: (np.array([1.0, 0.0]), (0.0, 1.0))])
def test_a_two_component_constraint_takes_rows(jac):
    r = minimize(quadratic, [0.0, 0.0], method="SLSQP",
                 constraints=[{"type": "ineq", "fun": lambda x: [x[0] - 2.0, x[1]], "jac": jac}])
    np.testing.assert_allclose(r.x, [2.0, 0.0], atol=1e-8)


@pytest.mark.parametrize("jac", [lambda x: [1.0, 1.0], lambda x: [[1.0, 1.0]], lambda x: np.ones(2),
                                 lambda x: np.ones((1, 2)), lambda x: [np.array(1.0), np.float64(1.0)]])
def test_a_one_component_constraint_takes_a_flat_gradient_or_one_row(jac):
    r = minimize(quadratic, [0.0, 0.0], method="SLSQP",
                 constraints=[{"type": "eq", "fun": lambda x: x[0] + x[1], "jac": jac}])
    np.testing.assert_allclose(r.x, [5.0 / 3.0, -5.0 / 3.0], atol=1e-6)


@pytest.mark.parametrize("jac", [lambda x: np.array([[1.0], [-1.0]]), lambda x: [[1.0], [-1.0]],
                                 lambda x: [np.array([1.0]), np.array([-1.0])]])
def test_one_variable_rows_are_read_as_rows(jac):
    # Two components of one variable: an (m, 1) Jacobian has rows that would
    # each convert to a float, and must still be read as rows.
    r = minimize(lambda x: (x[0] - 3.0) ** 2, [0.0], method="SLSQP",
                 constraints=[{"type": "ineq", "fun": lambda x: [x[0] - 0.5, 2.0 - x[0]], "jac": jac}])
    np.testing.assert_allclose(r.x, [2.0], atol=1e-8)
    assert r.success


@pytest.mark.parametrize("jac", [lambda x: [-1.0], lambda x: np.array([[-1.0]]), lambda x: np.array([-1.0])])
def test_one_variable_one_component(jac):
    r = minimize(lambda x: (x[0] - 3.0) ** 2, [0.0], method="SLSQP",
                 constraints=[{"type": "ineq", "fun": lambda x: 2.0 - x[0], "jac": jac}])
    np.testing.assert_allclose(r.x, [2.0], atol=1e-8)


@pytest.mark.parametrize("components,jac,error,message", [
    (2, lambda x: [1.0, 0.0], ValueError, exact("constraint jac must return one row per constraint component")),
    (2, lambda x: np.array([1.0, 0.0]), ValueError,
     exact("constraint jac must return one row per constraint component")),
    (2, lambda x: [[1.0, 0.0], [0.0, 1.0], [1.0, 1.0]], ValueError,
     exact("constraint jac returned the wrong row count")),
    (2, lambda x: np.zeros((1, 2)), ValueError, exact("constraint jac returned the wrong row count")),
    (2, lambda x: [[1.0, 0.0], [0.0]], ValueError, exact("constraint jac returned the wrong gradient length")),
    (2, lambda x: np.zeros((2, 3)), ValueError, exact("constraint jac returned the wrong gradient length")),
    (1, lambda x: [1.0, 0.0, 0.0], ValueError, exact("constraint jac returned the wrong gradient length")),
    (1, lambda x: [], ValueError, exact("constraint jac returned the wrong gradient length")),
    (1, lambda x: [[1.0, 0.0], [0.0, 1.0]], ValueError, exact("constraint jac returned the wrong row count")),
    (1, lambda x: "10", TypeError, "str"),
    (1, lambda x: [[1.0, "a"]], TypeError, "constraint jac"),
    (1, lambda x: [[1.0, 0.0], 3.0], TypeError, "constraint jac"),
])
def test_bad_constraint_jacobians(components, jac, error, message):
    fun = (lambda x: [x[0], x[1]]) if components == 2 else (lambda x: x[0])
    with pytest.raises(error, match=message):
        minimize(quadratic, [0.0, 0.0], method="SLSQP", constraints=[{"type": "ineq", "fun": fun, "jac": jac}])


def test_a_constraint_jac_error_passes_through_unchanged():
    error = RuntimeError("jac failed")

    def jac(x):
        raise error

    with pytest.raises(RuntimeError) as info:
        minimize(quadratic, [0.0, 0.0], method="SLSQP", constraints=[{"type": "eq", "fun": lambda x: x[0], "jac": jac}])
    assert info.value is error


# ---- global methods ---------------------------------------------------------------------

GLOBAL_METHODS = ["Differential-Evolution", "Particle-Swarm", "Hybrid-Simulated-Annealing", "Firefly"]
BOX = [(-3.0, 3.0), (-4.0, 2.0)]


@pytest.mark.parametrize("method", GLOBAL_METHODS)
def test_global_methods_find_the_minimum(method):
    r = minimize(quadratic, [0.0, 0.0], method=method.lower(), bounds=BOX, options={"seed": 7})
    np.testing.assert_allclose(r.x, [1.0, -2.0], atol=1e-3)
    assert r.success and r.njev == 0


@pytest.mark.parametrize("method", GLOBAL_METHODS)
def test_seeded_runs_are_reproducible(method):
    options = {"maxiter": 30, "seed": 12345}
    a = minimize(rosen, [0.0, 0.0], method=method, bounds=BOX, options=options)
    b = minimize(rosen, [0.0, 0.0], method=method, bounds=BOX, options=options)
    assert (list(a.x), a.fun, a.nit, a.nfev) == (list(b.x), b.fun, b.nit, b.nfev)
    # an omitted seed is seed 0, itself a fixed seed
    omitted = minimize(rosen, [0.0, 0.0], method=method, bounds=BOX, options={"maxiter": 30})
    zero = minimize(rosen, [0.0, 0.0], method=method, bounds=BOX, options={"maxiter": 30, "seed": 0})
    assert list(omitted.x) == list(zero.x)
    other = minimize(rosen, [0.0, 0.0], method=method, bounds=BOX, options={"maxiter": 30, "seed": 54321})
    assert list(other.x) != list(a.x)


@pytest.mark.parametrize("method", GLOBAL_METHODS)
def test_global_methods_refuse_jac_and_need_bounds(method):
    with pytest.raises(ValueError, match=exact(f"method {method} does not support jac")):
        minimize(quadratic, [0.0, 0.0], method=method.upper(), bounds=BOX, jac=quadratic_grad)
    with pytest.raises(OrvaneError, match=exact("global optimization requires box bounds")):
        minimize(quadratic, [0.0, 0.0], method=method)
    with pytest.raises(OrvaneError, match=exact("global bounds at index 1 must have finite endpoints and width")):
        minimize(quadratic, [0.0, 0.0], method=method, bounds=[(-1.0, 1.0), (None, 1.0)])
    with pytest.raises(OrvaneError, match=exact("x0 point 0 lies outside bounds at index 0")):
        minimize(quadratic, [5.0, 0.0], method=method, bounds=BOX)
    with pytest.raises(ValueError, match=exact(f"method {method} does not support constraints")):
        minimize(quadratic, [0.0, 0.0], method=method, bounds=BOX, constraints=[])


@pytest.mark.parametrize("method", GLOBAL_METHODS)
@pytest.mark.parametrize("key", ["maxiter", "maxfev"])
def test_zero_global_budgets_are_value_errors(method, key):
    with pytest.raises(ValueError, match=exact(f"{method} maxiter and maxfev must be positive")):
        minimize(quadratic, [0.0, 0.0], method=method, bounds=BOX, options={key: 0})


@pytest.mark.parametrize("method", GLOBAL_METHODS)
@pytest.mark.parametrize("key", ["maxiter", "maxfev", "seed"])
def test_global_integer_options_refuse_bools(method, key):
    with pytest.raises(ValueError, match=exact(f"option {key} must be an integer, not bool")):
        minimize(quadratic, [0.0, 0.0], method=method, bounds=BOX, options={key: True})


@pytest.mark.parametrize("method,key", [
    ("Differential-Evolution", "population_size"), ("Particle-Swarm", "population_size"),
    ("Firefly", "population_size"), ("Hybrid-Simulated-Annealing", "local_search_interval"),
    ("Hybrid-Simulated-Annealing", "local_search_steps"), ("Hybrid-Simulated-Annealing", "reanneal_interval"),
])
def test_method_integer_options_refuse_bools(method, key):
    with pytest.raises(ValueError, match=exact(f"option {key} must be an integer, not bool")):
        minimize(quadratic, [0.0, 0.0], method=method, bounds=BOX, options={key: False})


@pytest.mark.parametrize("options,error", [
    ({"seed": None}, TypeError),
    ({"seed": -1}, OverflowError),
    ({"seed": 2 ** 64}, OverflowError),
    ({"seed": 1.5}, TypeError),
    ({"maxiter": None}, TypeError),
    ({"xatol": None}, TypeError),
    ({"mutation": None}, TypeError),
    ({"mutation": "0.5"}, TypeError),
    ({"population_size": -4}, OverflowError),
    ({"initial_population": "rows"}, TypeError),
    ({"initial_population": ["ab", "cd"]}, TypeError),
])
def test_global_option_conversions(options, error):
    with pytest.raises(error):
        minimize(quadratic, [0.0, 0.0], method="Differential-Evolution", bounds=BOX, options=options)


def test_the_largest_seed_is_accepted():
    r = minimize(quadratic, [0.0, 0.0], method="Differential-Evolution", bounds=BOX,
                 options={"seed": 2 ** 64 - 1, "maxiter": 2})
    assert r.nit == 2


@pytest.mark.parametrize("method,key", [
    ("Differential-Evolution", "inertia"), ("Differential-Evolution", "tol"), ("Particle-Swarm", "mutation"),
    ("Firefly", "social"), ("Hybrid-Simulated-Annealing", "population_size"),
    ("Hybrid-Simulated-Annealing", "initial_population"), ("Hybrid-Simulated-Annealing", "alpha"),
])
def test_unknown_global_options(method, key):
    with pytest.raises(ValueError, match=exact(f"method {method} does not support option {key}")):
        minimize(quadratic, [0.0, 0.0], method=method, bounds=BOX, options={key: 1})


def rastrigin(x):
    return float(10.0 * len(x) + np.sum(x ** 2 - 10.0 * np.cos(2.0 * np.pi * x)))


# Each option alone changes a short seeded run; annealing runs without its
# local searches so that the proposal parameters show.
ANNEALING_BASE = {"maxiter": 60, "local_search_interval": 1000, "reanneal_interval": 1000}


@pytest.mark.parametrize("method,base,key,value", [
    ("Differential-Evolution", {"maxiter": 20}, "mutation", 0.5),
    ("Differential-Evolution", {"maxiter": 20}, "recombination", 0.3),
    ("Differential-Evolution", {"maxiter": 20}, "population_size", 10),
    ("Particle-Swarm", {"maxiter": 20}, "inertia", 0.5),
    ("Particle-Swarm", {"maxiter": 20}, "cognitive", 1.0),
    ("Particle-Swarm", {"maxiter": 20}, "social", 2.0),
    ("Particle-Swarm", {"maxiter": 20}, "velocity_clamp", 0.5),
    ("Particle-Swarm", {"maxiter": 20}, "population_size", 12),
    ("Firefly", {"maxiter": 20}, "alpha", 0.1),
    ("Firefly", {"maxiter": 20}, "beta0", 0.5),
    ("Firefly", {"maxiter": 20}, "gamma", 2.0),
    ("Firefly", {"maxiter": 20}, "alpha_decay", 0.9),
    ("Firefly", {"maxiter": 20}, "population_size", 8),
    ("Hybrid-Simulated-Annealing", ANNEALING_BASE, "initial_temperature", 20.0),
    ("Hybrid-Simulated-Annealing", ANNEALING_BASE, "cooling_rate", 0.5),
    ("Hybrid-Simulated-Annealing", ANNEALING_BASE, "step_size", 0.9),
    ("Hybrid-Simulated-Annealing", ANNEALING_BASE, "reanneal_interval", 5),
    ("Hybrid-Simulated-Annealing", ANNEALING_BASE, "local_search_interval", 5),
    ("Hybrid-Simulated-Annealing", ANNEALING_BASE, "seed", 3),
    ("Hybrid-Simulated-Annealing", {"maxiter": 20, "local_search_interval": 5}, "local_search_steps", 1),
])
def test_every_global_option_is_passed_on(method, base, key, value):
    reference = minimize(rastrigin, [0.5, 0.5], method=method, bounds=BOX, options=base)
    r = minimize(rastrigin, [0.5, 0.5], method=method, bounds=BOX, options={**base, key: value})
    assert (r.nfev, list(r.x)) != (reference.nfev, list(reference.x))


@pytest.mark.parametrize("method", GLOBAL_METHODS)
def test_global_tolerances_are_passed_on(method):
    loose = {"maxiter": 20, "xatol": 10.0, "fatol": 1e6}
    assert minimize(rastrigin, [0.5, 0.5], method=method, bounds=BOX, options=loose).status is Status.ConvergedXTol
    default = minimize(rastrigin, [0.5, 0.5], method=method, bounds=BOX, options={"maxiter": 20})
    assert default.status is Status.MaxIterations


@pytest.mark.parametrize("method,options,message", [
    ("Differential-Evolution", {"mutation": 2.5}, "mutation must be finite and in (0, 2]"),
    ("Differential-Evolution", {"population_size": 2}, "population_size must be between 4 and 4096, found 2"),
    ("Particle-Swarm", {"velocity_clamp": 0.0}, "velocity_clamp must be finite and in (0, 1]"),
    ("Firefly", {"gamma": -1.0}, "gamma must be finite and in [0, 1e6]"),
    ("Hybrid-Simulated-Annealing", {"cooling_rate": 1.0}, "cooling_rate must be finite and in (0, 1)"),
    ("Differential-Evolution", {"maxiter": 10 ** 7}, "maxiter must be between 1 and 1000000, found 10000000"),
    ("Particle-Swarm", {"initial_population": [[0.0, 0.0]] * 3, "population_size": 4},
     "initial population has 3 rows, expected 4"),
])
def test_global_library_validation_is_an_orvane_error(method, options, message):
    with pytest.raises(OrvaneError, match=exact(message)):
        minimize(quadratic, [0.0, 0.0], method=method, bounds=BOX, options=options)


def test_initial_population_rows_are_used_unchanged():
    seen = []

    def fun(x):
        seen.append(tuple(x))
        return quadratic(x)

    rows = [[0.5 * i - 2.0, 1.0 - 0.5 * i] for i in range(6)]
    minimize(fun, [0.0, 0.0], method="Differential-Evolution", bounds=BOX,
             options={"initial_population": np.array(rows), "maxiter": 1})
    assert seen[:6] == [tuple(r) for r in rows]


@pytest.mark.parametrize("method", GLOBAL_METHODS)
def test_global_callback_stop(method):
    def callback(xk):
        raise StopIteration

    r = minimize(quadratic, [0.0, 0.0], method=method, bounds=BOX, callback=callback)
    assert r.status is Status.Cancelled and r.nit == 1 and not r.success
