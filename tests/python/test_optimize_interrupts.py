"""Ctrl-C during orvane.optimize.minimize where Python code runs rarely or never.

Python looks at a pending signal only while it runs bytecode; these runs spend
seconds in the library between two calls of a Python function (SLSQP's
factorisations on hundreds of variables and constraints), or call a function
written in C that runs no bytecode at all. A real SIGINT ends each at once
with KeyboardInterrupt, and the next run works.
"""
import math

import numpy as np
import pytest

from interrupting import assert_interrupted
from orvane.optimize import Status, minimize

N = 450  # uninterrupted, the SLSQP run takes 5-10 s, seconds of it between two calls


def slsqp_on_many_variables():
    half = np.eye(N)[: N // 2]
    return minimize(lambda x: float(x @ x + np.sin(x).sum()), np.ones(N), method="SLSQP",
                    jac=lambda x: 2.0 * x + np.cos(x),
                    constraints=[dict(type="ineq", fun=lambda x: x[: N // 2] + 0.5, jac=lambda x: half)])


def global_search_on_a_c_function():
    # math.fsum runs no bytecode: Python itself never looks at the signal
    return minimize(math.fsum, np.zeros(5), method="Differential-Evolution", bounds=[(-1.0, 1.0)] * 5,
                    options=dict(population_size=4096, maxiter=10**6, maxfev=10**7, xatol=0.0, fatol=0.0))


@pytest.mark.parametrize("run", [slsqp_on_many_variables, global_search_on_a_c_function],
                         ids=["slsqp-linear-algebra", "c-function-objective"])
def test_ctrl_c_ends_the_run(run):
    assert_interrupted(run)
    result = minimize(lambda x: float((x[0] - 1.0) ** 2 + (x[1] + 2.0) ** 2), [0.0, 0.0], method="SLSQP")
    assert result.status == Status.ConvergedFTol
    assert result.x == pytest.approx([1.0, -2.0], abs=1e-5)
