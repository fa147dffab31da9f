"""TreeSwaptionEngine's date moves: what they leave in a European and a Bermudan swaption's value.

Before it builds the tree, the engine moves every swap schedule date but the last (each fixed and floating period
start, which is also the previous period's end and payment date) lying 1 to 7 calendar days from an exercise date
onto that exercise date, and prices the swap rebuilt on the moved dates (a moved floating period then fixes on its
index's lag before the exercise date). An exercise whose move would shift a floating fixing to another date before
today moves nothing. A swaption exercised a few days before its swap starts, as the usual two-business-day lag has
it, is so priced as one on a swap starting on the exercise date: its first fixed coupon accrues those days more,
its first floating period starts on the exercise date. A period started 1 to 7 days before an exercise date has its
start moved forward onto it, and its coupons are added only after the exercise decision: the swap an exercise enters
leaves that period out, each leg entered from its next period (an annual fixed leg a year on, a semiannual floating
leg six months on). This command measures what that leaves, against Hull-White values computed here with NumPy,
sharing nothing with the library (the curve's discount factors included):

- European: the swap's value at expiry is a sum of coupon bonds P(t, T | x) = P(0, T) / P(0, t)
  exp((V(t, T) - V(0, T) + V(0, t)) / 2 - B(t, T) x) in the model's Gaussian factor x (Brigo and Mercurio,
  section 3.3), which increases through zero once; past that root each bond is worth P(0, T) times the normal
  probability under its own forward measure. The Jamshidian engine is printed against it.
- Bermudan: backward induction on a grid in x (+-10 standard deviations), the value deflated by the bond paying at
  the swap's end, under whose forward measure each step is a Gaussian transition, integrated by the trapezoid rule
  with a node on the exercise boundary; at each exercise the swap entered on its true dates against the
  continuation. Two spacings (0.02 and 0.01 standard deviation) are extrapolated; one exercise gives the European's
  closed form to 1e-9 (tests/python/bench/test_tree_swaption_dates.py checks it).

Each swap's floating leg is valued at par, notional x (P(start) - P(end)), as both engines value it. Market: a
steep zero curve (Actual/365 Fixed, linear in the continuously compounded zero rate between nodes on TARGET dates:
1% today, 1.5% at 1Y, 2.5% at 3Y, 3.5% at 7Y, 4.2% at 15Y, 4.5% at 30Y) on Monday 15 January 2024; Hull-White
a = 0.07, sigma = 0.012; payer swaptions on notional 1 into swaps with an annual Actual/365 Fixed fixed leg struck
at the swap's par rate (at the money) and a semiannual 6M Euribor Actual/360 leg, dates on TARGET, modified
following. Each swap starts on the spot date of its expiry (two TARGET days after it); the exercise lies 0, 2 (the
usual lag) or 4 TARGET business days before the start. A Bermudan exercises the same lag before each annual reset.

Each row gives the reference value, each engine's relative error against it, and, last, what the moves alone make
of the reference: the same reference on the moved dates, relative to it ("moved"), and the tree's error at the most
steps less that ("last-moved"). A tree converging to the moved value carries the moves' bias.

The third table exercises 3 calendar days after each reset (rolled to the following TARGET business day): a European
after the swap's start and a Bermudan after each annual reset, at the money. Its reference is the option on the
coupons starting on or after each exercise date, on their true dates; "moved" is the option on the swap the engine
enters (the same coupons on the moved dates), relative to it, "last-moved" the tree less that, and "over start" the
reference relative to the option on the swap starting on each exercise date (the period begun a few days before
kept, from the exercise date on).

--grid measures the moves' bias ("moved") at every distance the engine moves, 1 to 7 calendar days from reset to
exercise (and 0, for the tree's own error), over strikes 200 and 100bp in the money, at the money and 100 and 200bp
out of it for a payer (par less and plus; the other way round for a receiver), payers and receivers, on the steep
curve and on a flat one (3% continuously compounded, same conventions): the 1Y x 5Y and 5Y x 10Y Europeans exercised
before the swap's start, and the annual Bermudans exercised before each reset, after each, and on both sides
("mixed": before the first, third, ... resets and after the second, fourth, ...). Each exercise lies that many calendar days from its reset, on whatever weekday, weekends and holidays included:
the engine counts calendar days and reads no calendar for an exercise date, and the usual lag of two TARGET days
moves two calendar days, four over a weekend and more over holidays. The reference is the option on the coupons
starting on or after each exercise date, on their true dates (for an exercise before its reset, the whole swap from
that reset); each row gives "moved" at 1 to 7 days and the tree's error at the most steps (4000 by default) less
"moved", the largest in size over the days; then the ranges of "moved" by days, for each kind and side and over the
grid, for payers, receivers and both. Then the same past the grid: 300bp from par on the grid's swaptions, and the
1Y x 5Y Bermudans on a semiannual fixed leg exercised by each semiannual reset, at the grid's strikes. Its Bermudan
references take spacings of 0.04 and 0.02 standard deviation (within 1e-8 of the finer pair). --jobs N spreads the
rows over N processes: about twenty minutes with --jobs 7.

--case CURVE KIND SIDE EXPIRY YEARS STRIKE TYPE measures one swaption as a grid row, on any expiry and length: CURVE
steep or flat (3%), KIND European or Bermudan (annual), SIDE before, after or mixed, EXPIRY and YEARS in years, STRIKE
in basis points from par (out of the money above par for a payer), TYPE payer or receiver; it prints "moved" and the
tree at the last of --steps (4000 by default) less "moved" at each distance, 0 to 7 calendar days. For example the
2Y x 10Y European receiver 200bp out of the money on the steep curve: --case steep European before 2 10 -200 receiver.

usage: python bench/tree_swaption_dates.py [--build DIR] [--steps 250 1000 4000 16000] [--grid [--jobs N]]
       python bench/tree_swaption_dates.py [--build DIR] [--steps N] --case CURVE KIND SIDE EXPIRY YEARS STRIKE TYPE
"""

