"""Makes each peer of the comparison commands wrong in the process, one fault at a time, and shows that the check
guarding it fails.

Each fault of FAULTS names a command of docs/benchmarks.md, the check that guards the pair (its label in the
command's `peer check failed: LABEL: ...` line), that check's tolerance and the gap it guards, and what it makes
wrong: a wrong input, convention, distribution or correlation, of twice the gap the check guards, or a NaN where the
check guards finiteness alone. `run` runs the command once a fault, as the page gives it but with fewer repetitions
(a fault run needs the check, not the times), in a child process that applies the fault to the peer's module in
memory before the command starts (no file is changed: `inject`), and prints one row a fault: the command, the check,
its tolerance, the gap it guards, the fault and whether the check failed. A check fails its fault where the command
printed a failed check (or a failure while timed) of that label and exited with a non-zero status. `run` exits 1
where any check passed its fault.

    bench/.peers/bin/python bench/faults.py list
    bench/.peers/bin/python bench/faults.py run
    bench/.peers/bin/python bench/faults.py run --only cds_vs_financepy bond_vs_peers
    bench/.peers/bin/python bench/faults.py inject "cds: recovery 0.2"    # one fault's command, as a user would see it
"""

import argparse
import re
import runpy
import subprocess
import sys
from dataclasses import dataclass, field
from typing import Callable

from benchkit import ROOT


@dataclass(frozen=True)
class Fault:
    """One fault of a peer and the check it must fail. `patch()` runs in the command's process before the command
    starts and makes the peer wrong there (by replacing a function or class of the peer's module); `args` are the
    command's arguments for the fault run."""
    name: str
    command: str
    check: str
    tolerance: str
    gap: str
    fault: str
    patch: Callable[[], None]
    args: tuple = field(default=())


# ---- the faults, command by command ----------------------------------------------------------------------------
# Each command's faults live in a list of their own below; FAULTS joins them in the page's order.

def _minimize_results(change):
    """scipy.optimize.minimize replaced by one whose result `change(result, fun, bounds, constraints)` alters."""
    import numpy as np
    import scipy.optimize
    original = scipy.optimize.minimize

    def minimize(fun, x0, *args, **kwargs):
        result = original(fun, x0, *args, **kwargs)
        result.x = np.array(result.x, dtype=np.float64)
        change(result, fun, kwargs.get("bounds"), kwargs.get("constraints"))
        return result
    scipy.optimize.minimize = minimize


def _minimum_moved(result, fun, bounds, constraints):
    result.x = result.x + 1e-3  # every coordinate, the value recomputed there
    result.fun = fun(result.x)


def _value_off_point(result, fun, bounds, constraints):
    result.fun = result.fun + 2e-12 * max(1.0, abs(result.fun))  # twice the check's relative 1e-12


def _past_bounds(result, fun, bounds, constraints):
    """The point 2e-8 (twice the feasibility tolerance) past its nearest bound, or off its first equality, the value
    recomputed there."""
    import numpy as np
    if bounds:
        low, high = np.array(bounds, dtype=np.float64).T
        k = int(np.argmin(np.minimum(result.x - low, high - result.x)))
        result.x[k] = low[k] - 2e-8 if result.x[k] - low[k] < high[k] - result.x[k] else high[k] + 2e-8
    else:
        result.x[1] += 2e-8  # sum x moves off 3; x_0 = x_5 still holds
    result.fun = fun(result.x)


def _point_nan(result, fun, bounds, constraints):
    result.x[0] = float("nan")


# |f_orvane - f_SciPy| of each row where both report success, measured by an unpatched run (peer checked: ... the
# same minimum; largest difference ...; bench/.peers/bin/python bench/minimize_vs_scipy.py --repeat 20)
_SAME_MINIMUM_GAPS = {"rosen2 Nelder-Mead": "2.3e-17", "rosen2 BFGS": "2.4e-11", "rosen2 L-BFGS-B": "5.4e-12",
                      "rosen2 SLSQP": "8e-12", "rosen10 L-BFGS-B": "2e-10", "rosen10 SLSQP": "1.3e-07",
                      "quadratic20 BFGS": "2.6e-12", "quadratic20 L-BFGS-B": "2.6e-08", "quadratic20 SLSQP": "3.9e-09",
                      "bounded8 L-BFGS-B": "5.7e-12", "bounded8 SLSQP": "1.7e-12", "equality6 SLSQP": "9.2e-14"}
