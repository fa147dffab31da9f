#!/usr/bin/env python3
"""Derives the closed forms of the first four cumulants of the Heston log-return.

One-off tool (not a build or test dependency; needs sympy and mpmath). The
cumulant generating function of X_t = ln(S_t / F(t)) is A(t) + v0 B(t) with

    B' = (w^2 - w)/2 + (rho sigma w - kappa) B + sigma^2 B^2 / 2,   B(0) = 0,
    A' = kappa theta B,                                          A(0) = 0.

Expanding B = sum_n b_n(t) w^n and A = sum_n a_n(t) w^n, every coefficient
obeys a linear equation b_n' = -kappa b_n + f_n(t), f_n built from b_1 ..
b_{n-1}, solved with the integrating factor e^{kappa t}; then
a_n = kappa theta int_0^t b_n and c_n = n! (a_n + v0 b_n).

The script checks that c1, c2, c3 equal the closed forms the COS engine uses,
prints c4 as P4 / (64 kappa^7 e^{4 kappa t}) with P4 grouped by powers of
e^{kappa t}, and checks all four against high-precision finite differences of
ln phi(-i w) at w = 0 (phi by the closed form of heston_chf.cpp).

Usage: python3 tools/derive_heston_cumulants.py
"""
import math
import re

import mpmath as mp
import sympy as sp

kappa, sigma = sp.symbols("kappa sigma", positive=True)
theta, v0, t, s = sp.symbols("theta v0 t s", positive=True)
rho = sp.symbols("rho", real=True)
E1 = sp.exp(kappa * t)
E2 = sp.exp(2 * kappa * t)
E3 = sp.exp(3 * kappa * t)


def solve_coefficients(order):
    """b_n(t) and a_n(t) for n = 1..order."""
    b = {0: sp.Integer(0)}
    a = {}
    for n in range(1, order + 1):
        forcing = sp.Integer(0)
        if n == 1:
            forcing += sp.Rational(-1, 2)
        if n == 2:
            forcing += sp.Rational(1, 2)
        forcing += rho * sigma * b[n - 1]
        forcing += sigma**2 / 2 * sum(b[i] * b[n - i] for i in range(1, n))
        forcing = sp.expand(forcing.subs(t, s))
        bn = sp.exp(-kappa * t) * sp.integrate(sp.expand(sp.exp(kappa * s) * forcing), (s, 0, t), conds="none")
        b[n] = sp.expand(sp.simplify(bn))
        a[n] = sp.expand(kappa * theta * sp.integrate(b[n].subs(t, s), (s, 0, t), conds="none"))
    return a, b


def printed_forms():
    """c1, c2, c3 as the COS engine writes them."""
    c1 = (v0 - theta + E1 * (theta - kappa * theta * t - v0)) / (2 * kappa * E1)
    c2 = (sigma**2 * (theta - 2 * v0)
          + E2 * (2 * kappa * sigma * (theta * sigma * t + 8 * theta * rho - 4 * rho * v0)
                  + sigma**2 * (2 * v0 - 5 * theta) + 8 * kappa**3 * theta * t
                  - 8 * kappa**2 * (theta + theta * sigma * rho * t - v0))
          + 4 * E1 * (kappa * sigma * (sigma * t * (theta - v0) + 2 * rho * (v0 - 2 * theta)) + theta * sigma**2
                      - 2 * kappa**2 * (theta - v0) * (sigma * rho * t - 1))) / (8 * kappa**3 * E2)
    t1 = (sigma**2 * (theta - v0) - 2 * kappa**2 * (theta - 2 * v0) * (sigma * rho * t - 1)
          + kappa * sigma * (6 * rho * v0 + sigma * theta * t - 4 * theta * rho - 2 * sigma * v0 * t))
    t2 = (2 * kappa**2 * sigma * (theta * (sigma**2 * t**2 + 24 * rho**2 + 8 - 16 * sigma * rho * t)
                                  - v0 * (sigma**2 * t**2 + 8 * rho**2 - 8 * sigma * rho * t))
          + sigma**3 * (5 * theta + v0) + 2 * kappa * sigma**2 * (sigma * t * (3 * theta - v0) - 16 * theta * rho)
          + 8 * kappa**4 * rho * t * (theta - v0) * (sigma * rho * t - 2)
          + 8 * kappa**3 * (v0 * rho * (sigma**2 * t**2 + 2) + 2 * sigma * rho**2 * t * (2 * theta - v0)
                            + 2 * sigma * t * (theta - v0) - theta * rho * (sigma**2 * t**2 + 4)))
    t3 = (2 * theta * (3 * kappa * sigma**2 * (sigma * t + 20 * rho) - 11 * sigma**3 - 24 * kappa**4 * rho * t
                       - 6 * kappa**2 * sigma * (3 * rho * (sigma * t + 4 * rho) + 5)
                       + 12 * kappa**3 * (sigma * t + 2 * rho * (sigma * rho * t + 2)))
          - 6 * v0 * (2 * kappa * rho - sigma) * (sigma**2 + 4 * kappa**2 - 4 * kappa * sigma * rho))
    c3 = -sigma * (sigma**3 * (theta - 3 * v0) + E3 * t3 + 6 * sigma * E1 * t1 + 3 * E2 * t2) / (16 * kappa**5 * E3)
    return c1, c2, c3