import argparse
import concurrent.futures
import functools
import math
import multiprocessing

import numpy as np

from benchkit import add_build_argument, use_build

A, SIGMA = 0.07, 0.012
# (years from today, continuously compounded zero rate)
ZERO_NODES = ((0, 0.010), (1, 0.015), (3, 0.025), (7, 0.035), (15, 0.042), (30, 0.045))
# (label, expiry years, swap years)
EUROPEANS = (("1Y x 5Y", 1, 5), ("5Y x 10Y", 5, 10))
BERMUDANS = (("1Y x 5Y annual", 1, 5), ("5Y x 10Y annual", 5, 10))
LAGS = (0, 2, 4)
STEPS = (250, 1000, 4000, 16000)
# (label, expiry years, swap years, resets exercised after): a European, then a Bermudan after each annual reset
AFTER_RESET = (("1Y x 5Y", 1, 5, 1), ("5Y x 10Y", 5, 10, 1), ("1Y x 5Y annual", 1, 5, 5),
               ("5Y x 10Y annual", 5, 10, 10))
AFTER_DAYS = 3
# the engine's rule: a date fewer than this many calendar days from an exercise date moves onto it
MOVE_WINDOW = 8
# the bias grid: (label, zero nodes), strikes less the par rate, (kind, side of the resets exercised on, swaptions),
# the calendar days from reset to exercise on each side (0, where nothing moves, for the tree's own error), tree steps
CURVES = (("steep", ZERO_NODES), ("flat 3%", ((0, 0.03), (30, 0.03))))
OFFSETS = (-0.02, -0.01, 0.0, 0.01, 0.02)
GRID_SWAPTIONS = (("European", "before", EUROPEANS), ("Bermudan", "before", BERMUDANS),
                  ("Bermudan", "after", BERMUDANS), ("Bermudan", "mixed", BERMUDANS))
GRID_DAYS = {"before": tuple(range(MOVE_WINDOW)), "after": tuple(range(1, MOVE_WINDOW)),
             "mixed": tuple(range(1, MOVE_WINDOW))}
TYPES = ("payer", "receiver")
# past the grid: 300bp from par on the grid's swaptions; the 1Y x 5Y Bermudans on a semiannual fixed leg at the
# grid's strikes, exercised by each semiannual reset (label, expiry years, swap years, fixed months)
SEMIANNUAL = (("1Y x 5Y semiannual", 1, 5, 6),)
BEYOND_SWAPTIONS = GRID_SWAPTIONS + (("Bermudan", "before", SEMIANNUAL), ("Bermudan", "after", SEMIANNUAL),
                                     ("Bermudan", "mixed", SEMIANNUAL))
# the strikes past the grid, by the fixed leg's months
BEYOND_OFFSETS = {12: (-0.03, 0.03), 6: OFFSETS}

GRID_STEPS = 4000
GRID_SPACING, GRID_WIDTH = 0.02, 10.0


# ---- the reference: Hull-White in NumPy, on times (Actual/365 Fixed years from today) -----------------------------


