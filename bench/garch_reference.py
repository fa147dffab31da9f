"""The many-start reference of bench/garch_sweep.py: the highest Gaussian GARCH(1,1) log-likelihood per return found
by SciPy alone, independently of orvane.

The likelihood is orvane's: the recursion h_t = omega + alpha r_{t-1}^2 + beta h_{t-1} started at h_0 = s2 (the mean
square), -(ln h_t + r_t^2 / h_t) / 2 averaged over the returns, no constant. It is searched over
    w = omega / s2 from w_lo (the lowest at which omega is still a normal double in every rescaled copy's units, at
    least 1e-290) to 1e4, the persistence P = alpha + beta from 0 to the cap (0.99999999, exclusive), the alpha
    share alpha / P from 0 to 1,
in the coordinates ln w, ln(1 - P) and the logit of the share (alpha and beta computed from it directly, so that a
beta of 1e-16 alpha, which matters where omega is that small, keeps its digits), where every face is a bound:
1. a screened grid: about 1,100 points (persistences 0 to the cap, shares 0 to 1, intercepts tied to the
   persistence and free ones, some far below the omega floor of 1e-12 s2), the cost alone;
2. bounded L-BFGS-B (analytic gradient) from the 40 best grid points that are not next to a better one, the best
   point of each of 36 cells (persistence and share bands, either face a band of its own) and 40 random starts,
   each restarted from its end while it gains;
3. every face searched on its own (alpha = 0, beta = 0, P = 0, the cap, the floor w = 1e-12 and the lowest w), from
   the best grid points projected onto it, then the whole box from the face's best;
4. below the floor, decade by decade: the cost at every decade of w from 1e-12 down to w_lo (1e-290 at most; every
   fourth decade over 5,000 returns), at the persistences and shares of the best ends so far and on the cap at
   shares 0.1 to 1; L-BFGS-B from the best such points of distinct decades within 0.5 per return of the best end
   (where the scale grows over the series the maximum can lie anywhere down there, each decade moving the variance
   of the first few returns, and its likelihood has a bump per decade);
5. the same as 2 over the range closed at the floor (w >= 1e-12) from the best ends, for the best point there;
6. Nelder-Mead polishing of both bests, then L-BFGS-B once more.
The best point is then classed: "range" (at or above the floor), "below" (a maximum below the floor, where the
likelihood falls again further down, by more than rounding, 1e-12 relative) or "rising" (the lowest w is as good:
the likelihood still rises as omega goes to 0, or settles, and the value there is the supremum as far as doubles
reach).

Work is bounded by counts (grid, starts, iterations), not times.
"""

import math
import sys

import numpy as np

CAP = 0.99999999
TOP = CAP - 2.0**-52  # the largest persistence below the cap
Q_TOP = math.log1p(-TOP)
OMEGA_FLOOR = 1e-12
W_HI = 1e4
W_LOWEST = 1e-290  # the reference's own recursion stays in normal doubles
DBL_MIN = sys.float_info.min
SCALES = (-8, -4, 0, 4, 8)  # the rescaled copies, by the power of ten
GRID_BEST, RANDOM_STARTS = 40, 40


def scaled_squares(r):
    """Squares of r times 2^k (k = 0 unless the mean square leaves [2^-256, 2^256]), their mean, and k."""
    r = np.asarray(r, float)
    with np.errstate(over="ignore", under="ignore"):
        s2 = np.mean(r * r)
    k = 0 if 2.0**-256 <= s2 <= 2.0**256 else int(1 - np.frexp(np.max(np.abs(r)))[1])
    r2 = np.ldexp(r, k) ** 2
    return r2, r2.mean(), k


def true_mean_square(r):
    """The mean square in the returns' own units, as a (mantissa, binary exponent) pair: it may not fit a double."""
    _, s2, k = scaled_squares(r)
    return s2, -2 * k


def lowest_w(r, scales=SCALES):
    """The lowest w = omega / s2 at which omega is a normal double in the units of every copy c r (c = 10^e for e in
    scales) whose floor point itself is normal; 1e-12 where none is, never below W_LOWEST."""
    m, e = true_mean_square(r)
    out = W_LOWEST
    for power in scales:
        # ln of DBL_MIN / (c^2 s2): the lowest w of this copy
        ln_w = math.log(DBL_MIN) - 2 * power * math.log(10) - math.log(m) - e * math.log(2)
        if ln_w <= math.log(OMEGA_FLOOR):
            out = max(out, math.exp(ln_w))
    return min(out, OMEGA_FLOOR)


def _variances(r2, s2, w, alpha, beta):
    from scipy.signal import lfilter

    h = np.empty(len(r2))
    h[0] = s2
    h[1:] = lfilter([1.0], [1.0, -beta], s2 * w + alpha * r2[:-1], zi=[beta * s2])[0]
    return h


