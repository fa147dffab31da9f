"""The seeded series of bench/garch_sweep.py, each also rescaled by 1e-8, 1e-4, 1e4 and 1e8.

Base kinds (about 2,500 series):
- simulated GARCH at persistence 0 to 0.999 with Gaussian and Student-t(3..8) shocks, 4 to 20,000 returns; independent
  returns; nearly constant magnitudes at several noise levels; 50-95% zeros; a burst then zeros; tick-rounded prices;
  a variance growing without bound; ARCH(1) and alpha = 0 maxima; level and variance shifts; extreme scales;
- kinds where fits once stopped short of the maximum: one outlier of 10x to 5e4x the std; Student-t(2.5-6) and skewed
  shocks; regime switches; +-c with one other value; a huge first return among 4 to 15; a last return 10x to 100x
  the std;
- heavy tails: Student-t(2.1-3) (some of 20,000 returns) and Cauchy clipped at 10 to 1e4, independent or driving a
  GARCH path;
- quiet and busy: zeros or returns 1e-7 to 1e-5 of the others around a burst, before the busy part to the end, or
  after it; the busy part then returns 1e-6 to 1e-8 of it (quiet below the omega floor), 6 to 2,500 returns;
- prices of 100 rounded to a 0.25 tick, 5 to 50 returns;
- regimes whose scale differs by sqrt(10) to 1000 (the variance x10 to x1e6);
- the examples the issue names (seeded exactly as there);
- a few of 100,000 returns, for timing;
- a scale growing (or shrinking) geometrically, rate^t for rates 0.9 to 1.3 a return, 200 to 3,000 returns (fewer
  where rate^n would pass 1e120), times normal, Student-t(3) or alternating-sign shocks; the likelihood's maximum
  then lies far below the mean square (down to 1e-290 of it), on the persistence cap or inside;
- exact growth examples and the returns of ../shared/data/garch/two_modes.json (two modes 6.46e-6 per return apart);
- zero-heavy series for the timing: 0.01 N(0, 1) with the middle 90% or 50%, or the first 90%, set to exactly 0 (or
  to 1e-8 N(0, 1), for comparison), 2,000 and 100,000 returns; those of 100,000 at the base scale only.

A series is (kind, seed, n, e): the base series times 10^e, e in (0, -8, -4, 4, 8).
"""

import json
import math
import subprocess
from pathlib import Path

import numpy as np

from garch_vs_arch import shifted, simulate

GENERATOR_VERSION = 1  # bump when a series changes, so cached references are not reused
SCALES = (0, -8, -4, 4, 8)
SHORT = [4, 5, 6, 7, 8, 10, 12, 15, 20, 25, 30]
LONG = [50, 100, 250, 500, 1000, 2500, 5000, 10_000, 20_000]
PERSISTENCES = [0, 0.2, 0.5, 0.8, 0.9, 0.95, 0.98, 0.99, 0.995, 0.999]