class HullWhiteReference:
    """Hull-White in its Gaussian factor x = r - alpha (x(0) = 0, Ornstein-Uhlenbeck with mean reversion a and
    volatility sigma), fitted to the zero curve linear in the zero rate between (times, zeros)."""

    def __init__(self, times, zeros, a=A, sigma=SIGMA):
        self.times, self.zeros, self.a, self.sigma = np.asarray(times), np.asarray(zeros), a, sigma

    def discount(self, t):
        return math.exp(-float(np.interp(t, self.times, self.zeros)) * t)

    def b(self, t, T):
        return (1.0 - math.exp(-self.a * (T - t))) / self.a

    def v(self, t, T):
        """The variance of the integral of x from t to T."""
        a, tau = self.a, T - t
        return (self.sigma / a) ** 2 * (tau + 2.0 / a * math.exp(-a * tau) - 0.5 / a * math.exp(-2.0 * a * tau)
                                        - 1.5 / a)

    def variance(self, s, t):
        """The variance of x(t) given x(s)."""
        return self.sigma ** 2 / (2.0 * self.a) * (1.0 - math.exp(-2.0 * self.a * (t - s)))

    def drift(self, s, t, T):
        """M^T(s, t): x(t) given x(s) has mean x(s) exp(-a (t - s)) - M^T(s, t) under the T-forward measure."""
        a, sigma = self.a, self.sigma
        return (sigma / a) ** 2 * (1.0 - math.exp(-a * (t - s))) \
            - sigma ** 2 / (2.0 * a * a) * (math.exp(-a * (T - t)) - math.exp(-a * (T + t - 2.0 * s)))

    def bond(self, t, T, x):
        """P(t, T | x), the bond paying 1 at T, at t, for the factor values x."""
        if T == t:
            return np.ones_like(x)
        scale = self.discount(T) / self.discount(t)
        return scale * np.exp(0.5 * (self.v(t, T) - self.v(0.0, T) + self.v(0.0, t)) - self.b(t, T) * x)


def swap_value(model, bonds, t, x):
    """The bonds, (pay time, amount) pairs, at t."""
    return sum(amount * model.bond(t, pay, x) for pay, amount in bonds)


def european_closed_form(model, bonds, exercise):
    """The option on the bonds at time `exercise` (a payer's rise with x, a receiver's fall): the root x* of their
    value, then each bond on the side of it where the value is positive."""
    low, high = -1.0, 1.0
    rising = swap_value(model, bonds, exercise, np.array(high)) > swap_value(model, bonds, exercise, np.array(low))
    for _ in range(200):
        mid = 0.5 * (low + high)
        low, high = (mid, high) if (swap_value(model, bonds, exercise, np.array(mid)) < 0.0) == rising else (low, mid)
    root = 0.5 * (low + high)
    std = math.sqrt(model.variance(0.0, exercise))
    value = 0.0
    for pay, amount in bonds:
        mean = -model.drift(0.0, exercise, pay)
        beyond = (root - mean) if rising else (mean - root)
        value += amount * model.discount(pay) * 0.5 * math.erfc(beyond / (std * math.sqrt(2.0)))
    return value


def grid(model, t, end, spacing, anchor):
    """The factor's nodes at t: +-GRID_WIDTH standard deviations about its mean, `spacing` standard deviations
    apart, one node on `anchor` (the exercise boundary, where the value has a kink: the trapezoid rule then errs by
    a smooth h^2 term, which bermudan_on_grid's two spacings cancel)."""
    mean, std = -model.drift(0.0, t, end), math.sqrt(model.variance(0.0, t))
    h = spacing * std
    anchor = mean if anchor is None else anchor
    first = math.ceil((mean - GRID_WIDTH * std - anchor) / h)
    last = math.floor((mean + GRID_WIDTH * std - anchor) / h)
    return anchor + h * np.arange(first, last + 1)


def expectation(values, to_grid, mean, std):
    """E[values(X)] for X normal(mean, std) (mean an array), by the trapezoid rule on to_grid."""
    z = (to_grid[None, :] - mean[:, None]) / std
    weights = np.exp(-0.5 * z * z)
    weights[:, [0, -1]] *= 0.5
    h = to_grid[1] - to_grid[0]
    return weights @ values * h / (std * math.sqrt(2.0 * math.pi))


def boundary(gain, low, high):
    """The x in [low, high] where gain(x) (exercise less continuation: increasing for a payer, decreasing for a
    receiver) changes sign; None where it keeps one sign there."""
    below, above = gain(low), gain(high)
    if (below < 0.0) == (above < 0.0) or below == 0.0 or above == 0.0:
        return None
    for _ in range(100):
        mid = 0.5 * (low + high)
        low, high = (mid, high) if (gain(mid) < 0.0) == (below < 0.0) else (low, mid)
    return 0.5 * (low + high)


