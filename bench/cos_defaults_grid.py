"""Where CosHestonEngine's defaults (l=16, n=200) fall short: their error over a grid of Heston options, against a
reference the engines do not share.

Market: evaluation date 15 January 2024, spot 100, r 3%, q 1% (flat, continuously compounded), Actual/365 Fixed.
Heston v0 0.04, kappa 1, theta 0.06, and over the grid:
  expiry  7, 30, 365 and 1826 days (15 January 2029) after the evaluation date;
  rho     -0.99, -0.7, 0, 0.7, 0.99;
  sigma   0.3, 0.6, 1, 1.5;
  option  puts struck at 50, 70, 85, 95 and 100, calls struck at 100, 105, 115, 125, 150 and 200.

Each option is priced by CosHestonEngine at (l, n) = (16, 200), the defaults; (64, 4000) and (128, 8000), both
doubled; (64, 16000), then (64, 32000), n alone doubled, and (128, 32000), both doubled; and by the analytic engine at
order 192 (VanillaOption.price_heston). A price an engine refuses is counted as refused. The reference is Lewis's
single integral of the Heston characteristic function of ln(S_T / F) (the rotation-free form of Albrecher et al.,
2007):

    call = D (F - sqrt(F K) / pi * int_0^inf Re[exp(i u x) phi(u - i/2)] / (u^2 + 1/4) du),  x = ln(F / K),

put = call - D (F - K), integrated here with NumPy on Gauss-Legendre panels (16 nodes, panel widths halved until
two widths agree to 1e-13 in the integral, cut where the integrand has fallen below 1e-19). The error of an engine
is its price less the reference, over the spot; c4/c2**2 is the COS engine's inspectors' c4(t) / c2(t)**2.

The table gives, for each expiry and rho (44 options each), the error at the defaults largest in size (its sign
kept), that option and its c4/c2**2, how many options the defaults refuse, the smallest c4/c2**2 of the options
whose error at the defaults is 1e-8 of the spot or more, and the largest error in size at (64, 4000). The lines
after it give, over the grid, the refusals of each engine, how many of those errors of 1e-8 or more are too high
and too low, the largest error at the defaults where c4/c2**2 is at most 3, the largest error at (64, 4000) and at
(64, 16000) with their largest moves to the settings doubled after them, the analytic engine's largest error, and
the reference's largest change at its last halving of the panels.

--cases prints the three options of the page's example (docs/fourier-engines.md) with the reference, and the same
integral by mpmath at 30 digits. --check checks the reference against Black-Scholes' price at volatility
sqrt(theta) for Heston with v0 = theta, rho 0 and sigma 1e-3 (1e-6 by mpmath), where the gap falls as sigma^2, and
against mpmath's 30-digit integral on the options of largest error of COS (16, 200), COS (64, 16000) and the
analytic engine (mpmath is a peer: only --cases and --check need it). --rows prints every option of the grid.

usage: bench/.peers/bin/python bench/cos_defaults_grid.py [--build DIR] [--rows | --cases | --check]
"""

import argparse
import math

import numpy as np

import heston_reference
from benchkit import add_build_argument, use_build_from_argv

use_build_from_argv()  # before orvane is imported

from orvane import OrvaneError, Settings  # noqa: E402
from orvane.instruments import OptionType, VanillaOption  # noqa: E402
from orvane.models import HestonModel  # noqa: E402
from orvane.pricingengines import CosHestonEngine  # noqa: E402
from orvane.processes import HestonProcess  # noqa: E402
from orvane.time import Date, DayCounter  # noqa: E402

SPOT, R, Q = 100.0, 0.03, 0.01
V0, KAPPA, THETA = 0.04, 1.0, 0.06
DAYS = [7, 30, 365, 1826]
RHOS = [-0.99, -0.7, 0.0, 0.7, 0.99]
SIGMAS = [0.3, 0.6, 1.0, 1.5]
OPTIONS = [("put", k) for k in (50.0, 70.0, 85.0, 95.0, 100.0)] + [("call", k) for k in (100.0, 105.0, 115.0,
                                                                                          125.0, 150.0, 200.0)]