# the rows where one side does not report success (marked *): their values are not compared
_DIFFERENT_WORK = ["rosen10 Nelder-Mead", "rosen10 BFGS", "rosen50 Nelder-Mead", "rosen50 BFGS", "rosen50 L-BFGS-B",
                   "rosen50 SLSQP", "quadratic20 Nelder-Mead"]
_CONSTRAINED = ("bounded8", "equality6")

MINIMIZE = [
    *[Fault(f"minimize: {label}: minimum moved 1e-3", "minimize_vs_scipy", label,
            "1e-8 feasible" if label.startswith(_CONSTRAINED) else "1e-6 + 1e-6 abs(f), the same minimum",
            "0 (measured violation)" if label.startswith(_CONSTRAINED) else f"{gap} (measured)",
            "SciPy's point moved 1e-3 in every coordinate, its value recomputed there",
            lambda: _minimize_results(_minimum_moved), ("--repeat", "1"))
      for label, gap in _SAME_MINIMUM_GAPS.items()],
    *[Fault(f"minimize: {label}: value off its point", "minimize_vs_scipy", label,
            "a relative 1e-12 of max(1, abs(f)), the value at its point", "0 (measured, every row)",
            "SciPy's value 2e-12 max(1, abs(f)) above its point's", lambda: _minimize_results(_value_off_point),
            ("--repeat", "1"))
      for label in ["rosen2 BFGS", *_DIFFERENT_WORK]],
    *[Fault(f"minimize: {label}: past its bounds", "minimize_vs_scipy", label, "1e-8 feasible",
            "0 (measured violation)", "SciPy's point 2e-8 past its nearest bound, or off its sum constraint, its "
            "value recomputed there", lambda: _minimize_results(_past_bounds), ("--repeat", "1"))
      for label in ["bounded8 L-BFGS-B", "bounded8 SLSQP", "equality6 SLSQP"]],
    Fault("minimize: rosen50 BFGS: point NaN", "minimize_vs_scipy", "rosen50 BFGS", "finite", "finite",
          "SciPy's point NaN in one coordinate (a row marked *)", lambda: _minimize_results(_point_nan),
          ("--repeat", "1")),
]


def _differential_evolution(change_arguments=None, change_result=None):
    """scipy.optimize.differential_evolution replaced by one whose arguments or result (with the objective) are
    altered."""
    import scipy.optimize
    original = scipy.optimize.differential_evolution

    def differential_evolution(func, bounds, **kwargs):
        result = original(func, bounds, **(change_arguments(kwargs) if change_arguments else kwargs))
        if change_result:
            change_result(result, func)
        return result
    scipy.optimize.differential_evolution = differential_evolution