class Induction:
    """One backward induction at one node spacing: bonds_of(k) is the swap entered at exercise time k. Values are
    deflated by the bond paying at the swap's end, under whose forward measure x moves by Gaussian steps."""

    def __init__(self, model, exercises, bonds_of, spacing):
        self.model, self.exercises, self.bonds_of, self.spacing = model, exercises, bonds_of, spacing
        self.end = max(pay for k in range(len(exercises)) for pay, _ in bonds_of(k))

    def exercise_value(self, k, x):
        t = self.exercises[k]
        return swap_value(self.model, self.bonds_of(k), t, x) / self.model.bond(t, self.end, x)

    def continuation(self, k, x, after):
        """E[u(x(t_k+1)) | x(t_k) = x], `after` = (u, its grid) at exercise k + 1."""
        if after is None:
            return np.zeros_like(x)
        t, t_next = self.exercises[k], self.exercises[k + 1]
        mean = x * math.exp(-self.model.a * (t_next - t)) - self.model.drift(t, t_next, self.end)
        return expectation(after[0], after[1], mean, math.sqrt(self.model.variance(t, t_next)))

    def value(self):
        after = None
        for k in reversed(range(len(self.exercises))):
            t = self.exercises[k]
            wide = grid(self.model, t, self.end, self.spacing, None)
            gain = lambda x: float(self.exercise_value(k, np.array([x]))[0]  # noqa: E731
                                   - self.continuation(k, np.array([x]), after)[0])
            x = grid(self.model, t, self.end, self.spacing, boundary(gain, wide[0], wide[-1]))
            after = np.maximum(np.maximum(self.exercise_value(k, x), 0.0), self.continuation(k, x, after)), x
        t0 = self.exercises[0]
        today = expectation(after[0], after[1], np.array([-self.model.drift(0.0, t0, self.end)]),
                            math.sqrt(self.model.variance(0.0, t0)))
        return self.model.discount(self.end) * float(today[0])


def bermudan_on_grid(model, exercises, bonds_of, spacing=GRID_SPACING):
    """The Bermudan by backward induction at `spacing` and half of it, extrapolated (the h^2 terms cancel)."""
    coarse = Induction(model, exercises, bonds_of, spacing).value()
    fine = Induction(model, exercises, bonds_of, spacing / 2).value()
    return (4.0 * fine - coarse) / 3.0


# ---- the market and the swaptions ---------------------------------------------------------------------------------


def moved(dates, exercises):
    """The schedule dates as the engine moves them: every date but the last within a week of an exercise date, onto
    it (no fixing of these swaps moves before today)."""
    out = list(dates)
    for exercise in exercises:
        for i in range(len(out) - 1):
            if 0 < abs(exercise - out[i]) < MOVE_WINDOW:
                out[i] = exercise
    return out


class Market:
    """A zero curve (the steep one unless `nodes` says otherwise), 6M Euribor on it and the Hull-White model, on one
    Settings; the swaps and swaptions of the tables, and their bonds for the reference. Imports orvane: put the build
    on sys.path first."""

    def __init__(self, a=A, sigma=SIGMA, nodes=ZERO_NODES):
        from orvane import Settings
        from orvane.indexes import Euribor
        from orvane.models import HullWhite
        from orvane.termstructures import ZeroCurve
        from orvane.time import BusinessDayConvention, Calendar, Date, DayCounter, Period

        self.today = Date(15, 1, 2024)
        self.target = Calendar.target()
        self.mf, self.conventions = BusinessDayConvention.ModifiedFollowing, BusinessDayConvention
        self.a365, self.a360 = DayCounter.actual365_fixed(), DayCounter.actual360()
        self.settings = Settings()
        self.settings.set_evaluation_date(self.today)
        zeros = [z for _, z in nodes]
        nodes = [self.target.advance(self.today, y, "Years", self.mf, False) if y else self.today
                 for y, _ in nodes]
        self.curve = ZeroCurve(nodes, zeros, self.a365, "Linear")
        self.index = Euribor(Period(6, "Months"), self.curve, self.settings)
        self.model = HullWhite(self.curve, a, sigma)
        self.reference = HullWhiteReference([self.years(d) for d in nodes], zeros, a, sigma)

    def years(self, date):
        return (date - self.today) / 365.0

    def spot(self, expiry_years):
        """The start of the swap of an expiry `expiry_years` from today: two TARGET days after that expiry."""
        expiry = self.target.advance(self.today, expiry_years, "Years", self.mf, False)
        return self.target.advance(expiry, 2, "Days", self.conventions.Following, False)

    def before(self, date, lag):
        """`lag` TARGET business days before `date`."""
        return self.target.advance(date, -lag, "Days", self.conventions.Preceding, False) if lag else date

    def after(self, date, days):
        """`days` calendar days after `date`, rolled to the following TARGET business day."""
        return self.target.adjust(date + days, self.conventions.Following)

    def bonds(self, fixed, floating, rate):
        """The payer swap on the (start, end) periods of each leg, as (pay time, amount) bonds, the floating leg at
        par: +1 at each floating start, -1 at its end, -rate x accrual at each fixed payment."""
        out = []
        for a, b in floating:
            out += [(self.years(a), 1.0), (self.years(b), -1.0)]
        for a, b in fixed:
            out.append((self.years(b), -rate * (b - a) / 365.0))
        return out


def periods(dates, exercises, keep):
    """The (start, end) periods on the dates moved for `exercises` whose true and moved starts pass `keep`."""
    shifted = moved(dates, exercises)
    return [(a, b) for true, a, b in zip(dates, shifted, shifted[1:]) if keep(true, a)]


