"""Makes each peer of the comparison commands wrong in the process, one fault at a time, and shows that the check
guarding it fails.

Each fault of FAULTS names a command of docs/benchmarks.md, the check that guards the pair (its label in the
command's `peer check failed: LABEL: ...` line), that check's tolerance and the gap it guards, and what it makes
wrong: a wrong input, convention, distribution or correlation, of twice the gap the check guards, or a NaN where the
check guards finiteness alone. Where the two sides compute the same value and agree to rounding or their solvers'
accuracy, the command names no gap: such a check guards its tolerance, and its fault is twice the tolerance.

`run` runs the command once a fault, with the arguments bench/figures.py's COMMANDS gives it but --repeat 1 (a fault
run needs the check, not the times), in a child process that applies the fault to the peer's module in memory before
the command starts (no file is changed: `inject`), and prints one row a fault: the command, the check, its tolerance
(as the command's failed-check line states it, where it does), the gap it guards, the fault and whether the check
failed (with how far apart the line says the values were). A check fails its fault where the command printed a failed
check (or a failure while timed) of that label and exited with a non-zero status; a command that runs past --timeout
is stopped, and its row says NO. `run` exits 1 where any check passed its fault.

    bench/.peers/bin/python bench/faults.py list
    bench/.peers/bin/python bench/faults.py run --core 4
    bench/.peers/bin/python bench/faults.py run --only cds_vs_financepy bond_vs_peers
    bench/.peers/bin/python bench/faults.py inject "cds: recovery 0.2"    # one fault's command, as a user would see it
"""

import argparse
import ast
import contextlib
import importlib
import io
import re
import runpy
import subprocess
import sys
import warnings
from dataclasses import dataclass, field
from pathlib import Path
from typing import Callable

from benchkit import ROOT
from figures import COMMANDS


@dataclass(frozen=True)
class Fault:
    """One fault of a peer and the check it must fail. `command` names a command of bench/figures.py's COMMANDS (or a
    script of bench/, run with no arguments but the build); `patch()` runs in the command's process before the
    command starts and makes the peer wrong there (by replacing a function or class of the peer's module); `args`
    are added to the command's arguments for the fault run (a later option overrides an earlier one)."""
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

MINIMIZE = []

GLOBAL = []

SOBOL = []

RANDOM = []

SIMULATE = []

# What the faults of the lists below share: a peer's function replaced, a command's own constants.


def peer_module(name):
    """Imports a peer's module quietly (financepy prints a banner on import, and warns)."""
    with contextlib.redirect_stdout(io.StringIO()), warnings.catch_warnings():
        warnings.simplefilter("ignore")
        return importlib.import_module(name)


def replace(module, attribute, make):
    """Replaces `attribute` of the peer's `module` (a function, or "Class.method") by make(the original)."""
    owner = peer_module(module)
    *outer, name = attribute.split(".")
    for part in outer:
        owner = getattr(owner, part)
    setattr(owner, name, make(getattr(owner, name)))


def scaled(factor, when=lambda *args, **kwargs: True):
    """make() for replace(): the original's result times `factor`, for the calls where when(*args, **kwargs)."""
    def make(original):
        def wrong(*args, **kwargs):
            value = original(*args, **kwargs)
            return value * factor if when(*args, **kwargs) else value
        return wrong
    return make


def argument_moved(index, change):
    """make() for replace(): the original called with its positional argument `index` changed by change()."""
    def make(original):
        def wrong(*args, **kwargs):
            args = list(args)
            args[index] = change(args[index])
            return original(*args, **kwargs)
        return wrong
    return make


def command_constant(command, name):
    """A constant of bench/COMMAND.py (a recorded gap, a tolerance), read from its source without running it, so that
    a fault is sized from the command's own figure."""
    for node in ast.parse((ROOT / "bench" / f"{command}.py").read_text(encoding="utf-8")).body:
        if not isinstance(node, ast.Assign):
            continue
        for target in node.targets:
            if isinstance(target, ast.Name) and target.id == name:
                return ast.literal_eval(node.value)
            if isinstance(target, ast.Tuple) and isinstance(node.value, ast.Tuple):
                for element, value in zip(target.elts, node.value.elts):
                    if isinstance(element, ast.Name) and element.id == name:
                        return ast.literal_eval(value)
    raise LookupError(f"bench/{command}.py assigns no constant {name}")


def numpy_normals(change, source="Generator"):
    """NumPy's standard normals changed by change(draws), from np.random.Generator (as Generator(MT19937(seed))
    makes it) or, with source "default_rng", from np.random.default_rng (PCG64)."""
    import numpy as np

    class Changed(np.random.Generator):
        def standard_normal(self, *args, **kwargs):
            return change(np.asarray(super().standard_normal(*args, **kwargs)))

    def default_rng(seed=None):
        if isinstance(seed, np.random.Generator):
            return seed
        return Changed(seed if isinstance(seed, np.random.BitGenerator) else np.random.PCG64(seed))

    if source == "default_rng":
        np.random.default_rng = default_rng
    else:
        np.random.Generator = Changed


