"""Hull-White European swaptions integrated here, for the Jamshidian engine's tests, and the bound its solve leaves.

The reference is Hull-White's bond price at the exercise as a function of the model's Gaussian factor, integrated
over that factor's law under the exercise's forward measure by Gauss-Legendre between the payoff's kinks, with the
floating leg at par over its own accrual span (the engine's stated assumption). The kinks are every root of the swap's
value at the exercise, found over the whole line: two where a negative fixed coupon is paid after the floating leg's
end. It shares nothing with the engine but the curve's discount factors.
"""
import math

import numpy as np

# The engine's Brent solve stops once the bracket holding the critical rate r* is at most 1e-8 + 2^-50 |r| wide, its
# result r within [-10, 10]: so |r - r*| is at most this.
SOLVE_ACCURACY = 1e-8 + 2.0 ** -50 * 10.0


class Reference:
    """Hull-White (a, sigma) fitted to `curve`, whose times are Actual/365 Fixed years from `today`."""

    def __init__(self, curve, today, a, sigma):
        self.curve, self.today, self.a, self.sigma = curve, today, a, sigma

    def t(self, date):
        return (date - self.today) / 365.0

    def discount(self, date):
        return self.curve.discount_date(date)

    def b(self, t, u):
        return (1.0 - math.exp(-self.a * (u - t))) / self.a

    def integrated_variance(self, t, u):
        a, tau = self.a, u - t
        return (self.sigma / a) ** 2 * (tau + 2.0 / a * math.exp(-a * tau) - 0.5 / a * math.exp(-2.0 * a * tau)
                                        - 1.5 / a)

    def factor_law(self, exercise):
        """Mean and standard deviation of the factor at the exercise under its forward measure."""
        a, sigma, t = self.a, self.sigma, self.t(exercise)
        mean = -((sigma / a) ** 2 * (1.0 - math.exp(-a * t))
                 - sigma ** 2 / (2.0 * a * a) * (1.0 - math.exp(-2.0 * a * t)))
        return mean, sigma * math.sqrt((1.0 - math.exp(-2.0 * a * t)) / (2.0 * a))

    def bond(self, exercise, pay, x):
        t, u = self.t(exercise), self.t(pay)
        v = self.integrated_variance
        return (self.discount(pay) / self.discount(exercise)
                * np.exp(0.5 * (v(t, u) - v(0.0, u) + v(0.0, t)) - self.b(t, u) * x))

    def expectation(self, exercise, f, kinks=(), nodes=200, width=12.0, below=None, reach=0.0):
        """E[f(x)] for the factor at the exercise over `width` standard deviations either side of its mean, reaching
        `reach` further down, split at the `kinks` within (over x < `below` alone where given)."""
        mean, std = self.factor_law(exercise)
        low, high = mean - width * std - reach, mean + width * std
        if below is not None:
            high = min(high, below)
        if low >= high:
            return 0.0
        edges = [low] + sorted(k for k in kinks if low < k < high) + [high]
        z, w = np.polynomial.legendre.leggauss(nodes)
        total = 0.0
        for low, high in zip(edges, edges[1:]):
            x = 0.5 * (high - low) * z + 0.5 * (high + low)
            density = np.exp(-0.5 * ((x - mean) / std) ** 2) / (std * math.sqrt(2.0 * math.pi))
            total += 0.5 * (high - low) * float(np.sum(w * density * f(x)))
        return total

    def forward_swap(self, exercise, start, end, fixed_flows, nominal):
        """The payer swap at the exercise as a function of the factor: the floating leg at par over [start, end]
        less `fixed_flows` (pay date, amount)."""

        def swap(x):
            value = nominal * (self.bond(exercise, start, x) - self.bond(exercise, end, x))
            for pay, amount in fixed_flows:
                value = value - amount * self.bond(exercise, pay, x)
            return value

        return swap

    def coupon_bond_terms(self, exercise, start, end, fixed_flows, nominal):
        """g(x) - N as sum_j a_j e^(-beta_j x), by increasing beta_j: g the fixed flows and the nominal repaid at `end`,
        each discounted to `start` at the exercise, K_i(x) = K_i(0) e^(-(B(T, t_i) - B(T, s)) x). Flows on one date
        are merged, a flow on `start` into the constant -N; terms are (beta, log |a|, sign of a)."""
        t, s = self.t(exercise), self.t(start)
        merged = {0.0: -nominal}
        for pay, amount in list(fixed_flows) + [(end, nominal)]:
            beta = self.b(t, self.t(pay)) - self.b(t, s)
            strike = float(self.bond(exercise, pay, 0.0) / self.bond(exercise, start, 0.0))
            merged[beta] = merged.get(beta, 0.0) + amount * strike
        return [(beta, math.log(abs(a)), math.copysign(1.0, a)) for beta, a in sorted(merged.items()) if a != 0.0]

    def sign_changes(self, exercise, start, end, fixed_flows, nominal):
        """The sign changes of g - N's coefficients: by Descartes' rule for sums of exponentials, its real roots number
        at most these, and as many less an even number."""
        signs = [sign for _, _, sign in self.coupon_bond_terms(exercise, start, end, fixed_flows, nominal)]
        return sum(a != b for a, b in zip(signs, signs[1:]))

    def critical_factors(self, exercise, start, end, fixed_flows, nominal, points=100001):
        """Every factor at which the payer swap is worth nothing at the exercise, increasing; complete where as many
        as sign_changes (callers check). Each root lies where no term of g - N outweighs the others together: past
        the bounds below, the first term (x high) or the last (x low) outweighs the rest term by term."""
        terms = self.coupon_bond_terms(exercise, start, end, fixed_flows, nominal)
        if len(terms) < 2:
            return []
        others = len(terms) - 1
        (first_beta, first, _), (last_beta, last, _) = terms[0], terms[-1]
        high = max((math.log(others) + log_a - first) / (beta - first_beta) for beta, log_a, _ in terms[1:])
        low = min((last - math.log(others) - log_a) / (last_beta - beta) for beta, log_a, _ in terms[:-1])
        betas, logs, signs = (np.array(column) for column in zip(*terms))

        def scaled(x):
            # g - N over its largest term's size: its sign, with nothing overflowing far out
            w = logs[:, None] - betas[:, None] * np.atleast_1d(x)[None, :]
            return np.sum(signs[:, None] * np.exp(w - w.max(axis=0)), axis=0)

        grid = np.linspace(low - 1.0, high + 1.0, points)
        positive = scaled(grid) > 0.0
        roots = []
        for i in np.nonzero(positive[:-1] != positive[1:])[0]:
            a, b = grid[i], grid[i + 1]
            for _ in range(200):
                mid = 0.5 * (a + b)
                a, b = (mid, b) if (scaled(mid)[0] > 0.0) == positive[i] else (a, mid)
            roots.append(0.5 * (a + b))
        return roots

    def critical_factor(self, exercise, start, end, fixed_flows, nominal):
        """The engine's critical factor: the highest root, above which the payer swap is worth more than nothing
        (None without a root)."""
        roots = self.critical_factors(exercise, start, end, fixed_flows, nominal)
        return roots[-1] if roots else None

    def short_rate(self, exercise, x):
        """The short rate at the exercise for factor x: x + f(0, T) + (sigma / a)^2 (1 - e^(-a T))^2 / 2, the
        instantaneous forward f(0, T) from the curve's discount factors."""
        a, sigma, t, h = self.a, self.sigma, self.t(exercise), 1e-4
        forward = -(math.log(self.curve.discount(t + h)) - math.log(self.curve.discount(t - h))) / (2.0 * h)
        return x + forward + 0.5 * (sigma / a) ** 2 * (1.0 - math.exp(-a * t)) ** 2

    def reach(self, exercise, fixed_flows, end):
        """How far below the factor's mean a bond's weight moves its mass: B(T, t) v, v the factor's variance, for the
        last flow (B grows with t)."""
        t, last = self.t(exercise), max(self.t(pay) for pay, _ in list(fixed_flows) + [(end, 0.0)])
        return self.b(t, last) * self.factor_law(exercise)[1] ** 2

    def swaption(self, exercise, start, end, fixed_flows, nominal, payer):
        """The swaption on the floating leg at par over [start, end] against `fixed_flows` (pay date, amount)."""
        swap = self.forward_swap(exercise, start, end, fixed_flows, nominal)
        kinks = self.critical_factors(exercise, start, end, fixed_flows, nominal)
        sign = 1.0 if payer else -1.0
        payoff = lambda x: np.maximum(sign * swap(x), 0.0)
        return self.discount(exercise) * self.expectation(exercise, payoff, kinks,
                                                          reach=self.reach(exercise, fixed_flows, end))

    def below_second_root(self, exercise, start, end, fixed_flows, nominal):
        """The payer swap's value at the exercise (N P(T, s) less the coupon bond) over the factors below the lower of
        two roots, integrated and discounted: the payer's value there (0.0 with one root or none)."""
        roots = self.critical_factors(exercise, start, end, fixed_flows, nominal)
        if len(roots) < 2:
            return 0.0
        swap = self.forward_swap(exercise, start, end, fixed_flows, nominal)
        return self.discount(exercise) * self.expectation(exercise, swap, below=roots[0],
                                                          reach=self.reach(exercise, fixed_flows, end))

    def below_second_root_closed_form(self, exercise, start, end, fixed_flows, nominal):
        """The same in closed form, and log10 of a bound on its size: N P(0, s) Phi(d_s) - sum c_i P(0, t_i) Phi(d_i),
        d_u = (x2 - m + B(T, u) v) / sqrt(v), the factor's law N(m, v) under the exercise's forward measure, as
        E[P(T, u) 1{x < x2}] = P(0, u) / P(0, T) Phi(d_u); the bound, (N P(0, s) + sum |c_i| P(0, t_i)) times Mills'
        phi(d) / |d| at the largest d, holds where Phi underflows."""
        x2 = self.critical_factors(exercise, start, end, fixed_flows, nominal)[0]
        mean, std = self.factor_law(exercise)
        t = self.t(exercise)
        flows = [(start, -nominal)] + list(fixed_flows) + [(end, nominal)]
        d = [(x2 - mean + self.b(t, self.t(pay)) * std * std) / std for pay, _ in flows]
        value = -sum(amount * self.discount(pay) * 0.5 * math.erfc(-di / math.sqrt(2.0))
                     for (pay, amount), di in zip(flows, d))
        size = sum(abs(amount) * self.discount(pay) for pay, amount in flows)
        top = max(d)
        mills = -0.5 * top * top - math.log(-top * math.sqrt(2.0 * math.pi)) if top < 0.0 else 0.0
        return value, math.log10(size) + min(mills, 0.0) / math.log(10.0)

    def swap_value(self, start, end, fixed_flows, nominal):
        """The payer swap today: the floating leg at par less the fixed flows."""
        return nominal * (self.discount(start) - self.discount(end)) - sum(
            amount * self.discount(pay) for pay, amount in fixed_flows)

    def solve_bound(self, exercise, start, end, fixed_flows, nominal, x=None):
        """What the engine's solve can leave in its price, and in payer less receiver against the swap's value:
        P(0, s) eps sum |c_i| K_i (B(T, t_i) - B(T, s)) e^(eps D), the flows c_i at t_i being the fixed ones and the
        nominal at the floating leg's end, K_i their strikes P(T, t_i) / P(T, s) at the critical rate (at the factor
        `x` where given: the root the solve takes where it is not the highest), D the largest
        B(T, t_i) - B(T, s) and eps the solve's accuracy. Each strike moves by at most K_i (B(T, t_i) - B(T, s)) eps
        e^(eps D), and a bond option by at most P(0, s) per unit of its strike."""
        t, s = self.t(exercise), self.t(start)
        x = self.critical_factor(exercise, start, end, fixed_flows, nominal) if x is None else x
        flows = list(fixed_flows) + [(end, nominal)]
        spread = max(self.b(t, self.t(pay)) - self.b(t, s) for pay, _ in flows)
        slope = sum(abs(amount) * float(self.bond(exercise, pay, x) / self.bond(exercise, start, x))
                    * (self.b(t, self.t(pay)) - self.b(t, s)) for pay, amount in flows)
        return self.discount(start) * SOLVE_ACCURACY * slope * math.exp(SOLVE_ACCURACY * spread)

    def length_bound(self, start, end, fixed_flows, nominal):
        """The bound the docs give a swap of fixed rate 0 or more: eps N P(0, s) L (1 + 2 eps L), L the years from the
        floating leg's start to the last flow."""
        length = max(self.t(pay) for pay, _ in list(fixed_flows) + [(end, nominal)]) - self.t(start)
        return SOLVE_ACCURACY * nominal * self.discount(start) * length * (1.0 + 2.0 * SOLVE_ACCURACY * length)


def fixed_flows(dates, rate, nominal, day_count_days=365.0):
    """(pay date, amount) of a fixed leg accruing Actual/365 Fixed between consecutive `dates`."""
    return [(b, nominal * rate * (b - a) / day_count_days) for a, b in zip(dates, dates[1:])]