class SwapDates:
    """A swap's fixed and floating schedule dates, its par rate on the reference's curve, and the swap (a payer's
    unless `receiver`)."""

    def __init__(self, market, expiry_years, length, offset=0.0, receiver=False, fixed_months=12):
        """`offset`: the strike less the par rate (positive: a payer out of the money, a receiver in it);
        `fixed_months`: the fixed leg's period (12: annual, 6: semiannual)."""
        from orvane.time import Frequency, Schedule

        self.market, self.receiver = market, receiver
        start = market.spot(expiry_years)
        end = market.target.advance(start, length, "Years", market.mf, False)
        fixed_frequency = Frequency.Annual if fixed_months == 12 else Frequency.Semiannual
        self.fixed_schedule = Schedule(start, end, fixed_frequency, market.target, market.mf)
        self.floating_schedule = Schedule(start, end, Frequency.Semiannual, market.target, market.mf)
        self.fixed = list(self.fixed_schedule.dates())
        self.floating = list(self.floating_schedule.dates())
        discount, t = market.reference.discount, market.years
        annuity = sum((b - a) / 365.0 * discount(t(b)) for a, b in zip(self.fixed, self.fixed[1:]))
        self.rate = (discount(t(self.floating[0])) - discount(t(self.floating[-1]))) / annuity + offset

    def signed(self, bonds):
        """The payer swap's bonds as this swap's: each amount negated for a receiver."""
        return [(pay, -amount) for pay, amount in bonds] if self.receiver else bonds

    def bonds(self, entered_on, exercises=()):
        """The swap an exercise on `entered_on` enters, on its dates moved as the engine moves them for
        `exercises`: the periods whose true start is on or after `entered_on`. A period started before it, its start
        moved forward onto it, is left out, as the engine adds it only after the exercise decision."""
        keep = lambda true, _: true - entered_on >= 0  # noqa: E731
        return self.signed(self.market.bonds(periods(self.fixed, exercises, keep),
                                             periods(self.floating, exercises, keep), self.rate))

    def bonds_from(self, entered_on, exercises):
        """The swap starting on `entered_on`, on the dates moved for `exercises`: the periods whose moved start is
        on or after it, a period whose start moved forward onto it kept."""
        keep = lambda _, start: start - entered_on >= 0  # noqa: E731
        return self.signed(self.market.bonds(periods(self.fixed, exercises, keep),
                                             periods(self.floating, exercises, keep), self.rate))

    def swaption(self, exercises):
        from orvane.instruments import (BermudanExercise, EuropeanExercise, SettlementMethod, SettlementType,
                                        SwapType, Swaption, VanillaSwap)

        m = self.market
        swap_type = SwapType.Receiver if self.receiver else SwapType.Payer
        swap = VanillaSwap(swap_type, 1.0, self.fixed_schedule, self.rate, m.a365, self.floating_schedule,
                           m.index, 0.0, m.a360, m.settings)
        physical = SettlementType.Physical, SettlementMethod.PhysicalOTC
        if len(exercises) == 1:
            return Swaption(swap, EuropeanExercise(exercises[0]), *physical, m.settings)
        return Swaption.from_bermudan(swap, BermudanExercise(exercises), *physical, m.settings)


# ---- the measurements ---------------------------------------------------------------------------------------------


def tree_errors(market, option, exact, steps):
    from orvane.pricingengines import TreeSwaptionEngine

    errors = []
    for n in steps:
        option.set_tree_engine(TreeSwaptionEngine(market.model, n, market.settings))
        errors.append(option.npv() / exact - 1.0)
    return errors


def european_row(market, expiry_years, length, lag, steps, offset=0.0):
    """(exercise, start, reference, [Jamshidian and tree errors], moved) of one European struck `offset` from par."""
    dates = SwapDates(market, expiry_years, length, offset)
    exercise = market.before(dates.fixed[0], lag)
    t = market.years(exercise)
    exact = european_closed_form(market.reference, dates.bonds(exercise), t)
    shifted = european_closed_form(market.reference, dates.bonds(exercise, [exercise]), t)
    option = dates.swaption([exercise])
    option.set_jamshidian_engine(market.model)
    errors = [option.npv() / exact - 1.0] + tree_errors(market, option, exact, steps)
    return exercise, dates.fixed[0], exact, errors, shifted / exact - 1.0


def bermudan_row(market, expiry_years, length, lag, steps, offset=0.0, spacing=GRID_SPACING):
    """(first exercise, start, reference, [tree errors], moved) of one Bermudan struck `offset` from par, exercised
    before each fixed reset."""
    dates = SwapDates(market, expiry_years, length, offset)
    resets = dates.fixed[:-1]
    exercises = [market.before(d, lag) for d in resets]
    times = [market.years(d) for d in exercises]
    exact = bermudan_on_grid(market.reference, times, lambda k: dates.bonds(resets[k]), spacing)
    if exercises == resets:  # nothing moves
        shifted = exact
    else:
        shifted = bermudan_on_grid(market.reference, times, lambda k: dates.bonds(exercises[k], exercises), spacing)
    errors = tree_errors(market, dates.swaption(exercises), exact, steps)
    return exercises[0], dates.fixed[0], exact, errors, shifted / exact - 1.0