def fitted(index, factor):
    """SciPy's least_squares, its fitted parameter `index` times `factor`."""
    def make(original):
        def wrong(*args, **kwargs):
            result = original(*args, **kwargs)
            result.x = result.x.copy()
            result.x[index] *= factor
            return result
        return wrong
    replace("scipy.optimize", "least_squares", make)


def brentq_off(offset):
    """SciPy's brentq returning each root `offset` above the one it finds."""
    replace("scipy.optimize", "brentq", lambda original: lambda *args, **kwargs: original(*args, **kwargs) + offset)


INFLATION_TOLERANCE = command_constant("inflation_vs_scipy", "TOLERANCE")
# Both sides solve the same bootstrap to 1e-14 and agree to rounding: the check guards its tolerance, and a peer off
# by twice it fails.
INFLATION = [
    Fault("inflation: roots off, new curve", "inflation_vs_scipy", "new curve", f"{INFLATION_TOLERANCE:g}",
          "none by method (the same solve to 1e-14): rounding, 7.6e-17", "SciPy's brentq returns each node's root "
          f"{2 * INFLATION_TOLERANCE:g} high (twice the tolerance)", lambda: brentq_off(2 * INFLATION_TOLERANCE)),
    Fault("inflation: roots off, moved quote", "inflation_vs_scipy", "after a quote moves", f"{INFLATION_TOLERANCE:g}",
          "none by method (the same solve to 1e-14): rounding, 1.5e-16", "SciPy's brentq returns each node's root "
          f"{2 * INFLATION_TOLERANCE:g} high (twice the tolerance)", lambda: brentq_off(2 * INFLATION_TOLERANCE)),
]

YOY_TOLERANCE = command_constant("yoy_strip_vs_scipy", "TOLERANCE")
YOY_STRIP = [
    Fault("yoy strip: roots off", "yoy_strip_vs_scipy", "strip", f"{YOY_TOLERANCE:g}",
          "none by method (the same strip, brentq's xtol 1e-12): 4.1e-13", "SciPy's brentq returns each node's "
          f"volatility {2 * YOY_TOLERANCE:g} high (twice the tolerance)", lambda: brentq_off(2 * YOY_TOLERANCE)),
]


def ibor_swap_fixed_rate(when, by):
    """financepy's IborSwap made with its fixed rate `by` higher where when(tenor or end date, fixed rate)."""
    def make(original):
        def wrong(self, effective, term, leg_type, fixed_rate, *args, **kwargs):
            if when(term, fixed_rate):
                fixed_rate += by
            original(self, effective, term, leg_type, fixed_rate, *args, **kwargs)
        return wrong
    replace("financepy.products.rates.ibor_swap", "IborSwap.__init__", make)


BOOTSTRAP_DF_GAP = max(command_constant("bootstrap_vs_peers", "DF_GAPS")["built"])
BOOTSTRAP_NPV_TOLERANCE = command_constant("bootstrap_vs_peers", "NPV_TOLERANCE")
# the 20Y swap quote's move that lowers financepy's 20Y discount factor by twice the largest gap (2.5e-7): the factor
# moves by about 14 times the quote's move (its annuity)
BOOTSTRAP_20Y_MOVE = 3.6e-8
# the valued 10Y swap's fixed rate move that lowers its NPV on 1,000,000 by twice the tolerance, 0.02 (its annuity
# is about 8.5)
BOOTSTRAP_NPV_MOVE = 2.4e-9
BOOTSTRAP = [
    Fault("bootstrap: 20Y quote, built", "bootstrap_vs_peers", "discount factors at the 18 pillars",
          "a quarter of the gap at each pillar plus 1e-12",
          f"financepy's looser solve: nil to 12Y, up to {BOOTSTRAP_DF_GAP:.3g} (20Y)",
          f"financepy's 20Y swap quote {BOOTSTRAP_20Y_MOVE:g} high (its 20Y discount factor about twice the gap lower)",
          lambda: ibor_swap_fixed_rate(lambda term, rate: term == "20Y", BOOTSTRAP_20Y_MOVE)),
    Fault("bootstrap: 20Y quote, moved", "bootstrap_vs_peers", "discount factors after the 10Y quote moves 1bp",
          "a quarter of the gap at each pillar plus 1e-12",
          f"financepy's looser solve: nil to 12Y, up to {BOOTSTRAP_DF_GAP:.3g} (20Y)",
          f"financepy's 20Y swap quote {BOOTSTRAP_20Y_MOVE:g} high (its 20Y discount factor about twice the gap lower)",
          lambda: ibor_swap_fixed_rate(lambda term, rate: term == "20Y", BOOTSTRAP_20Y_MOVE)),
    Fault("bootstrap: swap rate", "bootstrap_vs_peers", "10Y payer swap at 3.25%, NPV on 1,000,000",
          f"{BOOTSTRAP_NPV_TOLERANCE:g}", "none by method (the curves agree to 3e-14 to 12Y): 5.1e-9",
          f"financepy's valued swap's fixed rate {BOOTSTRAP_NPV_MOVE:g} high (its NPV about twice the tolerance lower)",
          lambda: ibor_swap_fixed_rate(lambda term, rate: rate == 0.0325, BOOTSTRAP_NPV_MOVE)),
]