# the defaults; 4x the width at 20x the terms, then both doubled; 4x the width at 80x the terms, then the terms
# doubled, then both
COS_SETTINGS = [(16.0, 200), (64.0, 4000), (128.0, 8000), (64.0, 16000), (64.0, 32000), (128.0, 32000)]
FLAGGED_TEXT = "1e-8"
FLAGGED_ERROR = float(FLAGGED_TEXT)
# the page's example: (v0, kappa, theta, sigma, rho), option, days
PAGE_CASES = [((0.04, 1.0, 0.06, 0.6, -0.99), ("call", 125.0), 365),
              ((0.04, 1.0, 0.06, 0.6, 0.99), ("call", 200.0), 30),
              ((0.04, 1.0, 0.06, 1.0, 0.99), ("put", 95.0), 30)]

NODES, WEIGHTS = np.polynomial.legendre.leggauss(16)


# ---- the reference: Lewis's integral on Gauss-Legendre panels ----------------------------------------------------

def heston_chf(z, t, v0, kappa, theta, sigma, rho, lib=np):
    """E[exp(i z ln(S_T / F))] under Heston, at complex z (an array for NumPy, a number for mpmath)."""
    return heston_reference.heston_chf(z, t, kappa, theta, sigma, rho, v0, lib=lib)


def integrand(u, x, t, heston, lib=np):
    return (lib.exp(1j * u * x) * heston_chf(u - 0.5j, t, *heston, lib=lib)).real / (u * u + 0.25)


def cut_off(t, heston, floor=1e-19):
    """A u past which the integrand's modulus stays below `floor`: twice the last point of a geometric scan above
    it. The Heston characteristic function decays at least exponentially for large u."""
    u = np.geomspace(1e-2, 1e8, 641)
    above = np.flatnonzero(np.abs(heston_chf(u - 0.5j, t, *heston)) / (u * u + 0.25) > floor)
    if above.size and above[-1] == u.size - 1:
        raise ValueError(f"the characteristic function has not decayed by u = 1e8 (t = {t}, {heston})")
    return 2.0 * u[above[-1]] if above.size else 1.0


def panels(x, t, heston, upper, width):
    count = max(1, math.ceil(upper / width))
    left = np.arange(count) * (upper / count)
    half = 0.5 * upper / count
    u = (left[:, None] + half * (NODES[None, :] + 1.0)).ravel()
    return half * float(np.sum(integrand(u, x, t, heston) * np.tile(WEIGHTS, count)))


def lewis_integral(x, t, heston, tolerance=1e-13, most_panels=1_000_000):
    """The integral and the change of its last halving of the panel widths."""
    upper = cut_off(t, heston)
    width = min(2.0, math.pi / abs(x)) if x else 2.0
    previous = panels(x, t, heston, upper, width)
    while True:
        width /= 2.0
        if upper / width > most_panels:
            raise ValueError(f"no convergence to {tolerance:g} on {most_panels} panels (x = {x}, t = {t}, {heston})")
        value = panels(x, t, heston, upper, width)
        if abs(value - previous) < tolerance:
            return value, abs(value - previous)
        previous = value


def reference(kind, strike, t, heston, r=R, q=Q, spot=SPOT, tolerance=1e-13):
    """The option's value by Lewis's integral, and its change at the quadrature's last halving."""
    discount = math.exp(-r * t)
    forward = spot * math.exp((r - q) * t)
    integral, step = lewis_integral(math.log(forward / strike), t, heston, tolerance)
    scale = discount * math.sqrt(forward * strike) / math.pi
    call = discount * forward - scale * integral
    return (call if kind == "call" else call - discount * (forward - strike)), scale * step