def option_value(model, times, bonds_of, spacing=GRID_SPACING):
    """The option exercisable at `times` into bonds_of(k): the closed form on one exercise, else the grid."""
    if len(times) == 1:
        return european_closed_form(model, bonds_of(0), times[0])
    return bermudan_on_grid(model, times, bonds_of, spacing)


def after_reset_row(market, expiry_years, length, count, steps, spacing=GRID_SPACING):
    """(first exercise, start, reference, [tree errors], moved, over) of a swaption exercised AFTER_DAYS after each of
    the swap's first `count` fixed resets (1: a European). The reference is the option on the coupons starting on or
    after each exercise date, on their true dates; "moved" is the option on the swap the engine enters (the same
    coupons, on the moved dates) relative to it; "over" is the reference relative to the option on the swap starting
    on each exercise date (the period begun a few days before kept, from the exercise date on)."""
    dates = SwapDates(market, expiry_years, length)
    exercises = [market.after(d, AFTER_DAYS) for d in dates.fixed[:count]]
    times = [market.years(d) for d in exercises]
    exact = option_value(market.reference, times, lambda k: dates.bonds(exercises[k]), spacing)
    entered = option_value(market.reference, times, lambda k: dates.bonds(exercises[k], exercises), spacing)
    # each exercise's own move alone: its reset onto it, the period begun there kept from it on
    on_exercise = option_value(market.reference, times,
                               lambda k: dates.bonds_from(exercises[k], exercises[k:k + 1]), spacing)
    errors = tree_errors(market, dates.swaption(exercises), exact, steps)
    return exercises[0], dates.fixed[0], exact, errors, entered / exact - 1.0, exact / on_exercise - 1.0


def grid_exercises(resets, days, side):
    """The exercise dates `days` calendar days from each reset: before each ("before"), after each ("after"), or
    before the first, third, ... and after the second, fourth, ... ("mixed"). Weekends and holidays are not skipped:
    the engine counts calendar days and reads no calendar for an exercise date."""
    return [reset - days if side == "before" or (side == "mixed" and k % 2 == 0) else reset + days
            for k, reset in enumerate(resets)]


def grid_cell(market, kind, side, expiry_years, length, offset, days, steps, spacing=2 * GRID_SPACING,
              receiver=False, fixed_months=12):
    """(moved, tree error at the last of `steps` or None) of one swaption of the bias grid (a receiver's with
    `receiver`, on a fixed leg of `fixed_months` periods), exercised `days` calendar days from its reset (a
    European) or from each fixed reset (a Bermudan) on `side` of it. The reference is the option on the coupons
    starting on or after each exercise date, on their true dates; "moved" is the same option on the dates the engine
    moves, relative to it."""
    dates = SwapDates(market, expiry_years, length, offset, receiver, fixed_months)
    exercises = grid_exercises(dates.fixed[:1] if kind == "European" else dates.fixed[:-1], days, side)
    times = [market.years(d) for d in exercises]
    exact = option_value(market.reference, times, lambda k: dates.bonds(exercises[k]), spacing)
    shifted = exact if days == 0 else option_value(market.reference, times,
                                                   lambda k: dates.bonds(exercises[k], exercises), spacing)
    errors = tree_errors(market, dates.swaption(exercises), exact, steps)
    return shifted / exact - 1.0, errors[-1] if errors else None


@functools.lru_cache(maxsize=None)
def curve_market(curve):
    """The market on the grid's curve named `curve`, one per process."""
    return Market(nodes=dict(CURVES)[curve])


def grid_row(task):
    """The cells (days, moved, tree error) of one row of the bias grid; `task` is (curve, kind, side, label, expiry
    years, swap years, fixed months, offset, type, steps). Runs in a worker process, which builds its own market."""
    curve, kind, side, _, expiry_years, length, fixed_months, offset, swap_type, steps = task
    market = curve_market(curve)
    return [(days, *grid_cell(market, kind, side, expiry_years, length, offset, days, steps,
                              receiver=swap_type == "receiver", fixed_months=fixed_months))
            for days in GRID_DAYS[side]]


def iso(date):
    return f"{date.year:04d}-{date.month:02d}-{date.day:02d}"