CDS = []

BOND = []

CAP_GAP = command_constant("capfloor_vs_peers", "FINANCEPY_GAP")
# financepy's Black volatility, relative, that moves its cap's value down by twice the gap (0.029): the cap's value
# moves by 1.488 times a relative move of its volatility
CAP_VOL_MOVE = -2.0 * CAP_GAP / 1.488
CAPFLOOR = [
    Fault("capfloor: volatility", "capfloor_vs_peers", "the cap at the moved vol, financepy",
          "a relative 1.3e-7 (0.0036, a quarter of the gap)",
          f"{CAP_GAP:+.4g} relative (+0.0146: financepy's normal distribution function)",
          f"financepy's Black volatility 21% times (1 {CAP_VOL_MOVE:+.2g}): its value 0.029 lower, twice the gap",
          lambda: replace("financepy.models.black", "Black.__init__",
                          argument_moved(1, lambda v: v * (1 + CAP_VOL_MOVE)))),
]

SWAPTION_GAPS = command_constant("swaption_vs_peers", "GAPS")


def swaption_value_times(factor, model):
    """financepy's IborSwaption.value times `factor` under a model of class `model`."""
    replace("financepy.products.rates.ibor_swaption", "IborSwaption.value",
            scaled(factor, lambda self, value_dt, curve, m: type(m).__name__ == model))


def bermudan_value_times(factor, steps):
    """financepy's IborBermudanSwaption.value times `factor` on a tree of `steps` steps."""
    replace("financepy.products.rates.ibor_bermudan_swaption", "IborBermudanSwaption.value",
            scaled(factor, lambda self, value_dt, curve, model: model.num_time_steps == steps))


def swaption_fault(key, label, fault, patch):
    gap, allowance = SWAPTION_GAPS[key]
    return Fault(f"swaption: {key}", "swaption_vs_peers", label, f"{allowance:.0e} of the recorded gap",
                 f"{gap:+.4e} (financepy / orvane - 1)", fault, patch)


def bermudan_fault(steps, sign):
    """The Bermudan's value on `steps` steps moved by twice its gap, away from orvane's (sign 1) or past it (-1)."""
    gap = SWAPTION_GAPS[steps][0]
    return swaption_fault(steps, f"Bermudan, {steps} steps", f"financepy's {steps}-step Bermudan value times "
                          f"(1 {'+' if sign > 0 else '-'} 2 x {gap:+.4g})",
                          lambda: bermudan_value_times(1 + 2 * sign * gap, steps))


SWAPTION = [
    swaption_fault("black", "Black 1Yx5Y at the moved vol",
                   f"financepy's value under Black times (1 + 2 x {SWAPTION_GAPS['black'][0]:+.4g})",
                   lambda: swaption_value_times(1 + 2 * SWAPTION_GAPS["black"][0], "Black")),
    swaption_fault("jamshidian", "Hull-White 1Yx5Y European",
                   f"financepy's Hull-White sigma 0.01 times (1 + 2 x {abs(SWAPTION_GAPS['jamshidian'][0]):.4g}): "
                   "its value about twice the gap higher",
                   lambda: replace("financepy.models.hw_tree", "HWTree.__init__", argument_moved(
                       1, lambda sigma: sigma * (1 + 2 * abs(SWAPTION_GAPS["jamshidian"][0]))))),
    *[bermudan_fault(n, sign) for n, sign in ((100, 1), (500, -1), (1000, 1), (2000, -1))],
    Fault("swaption: calibration", "swaption_vs_peers", "hw calibration",
          f"{SWAPTION_GAPS['a'][1]:.0e} of the recorded gaps",
          f"a {SWAPTION_GAPS['a'][0]:+.4g}, sigma {SWAPTION_GAPS['sigma'][0]:+.4g} (SciPy / orvane - 1)",
          f"SciPy's fitted a times (1 + 2 x {SWAPTION_GAPS['a'][0]:.4g})",
          lambda: fitted(0, 1 + 2 * SWAPTION_GAPS["a"][0])),
]