def cost(r2, s2, w, alpha, beta):
    """The negative log-likelihood per return at (w, alpha, beta); +inf where a variance is not positive and
    finite."""
    h = _variances(r2, s2, w, alpha, beta)
    if not (np.all(h > 0) and np.all(np.isfinite(h))):
        return math.inf
    return float(np.sum(np.log(h) + r2 / h)) / (2 * len(r2))


def cost_and_gradient(r2, s2, w, alpha, beta):
    """The cost and its derivatives in (w, alpha, beta)."""
    from scipy.signal import lfilter

    h = _variances(r2, s2, w, alpha, beta)
    n = len(r2)
    if not (np.all(h > 0) and np.all(np.isfinite(h))):
        return math.inf, np.zeros(3)
    with np.errstate(over="ignore", invalid="ignore"):
        q = r2 / h
        f = float(np.sum(np.log(h) + q)) / (2 * n)
        a = (1 - q) / h
        grads = []
        for x in (s2 * np.ones(n - 1), r2[:-1], h[:-1]):  # dh/dw, dh/d alpha, dh/d beta
            d = np.zeros(n)
            d[1:] = lfilter([1.0], [1.0, -beta], x)
            grads.append(float(np.dot(a, d)) / (2 * n))
    return f, np.array(grads)


T_FACE = 746.0  # past this the logit of the share puts alpha or beta at exactly 0


def mp_loglik(r, omega, alpha, beta, digits=40):
    """The log-likelihood per return at a point, the recursion and the sum in mpmath at `digits` digits."""
    import mpmath

    with mpmath.workdps(digits):
        r2 = [mpmath.mpf(float(x)) ** 2 for x in r]
        h = mpmath.fsum(r2) / len(r2)
        omega, alpha, beta = mpmath.mpf(omega), mpmath.mpf(alpha), mpmath.mpf(beta)
        total = mpmath.mpf(0)
        for x in r2:
            total += mpmath.log(h) + x / h
            h = omega + alpha * x + beta * h
        return float(-total / (2 * len(r2)))


def to_natural(x):
    """(w, alpha, beta) of the search coordinates (ln w, ln(1 - P), the logit t of the share alpha / P): alpha and
    beta straight from t, so that either keeps its digits however close the share is to 0 or 1."""
    u, q, t = x
    p = -math.expm1(q)
    with np.errstate(over="ignore"):
        return math.exp(u), p / (1 + np.exp(-t)), p / (1 + np.exp(t))


def to_search(w, p, s):
    t = -T_FACE if s <= 0 else T_FACE if s >= 1 else math.log(s / (1 - s))
    return np.array([math.log(w), math.log1p(-min(p, TOP)), t])


class Likelihood:
    """The cost of one series in the search coordinates, counting evaluations."""

    def __init__(self, r):
        self.r2, self.s2, self.k = scaled_squares(r)
        self.evaluations = 0

    def value(self, x):
        self.evaluations += 1
        return cost(self.r2, self.s2, *to_natural(x))

    def value_and_gradient(self, x):
        self.evaluations += 1
        w, alpha, beta = to_natural(x)
        f, (gw, ga, gb) = cost_and_gradient(self.r2, self.s2, w, alpha, beta)
        if not math.isfinite(f) or not (math.isfinite(ga) and math.isfinite(gb) and math.isfinite(gw)):
            return 1e300, np.zeros(3)
        p, t = alpha + beta, x[2]
        sa, sb = 1 / (1 + math.exp(min(-t, 700))), 1 / (1 + math.exp(min(t, 700)))
        return f, np.array([w * gw, -math.exp(x[1]) * (sa * ga + sb * gb), p * sa * sb * (ga - gb)])

    def loglik(self, x):
        """Per return, in the returns' own units."""
        return -self.value(x) + self.k * math.log(2.0)


def screening_grid(u_lo):
    """The grid's points in search coordinates: shares on both faces and up to 1e-17 from them."""
    ps = [0, .2, .4, .6, .8, .9, .95, .98, .99, .995, .998, .999, .9995, .9999, .99999, .999999, .9999999, TOP]
    shares = [0, .02, .05, .1, .2, .35, .5, .65, .8, .9, 1]
    near_faces = [1 / (1 + math.exp(t)) for t in (-40, -25, -12, 12, 25, 40)]
    out = []
    for p in ps:
        ws = [c * (1 - p) for c in (0.3, 1, 3)] + [1e-2, 1e-4, 1e-6]
        if p >= 0.99:
            ws += [1e-13, 1e-16, 1e-24]
        for w in ws:
            for s in shares + (near_faces if p >= 0.2 else []):
                out.append(to_search(max(w, math.exp(u_lo)), p, s))
    return out