def print_table(title, rows, engines, over=False):
    """One row per swaption: its reference, each engine's error, the moves' bias ("moved") and the tree less it; with
    `over`, what the reference is over the swap starting on the exercise date."""
    print(title)
    head = f"{'swaption':<17}{'lag':>4}  {'exercise':<11} {'start':<11}{'reference':>12}"
    last = ("moved", "last-moved") + (("over start",) if over else ())
    print(head + "".join(f"{e:>12}" for e in engines) + "".join(f"{c:>12}" for c in last))
    for label, lag, (exercise, start, exact, errors, shift, *rest) in rows:
        cells = "".join(f"{e:>+12.1e}" for e in errors)
        tail = f"{shift:>+12.1e}{errors[-1] - shift:>+12.1e}" + "".join(f"{r:>+12.1%}" for r in rest)
        print(f"{label:<17}{lag:>4}  {iso(exercise):<11} {iso(start):<11}{exact:>12.7f}{cells}{tail}")
    print()


def grid_tasks(steps, beyond=False):
    """The rows of the grid (or, with `beyond`, of the cases past it) as grid_row's tasks."""
    swaptions = BEYOND_SWAPTIONS if beyond else GRID_SWAPTIONS
    offsets = BEYOND_OFFSETS if beyond else {12: OFFSETS}
    return [(curve, kind, side, label, expiry_years, length, months, offset, swap_type, tuple(steps))
            for curve, _ in CURVES for kind, side, group in swaptions
            for label, expiry_years, length, months in (s if len(s) == 4 else (*s, 12) for s in group)
            for offset in offsets[months] for swap_type in TYPES]


def bias_grid(steps, jobs=1, beyond=False):
    """(curve, kind, type, side, swaption, offset, cells) over the grid (or the cases past it): both curves, each
    kind and side, every strike, payers and receivers; `jobs` worker processes (each builds its own markets: no
    object of the library crosses a process)."""
    tasks = grid_tasks(steps, beyond)
    if jobs == 1:
        cells = list(map(grid_row, tasks))
    else:
        with concurrent.futures.ProcessPoolExecutor(jobs, mp_context=multiprocessing.get_context("fork")) as pool:
            cells = list(pool.map(grid_row, tasks))
    return [(curve, kind, swap_type, side, label, offset, row_cells)
            for (curve, kind, side, label, _, _, _, offset, swap_type, _), row_cells in zip(tasks, cells)]


def span(values):
    return f"{min(values):+.2%} to {max(values):+.2%}"


def days_text(days):
    return f"{days} day" + ("s" if days != 1 else "")


def print_rows(rows):
    moved_days = GRID_DAYS["after"]
    heads = "".join(f"{f'moved {d}d':>10}" for d in moved_days)
    print(f"{'curve':<9}{'kind':<10}{'type':<10}{'exercised':<11}{'swaption':<20}{'strike':>7}{heads}"
          f"{'tree-moved':>12}")
    for curve, kind, swap_type, side, label, offset, cells in rows:
        moves = "".join(f"{moved:>+10.2%}" for days, moved, _ in cells if days)
        worst = max((tree - moved for _, moved, tree in cells), key=abs)
        print(f"{curve:<9}{kind:<10}{swap_type:<10}{side:<11}{label:<20}{f'{offset * 1e4:+.0f}bp':>7}{moves}"
              f"{worst:>+12.1e}")
    print()


def range_groups():
    """(name, kind, side, type) of each line of the ranges: every kind and side for payers, receivers and both,
    then the whole grid; None matches anything."""
    groups = [(kind, side) for kind, side, _ in GRID_SWAPTIONS] + [(None, None)]
    return [((f"{kind} {side}" if kind else "all") + (f", {t}s" if t else ""), kind, side, t)
            for kind, side in groups for t in TYPES + (None,)]


def print_ranges(rows, title):
    moved_days = GRID_DAYS["after"]
    print(title)
    whole = f"{moved_days[0]} to {moved_days[-1]} days"
    print(f"{'':<30}" + "".join(f"{days_text(d):>18}" for d in moved_days) + f"{whole:>18}")
    for name, kind, side, swap_type in range_groups():
        chosen = [cells for _, k, t, s, _, _, cells in rows if kind in (None, k) and side in (None, s)
                  and swap_type in (None, t)]
        if not chosen:
            continue
        by_days = [span([moved for cells_ in chosen for d, moved, _ in cells_ if d == days]) for days in moved_days]
        every = span([moved for cells_ in chosen for d, moved, _ in cells_ if d])
        print(f"{name:<30}" + "".join(f"{cell:>18}" for cell in by_days) + f"{every:>18}")


