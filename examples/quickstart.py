"""A first look at orvane: the package, its submodules and its error type."""
import orvane

print("orvane", orvane.__version__)
print("submodules:", ", ".join(name for name in orvane.__all__ if isinstance(getattr(orvane, name), type(orvane))))
print("default output budget:", orvane.DEFAULT_MAX_OUTPUT_VALUES, "values")
print("errors raised as", orvane.OrvaneError.__module__ + "." + orvane.OrvaneError.__name__)

# ---- optimize: minimize a Python function ---------------------------------
import numpy as np  # noqa: E402
from orvane.optimize import Status, minimize  # noqa: E402


def rosenbrock(x):
    return float(np.sum(100.0 * (x[1:] - x[:-1] ** 2) ** 2 + (1.0 - x[:-1]) ** 2))


result = minimize(rosenbrock, [-1.2, 1.0], method="BFGS")
print("BFGS on Rosenbrock:", result.x, result.message, f"({result.nfev} evaluations)")

# Bounds and constraints: SLSQP, with fun(x) >= 0 for "ineq" and == 0 for "eq".
result = minimize(rosenbrock, [0.0, 0.0], method="SLSQP", bounds=[(None, 0.8), (None, None)],
                  constraints=[{"type": "ineq", "fun": lambda x: 1.0 - x[0] ** 2 - x[1] ** 2}])
print("SLSQP in the unit disc, x0 <= 0.8:", result.x, result.status)

# A global method needs a finite box; the seed makes the run reproducible.
result = minimize(rosenbrock, [0.0, 0.0], method="Differential-Evolution", bounds=[(-2.0, 2.0)] * 2,
                  options={"seed": 1})
print("differential evolution:", result.x, result.status, result.status == Status.ConvergedXTol)
# ---- end optimize ---------------------------------------------------------