SABR_LABEL = "volatilities at the 8 strikes (orvane's plus the measured formula gap at each)"
SABR_GAPS = dict(zip(command_constant("sabr_vs_peers", "STRIKES"), command_constant("sabr_vs_peers", "FORMULA_GAPS")))


def sabr_made(change):
    """financepy's SABR made from its (alpha, beta, rho, nu) changed by change()."""
    def make(original):
        def wrong(self, alpha, beta, rho, nu):
            original(self, *change(alpha, beta, rho, nu))
        return wrong
    replace("financepy.models.sabr", "SABR.__init__", make)


def sabr_gap_turned():
    """financepy's volatility less twice the measured gap at its strike: the gap with the other sign."""
    def make(original):
        return lambda self, f, k, t: original(self, f, k, t) - 2 * SABR_GAPS[k]
    replace("financepy.models.sabr", "SABR.black_vol", make)


SABR_TOLERANCE = "a tenth of the gap at each strike plus 1e-12"
SABR_GAP = "nil at the money to 5.3e-3 at the 1% strike (financepy's expansion)"
SABR = [
    Fault("sabr: gap turned", "sabr_vs_peers", SABR_LABEL, SABR_TOLERANCE, SABR_GAP,
          "financepy's volatility at each strike less twice its gap there (the gap with the other sign)",
          sabr_gap_turned),
    Fault("sabr: beta", "sabr_vs_peers", SABR_LABEL, SABR_TOLERANCE, SABR_GAP, "financepy's SABR beta 0.5 read as 0.6",
          lambda: sabr_made(lambda alpha, beta, rho, nu: (alpha, 0.6, rho, nu))),
    Fault("sabr: nu and rho", "sabr_vs_peers", SABR_LABEL, SABR_TOLERANCE, SABR_GAP,
          "financepy's SABR given rho and nu in orvane's order (alpha, beta, nu, rho): rho 0.4, nu -0.3",
          lambda: sabr_made(lambda alpha, beta, rho, nu: (alpha, beta, nu, rho))),
]

EQUITY = []

HESTON_TOLERANCE = command_constant("heston_vs_financepy", "PRICE_TOLERANCE")
HESTON_FIT_GAPS = command_constant("heston_vs_financepy", "FIT_GAPS")


def heston_price_fault(name, method, label):
    return Fault(f"heston: {name}", "heston_vs_financepy", label, f"a relative {HESTON_TOLERANCE:g}",
                 "none by method (the same price; rounding and quadrature, up to 3.1e-11 for COS)",
                 f"financepy's Heston.{method} times (1 + {2 * HESTON_TOLERANCE:g}) (twice the tolerance)",
                 lambda: replace("financepy.models.heston", f"Heston.{method}", scaled(1 + 2 * HESTON_TOLERANCE)))


HESTON = [
    heston_price_fault("Lewis, analytic", "value_lewis", "analytic 144 price against value_lewis"),
    heston_price_fault("Lewis, COS", "value_lewis", "COS n=200 price against value_lewis"),
    heston_price_fault("Lewis, exp. fitting", "value_lewis", "exp. fitting price against value_lewis"),
    heston_price_fault("Lewis-Rouah", "value_lewis_rouah", "value_lewis_rouah against orvane's analytic 144"),
    heston_price_fault("Weber", "value_weber", "value_weber against orvane's analytic 144"),
    Fault("heston: fit", "heston_vs_financepy", "fitted v0, kappa, theta, sigma, rho",
          "a quarter of each parameter's gap",
          "from +5.4e-7 (theta) to +1.1e-5 (sigma), SciPy / orvane - 1",
          f"SciPy's fitted sigma times (1 + 2 x {HESTON_FIT_GAPS[3]:.4g})",
          lambda: fitted(3, 1 + 2 * HESTON_FIT_GAPS[3])),
]

EQUITY_ANALYTIC_GAPS = command_constant("equity_vs_peers", "ANALYTIC_GAPS")
EQUITY_FD_GAPS = command_constant("equity_vs_peers", "FD_GAPS")
# financepy's Black-Scholes volatility, relative, that moves its call's value up by twice the value's gap (2.5e-6):
# the call's value moves by 0.82 of itself per unit of relative volatility (its vega 37.9, times 0.2, over 9.227)
EQUITY_VOL_MOVE = -2 * EQUITY_ANALYTIC_GAPS[0] / 0.8215
# a relative volatility move that biases a Monte Carlo call by twice its check's allowance, 4 standard errors (about
# 0.024): 0.049 (vega 37.9)
EQUITY_MC_VOL_MOVE = 0.0065
# NumPy's normals scaled by this much more or less: the volatility and the forward moved, a bias of 0.050
EQUITY_MC_NORMALS = 0.005
EQUITY_MC_ALLOWANCE = "4 standard errors of the mean of 64 runs (about 0.024)"