def print_grid(rows, beyond_rows, steps):
    print(f"The moves' bias over strikes, curves and the calendar days from reset to exercise: the option on the dates "
          f"the engine moves (what the tree converges to) relative to the option on the true dates, each exercise "
          f"entering the coupons that start on or after it; and the tree at {steps} steps less that. The strike is "
          f"par plus the offset: a payer out of the money above par, a receiver in it")
    print_rows(rows)
    print_ranges(rows, "The ranges of moved (least to most), by calendar days from reset to exercise")
    worst = max((tree - moved for *_, cells in rows for _, moved, tree in cells), key=abs)
    print(f"tree at {steps} steps less moved, largest in size over the grid (0 to {GRID_DAYS['after'][-1]} days): "
          f"{worst:+.1e}")
    print()
    print("Past the grid: 300bp from par on the grid's swaptions, and the 1Y x 5Y Bermudans on a semiannual fixed "
          "leg, exercised by each semiannual reset")
    print_rows(beyond_rows)
    print_ranges(beyond_rows, "The ranges of moved past the grid (least to most), by calendar days from reset to "
                              "exercise")
    worst = max((tree - moved for *_, cells in beyond_rows for _, moved, tree in cells), key=abs)
    print(f"tree at {steps} steps less moved, largest in size past the grid (0 to {GRID_DAYS['after'][-1]} days): "
          f"{worst:+.1e}")


def case_cells(curve, kind, side, expiry_years, length, offset, swap_type, steps):
    """(days, moved, tree less moved) of one swaption at 0 (nothing moves) to 7 calendar days from its resets."""
    market = curve_market(curve)
    out = []
    for d in range(MOVE_WINDOW):
        moved, tree = grid_cell(market, kind, side, expiry_years, length, offset, d, steps,
                                receiver=swap_type == "receiver")
        out.append((d, moved, tree - moved))
    return out


def print_case(arguments, steps):
    """One swaption (--case's seven arguments) as a grid row: moved and the tree less moved at each distance."""
    curve, kind, side, expiry, length, strike, swap_type = arguments
    curves = {"steep": "steep", "flat": "flat 3%"}
    if curve not in curves or kind not in ("European", "Bermudan") or side not in GRID_DAYS or swap_type not in TYPES:
        raise SystemExit("--case: CURVE is steep or flat, KIND European or Bermudan, SIDE before, after or mixed, "
                         "TYPE payer or receiver")
    curve = curves[curve]
    cells = case_cells(curve, kind, side, int(expiry), int(length), int(strike) / 1e4, swap_type, steps)
    label = f"{expiry}Y x {length}Y" + (" annual" if kind == "Bermudan" else "")
    resets = "reset" if kind == "European" else "resets"
    print(f"{curve} {kind} {swap_type} exercised {side} its {resets}, {label}, strike par {int(strike):+d}bp: the "
          f"moves' bias and the tree at {steps[-1]} steps less it, both relative to the option on the true dates")
    print(f"{'days':>4}{'moved':>10}{'tree-moved':>12}")
    for d, moved, gap in cells:
        print(f"{d:>4}{moved:>+10.2%}{gap:>+12.1e}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    add_build_argument(parser)
    parser.add_argument("--steps", type=int, nargs="+",
                        help="tree steps (default 250 1000 4000 16000; with --grid, 4000)")
    parser.add_argument("--grid", action="store_true",
                        help="the moves' bias over strikes, curves, Europeans and Bermudans and 0 to 7 calendar days")
    parser.add_argument("--jobs", type=int, default=1, help="--grid's worker processes (default 1)")
    parser.add_argument("--case", nargs=7, metavar=("CURVE", "KIND", "SIDE", "EXPIRY", "YEARS", "STRIKE", "TYPE"),
                        help="one swaption past the grid, e.g. steep European before 2 10 -200 receiver")
    args = parser.parse_args()
    use_build(args.build)
    if args.case:
        print_case(args.case, args.steps or [GRID_STEPS])
        return
    if args.grid:
        steps = args.steps or [GRID_STEPS]
        if args.jobs < 1:
            parser.error("--jobs must be positive")
        print_grid(bias_grid(steps, args.jobs), bias_grid(steps, args.jobs, beyond=True), steps[-1])
        return
    steps = args.steps or list(STEPS)
    market = Market()
    tree = [f"tree {n}" for n in steps]
    print(f"Hull-White a = {A}, sigma = {SIGMA}, at the money; lag: TARGET business days from exercise to swap "
          "start; relative errors against the reference\n")
    rows = [(label, lag, european_row(market, e, n, lag, steps)) for label, e, n in EUROPEANS for lag in LAGS]
    print_table("European payer swaptions (reference: closed form)", rows, ["jamshidian"] + tree)
    rows = [(label, lag, bermudan_row(market, e, n, lag, steps)) for label, e, n in BERMUDANS for lag in LAGS]
    print_table("Bermudan payer swaptions, exercised the lag before each annual reset (reference: fine grid)", rows,
                tree)
    rows = [(label, "after", after_reset_row(market, e, n, count, steps)) for label, e, n, count in AFTER_RESET]
    print_table(f"Payer swaptions exercised {AFTER_DAYS} days after each reset (rolled to a TARGET business day), "
                "the Bermudan after each annual reset (reference: the coupons starting on or after each exercise)",
                rows, tree, over=True)


if __name__ == "__main__":
    main()
