#!/usr/bin/env python3
"""Reference values of the analytic GJR-GARCH engine at 60 significant digits.

One-off tool (not a build or test dependency; needs mpmath). It evaluates the
engine's moment expansion with the quotients of its closed forms as written
((1 - m^j)/(1 - m), (m_i^j - m_k^j)/(m_i - m_k) and the second- and third-order
quotients built from them), each input taken as the exact value of its double,
so that the cancellation near a singular line costs nothing but some of the 60
digits. The innermost sum over later days is summed through prefix sums of the
powers (the same terms in another order), which makes it O(n^2).

Prints, for a one-year option (252 days, S = K = 100, r = 5%, q = 2%), the
call and the put by parity, and for deterministic variance (alpha = gamma = 0)
the Black-Scholes call on the summed daily variances beside them.

Usage: python3 tools/gjr_garch_reference.py
"""
import mpmath as mp

mp.mp.dps = 60


def coefficients(beta, alpha, gamma, lam):
    beta, alpha, gamma, lam = (mp.mpf(x) for x in (beta, alpha, gamma, lam))
    cdf, pdf = mp.ncdf(lam), mp.npdf(lam)
    a = 1 + lam**2
    b = lam**4 + 6 * lam**2 + 3
    c = lam**6 + 15 * lam**4 + 45 * lam**2 + 15
    a2 = a * cdf + lam * pdf
    a4 = b * cdf + (lam**3 + 5 * lam) * pdf
    a6 = c * cdf + (lam**5 + 14 * lam**3 + 33 * lam) * pdf
    m1 = beta + alpha * a + gamma * a2
    m2 = beta**2 + 2 * alpha * beta * a + alpha**2 * b + 2 * beta * gamma * a2 + (gamma**2 + 2 * alpha * gamma) * a4
    m3 = (beta**3 + 3 * alpha * beta**2 * a + 3 * beta**2 * gamma * a2 + 3 * beta * alpha**2 * b
          + (6 * alpha * beta * gamma + 3 * beta * gamma**2) * a4 + alpha**3 * c
          + (gamma**3 + 3 * alpha**2 * gamma + 3 * alpha * gamma**2) * a6)
    e1 = -2 * alpha * lam - 2 * gamma * (pdf + lam * cdf)
    e12 = (-4 * alpha**2 * (3 * lam + lam**3)
           - (8 * alpha * gamma + 4 * gamma**2) * (3 * lam * cdf + lam**2 * pdf + 2 * pdf + lam**3 * cdf)
           - 4 * alpha * beta * lam - 4 * beta * gamma * (pdf + lam * cdf))
    e2 = beta + alpha * (lam**2 + 3) + gamma * (lam**2 * cdf + lam * pdf + 3 * cdf)
    e3 = -6 * alpha * lam - 2 * gamma * (4 * pdf + 3 * lam * cdf)
    return m1, m2, m3, e1, e12, e2, e3