def equity_fd_times(grid, factor):
    """financepy's black_scholes_fd value times `factor` on the `grid` x `grid` grid alone."""
    replace("financepy.models.finite_difference", "black_scholes_fd",
            scaled(factor, lambda *args, **kwargs: kwargs.get("num_samples") == grid))


def equity_kernel(change):
    """financepy's Monte Carlo kernel value_mc_numba_noanti with its arguments changed by change(list of them)."""
    def make(original):
        def wrong(*args):
            args = list(args)
            change(args)
            return original(*args)
        return wrong
    replace("financepy.models.black_scholes_mc", "value_mc_numba_noanti", make)


def equity_fd_fault(grid, sign):
    """The `grid` x `grid` value moved by twice its grid's gap, away from orvane's (sign 1) or past it (-1)."""
    gap = EQUITY_FD_GAPS[grid]
    return Fault(f"equity: fd {grid}", "equity_vs_peers", f"fd {grid}x{grid}", "a quarter of the gap",
                 f"{gap:+.5g} relative (the grids')",
                 f"financepy's {grid} x {grid} value times (1 {'+' if sign > 0 else '-'} 2 x {gap:+.5g})",
                 lambda: equity_fd_times(grid, 1 + 2 * sign * gap))


def equity_mc_fault(name, label, fault, patch):
    return Fault(f"equity: {name}", "equity_vs_peers", label, EQUITY_MC_ALLOWANCE,
                 "none by method: the Monte Carlo error alone", fault, patch)


def kernel_volatility_fault(sign):
    """financepy's kernel at a volatility that biases its value by twice the allowance, up (sign 1) or down (-1)."""
    def change(args):
        args[5] *= 1 + sign * EQUITY_MC_VOL_MOVE

    return equity_mc_fault(f"kernel volatility {sign:+d}", "mc vs financepy",
                           f"financepy's kernel at a volatility of 20% times (1 {sign * EQUITY_MC_VOL_MOVE:+g}): "
                           f"biased by {sign * 0.049:+.3f}, twice the allowance", lambda: equity_kernel(change))


def kernel_seed(args):
    args[8] = 42


def numpy_normals_fault(source, label, sign):
    """NumPy's normals from `source` wider (sign 1) or narrower (-1): a bias of twice the allowance."""
    factor = 1 + sign * EQUITY_MC_NORMALS
    words = "Generator(MT19937)" if source == "Generator" else "default_rng (PCG64)"
    return equity_mc_fault(f"numpy {source} {sign:+d}", label,
                           f"NumPy's normals from {words} times {factor:g}: a volatility of {20 * factor:.1f}%, "
                           f"biased by {sign * 0.050:+.3f}, twice the allowance",
                           lambda: numpy_normals(lambda z: z * factor, source))


EQUITY_PRICES = [
    Fault("equity: analytic volatility", "equity_vs_peers", "analytic",
          "a quarter of each value's gap plus a relative 1e-12",
          f"{EQUITY_ANALYTIC_GAPS[0]:+.4g} relative in the value (financepy's normal distribution function), up to "
          "1.3e-7 in the greeks",
          f"financepy's Black-Scholes volatility 20% times (1 + {EQUITY_VOL_MOVE:.2g}): its value twice the gap higher",
          lambda: replace("financepy.models.black_scholes", "BlackScholes.__init__",
                          argument_moved(1, lambda v: v * (1 + EQUITY_VOL_MOVE)))),
    equity_fd_fault(100, 1),
    equity_fd_fault(200, -1),
    equity_fd_fault(800, 1),
    kernel_volatility_fault(1),
    kernel_volatility_fault(-1),
    equity_mc_fault("kernel seed", "mc vs financepy", "financepy's kernel ignoring its seed (42 each run)",
                    lambda: equity_kernel(kernel_seed)),
    numpy_normals_fault("Generator", "mc vs numpy", 1),
    numpy_normals_fault("Generator", "mc vs numpy", -1),
    numpy_normals_fault("default_rng", "mc vs numpy default_rng", 1),
    numpy_normals_fault("default_rng", "mc vs numpy default_rng", -1),
]

GJR_REPL_GAP = command_constant("gjr_variance_vs_peers", "REPL_GAP")
# NumPy's normals scaled by this much more or less: a bias of the GJR-GARCH call of about 0.05, twice its check's
# allowance (4 standard errors, about 0.025): measured, the mean of the 64 runs moves by +0.052 and -0.051
GJR_NORMALS = 0.02


def same_shocks(z):
    """Both rows of a (2, paths) draw the first one's: the variance's own shock moves with the price's."""
    if z.ndim == 2:
        z[1] = z[0]
    return z


def first_nan(z):
    z.flat[0] = float("nan")
    return z