def reference_mp(kind, strike, t, heston, r=R, q=Q, spot=SPOT, digits=30):
    """The same integral by mpmath at `digits` digits, on the same cut and panels of half the width."""
    import mpmath as mp

    mp.mp.dps = digits
    t_mp, (v0, kappa, theta, sigma, rho) = mp.mpf(t), [mp.mpf(p) for p in heston]
    discount = mp.exp(-r * t_mp)
    forward = spot * mp.exp((mp.mpf(r) - q) * t_mp)
    x = mp.log(forward / strike)
    upper = mp.mpf(cut_off(t, heston, floor=1e-25))
    width = min(mp.mpf(1), mp.pi / abs(x)) if x else mp.mpf(1)
    count = int(mp.ceil(upper / width))
    parameters = (v0, kappa, theta, sigma, rho)
    integral = mp.quad(lambda u: integrand(u, x, t_mp, parameters, lib=mp), mp.linspace(0, upper, count + 1),
                       method="gauss-legendre")
    call = discount * (forward - mp.sqrt(forward * strike) / mp.pi * integral)
    return float(call if kind == "call" else call - discount * (forward - strike))


def black_scholes(kind, strike, t, vol, r=R, q=Q, spot=SPOT):
    forward = spot * math.exp((r - q) * t)
    std = vol * math.sqrt(t)
    d1 = math.log(forward / strike) / std + 0.5 * std
    n = lambda y: 0.5 * math.erfc(-y / math.sqrt(2.0))  # noqa: E731
    call = math.exp(-r * t) * (forward * n(d1) - strike * n(d1 - std))
    return call if kind == "call" else call - math.exp(-r * t) * (forward - strike)


# ---- the engines -----------------------------------------------------------------------------------------------

class Market:
    def __init__(self):
        self.today = Date(15, 1, 2024)
        self.settings = Settings()
        self.settings.set_evaluation_date(self.today)
        self.dc = DayCounter.actual365_fixed()

    def model(self, heston):
        v0, kappa, theta, sigma, rho = heston
        return HestonModel(HestonProcess(R, Q, SPOT, v0, kappa, theta, sigma, rho, self.today, self.dc))

    def engines(self, kind, strike, days, heston):
        """The inspectors' c4/c2**2, the COS prices at COS_SETTINGS and the analytic one at order 192 (None where
        refused)."""
        model = self.model(heston)
        kind_enum = OptionType.Call if kind == "call" else OptionType.Put
        option = VanillaOption(kind_enum, strike, self.today + days, self.settings)
        t = days / 365.0
        inspector = CosHestonEngine(model)
        prices = [priced(lambda: option.price_cos_heston(CosHestonEngine(model, l, n))) for l, n in COS_SETTINGS]
        return inspector.c4(t) / inspector.c2(t) ** 2, prices, priced(lambda: option.price_heston(model, 192))


def priced(price):
    try:
        return price()
    except OrvaneError:
        return None


def grid_rows(market):
    rows = []
    for days in DAYS:
        for rho in RHOS:
            for sigma in SIGMAS:
                heston = (V0, KAPPA, THETA, sigma, rho)
                for kind, strike in OPTIONS:
                    kurtosis, cos, analytic = market.engines(kind, strike, days, heston)
                    value, step = reference(kind, strike, days / 365.0, heston)
                    rows.append(dict(days=days, rho=rho, sigma=sigma, kind=kind, strike=strike, kurtosis=kurtosis,
                                     cos=cos, analytic=analytic, reference=value, step=step))
    return rows


def error(price, row):
    return None if price is None else (price - row["reference"]) / SPOT


def largest(values):
    values = [abs(v) for v in values if v is not None]
    return max(values) if values else float("nan")


# ---- output ----------------------------------------------------------------------------------------------------

def option_text(row):
    return f"sigma {row['sigma']:g}, {row['kind']} {row['strike']:g}"


