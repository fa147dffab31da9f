"""Hull-White European swaptions integrated here, for the Jamshidian engine's tests, and the bound its solve leaves.

The reference is Hull-White's bond price at the exercise as a function of the model's Gaussian factor, integrated
over that factor's law under the exercise's forward measure by Gauss-Legendre on each side of the payoff's kink,
with the floating leg at par over its own accrual span (the engine's stated assumption). It shares nothing with the
engine but the curve's discount factors.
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

    def expectation(self, exercise, f, kink=None, nodes=200, width=12.0):
        """E[f(x)] for the factor at the exercise, split at `kink`."""
        mean, std = self.factor_law(exercise)
        edges = [mean - width * std] + ([kink] if kink is not None else []) + [mean + width * std]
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

    def critical_factor(self, exercise, start, end, fixed_flows, nominal):
        """The factor at which the payer swap is worth nothing at the exercise (None past 12 standard deviations)."""
        swap = self.forward_swap(exercise, start, end, fixed_flows, nominal)
        mean, std = self.factor_law(exercise)
        low, high = mean - 12.0 * std, mean + 12.0 * std
        rising = swap(np.array(high)) > swap(np.array(low))
        if (swap(np.array(low)) > 0.0) == (swap(np.array(high)) > 0.0):
            return None
        for _ in range(200):
            mid = 0.5 * (low + high)
            low, high = (mid, high) if (swap(np.array(mid)) < 0.0) == rising else (low, mid)
        return 0.5 * (low + high)

    def swaption(self, exercise, start, end, fixed_flows, nominal, payer):
        """The swaption on the floating leg at par over [start, end] against `fixed_flows` (pay date, amount)."""
        swap = self.forward_swap(exercise, start, end, fixed_flows, nominal)
        kink = self.critical_factor(exercise, start, end, fixed_flows, nominal)
        sign = 1.0 if payer else -1.0
        return self.discount(exercise) * self.expectation(exercise, lambda x: np.maximum(sign * swap(x), 0.0), kink)

    def swap_value(self, start, end, fixed_flows, nominal):
        """The payer swap today: the floating leg at par less the fixed flows."""
        return nominal * (self.discount(start) - self.discount(end)) - sum(
            amount * self.discount(pay) for pay, amount in fixed_flows)

    def solve_bound(self, exercise, start, end, fixed_flows, nominal):
        """What the engine's solve can leave in its price, and in payer less receiver against the swap's value:
        P(0, s) eps sum |c_i| K_i (B(T, t_i) - B(T, s)) e^(eps D), the flows c_i at t_i being the fixed ones and the
        nominal at the floating leg's end, K_i their strikes P(T, t_i) / P(T, s) at the critical rate, D the largest
        B(T, t_i) - B(T, s) and eps the solve's accuracy. Each strike moves by at most K_i (B(T, t_i) - B(T, s)) eps
        e^(eps D), and a bond option by at most P(0, s) per unit of its strike."""
        t, s = self.t(exercise), self.t(start)
        x = self.critical_factor(exercise, start, end, fixed_flows, nominal)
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