def random_starts(rng, u_lo, count):
    out = []
    for i in range(count):
        u = rng.uniform(math.log(1e-6), math.log(3.0)) if i % 2 else rng.uniform(max(u_lo, math.log(1e-20)),
                                                                                math.log(1e-6))
        q = math.log1p(-rng.uniform(0, TOP)) if i % 4 < 2 else rng.uniform(Q_TOP, 0.0)
        t = rng.uniform(-40, 40) if i % 3 == 0 else math.log(1 / rng.uniform(0, 1) - 1)
        out.append(np.array([u, q, t]))
    return out


class Search:
    """Bounded searches of one likelihood, every end kept."""

    def __init__(self, like, u_lo):
        self.like = like
        self.box = [(u_lo, math.log(W_HI)), (Q_TOP, 0.0), (-T_FACE, T_FACE)]
        self.ends = []  # (cost, x)

    def clip(self, x, bounds):
        return np.array([min(max(v, lo), hi) for v, (lo, hi) in zip(x, bounds)])

    def lbfgsb(self, x, bounds=None):
        from scipy.optimize import minimize

        bounds = bounds or self.box
        x, previous, f = self.clip(x, bounds), math.inf, math.inf
        for _ in range(5):
            res = minimize(self.like.value_and_gradient, x, jac=True, method="L-BFGS-B", bounds=bounds,
                           options=dict(ftol=1e-16, gtol=1e-13, maxiter=3000, maxcor=20, maxfun=15000))
            x, f = self.clip(res.x, bounds), float(res.fun)
            if not previous - f > 1e-14:
                break
            previous = f
        f = self.like.value(x)  # the cost itself, not the finite stand-in
        self.ends.append((f, x))
        return f, x

    def nelder_mead(self, x, bounds=None):
        from scipy.optimize import minimize

        bounds = bounds or self.box
        step = np.array([0.05, 0.05, 0.05])
        simplex = [self.clip(x, bounds)] + [self.clip(x + step * e, bounds) for e in np.eye(3)]
        res = minimize(self.like.value, x, method="Nelder-Mead", bounds=bounds,
                       options=dict(initial_simplex=np.array(simplex), xatol=1e-13, fatol=1e-16, maxfev=3000))
        return self.lbfgsb(res.x, bounds)

    def face(self, index, value, starts, count=3):
        """The best of `count` searches on the face where coordinate `index` is `value`, then the whole box from it."""
        bounds = list(self.box)
        bounds[index] = (value, value)
        results = []
        for x in starts[:count]:
            x = np.array(x, float)
            x[index] = value
            results.append(self.lbfgsb(x, bounds))
        f, x = min(results, key=lambda e: e[0])
        self.lbfgsb(x)
        return f, x

    def best(self, bounds=None):
        bounds = bounds or self.box
        inside = [(f, x) for f, x in self.ends if all(lo - 1e-12 <= v <= hi + 1e-12 for v, (lo, hi) in zip(x, bounds))]
        return min(inside, key=lambda e: e[0])


P_BANDS = [0.5, 0.9, 0.98, 0.995, 0.9995]
SHARE_BANDS = [0.03, 0.15, 0.5]


def cell(x):
    """The grid cell of a point: its persistence band, and its share band with either face a band of its own."""
    p = -math.expm1(x[1])
    share = 0 if x[2] <= -T_FACE else 5 if x[2] >= T_FACE else 1 + int(np.searchsorted(SHARE_BANDS,
                                                                                        1 / (1 + math.exp(-x[2]))))
    return int(np.searchsorted(P_BANDS, p)), share


def screened_starts(ranked):
    """The best grid points, none within about one unit of a better one in every coordinate (the best points
    otherwise crowd on one ridge), and the best point of every cell."""
    chosen = []
    for x in ranked:
        if len(chosen) == GRID_BEST:
            break
        if all(abs(x[0] - y[0]) >= 1 or abs(x[1] - y[1]) >= 0.7 or abs(x[2] - y[2]) >= 1.5 for y in chosen):
            chosen.append(x)
    cells = {}
    for x in ranked:
        cells.setdefault(cell(x), x)
    return chosen + [x for x in cells.values() if not any(x is y for y in chosen)]


DEEP_SHARES = [0.1, 0.3, 0.5, 0.7, 0.9, 1.0]
DEEP_ENDS, DEEP_STARTS = 6, 10
DEEP_EVERY_DECADE = 5000  # longer series are screened every fourth decade (they cost most; growth series are short)
DEEP_MARGIN = 0.5  # per return: screened points further below the best end start no search (they cost most)