def _half_generations(kwargs):
    return dict(kwargs, maxiter=kwargs["maxiter"] // 2)


def _one_evaluation_more(result, func):
    func(result.x)  # the objective once more, at the final point


def _final_value_nan(result, func):
    result.fun = float("nan")


def _final_value_off(result, func):
    result.fun = result.fun + 2e-12 * max(1.0, abs(result.fun))  # twice the check's relative 1e-12


_GLOBAL_ARGS = ("--build", "build/bench", "--seeds", "5", "--repeat", "1")

GLOBAL = [
    Fault("global: half the generations", "global_vs_scipy", "Rastrigin 2 fixed budget",
          "0 evaluations apart on every seed", "0 (measured)", "SciPy stops after half its generations",
          lambda: _differential_evolution(change_arguments=_half_generations), _GLOBAL_ARGS),
    Fault("global: one evaluation more", "global_vs_scipy", "Rosenbrock 10 fixed budget",
          "0 evaluations apart on every seed", "0 (measured)", "SciPy evaluates its objective once more",
          lambda: _differential_evolution(change_result=_one_evaluation_more), _GLOBAL_ARGS),
    Fault("global: final value NaN", "global_vs_scipy", "Rastrigin 5 own rule, same settings", "finite", "finite",
          "SciPy's final value NaN", lambda: _differential_evolution(change_result=_final_value_nan), _GLOBAL_ARGS),
    Fault("global: final value off its point", "global_vs_scipy", "Rosenbrock 2 own rule, SciPy defaults",
          "a relative 1e-12 of max(1, abs(f)), the value at its point", "0 (measured, every row and seed)",
          "SciPy's final value 2e-12 max(1, abs(f)) above its point's",
          lambda: _differential_evolution(change_result=_final_value_off), _GLOBAL_ARGS),
]


def _sobol_one_coordinate_off():
    """SciPy's Sobol points with one coordinate, the last of the middle point, one ulp up."""
    import numpy as np
    from scipy.stats import qmc
    original = qmc.Sobol.random

    def random(self, *args, **kwargs):
        points = original(self, *args, **kwargs)
        middle = len(points) // 2
        points[middle, -1] = np.nextafter(points[middle, -1], 1.0)
        return points
    qmc.Sobol.random = random


SOBOL = [Fault(f"sobol: dimension {d}: one coordinate off", "sobol_vs_scipy", f"dimension {d}",
               "0, the same points", "0 (measured)", "one coordinate of SciPy's points one ulp up",
               _sobol_one_coordinate_off, ("--repeat", "1"))
         for d in (1, 10, 100, 1000)]

RANDOM = []

SIMULATE = []

INFLATION = []

YOY_STRIP = []

BOOTSTRAP = []

def _credit_import(module, name):
    """A financepy class, imported without its banner."""
    import contextlib
    import importlib
    import io
    with contextlib.redirect_stdout(io.StringIO()):
        return getattr(importlib.import_module(module), name)


def _credit_wrap(module, name, method, wrap):
    """Replaces method `method` of financepy's class `name` (in `module`) by wrap(the original)."""
    cls = _credit_import(module, name)
    setattr(cls, method, wrap(getattr(cls, method)))


def _credit_argument(method, argument, value):
    """A wrapper of `method` that calls it with `argument` set to `value`, however the caller passed it."""
    import inspect

    def wrap(original):
        signature = inspect.signature(original)

        def wrapped(*args, **kwargs):
            bound = signature.bind(*args, **kwargs)
            bound.arguments[argument] = value
            return original(*bound.args, **bound.kwargs)
        return wrapped
    return wrap


def _credit_result(change):
    """A wrapper of a method whose result `change(result, self, *args)` replaces."""
    def wrap(original):
        def wrapped(self, *args, **kwargs):
            return change(original(self, *args, **kwargs), self, *args)
        return wrapped
    return wrap


_CDS, _CDS_CURVE = ("financepy.products.credit.cds", "CDS"), ("financepy.market.curves.cds_curve", "CDSCurve")
_BOND = ("financepy.products.bonds", "Bond")


def cds_recovery(recovery):
    """financepy's CDS curve, value and fair spread all given `recovery` instead of the command's."""
    def patch():
        _credit_wrap(*_CDS_CURVE, "__init__", _credit_argument("__init__", "recovery_rate", recovery))
        _credit_wrap(*_CDS, "value", _credit_argument("value", "contract_recovery_rate", recovery))
        _credit_wrap(*_CDS, "par_spread", _credit_argument("par_spread", "contract_recovery_rate", recovery))
    return patch


def cds_fair_spread(factor=1.0, plus_bp=0.0):
    """financepy's fair spreads times `factor`, plus `plus_bp` basis points."""
    return lambda: _credit_wrap(*_CDS, "par_spread", _credit_result(lambda s, *_: s * factor + plus_bp * 1e-4))


def cds_value_moved(bp):
    """financepy's CDS values (dirty and clean) moved by `bp` basis points of running spread on its own risky
    annuity, outside its curve's bootstrap (which values its contracts too, and would fit the move away)."""
    bootstrapping = []

    def change(values, cds, value_dt, curve, *_):
        if bootstrapping:
            return values
        move = bp * 1e-4 * cds.rpv01(value_dt, curve)[0] * cds.notional
        return values[0] + move, values[1] + move

    def marked(original):
        def init(*args, **kwargs):
            bootstrapping.append(True)
            try:
                original(*args, **kwargs)
            finally:
                bootstrapping.pop()
        return init

    def patch():
        _credit_wrap(*_CDS_CURVE, "__init__", marked)
        _credit_wrap(*_CDS, "value", _credit_result(change))
    return patch


def cds_survival_moved(by):
    """financepy's survival probabilities moved by `by`."""
    return lambda: _credit_wrap(*_CDS_CURVE, "survival_prob", _credit_result(lambda q, *_: q + by))


CDS_RUN = ("--repeat", "1")
CDS_SURVIVAL = "survival to the 6 quotes' maturities, before and after the move"
CDS_SURVIVAL_TOL = "0.25 of each pillar's gap (6.3e-6 to 1.2e-5)"
CDS_SURVIVAL_GAP = "-2.5e-5 to -4.9e-5 (the 10Y and 3Y pillars)"
CDS = [
    Fault("cds: recovery 0.2", "cds_vs_financepy", CDS_SURVIVAL, CDS_SURVIVAL_TOL, CDS_SURVIVAL_GAP,
          "recovery 0.2, not 0.4, in financepy's curve, value and fair spread (survival to 20 Jun 2028 0.9405 "
          "against orvane's 0.9214)",
          cds_recovery(0.2), CDS_RUN),
    Fault("cds: survival twice the largest gap low", "cds_vs_financepy", CDS_SURVIVAL, CDS_SURVIVAL_TOL,
          CDS_SURVIVAL_GAP, "financepy's survival probabilities 9.9e-5 low (twice the largest gap, 4.94e-5)",
          cds_survival_moved(-2 * 4.9399e-5), CDS_RUN),
    Fault("cds: fair spread 0.1% low", "cds_vs_financepy", "5Y fair spread in bp, before and after the move",
          "0.25 of each gap (0.011bp, 0.013bp)", "+0.046bp, +0.050bp", "financepy's fair spread 0.1% low (-0.095bp, "
          "-0.105bp)", cds_fair_spread(factor=0.999), CDS_RUN),
    Fault("cds: NPV twice its gap high", "cds_vs_financepy",
          "5Y NPV over orvane's risky annuity in bp, before and after the move", "0.25 of each gap (0.011bp, 0.012bp)",
          "+0.044bp, +0.047bp", "financepy's value 0.094bp of running spread high (twice the larger gap)",
          cds_value_moved(2 * 4.7052e-2), CDS_RUN),
    Fault("cds: 4Y fair spread twice its gap low", "cds_vs_financepy",
          "4Y fair spread in bp (maturing between the 3Y and 5Y quotes), before and after the move",
          "0.25 of each gap (0.019bp, 0.026bp)", "+0.077bp, +0.106bp",
          "financepy's fair spreads 0.155bp low (twice the 4Y gap before the move)",
          cds_fair_spread(plus_bp=-2 * 7.7355e-2), CDS_RUN),
]


# orvane's z-spread of the bond, as bond_vs_peers prints it
ORVANE_Z_SPREAD = 0.008234969687889976


def bond_result(method, change):
    """financepy's Bond.`method` with its result replaced by change(result)."""
    return lambda: _credit_wrap(*_BOND, method, _credit_result(lambda r, *_: change(r)))


BOND_RUN = ("--repeat", "1", "--calls", "20")
BOND_Z = ("z-spread from clean price", "a relative 3.9e-4 (0.25 of the gap), 0.032bp", "-0.13bp (relative -1.56e-3)")
BOND = [
    Fault("bond: z-spread 0.3bp low", "bond_vs_peers", *BOND_Z, "financepy's z-spread 0.3bp low",
          bond_result("z_spread", lambda z: z - 0.3e-4), BOND_RUN),
    Fault("bond: z-spread 0.6bp high", "bond_vs_peers", *BOND_Z, "financepy's z-spread 0.6bp high",
          bond_result("z_spread", lambda z: z + 0.6e-4), BOND_RUN),
    Fault("bond: z-spread orvane's own", "bond_vs_peers", *BOND_Z, "financepy returns orvane's z-spread "
          f"({ORVANE_Z_SPREAD:.10g})", bond_result("z_spread", lambda z: ORVANE_Z_SPREAD), BOND_RUN),
    Fault("bond: clean price twice its gap high", "bond_vs_peers", "clean price from yield",
          "a relative 2.4e-11 (0.25 of the gap), 2.3e-9", "-9.3e-9 (relative -9.64e-11)",
          "financepy's clean price a relative 1.93e-10 high (1.9e-8, twice the gap)",
          bond_result("clean_price_from_ytm", lambda p: p * (1.0 + 2 * 9.6396e-11)), BOND_RUN),
    Fault("bond: yield twice its gap high", "bond_vs_peers", "yield from clean price",
          "a relative 6.3e-11 (0.25 of the gap), 3.1e-12", "-1.24e-11 (relative -2.54e-10)",
          "financepy's yield 2.5e-11 high (twice the gap)",
          bond_result("yield_to_maturity", lambda y: y + 2 * 1.2410e-11), BOND_RUN),
    Fault("bond: accrued twice its gap high", "bond_vs_peers", "accrued",
          "1.1e-14 (half an ulp of the compound factor 1.008125, times 100)", "+6.2e-15 (rounding)",
          "financepy's accrued 1.24e-14 high (twice the gap)",
          bond_result("accrued_interest", lambda a: a + 2 * 6.2172e-15), BOND_RUN),
]

CAPFLOOR = []

SWAPTION = []

SABR = []

EQUITY = []

HESTON = []

GJR_VARIANCE = []

CHART = []

import numpy as np  # noqa: E402
from garch_vs_arch import GAP_MARGIN, GAPS, ROUNDING  # noqa: E402  the gaps the checks guard, and their margins

GARCH_ARGS = ("--no-reference", "--repeat", "1", "--clock", "cpu")
GARCH_ROUNDING = {2_500: "rounding (3.8e-16 measured)", 100_000: "rounding (4.5e-16 measured)"}


def _arch_fit_fault(n, change):
    """A patch making arch's fit of n returns wrong: `change(fit, model)` returns the result, where `fit(model,
    **more)` is arch's own fit with the caller's arguments (and `more`); fits of other lengths are left alone."""
    def patch():
        from arch.univariate import base
        fit = base.ARCHModel.fit

        def faulty(self, *args, **kwargs):
            if len(self.y) != n:
                return fit(self, *args, **kwargs)
            return change(lambda model, **more: fit(model, *args, **{**kwargs, **more}), self)
        base.ARCHModel.fit = faulty
    return patch


def _arch_result_fault(n, alter):
    """A patch replacing arch's fit of n returns by one whose result has `alter(result)` applied."""
    def change(fit, model):
        result = fit(model)
        alter(result)
        return result
    return _arch_fit_fault(n, change)


def _arch_parameter_times(n, name, factor):
    def alter(result):
        params = result.params.copy()
        params[name] *= factor
        result.params = params
    return _arch_result_fault(n, alter)


def _arch_loglikelihood_plus(n, total):
    def alter(result):
        result.loglikelihood = result.loglikelihood + total
    return _arch_result_fault(n, alter)


def _arch_volatilities(n, change):
    def alter(result):
        result.conditional_volatility = change(np.asarray(result.conditional_volatility, dtype=np.float64))
    return _arch_result_fault(n, alter)


def _arch_backcast(n, backcast):
    """arch's fit of n returns from the backcast `backcast(model, its own fit)` instead of its own."""
    return _arch_fit_fault(n, lambda fit, model: fit(model, backcast=backcast(model, fit(model))))


def _arch_first_variance_moved(n, by):
    """arch's fit of n returns from a backcast that moves its first variance by `by` times the mean square."""
    def backcast(model, own):
        p = own.params
        s2 = float(np.mean(np.asarray(model.y) ** 2))
        first = float(own.conditional_volatility[0]) ** 2
        return (first + by * s2 - p["omega"]) / (p["alpha[1]"] + p["beta[1]"])
    return _arch_backcast(n, backcast)


def _arch_first_return_dropped(n):
    def change(fit, model):
        from arch import arch_model
        return fit(arch_model(np.asarray(model.y)[1:], mean="Zero", vol="GARCH", p=1, q=1, dist="normal",
                              rescale=False))
    return _arch_fit_fault(n, change)


def _arch_flag(n, flag):
    def alter(result):
        result.convergence_flag = flag
    return _arch_result_fault(n, alter)


def _garch_twice_the_gap(n):
    """A fault of twice its gap for each of the gap checks at length n: arch's value moved back by twice the gap,
    past orvane's (the first variance by a backcast that moves it so)."""
    gaps, label = GAPS[n], f"{n:,} returns"
    faults = []
    for what, name in (("omega", "omega"), ("alpha", "alpha[1]"), ("beta", "beta[1]")):
        faults.append(Fault(f"garch: {what} moved by twice its gap at {n:,}", "garch_vs_arch", f"{label}: {what}",
                            f"{GAP_MARGIN:g} of the gap around orvane's moved by it",
                            f"{gaps[what]:+.3e} relative", f"arch's {what} times 1 - 2 x {gaps[what]:.3e}",
                            _arch_parameter_times(n, name, 1.0 - 2.0 * gaps[what]), GARCH_ARGS))
    gap = gaps["log-likelihood"]
    faults.append(Fault(f"garch: log-likelihood moved by twice its gap at {n:,}", "garch_vs_arch",
                        f"{label}: log-likelihood", f"{GAP_MARGIN:g} of the gap around orvane's moved by it",
                        f"{gap:+.3e} per return", f"arch's log-likelihood per return {-2.0 * gap:+.3e}",
                        _arch_loglikelihood_plus(n, -2.0 * gap * n), GARCH_ARGS))
    gap = gaps["first variance"]
    faults.append(Fault(f"garch: first variance moved by twice its gap at {n:,}", "garch_vs_arch",
                        f"{label}: first variance", f"{GAP_MARGIN:g} of the gap around the mean square moved by it",
                        f"{gap:+.3e} relative", f"arch fit from a backcast moving its first variance by "
                                                f"{-2.0 * gap:+.3f} of the mean square",
                        _arch_first_variance_moved(n, -2.0 * gap), GARCH_ARGS))
    faults.append(Fault(f"garch: volatilities off by twice the bound at {n:,}", "garch_vs_arch",
                        f"{label}: volatilities", f"a relative {ROUNDING:.0e} of arch's own recursion",
                        GARCH_ROUNDING[n], f"arch's volatilities times 1 + {2.0 * ROUNDING:.0e}",
                        _arch_volatilities(n, lambda v: v * (1.0 + 2.0 * ROUNDING)), GARCH_ARGS))
    return faults


GARCH = [
    Fault("garch: alpha x 1.05 at 2,500", "garch_vs_arch", "2,500 returns: alpha",
          f"{GAP_MARGIN:g} of the gap around orvane's moved by it", f"{GAPS[2_500]['alpha']:+.3e} relative",
          "arch's alpha times 1.05", _arch_parameter_times(2_500, "alpha[1]", 1.05),
          ("--repeat", "1", "--clock", "wall", "--sweep", "0")),
    Fault("garch: alpha x 1.05 at 100,000", "garch_vs_arch", "100,000 returns: alpha",
          f"{GAP_MARGIN:g} of the gap around orvane's moved by it", f"{GAPS[100_000]['alpha']:+.3e} relative",
          "arch's alpha times 1.05", _arch_parameter_times(100_000, "alpha[1]", 1.05), GARCH_ARGS),
    Fault("garch: log-likelihood +20 at 100,000", "garch_vs_arch", "100,000 returns: log-likelihood",
          f"{GAP_MARGIN:g} of the gap around orvane's moved by it",
          f"{GAPS[100_000]['log-likelihood']:+.3e} per return", "arch's log-likelihood 20 too high",
          _arch_loglikelihood_plus(100_000, 20.0), GARCH_ARGS),
    Fault("garch: backcast twice the mean square at 100,000", "garch_vs_arch", "100,000 returns: first variance",
          f"{GAP_MARGIN:g} of the gap around the mean square moved by it",
          f"{GAPS[100_000]['first variance']:+.3e} relative", "arch fit from a backcast of twice the mean square",
          _arch_backcast(100_000, lambda model, _: 2.0 * float(np.mean(np.asarray(model.y) ** 2))), GARCH_ARGS),
    Fault("garch: first return dropped at 100,000", "garch_vs_arch", "100,000 returns: log-likelihood",
          f"{GAP_MARGIN:g} of the gap around orvane's moved by it",
          f"{GAPS[100_000]['log-likelihood']:+.3e} per return", "arch refit without the first return",
          _arch_first_return_dropped(100_000), GARCH_ARGS),
    Fault("garch: volatilities one return late at 100,000", "garch_vs_arch", "100,000 returns: volatilities",
          f"a relative {ROUNDING:.0e} of arch's own recursion", GARCH_ROUNDING[100_000],
          "arch's volatilities one return late", _arch_volatilities(100_000, lambda v: np.concatenate([v[:1], v[:-1]])),
          GARCH_ARGS),
    Fault("garch: a NaN volatility at 2,500", "garch_vs_arch", "2,500 returns", "finiteness", "-",
          "arch's 6th volatility NaN", _arch_volatilities(2_500, lambda v: np.where(np.arange(v.size) == 5, np.nan, v)),
          GARCH_ARGS),
    Fault("garch: not converged at 2,500", "garch_vs_arch", "2,500 returns: convergence", "flag 0", "-",
          "arch's convergence flag 9 (iteration limit)", _arch_flag(2_500, 9), GARCH_ARGS),
    *_garch_twice_the_gap(2_500),
    *_garch_twice_the_gap(100_000),
]


FAULTS = [*MINIMIZE, *GLOBAL, *SOBOL, *RANDOM, *SIMULATE, *INFLATION, *YOY_STRIP, *BOOTSTRAP, *CDS, *BOND,
          *CAPFLOOR, *SWAPTION, *SABR, *EQUITY, *HESTON, *GJR_VARIANCE, *CHART, *GARCH]


def fault_named(name):
    for fault in FAULTS:
        if fault.name == name:
            return fault
    sys.exit(f"faults: no fault {name!r} (faults.py list names them)")


def inject(name, build):
    """Applies fault `name` in this process and runs its command here, as `python bench/COMMAND.py ARGS` would."""
    fault = fault_named(name)
    fault.patch()
    script = ROOT / "bench" / f"{fault.command}.py"
    sys.argv = [str(script), "--build", build, *fault.args]
    runpy.run_path(str(script), run_name="__main__")


def check_failed(output, status, label):
    """Whether the command's output says the check `label` failed (or its peer failed while timed), and it exited
    with a non-zero status."""
    failed = re.compile(r"^peer (check failed|failed while timed): " + re.escape(label) + r"\b", re.M)
    return status != 0 and failed.search(output) is not None


def run_one(fault, build):
    """(whether the check failed its fault, the command's failed-check line for that label or its last line)."""
    done = subprocess.run([sys.executable, str(ROOT / "bench" / "faults.py"), "inject", fault.name, "--build", build],
                          cwd=ROOT, capture_output=True, text=True)
    output = done.stdout + done.stderr
    failed = check_failed(output, done.returncode, fault.check)
    lines = [line for line in output.splitlines() if f": {fault.check}" in line and line.startswith("peer ")]
    return failed, (lines[0] if lines else (output.strip().splitlines() or ["(no output)"])[-1])


def run(args):
    chosen = [f for f in FAULTS if not args.only or f.command in args.only]
    if not chosen:
        sys.exit("faults: no fault chosen")
    passed = []
    print("| command | check | tolerance | gap it guards | fault | check failed |")
    print("| --- | --- | --- | --- | --- | --- |")
    for fault in chosen:
        failed, line = run_one(fault, args.build)
        if not failed:
            passed.append((fault, line))
        print(f"| `{fault.command}` | {fault.check} | {fault.tolerance} | {fault.gap} | {fault.fault} | "
              f"{'yes' if failed else 'NO'} |", flush=True)
    for fault, line in passed:
        print(f"check passed its fault: {fault.name}: {line}", file=sys.stderr)
    print(f"{len(chosen) - len(passed)} of {len(chosen)} checks failed their fault")
    return 1 if passed else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    sub = parser.add_subparsers(dest="what", required=True)
    sub.add_parser("list", help="every fault: its name, command and check")
    r = sub.add_parser("run", help="run each fault's command and print whether its check failed")
    r.add_argument("--only", nargs="*", help="commands whose faults to run (default: all)")
    r.add_argument("--build", default="build/dev")
    i = sub.add_parser("inject", help="run one fault's command with the fault applied, printing what it prints")
    i.add_argument("name")
    i.add_argument("--build", default="build/dev")
    args = parser.parse_args()
    if args.what == "list":
        for fault in FAULTS:
            print(f"{fault.name}: {fault.command}, check {fault.check!r}: {fault.fault}")
        return 0
    if args.what == "inject":
        inject(args.name, args.build)
        return 0
    return run(args)


if __name__ == "__main__":
    sys.exit(main())