GJR_ALLOWANCE = "4 standard errors of the mean of 64 runs (about 0.025)"


def gjr_normals_fault(sign):
    """NumPy's normals wider (sign 1) or narrower (-1): a bias of twice the allowance."""
    factor = 1 + sign * GJR_NORMALS
    return Fault(f"gjr: normals {sign:+d}", "gjr_variance_vs_peers", "gjr mc", GJR_ALLOWANCE,
                 "none by method: the Monte Carlo error alone (analytic 5.8813 against the diffusion 5.8816)",
                 f"NumPy's normals from Generator(MT19937) times {factor:g}: biased by about {sign * 0.05:+.2f}, "
                 "twice the allowance", lambda: numpy_normals(lambda z: z * factor))


GJR_VARIANCE = [
    gjr_normals_fault(1),
    gjr_normals_fault(-1),
    Fault("gjr: correlation", "gjr_variance_vs_peers", "gjr mc", GJR_ALLOWANCE,
          "none by method: the Monte Carlo error alone",
          "NumPy's variance shock drawn from the price's own normal (correlation 1 in place of the model's)",
          lambda: numpy_normals(same_shocks)),
    Fault("gjr: NaN", "gjr_variance_vs_peers", "gjr mc", "a number", "none: NaN guard",
          "one NaN among NumPy's normals (the first path's first step)", lambda: numpy_normals(first_nan)),
    Fault("gjr: replication volatility", "gjr_variance_vs_peers", "var repl",
          "a relative 2.2e-5 (a quarter of the gap)",
          f"{GJR_REPL_GAP:+.3g} relative (the weightings')",
          f"financepy's volatilities 20% times (1 {GJR_REPL_GAP:+.3g}): its variance twice the gap lower",
          lambda: replace("financepy.market.volatility.equity_vol_curve", "EquityVolCurve.__init__",
                          argument_moved(2, lambda vols: vols * (1 + GJR_REPL_GAP)))),
]

CHART_GAPS = command_constant("chart_vs_talib", "GAPS")
CHART_MARGIN = command_constant("chart_vs_talib", "MARGIN")
CHART_STARTS = {"MACD": 483, "ATR": 554, "ADX": 704}  # the bars the command compares them from, at 10^6 bars
CHART_STRETCH = 500_000  # where a fault over a stretch of bars begins


def talib_changed(function, change, output=None):
    """TA-Lib's `function` with change(values, args, the original function) in place of its output (of output
    number `output`, where it returns several)."""
    import numpy as np

    def make(original):
        def wrong(*args, **kwargs):
            out = original(*args, **kwargs)
            if output is None:  # every output: a tuple of them stays one
                return tuple(change([np.array(o) for o in out], args, original)) if isinstance(out, tuple) else \
                    change(np.array(out), args, original)
            out = list(out)
            out[output] = change(np.array(out[output]), args, original)
            return tuple(out)
        return wrong
    replace("talib", function, make)


def times(factor):
    return lambda values, args, original: values * factor