def distinct_ends(ends, count):
    """The (ln(1 - P), share logit) of the best ends, none within 0.05 of a better one in both."""
    out = []
    for _, x in sorted(ends, key=lambda e: e[0]):
        if len(out) == count:
            break
        if all(abs(x[1] - y[0]) > 0.05 or abs(x[2] - y[1]) > 0.05 for y in out):
            out.append((x[1], x[2]))
    return out


def search_deep(search, like, u_lo):
    """Step 4: a decade-by-decade screen of w below the floor, then L-BFGS-B from its best points, at most one a
    decade apart."""
    u_floor = math.log(OMEGA_FLOOR)
    step = math.log(10.0) * (1 if len(like.r2) <= DEEP_EVERY_DECADE else 4)
    us = np.arange(u_floor, u_lo, -step).tolist() + [u_lo]
    pairs = distinct_ends(search.ends, DEEP_ENDS) + [(Q_TOP, to_search(1.0, TOP, s)[2]) for s in DEEP_SHARES]
    screened = sorted(((like.value(np.array([u, q, t])), u, q, t) for u in us for q, t in pairs),
                      key=lambda e: e[0])
    chosen, best = [], search.best()[0]
    for f, u, q, t in screened:
        if len(chosen) == DEEP_STARTS or not f <= best + DEEP_MARGIN:
            break
        if all(abs(u - v) > 0.5 * math.log(10.0) for v, _, _ in chosen):
            chosen.append((u, q, t))
    for x in chosen:
        search.lbfgsb(np.array(x))


def search_everything(like, u_lo, seed):
    """Steps 1 to 6 of the module's doc; the Search with every end."""
    search = Search(like, u_lo)
    grid = sorted(((like.value(x), i, x) for i, x in enumerate(screening_grid(u_lo))), key=lambda e: e[:2])
    ranked = [x for f, _, x in grid if math.isfinite(f)]
    for x in screened_starts(ranked):
        search.lbfgsb(x)
    for x in random_starts(np.random.default_rng(seed), u_lo, RANDOM_STARTS):
        search.lbfgsb(x)
    u_floor = math.log(OMEGA_FLOOR)
    for index, value in ((2, -T_FACE), (2, T_FACE), (1, 0.0), (1, Q_TOP), (0, u_floor), (0, u_lo)):
        on_face = sorted(ranked[:60], key=lambda x: abs(x[index] - value))[:3] + [search.best()[1]]
        search.face(index, value, on_face)
    search_deep(search, like, u_lo)
    # the range closed at the floor, from the best ends pushed up to it
    floor_box = [(u_floor, math.log(W_HI))] + search.box[1:]
    for _, x in sorted(search.ends, key=lambda e: e[0])[:10]:
        search.lbfgsb(x, floor_box)
    for bounds in (floor_box, None):
        search.nelder_mead(search.best(bounds)[1], bounds)
    return search


def reference(r, w_lo, seed=0):
    """The best point of the many-start search, its class, the best point at or above the omega floor, and the
    count of cost evaluations. Points are dicts of ll (per return, returns' units), omega (returns' units; inf or 0
    where it leaves the doubles), w (omega / s2), alpha, beta."""
    like = Likelihood(r)
    u_lo = math.log(w_lo)
    search = search_everything(like, u_lo, seed)

    def point(x):
        w, alpha, beta = to_natural(x)
        return dict(ll=like.loglik(x), w=w, alpha=float(alpha), beta=float(beta),
                    omega=float(np.ldexp(like.s2 * w, -2 * like.k)))

    f_best, x_best = search.best()
    lowest = search.best([(u_lo, u_lo)] + search.box[1:])
    # where the lowest intercept is as good (to rounding), at the best point's alpha and beta or at the lowest
    # intercept's own best, the likelihood rises all the way down (or settles): it never falls again
    rounding = 1e-12 * max(1.0, abs(f_best))
    straight_down = np.array([u_lo, x_best[1], x_best[2]])
    lowest = min(lowest, (like.value(straight_down), straight_down), key=lambda e: e[0])
    if lowest[0] <= f_best + rounding:
        f_best, x_best = lowest
    u_floor = math.log(OMEGA_FLOOR)
    floor_end = search.best([(u_floor, math.log(W_HI))] + search.box[1:])
    if x_best[0] < u_floor - 1e-9 and lowest[0] > f_best and floor_end[0] <= f_best + rounding:
        f_best, x_best = floor_end  # flat below the floor: the floor point is as good
    kind = ("rising" if x_best[0] <= u_lo + 1e-9 else "below" if x_best[0] < u_floor - 1e-9 else "range")
    best, floor_best = point(x_best), point(floor_end[1])
    return dict(best, kind=kind, w_lo=w_lo, floor=floor_best, evaluations=like.evaluations)