def moments(omega, v0, r, k, n):
    omega, v0, r = mp.mpf(omega), mp.mpf(v0), mp.mpf(r)
    m1, m2, m3, e1, e12, e2, e3 = k
    p1 = [m1**j for j in range(n + 1)]
    p2 = [m2**j for j in range(n + 1)]
    p3 = [m3**j for j in range(n + 1)]
    q, d12, d13, d23, u2, u3 = 1 - m1, m1 - m2, m1 - m3, m2 - m3, 1 - m2, 1 - m3

    def h1(i):
        return v0 * p1[i] + omega * (1 - p1[i]) / q

    def h2(j):
        return (v0**2 * p2[j] + 2 * omega * m1 * v0 * (p1[j] - p2[j]) / d12
                + omega**2 * ((1 + m1) * (1 - p2[j]) / u2 - 2 * m1 * (p1[j] - p2[j]) / d12) / q)

    def h3(j):
        rr = (p1[j] - p3[j]) / d13
        w = (p2[j] - p3[j]) / d23
        xc = (1 - p3[j]) / u3
        return (v0**3 * p3[j] + 3 * omega * m2 * v0**2 * (p2[j] - p3[j]) / d23
                + 3 * omega**2 * m1 * v0 * (rr + 2 * m2 * (rr - w) / d12)
                + omega**3 * (xc + 3 * m2 * (xc - w) / u2 + 3 * m1 * (xc - rr) / q
                              + 6 * m1 * m2 * ((xc - w) / u2 + (w - rr) / d12) / q))

    mu = [h1(j) for j in range(n)]
    uu = [h2(j) for j in range(n)]
    vv = [h3(j) for j in range(n)]
    # prefix sums over m < M of P1[m], P1[m + 1] and (1 - P1[m + 1]) / q
    c0, c1, cs = [mp.mpf(0)], [mp.mpf(0)], [mp.mpf(0)]
    for m in range(n):
        c0.append(c0[-1] + p1[m])
        c1.append(c1[-1] + p1[m + 1])
        cs.append(cs[-1] + (1 - p1[m + 1]) / q)

    sa = sg = sb = sc = sm = sl = sz = sh = sp = so = sn = sk = mp.mpf(0)
    for j in range(n):
        y = mp.mpf("0.625") * mu[j]**mp.mpf(1.5) + mp.mpf("0.375") * mu[j]**mp.mpf(-0.5) * uu[j]
        z = mp.mpf("1.875") * mu[j]**mp.mpf(0.5) * uu[j] - mp.mpf("0.875") * mu[j]**mp.mpf(2.5)
        for kd in range(j + 1, n):
            l = kd - j - 1
            pl1, pl2 = p1[l + 1], p2[l + 1]
            a = uu[j] * pl1 + omega * mu[j] * (1 - pl1) / q
            b = (vv[j] * pl2 + 2 * omega * m1 * uu[j] * (pl1 - pl2) / d12
                 + omega**2 * mu[j] * ((1 + m1) * (1 - pl2) / u2 - 2 * m1 * (pl1 - pl2) / d12) / q)
            c = vv[j] * pl1 + omega * uu[j] * (1 - pl1) / q
            g = y * e1 * p1[l]
            h = y * 2 * omega * e1 * (pl1 - pl2) / d12 + e12 * p2[l] * z
            sa += a
            sg += g
            sb += b
            sc += c
            sm += omega * mu[j] * (1 - pl1) / q + uu[j] * e2 * p1[l]
            sl += z * e3 * p1[l]
            sz += z * e1 * p1[l]
            sh += h
            s = mp.sqrt(mu[kd])
            a1 = mp.mpf("0.375") * b / s + mp.mpf("0.75") * s * a - mp.mpf("0.125") * mu[j] * mu[kd]**mp.mpf(1.5)
            a2 = mp.mpf("0.375") * h / s + mp.mpf("0.75") * s * g
            later = n - kd - 1
            sp += a1 * e1 * c0[later]
            so += h * c1[later] + omega * g * cs[later]
            sn += b * c1[later] + omega * a * cs[later]
            sk += a2 * e1 * c0[later]

    s_mu, s_u = sum(mu), sum(uu)
    s_v = sum(vv) + 3 * sc
    e = r * n
    r2n2 = r * r * n * n
    big_q = (2 * sa + s_u) / 4
    f = s_mu + big_q + r2n2 - e * s_mu - sg
    gm = e - s_mu / 2
    var = f - gm * gm
    w = 3 * (2 * sp + 2 * so + 2 * sz + sh)
    v_prime = 6 * sn + s_v + 3 * sb
    u_prime = sm + sa + 2 * sk + s_u
    s3 = (e**3 - mp.mpf(1.5) * r2n2 * s_mu + 3 * r * n * (s_mu + big_q - sg) + w / 4 + 3 * sg - v_prime / 8
          - mp.mpf(1.5) * u_prime)
    skew = (s3 - 3 * gm * var - gm**3) / var**mp.mpf(1.5)
    kurt = (6 * gm * gm * f + mp.mpf(1.5) * (2 * sb + 2 * sn) + 6 * sm + 12 * sk + 3 * s_u
            - 2 * (sl + 3 * sp + 3 * so + 3 * sz + 3 * sh) + e**4 - 2 * e**3 * s_mu
            + 6 * r2n2 * (s_mu + big_q - sg) + e * (w + 12 * sg - v_prime / 2 - 6 * u_prime) - 3 * gm**4
            - 4 * gm * s3) / var**2
    return gm, var, skew, kurt, s_mu


def approximate_call(spot, strike, c, mom):
    mean, var, skew, kurt = mom[:4]
    sigma = mp.sqrt(var)
    d = (mp.log(spot / strike) + mean + var) / sigma
    adj = spot * mp.exp(mean - c + var / 2)
    base = adj * mp.ncdf(d) - strike * mp.exp(-c) * mp.ncdf(d - sigma)
    pdf = mp.npdf(d)
    q3 = sigma * adj * ((2 * sigma - d) * pdf + var * mp.ncdf(d)) / 6
    q4 = sigma * adj * ((d * d - 1 - 3 * sigma * (d - sigma)) * pdf - sigma**3 * mp.ncdf(d)) / 24
    return base + skew * q3 + (kurt - 3) * q4


def black_call(spot, strike, dr, dq, total_variance):
    sd = mp.sqrt(total_variance)
    fwd = spot * dq / dr
    d1 = (mp.log(fwd / strike) + total_variance / 2) / sd
    return dr * (fwd * mp.ncdf(d1) - strike * mp.ncdf(d1 - sd))


def value(params, spot=100, strike=100, rate="0.05", div="0.02", n=252):
    v0, omega, alpha, beta, gamma, lam = params
    spot, strike = mp.mpf(spot), mp.mpf(strike)
    dr, dq = mp.exp(-mp.mpf(rate)), mp.exp(-mp.mpf(div))
    r = -mp.log(dr / dq) / n
    mom = moments(omega, v0, r, coefficients(beta, alpha, gamma, lam), n)
    call = dq * approximate_call(spot, strike, r * n, mom)
    put = strike * dr + call - dq * spot
    return call, put, black_call(spot, strike, dr, dq, mom[4])


def show(label, params):
    call, put, black = value(params)
    print(f"{label}: call {mp.nstr(call, 17)} put {mp.nstr(put, 17)} (Black on summed variances {mp.nstr(black, 17)})")


if __name__ == "__main__":
    show("alpha 0.024 beta 0.93 gamma 0.059", (1e-4, 2e-6, 0.024, 0.93, 0.059, 0.1))
    show("alpha 0.1 beta 0.8 gamma 0.05", (1e-4, 2e-6, 0.1, 0.8, 0.05, 0.1))
    for k in range(5, 13):
        show(f"deterministic, beta 1 - 1e-{k}", (1e-4, 2e-6, 0.0, 1.0 - 10.0**-k, 0.0, 0.0))