def worst(rows, setting):
    """The option whose error at COS_SETTINGS[setting] is largest in size, and that error (None if none is priced)."""
    priced_rows = [row for row in rows if row["cos"][setting] is not None]
    if not priced_rows:
        return None, None
    row = max(priced_rows, key=lambda row: abs(error(row["cos"][setting], row)))
    return row, error(row["cos"][setting], row)


def moved(rows, setting, other):
    """The largest move, over the spot, from COS_SETTINGS[setting] to COS_SETTINGS[other] where both price."""
    return largest(None if None in (row["cos"][setting], row["cos"][other]) else
                   (row["cos"][other] - row["cos"][setting]) / SPOT for row in rows)


def setting_text(setting):
    l, n = COS_SETTINGS[setting]
    return f"({l:g}, {n})"


def where(row):
    return f"{row['days']} days, rho {row['rho']:g}, {option_text(row)}"


def print_table(rows):
    print("| expiry (days) | rho | error / spot at (16, 200), largest in size | option | c4/c2**2 | "
          f"refused at (16, 200) | smallest c4/c2**2 of an error of {FLAGGED_TEXT} or more | "
          "largest abs(error) / spot at (64, 4000) |")
    print("| --- | --- | --- | --- | --- | --- | --- | --- |")
    for days in DAYS:
        for rho in RHOS:
            group = [row for row in rows if row["days"] == days and row["rho"] == rho]
            row, default = worst(group, 0)
            flagged = [r["kurtosis"] for r in group if abs(error(r["cos"][0], r) or 0.0) >= FLAGGED_ERROR]
            print(f"| {days} | {rho:g} | {default:+.1e} | {option_text(row)} | {row['kurtosis']:.1f} | "
                  f"{sum(r['cos'][0] is None for r in group)} | {f'{min(flagged):.1f}' if flagged else 'none'} | "
                  f"{largest(error(r['cos'][1], r) for r in group):.1e} |")
    print()
    print(f"{len(rows)} options; refused: " + ", ".join(
        f"COS {setting_text(i)} {sum(row['cos'][i] is None for row in rows)}" for i in range(len(COS_SETTINGS))) +
        f", analytic 192 {sum(row['analytic'] is None for row in rows)}")
    errors = [error(row["cos"][0], row) for row in rows]
    errors = [e for e in errors if e is not None and abs(e) >= FLAGGED_ERROR]
    print(f"errors at (16, 200) of {FLAGGED_TEXT} of the spot or more: {sum(e > 0 for e in errors)} too high, "
          f"{sum(e < 0 for e in errors)} too low")
    calm = [row for row in rows if row["kurtosis"] <= 3.0]
    row, calm_error = worst(calm, 0)
    print(f"options with c4/c2**2 at most 3: {len(calm)}; error / spot at (16, 200) largest in size among them "
          f"{calm_error:+.1e} ({where(row)}, c4/c2**2 {row['kurtosis']:.2f})")
    for setting, others in ((1, (2,)), (3, (4, 5))):
        row, wide = worst(rows, setting)
        print(f"COS {setting_text(setting)}: error / spot largest in size {wide:+.1e} ({where(row)}); largest move "
              "to " + ", ".join(f"{setting_text(other)} {moved(rows, setting, other):.1e}" for other in others))
    row, analytic = max(((row, error(row["analytic"], row)) for row in rows if row["analytic"] is not None),
                        key=lambda pair: abs(pair[1]))
    print(f"analytic, order 192: error / spot largest in size {analytic:+.1e} ({where(row)})")
    step = max(row["step"] for row in rows) / SPOT
    print(f"the reference's largest change at its last halving, over the spot: {step:.1e}")


def print_rows(rows):
    print("days rho sigma option c4/c2**2 reference, then error / spot at COS " +
          " ".join(f"({l:g},{n})" for l, n in COS_SETTINGS) + " and analytic 192")
    for row in rows:
        errors = [error(p, row) for p in row["cos"] + [row["analytic"]]]
        print(f"{row['days']} {row['rho']:g} {row['sigma']:g} {row['kind']} {row['strike']:g} {row['kurtosis']:.2f} "
              f"{row['reference']:.6e} " + " ".join("refused" if e is None else f"{e:+.2e}" for e in errors))