def cpp(expr):
    """C++ text with integer powers named as the engine names them (kappa^3 -> k3)."""
    short = {"kappa": "k", "sigma": "s", "rho": "r", "t": "t"}
    text = sp.ccode(expr)
    return re.sub(r"pow\((kappa|sigma|rho|t), (\d)\)", lambda m: short[m.group(1)] + m.group(2), text)


def same(x, y):
    return sp.simplify(sp.expand(x - y)) == 0


def main():
    a, b = solve_coefficients(4)
    c = {n: math.factorial(n) * (a[n] + v0 * b[n]) for n in range(1, 5)}

    for n, form in zip((1, 2, 3), printed_forms()):
        assert same(c[n], form), f"c{n} differs from its closed form"
        print(f"c{n}: equal to the closed form")

    # c4 = P4 / (64 kappa^7 e^{4 kappa t}); P4 grouped by e^{k kappa t}.
    e = sp.symbols("e", positive=True)  # e^{kappa t}
    p4 = sp.expand(c[4] * 64 * kappa**7 * sp.exp(4 * kappa * t))
    p4 = sp.expand(sp.powsimp(p4).subs(sp.exp(kappa * t), e))
    p4 = sp.expand(p4.replace(lambda x: x.func == sp.exp, lambda x: e ** sp.simplify(x.args[0] / (kappa * t))))
    assert not p4.has(sp.exp), "P4 keeps an exponential that is not a power of e^{kappa t}"
    groups = sp.Poly(p4, e).as_dict()
    print("c4 = P4 / (64 kappa^7 E4), P4 = sum_k E_k Q_k with")
    for (k,), q in sorted(groups.items()):
        q = sp.factor_terms(sp.collect(sp.expand(q), [v0, theta], evaluate=True))
        print(f"  Q{k} = {cpp(q)}")
    rebuilt = sum(q * sp.exp(k * kappa * t) for (k,), q in groups.items()) / (64 * kappa**7 * sp.exp(4 * kappa * t))
    assert same(rebuilt, c[4])

    check_against_finite_differences(c)


def ln_chf(z, tt, k, th, sg, r, v):
    """ln phi(z, t), the closed form of heston_chf.cpp, in mpmath."""
    i = mp.mpc(0, 1)
    beta = k - i * r * sg * z
    d = mp.sqrt(beta**2 + sg**2 * z * (z + i))
    rr = beta - d
    y = (mp.exp(-d * tt) - 1) / (2 * d)
    return v * z * (z + i) * y / (1 - rr * y) + k * th / sg**2 * (rr * tt - 2 * mp.log(1 - rr * y))


def check_against_finite_differences(c):
    mp.mp.dps = 60
    params = dict(kappa="1.5", theta="0.04", sigma="0.3", rho="-0.7", v0="0.04")
    for tt in ("0.5", "1", "5"):
        subs = {kappa: sp.Rational(params["kappa"]), theta: sp.Rational(params["theta"]),
                sigma: sp.Rational(params["sigma"]), rho: sp.Rational(params["rho"]), v0: sp.Rational(params["v0"]),
                t: sp.Rational(tt)}

        def cgf(w):
            z = mp.mpc(0, -1) * w  # phi(-i w) = E[e^{w X}]
            args = (mp.mpf(params[k]) for k in ("kappa", "theta", "sigma", "rho", "v0"))
            return mp.re(ln_chf(z, mp.mpf(tt), *args))

        for n in range(1, 5):
            fd = mp.diff(cgf, 0, n)
            closed = sp.N(c[n].subs(subs), 40)
            rel = abs((mp.mpf(str(closed)) - fd) / fd)
            print(f"t = {tt}: c{n} = {mp.nstr(fd, 20)} (closed form agrees to {mp.nstr(rel, 3)})")
            assert rel < 1e-25


if __name__ == "__main__":
    main()