def length(seed, short_every):
    """Every short_every-th seed a length of 4 to 30 returns, the others 50 to 20,000."""
    return SHORT[seed // short_every % len(SHORT)] if seed % short_every == 0 else LONG[seed % len(LONG)]


def garch_path(n, seed, persistence, share, df=None, variance=1e-4):
    alpha = persistence * share
    return simulate(n, seed, variance * (1 - persistence), alpha, persistence - alpha, df)


def make_series(kind, seed, n, e=0):
    """The series of a kind, seed and length, times 10^e; every draw comes from a seeded default_rng or the bench's
    simulate."""
    r = base_series(kind, seed, n)
    return r if e == 0 else r * 10.0**e


def base_series(kind, seed, n):
    if kind in SEEDED_AS_GIVEN:
        return SEEDED_AS_GIVEN[kind](seed, n)
    rng = np.random.default_rng([seed, n, GENERATOR_VERSION])
    sign = np.where(rng.random(n) < 0.5, -1.0, 1.0)
    z = rng.standard_normal(n)
    if kind in ("garch_n", "garch_t"):
        p = PERSISTENCES[seed % len(PERSISTENCES)]
        return garch_path(n, seed, p, rng.uniform(0.02, 0.3) if p else 0.5,
                          None if kind == "garch_n" else 3 + seed % 6)
    if kind == "independent":
        return 0.01 * (z if seed % 2 else rng.standard_t(4 + seed % 3, n))
    if kind.startswith("const"):  # +-c times 1 + noise, or +-c plus noise
        c = [0.01, 1.0, 3e-5][seed % 3]
        noise = {"const_x1e-12": 1e-12, "const_x1e-9": 1e-9, "const_x1e-2": 1e-2}.get(kind)
        if noise:
            return c * sign * (1 + noise * z)
        return c * sign + {"const_p1e-3": 1e-3, "const_p1e-4": 1e-4}[kind] * c / 0.01 * z
    if kind == "zeros":
        r = garch_path(n, seed, [0, 0.9, 0.98][seed % 3], 0.1)
        r[rng.random(n) < [0.5, 0.7, 0.9, 0.95][seed // 3 % 4]] = 0.0
        return r
    if kind == "burst_zeros":  # a burst, then exact zeros (some with small leading noise)
        r = np.zeros(n)
        m = max(2, int(n * rng.uniform(0.03, 0.5)))
        start = 0 if seed % 2 else min(n - m, max(1, n // 10))
        r[start:start + m] = 0.01 * z[:m]
        if start:
            r[:start] = 1e-4 * z[m:m + start]
        return r
    if kind == "tick":  # log returns of prices rounded to a tick
        tick = [0.01, 0.05, 0.25][seed % 3]
        price0 = [5.0, 20.0, 100.0][seed // 3 % 3]
        vol = [0.002, 0.005, 0.02][seed // 9 % 3]
        path = garch_path(n, seed, 0.95, 0.1) * (vol / 0.01) if seed % 2 else vol * z
        prices = np.maximum(np.round(price0 * np.exp(np.concatenate([[0.0], np.cumsum(path)])) / tick), 1.0) * tick
        return np.diff(np.log(prices))
    if kind == "growing":  # a variance growing without bound
        if seed % 5 == 4:
            return np.array([1.01**t * (1 if t % 2 else -1) * (1 + 0.3 * ((t * 7) % 5)) for t in range(n)])
        growth = [10.0, 1e3, 1e6, 1e12][seed % 4]
        return 0.01 * z * growth ** (np.arange(n) / n)
    if kind == "arch1":  # beta = 0 face
        return garch_path(n, seed, [0.05, 0.1, 0.3, 0.5, 0.7][seed % 5], 1.0, None if seed % 2 else 5)
    if kind == "alpha0":  # alpha = 0 face: a tiny alpha, or a smooth deterministic variance
        if seed % 2:
            return garch_path(n, seed, 0.99 + 0.009 * rng.random(), 0.003)
        return 0.01 * z * (1 + 0.6 * np.sin(2 * np.pi * np.arange(n) / max(n / rng.uniform(1, 4), 2)))
    if kind in ("level_shift", "variance_shift"):
        return shifted(n, seed, kind.split("_")[0], rng.uniform(0.2, 0.8), rng.uniform(1.5, 4))
    if kind == "unscaled":  # the scaled series at unit scale: alpha and beta should not move with the units
        return garch_path(n, seed, 0.98, 0.08, 4 if seed % 6 == 4 else None) / 0.01
    if kind == "scaled":
        # 6e153: a mean square near 3.6e307 whose largest squares overflow; omega still fits in a double
        scale = [1e-100, 1e-150, 1e78, 1e100, 6e153, 1e-30][seed % 6]
        return scale * garch_path(n, seed, 0.98, 0.08, 4 if seed % 6 == 4 else None) / 0.01
    return make_new_series(kind, seed, n, rng, z)


# Kinds where fits once stopped short of the maximum: half their lengths 4 to 60 returns
SHORT_HEAVY = [4, 5, 6, 7, 8, 10, 12, 15, 20, 25, 30, 40, 50, 60]
MID = [100, 250, 500, 1000, 2500, 5000]
LAST_JUMP = [15, 20, 30, 45, 60, 100, 250, 500, 1000]


def heavy_length(seed):
    return SHORT_HEAVY[seed // 2 % len(SHORT_HEAVY)] if seed % 2 == 0 else MID[seed // 2 % len(MID)]


def shocks(kind, seed, n, rng):
    """Unit-variance shocks: Student-t of 2.5 to 6 degrees, or skewed (a centred, scaled lognormal or exponential)."""
    if kind == "t":
        df = 2.5 + 3.5 * rng.random()
        return rng.standard_t(df, n) / math.sqrt(df / (df - 2))
    sigma = 0.3 + 0.7 * rng.random()
    if seed % 2:
        x = rng.lognormal(0.0, sigma, n)
        mean, var = math.exp(sigma**2 / 2), (math.exp(sigma**2) - 1) * math.exp(sigma**2)
    else:
        x = rng.exponential(1.0, n)
        mean, var = 1.0, 1.0
    return (1 if seed % 4 < 2 else -1) * (x - mean) / math.sqrt(var)


def shocked_path(n, seed, rng, z):
    """A GARCH path of persistence 0 to 0.995 driven by the shocks z (scaled to unit variance)."""
    p = [0.0, 0.5, 0.8, 0.9, 0.95, 0.98, 0.99, 0.995][seed % 8]
    alpha = p * rng.uniform(0.02, 0.3) if p else 0.0
    beta = p - alpha
    r, h = np.empty(n), 1e-4
    for t in range(n):
        r[t] = math.sqrt(h) * z[t]
        h = 1e-4 * (1 - p) + alpha * r[t] ** 2 + beta * h
    return r


def regimes(r, seed, rng, factor):
    """r with every other regime (the first where seed is odd) scaled by factor(), switching 1 to 4 times."""
    n = len(r)
    switches = np.sort(rng.integers(1, n, size=1 + seed % 4))
    level = seed % 2
    for a, b in zip(np.concatenate([[0], switches]), np.concatenate([switches, [n]])):
        r[a:b] *= factor() if level else 1.0
        level = 1 - level
    return r


def make_new_series(kind, seed, n, rng, z):
    if kind == "outlier":  # one return 10x to 5e4x the std, first, last or anywhere
        r = garch_path(n, seed, [0.0, 0.9, 0.98][seed % 3], 0.1) if seed % 2 else 0.01 * z
        at = [0, n - 1, int(rng.integers(n))][seed // 2 % 3]
        r[at] = (1 if rng.random() < 0.5 else -1) * 10 ** rng.uniform(1, math.log10(5e4)) * r.std()
        return r
    if kind in ("t", "skewed"):
        return shocked_path(n, seed, rng, shocks(kind, seed, n, rng))
    if kind == "regime":  # calm and turbulent regimes, the variance 2 to 10 times apart, switching 1 to 4 times
        return regimes(0.01 * z, seed, rng, lambda: rng.uniform(1.4, 3.2))
    if kind == "alternating":  # +-c, one of them replaced by another value
        c = [0.01, 1.0, 3e-5][seed % 3]
        r = c * np.where(np.arange(n) % 2 == 0, 1.0, -1.0)
        r[int(rng.integers(n))] = c * [0.0, 0.5, 2.0, 3.0, 10.0, rng.uniform(-5, 5)][seed // 3 % 6]
        return r
    if kind == "huge_first":  # a huge first return, then a few ordinary ones
        r = 0.01 * z
        r[0] = (1 if seed % 2 else -1) * 0.01 * 10 ** rng.uniform(1, 5)
        return r
    if kind == "last_jump":  # Gaussian, the last return 10 to 100 times the std
        r = 0.01 * z
        r[-1] = 10 ** rng.uniform(1, 2) * r.std()
        return r
    return make_heavy_series(kind, seed, n, rng, z)


def make_heavy_series(kind, seed, n, rng, z):
    if kind == "t_heavy":  # Student-t(2.1-3): independent, or driving a GARCH path
        df = 2.1 + 0.9 * rng.random()
        t = rng.standard_t(df, n) / math.sqrt(df / (df - 2))
        return 0.01 * t if seed % 3 == 0 else shocked_path(n, seed, rng, t)
    if kind == "cauchy":  # Cauchy clipped at 10 to 1e4: independent, or driving a GARCH path
        clip = [10.0, 100.0, 1e3, 1e4][seed % 4]
        c = np.clip(rng.standard_cauchy(n), -clip, clip)
        return 0.01 * c if seed // 4 % 2 == 0 else shocked_path(n, seed, rng, c / math.sqrt(2 * clip / math.pi))
    if kind == "regime_big":  # regimes whose scale differs by sqrt(10) to 1000, switching 1 to 4 times
        return regimes(0.01 * z, seed, rng, lambda: 10 ** rng.uniform(0.5, 3.0))
    if kind in ("quiet_burst", "quiet_busy", "busy_quiet"):
        return quiet_and_busy(kind, seed, n, rng)
    raise ValueError(f"unknown kind {kind}")


QUIET_LEVELS = [0.0, 1e-7, 1e-6, 1e-5]


def busy_part(rng, m, seed):
    """m busy returns of about unit scale: Gaussian, Student-t(4) or a GARCH path."""
    which = seed // 4 % 3
    if which == 0:
        return rng.standard_normal(m)
    if which == 1:
        return rng.standard_t(4, m) / math.sqrt(2)
    return shocked_path(m, seed, rng, rng.standard_normal(m)) / 0.01


def quiet_and_busy(kind, seed, n, rng):
    """Zeros or returns 1e-7 to 1e-5 of the others (by seed) around one or two bursts ("quiet_burst"), then the busy
    part to the end ("quiet_busy"), or after it ("busy_quiet")."""
    r = QUIET_LEVELS[seed % 4] * rng.standard_normal(n)
    m = max(2, int(n * rng.uniform(0.05, 0.4)))
    if kind == "quiet_busy":
        r[n - m:] = busy_part(rng, m, seed)
    elif kind == "busy_quiet":
        r[:m] = busy_part(rng, m, seed)
    else:
        for _ in range(1 + (seed // 12) % 2):
            at = int(rng.integers(0, n - m + 1))
            r[at:at + m] = busy_part(rng, m, seed)
    return r


def quiet_floor(seed, n):
    """Busy returns, then the rest 1e-8 to 1e-6 of them: quiet below the omega floor. Seed 0 at 250 returns is
    rng = np.random.default_rng(0); r = np.r_[rng.standard_normal(20), 1e-7 * rng.standard_normal(230)]."""
    rng = np.random.default_rng(seed)
    m = max(2, round([0.08, 0.2, 0.5][seed % 3] * n))
    level = [1e-7, 1e-8, 1e-6, 1e-7][seed // 3 % 4]
    return np.r_[rng.standard_normal(m), level * rng.standard_normal(n - m)]


def tick_short(seed, n):
    """Log returns of prices of 100 rounded to a 0.25 tick, the log price a random walk of 0.2% to 1% steps; at
    0.5% (three seeds in four) z = rng.standard_normal(n + 1); px = np.round(100 * np.exp(np.cumsum(0.005 * z)) /
    0.25) * 0.25; r = np.diff(np.log(px))."""
    z = np.random.default_rng(seed).standard_normal(n + 1)
    vol = [0.005, 0.005, 0.002, 0.005, 0.01][seed % 5]
    px = np.round(100 * np.exp(np.cumsum(vol * z)) / 0.25) * 0.25
    return np.diff(np.log(px))


def named(seed, n):
    """The examples of the issue, exactly as seeded there; t(2.5) of 20,000 returns under four seeds."""
    if seed == 0:
        r = np.random.default_rng(15).standard_t(3, 250)
        r[42] *= 100
        return r
    if seed == 1:
        return tick_short(1063, 15)
    if seed == 2:
        return quiet_floor(0, 250)
    if seed == 3:
        rng = np.random.default_rng(178)
        r = rng.standard_normal(250) * 1e-6
        s = int(rng.integers(0, 201))
        r[s:s + 50] = rng.standard_normal(50)
        return r
    return np.random.default_rng(seed).standard_t(2.5, n)


NAMED_LENGTHS = [250, 15, 250, 250, 20_000, 20_000, 20_000, 20_000]

GROWTH_RATES = [0.9, 0.95, 1.02, 1.05, 1.1, 1.15, 1.2, 1.25, 1.3]
GROWTH_LENGTHS = [200, 500, 1000, 2000, 3000]
GROWTH_MOST = math.log(1e120)  # rate^n at most 1e120 (the copies' squares then stay doubles)
GROWTH_SHOCKS = ("geometric_normal", "geometric_t3", "geometric_alternating")


def growth_lengths(rate):
    """The lengths of a rate: 200 to 3,000, the longest cut where rate^n would pass 1e120."""
    most = int(GROWTH_MOST / abs(math.log(rate)))
    return sorted({min(n, most) for n in GROWTH_LENGTHS})


def geometric(kind, seed, n):
    """rate^t times shocks, the rate GROWTH_RATES[seed]: N(0, 1), Student-t(3), or an alternating sign times
    1 + 0.3 ((7t) mod 5)."""
    t = np.arange(float(n))
    scale = GROWTH_RATES[seed] ** t
    if kind == "geometric_alternating":
        return scale * np.where(t % 2 == 1, 1.0, -1.0) * (1 + 0.3 * ((7 * t) % 5))
    rng = np.random.default_rng([seed, n, GENERATOR_VERSION, 17])
    return scale * (rng.standard_normal(n) if kind == "geometric_normal" else rng.standard_t(3, n))


def shared_data(name):
    """A file of the project's shared data: ../shared beside the main checkout (also from a worktree of it)."""
    here = Path(__file__).resolve().parent
    common = subprocess.run(["git", "-C", str(here), "rev-parse", "--path-format=absolute", "--git-common-dir"],
                            capture_output=True, text=True).stdout.strip()
    for root in ([Path(common).parent.parent] if common else []) + [here.parent.parent]:
        if (root / "shared" / name).exists():
            return root / "shared" / name
    raise FileNotFoundError(f"shared/{name} not found beside the main checkout")


def growth_named(seed, n):
    """Growth examples exactly as written: 1.1^t and 1.2^t times default_rng(7) normals, 1.25^t times t(3) of
    default_rng([3, 1000, 1250]), the alternating 1.1^t series; and the returns of two_modes.json."""
    if seed in (0, 3):
        return (1.1 if seed == 0 else 1.2) ** np.arange(float(n)) * np.random.default_rng(7).standard_normal(n)
    if seed == 1:
        g = np.random.default_rng([3, 1000, 1250])
        return 1.25 ** np.arange(float(n)) * g.standard_t(3, n)
    if seed == 2:
        return np.array([1.1**t * (1 if t % 2 else -1) * (1 + 0.3 * ((t * 7) % 5)) for t in range(n)])
    if seed == 4:
        r = np.array(json.loads(shared_data("data/garch/two_modes.json").read_text())["returns"], float)
        assert len(r) == n, "two_modes.json holds 1,000 returns"
        return r
    raise ValueError(f"no growth example {seed}")


ZERO_PATTERNS = ["middle 90% zero", "middle 50% zero", "first 90% zero", "middle 90% at 1e-8"]


def zero_heavy(seed, n):
    """rng = np.random.default_rng(1); r = 0.01 * rng.standard_normal(n), then by seed: r[n // 20:n - n // 20] = 0,
    r[n // 4:n - n // 4] = 0, r[:9 * n // 10] = 0, or r[n // 20:n - n // 20] = 1e-8 * rng.standard_normal(...)."""
    rng = np.random.default_rng(1)
    r = 0.01 * rng.standard_normal(n)
    if seed == 0:
        r[n // 20:n - n // 20] = 0.0
    elif seed == 1:
        r[n // 4:n - n // 4] = 0.0
    elif seed == 2:
        r[:9 * n // 10] = 0.0
    else:
        r[n // 20:n - n // 20] = 1e-8 * rng.standard_normal(n - 2 * (n // 20))
    return r


def outside(seed, n):
    """Series designed apart from this sweep, on which a build missed, refused wrongly or took over 3 times an
    ordinary fit: a tent and a valley of 1.2^|t|, a decay, single returns among zeros, a last return 1e8 times the
    others, a burst then zeros; and alternating signs whose squares lie a few 1e-9 off their mean."""
    t = np.arange(float(n))
    if seed == 0:
        return np.random.default_rng(3000).standard_normal(n) * 1.2 ** np.minimum(t, n - t)
    if seed == 1:
        return np.random.default_rng(1000).standard_normal(n) * 1.2 ** np.abs(t - n // 2)
    if seed == 2:
        return np.random.default_rng(1000).standard_normal(n) * 1.2 ** -t
    if seed in (3, 4, 5):
        r = np.zeros(n)
        r[[0] if seed == 3 else [n - 1] if seed == 4 else [0, n - 1]] = [1.0] if seed != 5 else [1.0, -1.0]
        return r
    if seed == 6:
        return np.r_[np.random.default_rng(3).standard_normal(100), np.zeros(n - 100)]
    if seed == 7:
        return np.where(t == n - 1, 1e8, 1.0) * np.random.default_rng(1000).standard_normal(n)
    if seed == 8:
        return np.where(t % 2, 1.0, -1.0) * (1 + 4e-10 * np.random.default_rng(1000).standard_normal(n))
    # a second round: a scale decaying 0.8 a return for 200 or 300 returns, then flat; every fifth return nonzero
    # over 100,000; growth with zeros between
    if seed in (9, 10, 11, 12):
        rng, steps = {9: (24, 200), 10: (106, 300), 11: (110, 200), 12: (123, 200)}[seed]
        g = np.random.default_rng(rng)
        z = g.standard_t(3, n) if seed == 11 else g.standard_normal(n)
        return z * 0.8 ** np.minimum(t, steps)
    if seed == 13:
        return np.where(t % 5 == 0, np.random.default_rng(90).standard_normal(n), 0.0)
    if seed == 14:
        return np.random.default_rng(34).standard_normal(n) * 1.2 ** t * (np.arange(n) % 3 == 0)
    if seed == 15:
        return np.random.default_rng(85).standard_normal(n) * 1.1 ** t * (np.arange(n) % 10 == 0)
    raise ValueError(f"no outside series {seed}")


OUTSIDE_LENGTHS = [3000, 1000, 1000, 1000, 1000, 1000, 100_000, 1000, 1000, 1000, 1000, 1000, 1000, 100_000, 600,
                   2500]


SEEDED_AS_GIVEN = {"quiet_floor": quiet_floor, "tick_short": tick_short, "named": named, "growth_named": growth_named,
                   "zero_heavy": zero_heavy, "outside": outside}
SEEDED_AS_GIVEN.update({kind: (lambda kind: lambda seed, n: geometric(kind, seed, n))(kind) for kind in GROWTH_SHOCKS})


KINDS = {  # kind: (seeds, a short length every k-th seed)
    "garch_n": (90, 3), "garch_t": (90, 3), "independent": (44, 3),
    "const_x1e-12": (6, 2), "const_x1e-9": (12, 3), "const_x1e-2": (12, 3), "const_p1e-3": (12, 3),
    "const_p1e-4": (12, 3), "zeros": (40, 4), "burst_zeros": (20, 4), "tick": (30, 4), "growing": (20, 4),
    "arch1": (30, 3), "alpha0": (20, 4), "level_shift": (20, 4), "variance_shift": (20, 4), "scaled": (24, 4),
    "unscaled": (24, 4),
}
TIMING = [("independent", 1001), ("independent", 1003), ("independent", 1005), ("const_x1e-2", 1001),
          ("const_p1e-3", 1001), ("const_p1e-4", 1001), ("const_p1e-4", 1004), ("const_x1e-9", 1003),
          ("tick", 1001), ("zeros", 1002)]  # zeros 1002: 90% zeros


NEW_KINDS = {"outlier": 180, "t": 150, "skewed": 150, "regime": 150, "alternating": 150}
HEAVY_KINDS = {"t_heavy": 120, "cauchy": 80, "regime_big": 120}  # every tenth seed 20,000 returns
QUIET_KINDS = {"quiet_burst": 120, "quiet_busy": 80, "busy_quiet": 80, "quiet_floor": 80}
QUIET_LENGTHS = [6, 8, 10, 15, 20, 30, 45, 60, 100, 250, 500, 1000, 2500]
TICK_LENGTHS = [5, 6, 7, 8, 10, 12, 15, 20, 25, 30, 40, 50]


def base_list(kinds=None):
    """The base series (kind, seed, n)."""
    out = [(k, s, length(s, every)) for k, (count, every) in KINDS.items() for s in range(count)]
    out += [(k, s, heavy_length(s)) for k, count in NEW_KINDS.items() for s in range(count)]
    out += [("huge_first", s, 4 + s % 12) for s in range(84)]
    out += [("last_jump", s, LAST_JUMP[s % len(LAST_JUMP)]) for s in range(270)]
    out += [(k, s, 20_000 if s % 10 == 9 else heavy_length(s)) for k, count in HEAVY_KINDS.items()
            for s in range(count)]
    # the lengths cycle against the four quiet levels (13 lengths, coprime to 4)
    out += [(k, s, QUIET_LENGTHS[s % len(QUIET_LENGTHS)]) for k, count in QUIET_KINDS.items() for s in range(count)]
    out += [("tick_short", s, TICK_LENGTHS[s % len(TICK_LENGTHS)]) for s in range(150)]
    out += [("named", s, n) for s, n in enumerate(NAMED_LENGTHS)]
    out += [(k, s, 100_000) for k, s in TIMING]
    out += [(k, i, n) for k in GROWTH_SHOCKS for i, rate in enumerate(GROWTH_RATES) for n in growth_lengths(rate)]
    out += [("growth_named", s, 1000) for s in range(5)]
    out += [("zero_heavy", s, n) for n in (2000, 100_000) for s in range(len(ZERO_PATTERNS))]
    out += [("outside", s, n) for s, n in enumerate(OUTSIDE_LENGTHS)]
    return [e for e in out if kinds is None or e[0] in kinds]


def scaled_copies(base, scales=SCALES):
    """The copies (kind, seed, n, e) of a base series: zero-heavy series of 100,000 returns (timing alone) at the
    base scale only."""
    return [(*base, e) for e in scales if e == 0 or not (base[0] == "zero_heavy" and base[2] == 100_000)]


def series_list(kinds=None, scales=SCALES):
    """Every base series at every scale, (kind, seed, n, e)."""
    return [s for b in base_list(kinds) for s in scaled_copies(b, scales)]


def key(kind, seed, n, e=0):
    return f"{kind}/{seed}/{n}" + (f"/e{e:+d}" if e else "")


def parse_key(k):
    parts = k.split("/")
    return (parts[0], int(parts[1]), int(parts[2]), int(parts[3][1:]) if len(parts) > 3 else 0)