def with_nan(values, args, original):
    values[len(values) // 2] = float("nan")
    return values


def macd_slow_period_longer(values, args, original):
    """MACD's three lines with a slow period of 27 over 1,000 bars: the change a caller's wrong period makes."""
    longer = original(args[0], args[1], args[2] + 1, args[3])
    for line, other in zip(values, longer):
        line[CHART_STRETCH:CHART_STRETCH + 1000] = other[CHART_STRETCH:CHART_STRETCH + 1000]
    return values


def reseeded(lookback):
    """A TA-Lib function of (high, low, close, period) seeded afresh at bar CHART_STRETCH: its output from there on
    that of the bars from there on, as a series that starts there (its first `lookback` bars undefined)."""
    def change(values, args, original):
        high, low, close, period = args
        again = original(high[CHART_STRETCH:], low[CHART_STRETCH:], close[CHART_STRETCH:], period)
        values[CHART_STRETCH + lookback:] = again[lookback:]
        return values
    return change


def chart_fault(name, label, gap_key, fault, patch):
    gap = CHART_GAPS[gap_key]
    tolerance = f"{CHART_MARGIN:g} times the gap" if gap else f"{CHART_MARGIN:g} units in the last place"
    return Fault(f"chart: {name}", "chart_vs_talib", label, tolerance, f"{gap:.3g} (measured at 10^6 bars)", fault,
                 patch)


def talib_words(function, output):
    """TA-Lib's `function` (its output `output`, where it returns several) in words."""
    names = {"BBANDS": ("upper band", "middle band", "lower band"), "MACD": ("line", "signal", "histogram")}
    return f"TA-Lib's {function}" + ("" if output is None else f" {names[function][output]}")


def chart_nan(indicator, function, output=None):
    return Fault(f"chart: {indicator} NaN", "chart_vs_talib", f"{indicator}, every defined bar",
                 "a number at every bar", "none: NaN guard", f"{talib_words(function, output)} NaN at bar 500,000",
                 lambda: talib_changed(function, with_nan, output))


def chart_twice_the_gap(name, label, gap_key, function, output=None):
    gap = CHART_GAPS[gap_key]
    return chart_fault(name, label, gap_key, f"{talib_words(function, output)} times (1 + 2 x {gap:.3g})",
                       lambda: talib_changed(function, times(1 + 2 * gap), output))


def macd_twice_the_gap(line, output):
    gap = CHART_GAPS[f"MACD {line}"]
    return chart_fault(f"MACD {line}", f"MACD {line} from bar {CHART_STARTS['MACD']}", f"MACD {line}",
                       f"TA-Lib's MACD {line} plus 2 x {gap:.3g} of each bar's |close|",
                       lambda: talib_changed("MACD", lambda values, args, original: values + 2 * gap * abs(args[0]), output))


# TA-Lib's outputs in the command's checks, where they return several: BBANDS (upper, middle, lower), MACD (line,
# signal, histogram). The allocator state does not touch a check: the faults run the command in its default state
# (kept) alone.
CHART = [
    chart_nan("SMA", "SMA"),
    chart_nan("EMA", "EMA"),
    chart_nan("RSI", "RSI"),
    chart_nan("Bollinger bands", "BBANDS", 2),
    chart_nan("MACD", "MACD", 1),
    chart_nan("ATR", "ATR"),
    chart_nan("ADX", "ADX"),
    chart_nan("Williams %R", "WILLR"),
    chart_nan("OBV", "OBV"),
    chart_twice_the_gap("SMA", "SMA (running sum)", "SMA (running sum)", "SMA"),
    chart_twice_the_gap("EMA", "EMA", "EMA", "EMA"),
    chart_twice_the_gap("RSI", "RSI", "RSI", "RSI"),
    chart_twice_the_gap("Bollinger middle", "Bollinger middle", "Bollinger middle", "BBANDS", 1),
    chart_twice_the_gap("Bollinger upper", "Bollinger upper", "Bollinger upper", "BBANDS", 0),
    chart_twice_the_gap("Bollinger lower", "Bollinger lower", "Bollinger lower", "BBANDS", 2),
    macd_twice_the_gap("line", 0),
    macd_twice_the_gap("signal", 1),
    macd_twice_the_gap("histogram", 2),
    chart_fault("MACD slow period", f"MACD line from bar {CHART_STARTS['MACD']}", "MACD line",
                "TA-Lib's MACD with a slow period of 27 in place of 26 over bars 500,000 to 500,999",
                lambda: talib_changed("MACD", macd_slow_period_longer)),
    chart_twice_the_gap("ATR", f"ATR from bar {CHART_STARTS['ATR']}", "ATR", "ATR"),
    chart_fault("ATR seed", f"ATR from bar {CHART_STARTS['ATR']}", "ATR",
                "TA-Lib's ATR seeded afresh at bar 500,000 (the mean of the 14 true ranges after it)",
                lambda: talib_changed("ATR", reseeded(14))),
    chart_fault("true range", "true range from bar 1", "true range from bar 1",
                "TA-Lib's true range as the high less the low (the previous close left out)",
                lambda: talib_changed("TRANGE", lambda values, args, original: args[0] - args[1])),
    chart_twice_the_gap("ADX", f"ADX from bar {CHART_STARTS['ADX']}", "ADX", "ADX"),
    chart_fault("ADX seed", f"ADX from bar {CHART_STARTS['ADX']}", "ADX",
                "TA-Lib's ADX seeded afresh at bar 500,000",
                lambda: talib_changed("ADX", reseeded(27))),
    chart_twice_the_gap("+DI", f"+DI from bar {CHART_STARTS['ADX']}", "+DI", "PLUS_DI"),
    chart_fault("Williams %R", "Williams %R off flat windows", "Williams %R off flat windows",
                "TA-Lib's Williams %R on the scale 0 to 100 (the stochastic's) in place of -100 to 0",
                lambda: talib_changed("WILLR", lambda values, args, original: values + 100.0)),
    chart_fault("OBV", "OBV = TA-Lib OBV - first volume", "OBV = TA-Lib OBV - first volume",
                "TA-Lib's OBV started from 0 (orvane's convention) in place of the first volume",
                lambda: talib_changed("OBV", lambda values, args, original: values - args[1][0])),
]

GARCH = []


FAULTS = [*MINIMIZE, *GLOBAL, *SOBOL, *RANDOM, *SIMULATE, *INFLATION, *YOY_STRIP, *BOOTSTRAP, *CDS, *BOND,
          *CAPFLOOR, *SWAPTION, *SABR, *EQUITY, *EQUITY_PRICES, *HESTON, *GJR_VARIANCE, *CHART, *GARCH]


def fault_named(name):
    for fault in FAULTS:
        if fault.name == name:
            return fault
    sys.exit(f"faults: no fault {name!r} (faults.py list names them)")


QUICK_REPEAT = "1"


def command_line(command, build):
    """The script of `command` and its arguments for a fault run: those bench/figures.py's COMMANDS gives it, with
    --repeat QUICK_REPEAT and the build `build` (a build COMMANDS names, build/bench, is taken from beside it); a
    script of bench/ that COMMANDS does not name runs with the build alone."""
    for name, script, args in COMMANDS:
        if name == command:
            break
    else:
        script, args = command, []
    path = ROOT / "bench" / f"{script}.py"
    if not path.is_file():
        sys.exit(f"faults: no command {command!r} (neither in bench/figures.py's COMMANDS nor a script of bench/)")
    out, build_args = [], ["--build", build]
    for option, value in zip(args[::2], args[1::2]):  # COMMANDS gives options and their values in pairs
        if option == "--build":
            build_args = ["--build", str(Path(build).parent / Path(value).name)]
        else:
            out += [option, QUICK_REPEAT if option == "--repeat" else value]
    return path, build_args + out


def inject(name, build):
    """Applies fault `name` in this process and runs its command here, as `python bench/SCRIPT.py ARGS` would."""
    fault = fault_named(name)
    script, args = command_line(fault.command, build)
    fault.patch()
    sys.argv = [str(script), *args, *fault.args]
    runpy.run_path(str(script), run_name="__main__")


def failed_line(output, label):
    """The command's line saying that check `label` failed (or that its peer failed while timed), or None. The label
    must end where the line's label ends (at its colon): a label that begins another one does not find it."""
    found = re.search(r"(?:^|\s)(peer (?:check failed|failed while timed): " + re.escape(label) + r":.*)$", output,
                      re.M)
    return found.group(1) if found else None


def check_failed(output, status, label):
    """Whether the command's output says the check `label` failed (or its peer failed while timed), and it exited
    with a non-zero status."""
    return status != 0 and failed_line(output, label) is not None


DEFAULT_TIMEOUT = 600.0  # seconds a faulty command may run before its row says NO


def run_one(fault, build, timeout=DEFAULT_TIMEOUT, core=None):
    """(whether the check failed its fault, the command's failed-check line for that label, or else its line of
    that check, or its last line). The command runs in a child process, pinned to `core` where given, and is stopped
    after `timeout` seconds: a check that did not fail by then passed its fault."""
    command = [sys.executable, str(ROOT / "bench" / "faults.py"), "inject", fault.name, "--build", build]
    if core is not None:
        command = ["taskset", "-c", str(core), *command]
    try:
        done = subprocess.run(command, cwd=ROOT, capture_output=True, text=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        return False, f"stopped after {timeout:g} s: the command did not finish"
    output = done.stdout + done.stderr
    line = failed_line(output, fault.check)
    if line is None:
        found = re.search(r"^peer checked: " + re.escape(fault.check) + r":.*$", output, re.M)
        line = found.group(0) if found else (output.strip().splitlines() or ["(no output)"])[-1]
    return check_failed(output, done.returncode, fault.check), line


def stated(line, fallback):
    """The tolerance as the command's failed-check line states it ("..., more than TOLERANCE; no ratio"), or
    `fallback`; and how far apart the line says the values were ("apart by X"), or ""."""
    tolerance = re.search(r"more than (.*); no ratio$", line)
    apart = re.search(r"apart by ([^ ,;:]+)", line)
    return (tolerance.group(1) if tolerance else fallback), (f": apart by {apart.group(1)}" if apart else "")


def run(args):
    chosen = [f for f in FAULTS if not args.only or f.command in args.only]
    if not chosen:
        sys.exit("faults: no fault chosen")
    passed = []
    print("| command | check | tolerance | gap it guards | fault | check failed |")
    print("| --- | --- | --- | --- | --- | --- |")
    for fault in chosen:
        failed, line = run_one(fault, args.build, args.timeout, args.core)
        if not failed:
            passed.append((fault, line))
        tolerance, apart = stated(line, fault.tolerance) if failed else (fault.tolerance, "")
        print(f"| `{fault.command}` | {fault.check} | {tolerance} | {fault.gap} | {fault.fault} | "
              f"{'yes' + apart if failed else 'NO'} |", flush=True)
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
    r.add_argument("--timeout", type=float, default=DEFAULT_TIMEOUT,
                   help=f"seconds a command may run before its row says NO (default {DEFAULT_TIMEOUT:g})")
    r.add_argument("--core", type=int, help="pin each command to this core (taskset)")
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