def print_cases(market):
    for heston, (kind, strike), days in PAGE_CASES:
        kurtosis, cos, analytic = market.engines(kind, strike, days, heston)
        value, _ = reference(kind, strike, days / 365.0, heston)
        print(f"{heston}, {kind} at {strike:g}, {days} days: c4/c2**2 {kurtosis:.2f}")
        print("  COS " + ", ".join(f"({l:g}, {n}) {p:.5g}" for (l, n), p in zip(COS_SETTINGS, cos)))
        print(f"  analytic, order 192: {analytic:.5g}; reference {value:.5g}, "
              f"by mpmath at 30 digits {reference_mp(kind, strike, days / 365.0, heston):.5g}")


def check_reference(rows, count=4):
    # Near sigma = 0 the characteristic function's kappa theta / sigma^2 terms cancel, losing some 1e-11 relative
    # in doubles: NumPy's integral at sigma 1e-3, to 1e-10, and mpmath's at sigma 1e-6
    print("Black-Scholes at volatility sqrt(theta) against Heston with v0 = theta and rho 0: reference - "
          "Black-Scholes, over the spot, largest in size over the options of the grid (NumPy, sigma 1e-3) and over "
          "the put at 70 and the calls at 100 and 125 (mpmath at 30 digits, sigma 1e-6)")
    for days in DAYS:
        t, bs_heston = days / 365.0, (THETA, KAPPA, THETA, 1e-3, 0.0)
        gaps = [(reference(kind, strike, t, bs_heston, tolerance=1e-10)[0]
                 - black_scholes(kind, strike, t, math.sqrt(THETA))) / SPOT for kind, strike in OPTIONS]
        gaps_mp = [(reference_mp(kind, strike, t, (THETA, KAPPA, THETA, 1e-6, 0.0))
                    - black_scholes(kind, strike, t, math.sqrt(THETA))) / SPOT
                   for kind, strike in (("put", 70.0), ("call", 100.0), ("call", 125.0))]
        print(f"  {days} days: NumPy {largest(gaps):.1e}, mpmath {largest(gaps_mp):.1e}")
    picks = {}
    for label, price in (("COS (16, 200)", lambda row: row["cos"][0]), ("COS (64, 16000)", lambda row: row["cos"][3]),
                         ("the analytic engine", lambda row: row["analytic"])):
        ranked = sorted((row for row in rows if price(row) is not None), key=lambda row: -abs(error(price(row), row)))
        for row in ranked[:count]:
            picks.setdefault(where(row), (row, []))[1].append(label)
    print(f"mpmath at 30 digits on the {count} options of largest error of each engine: reference - mpmath, "
          "over the spot")
    for text, (row, labels) in picks.items():
        heston = (V0, KAPPA, THETA, row["sigma"], row["rho"])
        value = reference_mp(row["kind"], row["strike"], row["days"] / 365.0, heston)
        print(f"  {text} (largest of {', '.join(labels)}): {(row['reference'] - value) / SPOT:+.1e}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    add_build_argument(parser)
    what = parser.add_mutually_exclusive_group()
    what.add_argument("--rows", action="store_true", help="print every option of the grid")
    what.add_argument("--cases", action="store_true", help="print the page's three options, mpmath's reference too")
    what.add_argument("--check", action="store_true", help="check the reference against Black-Scholes and mpmath")
    args = parser.parse_args()
    market = Market()
    if args.cases:
        print_cases(market)
        return
    rows = grid_rows(market)
    if args.rows:
        print_rows(rows)
    elif args.check:
        check_reference(rows)
    else:
        print_table(rows)


if __name__ == "__main__":
    main()
