"""A sweep of orvane.chart.garch11_fit over hard and ordinary series, several builds side by side.

About 540 seeded series of the kinds a GARCH(1,1) fit finds hard (simulated GARCH at persistence 0 to 0.999 with
Gaussian and Student-t(3..8) shocks, 4 to 20,000 returns, over 100 of them 4 to 30 returns long; independent
returns; nearly constant magnitudes at several noise levels; 50-95% zeros; a burst then zeros; tick-rounded prices;
a variance growing without bound; ARCH(1) and alpha = 0 maxima; level and variance shifts; extreme scales), about
1,130 more where fits once stopped short of the maximum (one outlier of 10x to 5e4x the std at the first, last or a
random return; Student-t(2.5-6) and skewed shocks; regime switches; +-c with one other value; a huge first return
among 4 to 15; Gaussian returns whose last is 10x to 100x the std, 15 to 1,000 returns), half of them 4 to 60 returns
long, and a few of 100,000 returns, for timing.

For each series:
- the reference: the best point a many-start bounded L-BFGS-B search finds over the closed range (omega from 1e-12
  of the mean square, persistence up to the cap, alpha share 0 to 1), from a dense grid and face, cap and floor
  starts (best_known of garch_vs_arch.py, dense);
- each build's fit, each build in its own subprocess (the module imported through PYTHONPATH), its log-likelihood
  per return recomputed in NumPy at the returned point (the recursion started at the mean square), its CPU time;
- how far each fitted point is from a stationary point of the closed range (the largest derivative of the cost in a
  free coordinate, or into the range on a bound; coordinates ln omega, the logit of the persistence, the alpha share);
- arch's time (its backcast differs, so its likelihood is not compared).

Each build is fitted from a copy of its module taken at the start, so a rebuild during the sweep changes nothing.
Results are cached in --cache, keyed by series and, for a build, by its module file's size and time: a rebuilt
module is fitted again, the rest comes from the cache (from scratch the sweep takes about 25 minutes of three
processes, most of it the previous builds on 100,000 returns and the reference; a new build alone, a few minutes).
Work is bounded by counts (grid, starts, iterations), not times.

Writes the tables to --report, the series where the build named "new" misses to --misses, and a handful of series
where the build named "main" misses (with the reference's point) to --hard.

usage: python bench/garch_sweep.py [--build NAME=DIR ...] [--jobs 3] [--kinds a,b] [--misses FILE] [--hard FILE]
       python bench/garch_sweep.py --no-reference --cache B.json ...; then --report-only --merge B.json ...
           (builds fitted in separate processes and caches, the tables from all of them)
       python bench/garch_sweep.py --show KIND SEED N   (prints the series as a Python list)
"""

import argparse
import glob
import json
import math
import os
import subprocess
import sys
import time
from concurrent.futures import ThreadPoolExecutor, as_completed
from pathlib import Path

import numpy as np

sys.path.insert(0, str(Path(__file__).resolve().parent))
from garch_vs_arch import CAP, best_known, cost_and_gradient, shifted, simulate  # noqa: E402

HERE = Path(__file__).resolve()
GENERATOR_VERSION = 1  # bump when a series changes, so cached references are not reused
TIMING_VERSION = 2  # bump when the timing changes, so every build is timed alike
OMEGA_FLOOR = 1e-12
SHORT = [4, 5, 6, 7, 8, 10, 12, 15, 20, 25, 30]
LONG = [50, 100, 250, 500, 1000, 2500, 5000, 10_000, 20_000]
ORDINARY_LENGTHS = SHORT + LONG + [100_000]
PERSISTENCES = [0, 0.2, 0.5, 0.8, 0.9, 0.95, 0.98, 0.99, 0.995, 0.999]
DEFAULT_BUILDS = [
    ("new", str(HERE.parent.parent / "build" / "dev" / "python")),
    ("main", "/tmp/old/e138f85/build/python"),
    ("17c7701", "/tmp/old/17c7701/build/python"),
    ("4fd8c59", "/tmp/old/4fd8c59/build/python"),
]
MISS = (1e-7, 1e-6, 1e-4)


# ---- the series ----

def length(seed, short_every):
    """Every short_every-th seed a length of 4 to 30 returns, the others 50 to 20,000."""
    return SHORT[seed // short_every % len(SHORT)] if seed % short_every == 0 else LONG[seed % len(LONG)]


def garch_path(n, seed, persistence, share, df=None, variance=1e-4):
    alpha = persistence * share
    return simulate(n, seed, variance * (1 - persistence), alpha, persistence - alpha, df)


def make_series(kind, seed, n):
    """The series of a kind, seed and length; every draw comes from default_rng(seed) or the bench's simulate."""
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


def make_new_series(kind, seed, n, rng, z):
    if kind == "outlier":  # one return 10x to 5e4x the std, first, last or anywhere
        r = garch_path(n, seed, [0.0, 0.9, 0.98][seed % 3], 0.1) if seed % 2 else 0.01 * z
        at = [0, n - 1, int(rng.integers(n))][seed // 2 % 3]
        r[at] = (1 if rng.random() < 0.5 else -1) * 10 ** rng.uniform(1, math.log10(5e4)) * r.std()
        return r
    if kind in ("t", "skewed"):
        return shocked_path(n, seed, rng, shocks(kind, seed, n, rng))
    if kind == "regime":  # calm and turbulent regimes, the variance 2 to 10 times apart, switching 1 to 4 times
        r = 0.01 * z
        switches = np.sort(rng.integers(1, n, size=1 + seed % 4))
        level = 1 if seed % 2 else 0
        for a, b in zip(np.concatenate([[0], switches]), np.concatenate([switches, [n]])):
            r[a:b] *= rng.uniform(1.4, 3.2) if level else 1.0
            level = 1 - level
        return r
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
    raise ValueError(f"unknown kind {kind}")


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


def series_list(kinds=None):
    out = [(k, s, length(s, every)) for k, (count, every) in KINDS.items() for s in range(count)]
    out += [(k, s, heavy_length(s)) for k, count in NEW_KINDS.items() for s in range(count)]
    out += [("huge_first", s, 4 + s % 12) for s in range(84)]
    out += [("last_jump", s, LAST_JUMP[s % len(LAST_JUMP)]) for s in range(270)]
    out += [(k, s, 100_000) for k, s in TIMING]
    return [e for e in out if kinds is None or e[0] in kinds]


def key(kind, seed, n):
    return f"{kind}/{seed}/{n}"


# ---- the likelihood, recomputed independently of orvane ----

def scaled_squares(r):
    """Squares of r times 2^k (k = 0 unless the mean square leaves [2^-256, 2^256]), their mean, and k."""
    r = np.asarray(r, float)
    with np.errstate(over="ignore", under="ignore"):
        s2 = np.mean(r * r)
    k = 0 if 2.0**-256 <= s2 <= 2.0**256 else int(1 - np.frexp(np.max(np.abs(r)))[1])
    r2 = np.ldexp(r, k) ** 2
    return r2, r2.mean(), k


def stationarity(r, omega, alpha, beta):
    """How far a point is from a stationary point of the closed range, in ln(omega / s2) (floor 1e-12), the logit of
    the persistence P (0 to the cap) and the alpha share s: the largest derivative of the cost in a free coordinate,
    or pointing into the range on a bound."""
    r2, s2, k = scaled_squares(r)
    w, p = math.ldexp(omega, 2 * k) / s2, alpha + beta
    share = alpha / p if p > 0 else 0.0
    _, (gw, gp, gs) = cost_and_gradient(r2, s2, (w, p, share))
    out = 0.0
    for g, on_lower, on_upper in ((w * gw, w <= OMEGA_FLOOR * (1 + 1e-9), False),
                                  (p * (1 - p) * gp, p == 0.0, p >= CAP - 2.0**-52 - 1e-15),
                                  (p * gs, alpha == 0.0 or p == 0.0, beta == 0.0 or p == 0.0)):
        out = max(out, -g if on_lower and not on_upper else g if on_upper and not on_lower else
                  0.0 if on_lower else abs(g))
    return out


def loglik(r, omega, alpha, beta):
    """Log-likelihood per return without the constant, the recursion started at the mean square."""
    r2, s2, k = scaled_squares(r)
    p = alpha + beta
    f, _ = cost_and_gradient(r2, s2, (math.ldexp(omega, 2 * k) / s2, p, alpha / p if p > 0 else 0.0))
    return -f + k * math.log(2.0)


# ---- jobs, each in its own process ----

def job_reference(items):
    out = {}
    for kind, seed, n in items:
        r = make_series(kind, seed, n)
        t0 = time.process_time()
        try:
            ll, (omega, alpha, beta) = best_known(r, OMEGA_FLOOR, dense=True)
        except (TypeError, ValueError, ZeroDivisionError) as e:  # all zeros: no likelihood anywhere
            out[key(kind, seed, n)] = dict(ll=math.nan, error=repr(e)[:100])
            continue
        _, s2, k = scaled_squares(r)
        relative = math.ldexp(omega, 2 * k) / s2
        # how much more the likelihood gives as omega falls a thousandfold below the floor
        below = loglik(r, omega * 1e-3, alpha, beta) - ll if relative < 1.0001 * OMEGA_FLOOR else 0.0
        out[key(kind, seed, n)] = dict(ll=ll, omega=omega, alpha=alpha, beta=beta, relative_omega=relative,
                                       below_floor=below, cpu=time.process_time() - t0)
    return out


def pass_count(fit):
    names = [a for a in dir(fit) if "pass" in a.lower() and not a.startswith("_")]
    return getattr(fit, names[0]) if names else None


def timed(f, r):
    """CPU seconds of a call, the least of five under 20 ms, of three under 0.5 s (a shared machine adds
    outliers), else of one; and its result."""
    best, result = math.inf, None
    for i in range(5):
        t0 = time.process_time()
        result = f(r)
        best = min(best, time.process_time() - t0)
        if best >= 0.5 or (best >= 0.02 and i >= 2):
            break
    return best, result


def job_fit(items):
    from orvane import chart

    out = {}
    for kind, seed, n in items:
        r = make_series(kind, seed, n)
        try:
            cpu, fit = timed(chart.garch11_fit, r)
        except Exception as e:  # a refusal is a result
            out[key(kind, seed, n)] = dict(error=str(e).split(": ", 1)[-1] if ".cpp:" in str(e) else str(e))
            continue
        try:
            ll = loglik(r, fit.omega, fit.alpha, fit.beta)
            kkt = stationarity(r, fit.omega, fit.alpha, fit.beta)
        except Exception:  # an unscalable point
            ll = kkt = math.nan
        out[key(kind, seed, n)] = dict(cpu=cpu, ll=ll, reported=fit.log_likelihood, omega=fit.omega,
                                       alpha=fit.alpha, beta=fit.beta, passes=pass_count(fit), kkt=kkt)
    return out


def job_ordinary(lengths):
    """CPU time of ordinary fits (the bench's simulated GARCH, alpha 0.08, beta 0.9): median over seven seeds."""
    from orvane import chart

    out = {}
    for n in lengths:
        ts = []
        for seed in range(1, 8):
            r = simulate(n, seed)
            try:
                ts.append(timed(chart.garch11_fit, r)[0])
            except Exception:
                pass
        out[str(n)] = float(np.median(ts)) if ts else math.nan
    return out


def job_arch(items):
    import warnings

    from arch import arch_model

    warnings.filterwarnings("ignore")
    out = {}
    for kind, seed, n in items:
        r = make_series(kind, seed, n)
        r2, s2, k = scaled_squares(r)
        scaled = np.ldexp(r, k) / math.sqrt(s2)  # arch wants returns of order 1
        try:
            model = arch_model(scaled, mean="Zero", vol="GARCH", p=1, q=1, dist="normal", rescale=False)
            cpu, _ = timed(lambda x: model.fit(disp="off"), scaled)
            out[key(kind, seed, n)] = dict(cpu=cpu)
        except Exception as e:
            out[key(kind, seed, n)] = dict(error=str(e)[:120])
    return out


JOBS = dict(reference=job_reference, fit=job_fit, ordinary=job_ordinary, arch=job_arch)


# ---- the driver ----

def module_tag(path):
    files = sorted(glob.glob(os.path.join(path, "orvane*.so")) + glob.glob(os.path.join(path, "orvane", "*.so")))
    if not files:
        return None
    st = os.stat(files[0])
    return f"{files[0]}:{st.st_size}:{int(st.st_mtime)}"


def snapshot(name, path, root="/tmp/garch_sweep_builds"):
    """(tag, a copy of the build's modules) so that a rebuild during the sweep does not change what is fitted;
    None where the module is missing, still being written or does not import."""
    import shutil

    tag = module_tag(path)
    if not tag:
        return None
    copy = Path(root) / f"{name}-{tag.split(':', 1)[1].replace(':', '-')}"
    if not copy.exists():
        part = copy.with_suffix(".part")
        shutil.rmtree(part, ignore_errors=True)
        shutil.copytree(path, part, ignore=shutil.ignore_patterns("__pycache__"))
        if module_tag(path) != tag:
            shutil.rmtree(part)
            return None
        part.rename(copy)
    check = subprocess.run([sys.executable, "-c", "from orvane import chart"], env=dict(os.environ, PYTHONPATH=str(copy)),
                           capture_output=True)
    return (tag, str(copy)) if check.returncode == 0 else None


def run_job(kind, payload, pythonpath=None):
    env = dict(os.environ, OMP_NUM_THREADS="1", OPENBLAS_NUM_THREADS="1", MKL_NUM_THREADS="1")
    if pythonpath:
        env["PYTHONPATH"] = pythonpath
    p = subprocess.run([sys.executable, str(HERE), "--job", kind], input=json.dumps(payload), env=env,
                       capture_output=True, text=True)
    if p.returncode:
        raise RuntimeError(f"{kind} job failed ({p.returncode}): {p.stderr[-2000:]}")
    return json.loads(p.stdout)


def chunks(items, budget=60_000, most=40):
    """Groups of series whose total length is at most `budget` (a longer one alone), the longest first."""
    out, group, size = [], [], 0
    for item in sorted(items, key=lambda e: -e[2]):
        if group and (size + item[2] > budget or len(group) >= most):
            out.append(group)
            group, size = [], 0
        group.append(item)
        size += item[2]
    return out + ([group] if group else [])


class Cache:
    def __init__(self, path):
        self.path = Path(path)
        self.data = json.loads(self.path.read_text()) if self.path.exists() else {}

    def section(self, name):
        return self.data.setdefault(name, {})

    def save(self):
        tmp = self.path.with_suffix(".tmp")
        tmp.write_text(json.dumps(self.data))
        tmp.replace(self.path)


def collect(cache, series, builds, jobs, with_arch, with_reference=True):
    """Runs every job whose results are not cached yet, at most `jobs` processes at a time."""
    tasks = []
    refs = cache.section(f"reference-v{GENERATOR_VERSION}")
    todo = [s for s in series if key(*s) not in refs] if with_reference else []
    tasks += [("reference", group, None, refs) for group in chunks(todo, budget=30_000, most=25)]
    for name, tag, path in builds:
        section = cache.section(f"fit-{tag}-v{GENERATOR_VERSION}-t{TIMING_VERSION}")
        todo = [s for s in series if key(*s) not in section]
        tasks += [("fit", group, path, section) for group in chunks(todo)]
        ordinary = cache.section(f"ordinary-{tag}-t{TIMING_VERSION}")
        missing = [n for n in ORDINARY_LENGTHS if str(n) not in ordinary]
        if missing:
            tasks.append(("ordinary", missing, path, ordinary))
    if with_arch:
        section = cache.section(f"arch-v{GENERATOR_VERSION}-t{TIMING_VERSION}")
        todo = [s for s in series if key(*s) not in section]
        tasks += [("arch", group, None, section) for group in chunks(todo, budget=200_000, most=100)]
    tasks.sort(key=lambda t: -max((e[2] if isinstance(e, (list, tuple)) else e) for e in t[1]))
    print(f"{len(tasks)} jobs to run", file=sys.stderr)
    started = time.perf_counter()
    with ThreadPoolExecutor(jobs) as pool:
        running = {pool.submit(run_job, kind, payload, path): (kind, section) for kind, payload, path, section in tasks}
        for i, done in enumerate(as_completed(running), 1):
            kind, section = running[done]
            try:
                section.update(done.result())
            except RuntimeError as e:  # the other jobs still count; the report leaves these series out
                print(e, file=sys.stderr)
                continue
            cache.save()
            print(f"  {i}/{len(tasks)} {kind} done at {time.perf_counter() - started:.0f} s", file=sys.stderr)


def relative_omega(s, omega, memo={}):
    """omega over the series' mean square."""
    if s not in memo:
        _, s2, k = scaled_squares(make_series(*s))
        memo[s] = (s2, k)
    s2, k = memo[s]
    return float(np.ldexp(omega, 2 * k)) / s2


def kkt_of(name, s, f, memo={}):
    """The fit's distance from a stationary point (stationarity), recomputed here for every build alike."""
    k = (name, key(*s))
    if k not in memo:
        try:
            memo[k] = stationarity(make_series(*s), f["omega"], f["alpha"], f["beta"])
        except Exception:
            memo[k] = math.nan
    return memo[k]


def report(cache, series, builds, misses_file, hard_file):
    refs = cache.section(f"reference-v{GENERATOR_VERSION}")
    present = [(name, tag) for name, tag, _ in builds]
    fits = {name: cache.section(f"fit-{tag}-v{GENERATOR_VERSION}-t{TIMING_VERSION}") for name, tag in present}
    ordinary = {name: cache.section(f"ordinary-{tag}-t{TIMING_VERSION}") for name, tag in present}
    archs = cache.section(f"arch-v{GENERATOR_VERSION}-t{TIMING_VERSION}")
    names = [name for name, _ in present]
    lines = []
    say = lines.append

    def inside(s, f):
        """A build's point within the closed range: omega at least the floor (some builds went far below it)."""
        return "ll" in f and math.isfinite(f["ll"]) and relative_omega(s, f["omega"]) >= OMEGA_FLOOR * (1 - 1e-6)

    def best_of(k):
        s = tuple(k.split("/")[:1]) + tuple(int(x) for x in k.split("/")[1:])
        lls = [refs[k]["ll"]] + [fits[b][k]["ll"] for b in names if k in fits[b] and inside(s, fits[b][k])]
        return max((x for x in lls if math.isfinite(x)), default=math.nan)

    say(f"{len(series)} series; builds: " + ", ".join(f"{n} ({t.split(':')[0]})" for n, t in present))
    say("shortfall: per return, against the reference (many-start L-BFGS-B over the closed range); "
        "'vs best': against the best of the reference and every build")
    say("")
    kinds = list(dict.fromkeys(s[0] for s in series))
    groups = [(k, [s for s in series if s[0] == k and s[2] < 100_000]) for k in kinds]
    groups.append(("4 to 30 returns", [s for s in series if s[2] <= 30]))
    groups.append(("100,000 returns", [s for s in series if s[2] == 100_000]))
    groups.append(("all", list(series)))
    for name in names:
        fit, ords = fits[name], ordinary[name]
        say(f"## {name}")
        with_passes = any(f.get("passes") is not None for f in fit.values())
        say("| kind | series | refused | >1e-7 | >1e-6 | >1e-4 | >1e-7 vs best | worst | slowest CPU s (n) "
            "| x ordinary | >3x ordinary | omega < floor | not stationary (>1e-5) |"
            + (" most passes |" if with_passes else ""))
        say("|---" * (14 if with_passes else 13) + "|")
        for label, group in groups:
            group = [s for s in group if key(*s) in fit and key(*s) in refs]
            if not group:
                continue
            shorts, vs_best, refused, slow, ratios, passes, under, moving = [], [], 0, (0.0, 0), [], [], 0, 0
            for s in group:
                k = key(*s)
                f = fit[k]
                if "error" in f:
                    refused += 1
                    continue
                ll = f["ll"] if math.isfinite(f["ll"]) else -math.inf
                shorts.append(refs[k]["ll"] - ll)
                vs_best.append(best_of(k) - ll)
                if f["cpu"] > slow[0]:
                    slow = (f["cpu"], s[2])
                base = ords.get(str(s[2]), math.nan)
                # under a millisecond a ratio is timer noise, not work
                ratios.append(f["cpu"] / base if base > 0 and f["cpu"] > 1e-3 else math.nan)
                under += relative_omega(s, f["omega"]) < OMEGA_FLOOR * (1 - 1e-9)
                moving += not kkt_of(name, s, f) <= 1e-5
                if f.get("passes") is not None:
                    passes.append(f["passes"])
            shorts, vs_best = np.array(shorts), np.array(vs_best)
            ratios = np.array(ratios)
            worst = f"{shorts.max():.1e}" if len(shorts) else "-"
            base = ords.get(str(slow[1]), math.nan)
            ratio = f"{slow[0] / base:.1f}" if slow[1] and base > 0 else "-"
            say(f"| {label} | {len(group)} | {refused} | {int((shorts > MISS[0]).sum())} | "
                f"{int((shorts > MISS[1]).sum())} | {int((shorts > MISS[2]).sum())} | {int((vs_best > MISS[0]).sum())} "
                f"| {worst} | {slow[0]:.3f} ({slow[1]}) | {ratio} | {int(np.nansum(ratios > 3))} | {under} | {moving} |"
                + (f" {max(passes) if passes else '-'} |" if with_passes else ""))
        gaps = [(abs(f["reported"] - f["ll"]), k) for k, f in fit.items() if "ll" in f and math.isfinite(f["ll"])
                and k in {key(*s) for s in series}]
        if gaps:
            say(f"largest gap between the reported and the recomputed log-likelihood: {max(gaps)[0]:.1e} "
                f"per return ({max(gaps)[1]})")
        say("")
        errors = {}
        for s in series:
            f = fit.get(key(*s))
            if f and "error" in f:
                errors.setdefault(f["error"], []).append(s)
        for message, group in sorted(errors.items(), key=lambda e: -len(e[1])):
            kinds_seen = sorted({s[0] for s in group})
            below = [refs[key(*s)]["below_floor"] for s in group if "below_floor" in refs.get(key(*s), {})]
            say(f"- refused {len(group)}x: \"{message[:150]}\" ({', '.join(kinds_seen)}; "
                f"reference gain a thousandfold below the omega floor: "
                f"{min(below):.1e} to {max(below):.1e} per return)" if below else f"- refused {len(group)}x: {message}")
        say("")
    # scale invariance
    say("## alpha and beta of scaled series against the same series at unit scale")
    for name in names:
        moves, pairs, changed = [], 0, []
        for s in series:
            if s[0] != "scaled":
                continue
            a, b = fits[name].get(key(*s), {}), fits[name].get(key("unscaled", *s[1:]), {})
            if "alpha" in a and "alpha" in b:
                pairs += 1
                moves.append(max(abs(a["alpha"] - b["alpha"]), abs(a["beta"] - b["beta"])))
            elif ("alpha" in a) != ("alpha" in b):
                changed.append(key(*s))
        if pairs:
            say(f"- {name}: {pairs} pairs fitted, largest move {max(moves):.1e}, moves over 1e-6: "
                f"{sum(m > 1e-6 for m in moves)}; fitted at one scale only: {len(changed)} {' '.join(changed[:6])}")
    say("")
    # the new fit against the older builds
    if "new" in names:
        say("## new fit against the older builds (log-likelihood per return, both recomputed)")
        new = fits["new"]
        for other in [n for n in names if n != "new"]:
            worse, better, new_refused, other_refused, both, outside, refusals = [], 0, 0, 0, 0, 0, []
            for s in series:
                k = key(*s)
                a, b = new.get(k), fits[other].get(k)
                if a is None or b is None:
                    continue
                if "error" in a and "error" not in b:
                    new_refused += 1
                    gain = refs.get(k, {}).get("below_floor", math.nan)
                    refusals.append(f"  - {k}: new refused (\"{a['error'][:60]}...\"), {other} fitted at omega "
                                    f"{relative_omega(s, b['omega']):.2g} s2; reference gain a thousandfold below the "
                                    f"floor {gain:.1e} per return")
                elif "error" in b and "error" not in a:
                    other_refused += 1
                elif "error" not in a:
                    both += 1
                    if b["ll"] - a["ll"] > MISS[0] and not inside(s, b):
                        outside += 1
                    elif b["ll"] - a["ll"] > MISS[0]:
                        worse.append((b["ll"] - a["ll"], s))
                    elif a["ll"] - b["ll"] > MISS[0]:
                        better += 1
            say(f"- vs {other}: {both} fitted by both; new lower by >1e-7 per return: {len(worse)}; higher: {better}; "
                f"refused by new only: {new_refused}; by {other} only: {other_refused}; {other} higher only at an "
                f"omega below the floor: {outside}")
            for gap, s in sorted(worse, reverse=True)[:8]:
                say(f"  - {key(*s)}: {other} higher by {gap:.2e}")
            lines.extend(refusals[:20])
        say("")
    # arch times
    if archs:
        say("## CPU time by length: median (max) per build, arch")
        lengths = sorted({s[2] for s in series})
        say("| n | " + " | ".join(names) + " | arch | ordinary " + " | ordinary ".join(names) + " |")
        say("|---" * (2 * len(names) + 2) + "|")
        for n in lengths:
            cells = []
            for name in names:
                ts = [fits[name][key(*s)]["cpu"] for s in series if s[2] == n and "cpu" in fits[name].get(key(*s), {})]
                cells.append(f"{np.median(ts):.4f} ({max(ts):.3f})" if ts else "-")
            ts = [archs[key(*s)]["cpu"] for s in series if s[2] == n and "cpu" in archs.get(key(*s), {})]
            cells.append(f"{np.median(ts):.4f} ({max(ts):.3f})" if ts else "-")
            cells += [f"{ordinary[name].get(str(n), math.nan):.4f}" for name in names]
            say(f"| {n} | " + " | ".join(cells) + " |")
        say("")
    # the timing series one by one
    long = [s for s in series if s[2] == 100_000]
    if long:
        say("## 100,000 returns: CPU s (shortfall per return) per build, arch CPU s")
        say("| series | " + " | ".join(names) + " | arch |")
        say("|---" * (len(names) + 2) + "|")
        for s in long:
            k = key(*s)
            cells = []
            for name in names:
                f = fits[name].get(k, {})
                cells.append(f"{f['cpu']:.3f} ({refs[k]['ll'] - f['ll']:.0e})" if "cpu" in f and k in refs
                             else "refused" if "error" in f else "-")
            a = archs.get(k, {})
            say(f"| {k} | " + " | ".join(cells) + (f" | {a['cpu']:.3f} |" if "cpu" in a else " | - |"))
        say("")
    # references the builds beat
    beaten = [(best_of(key(*s)) - refs[key(*s)]["ll"], s) for s in series if key(*s) in refs]
    beaten = [(g, s) for g, s in beaten if g > 1e-9]
    say(f"reference beaten by a build by >1e-9 per return on {len(beaten)} series"
        + (f" (most {max(beaten)[0]:.1e} on {key(*max(beaten)[1])})" if beaten else ""))
    text = "\n".join(lines)
    print(text)
    if "new" in names and misses_file:
        write_misses(misses_file, series, refs, fits, best_of, ordinary["new"])
    if "main" in names and hard_file:
        write_hard(hard_file, series, refs, fits["main"])
    return text


def slow_fits(series, fit, ordinary, factor=3.0):
    """(ratio, series, CPU s) of fits over `factor` times an ordinary fit of the same length, the slowest first."""
    out = []
    for s in series:
        f, base = fit.get(key(*s), {}), ordinary.get(str(s[2]), math.nan)
        if "cpu" in f and f["cpu"] > 1e-3 and base > 0 and f["cpu"] > factor * base:
            out.append((f["cpu"] / base, s, f["cpu"]))
    return sorted(out, reverse=True)


def write_misses(path, series, refs, fits, best_of, ordinary):
    new = fits["new"]
    rows = []
    for s in series:
        k = key(*s)
        if k not in new or k not in refs:
            continue
        f = new[k]
        if "error" in f:
            gain = refs[k].get("below_floor", math.nan)
            rows.append((math.inf, s, f"refused: {f['error'][:100]} (reference: gain a thousandfold below the "
                                      f"omega floor {gain:.1e} per return)"))
            continue
        gap = best_of(k) - f["ll"]
        if gap > MISS[0]:
            ref = refs[k]
            rows.append((gap, s, f"new at alpha {f['alpha']:.6g} beta {f['beta']:.6g} omega {f['omega']:.6g}; "
                                 f"reference alpha {ref['alpha']:.6g} beta {ref['beta']:.6g} "
                                 f"omega {ref['omega']:.6g} (x{ref['relative_omega']:.3g} s2) ll {ref['ll']:.12g}"))
    rows.sort(key=lambda e: -e[0])
    with open(path, "w") as out:
        out.write(f"# GARCH sweep: series where the new fit is >1e-7 per return below the best known point, or refused\n"
                  f"# written {time.strftime('%Y-%m-%d %H:%M:%S', time.gmtime())} UTC by bench/garch_sweep.py; "
                  f"regenerate a series with: python bench/garch_sweep.py --show KIND SEED N\n"
                  f"# kind seed n shortfall detail\n")
        for gap, (kind, seed, n), detail in rows:
            out.write(f"{kind} {seed} {n} {gap:.3e} {detail}\n")
        out.write("# fits over 3x an ordinary fit of the same length (CPU; one timing, on a shared machine)\n"
                  "# kind seed n ratio seconds\n")
        for ratio, (kind, seed, n), cpu in slow_fits(series, new, ordinary):
            out.write(f"{kind} {seed} {n} {ratio:.1f} {cpu:.4f}\n")


def write_hard(path, series, refs, main):
    rows = []
    for s in series:
        k = key(*s)
        f = main.get(k)
        # not where the likelihood still rises below the omega floor: there a refusal is right
        if (f and "error" not in f and k in refs and refs[k]["ll"] - f["ll"] > 1e-6
                and refs[k].get("below_floor", 1.0) <= 5e-8):
            rows.append((refs[k]["ll"] - f["ll"], s))
    # a handful: the shortest and the longest series of each kind
    chosen = []
    for kind in dict.fromkeys(s[0] for _, s in rows):
        of_kind = sorted((e for e in rows if e[1][0] == kind), key=lambda e: e[1][2])
        chosen += [of_kind[0]] + ([of_kind[-1]] if len(of_kind) > 1 else [])
    with open(path, "w") as out:
        out.write("# series where today's main falls >1e-6 per return short of the reference (whose likelihood does\n"
                  "# not rise by over 5e-8 per return a thousandfold below the omega floor); regenerate with\n"
                  "#   from garch_sweep import make_series; r = make_series(kind, seed, n)   (bench/ on sys.path)\n"
                  "# or python bench/garch_sweep.py --show KIND SEED N. The log-likelihood is per return, without the\n"
                  "# constant, the recursion started at the mean square.\n"
                  "# kind seed n | main's shortfall | reference alpha beta omega (omega/s2) loglik\n")
        for gap, (kind, seed, n) in chosen:
            ref = refs[key(kind, seed, n)]
            out.write(f"{kind} {seed} {n} | {gap:.3e} | {ref['alpha']!r} {ref['beta']!r} {ref['omega']!r} "
                      f"({ref['relative_omega']:.6g}) {ref['ll']!r}\n")
            if n <= 30:
                out.write(f"    returns {[float(x) for x in make_series(kind, seed, n)]}\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--job", help=argparse.SUPPRESS)
    parser.add_argument("--show", nargs=3, metavar=("KIND", "SEED", "N"))
    parser.add_argument("--build", action="append", help="NAME=DIR of an orvane module (default: new, main, 4fd8c59)")
    parser.add_argument("--jobs", type=int, default=3)
    parser.add_argument("--kinds", help="comma-separated kinds (default all)")
    parser.add_argument("--no-arch", action="store_true")
    parser.add_argument("--report-only", action="store_true", help="tables from the cache, no jobs run")
    parser.add_argument("--no-reference", action="store_true", help="fits only (the reference run elsewhere)")
    parser.add_argument("--merge", action="append", default=[], help="another cache whose sections are added")
    parser.add_argument("--cache", default="/tmp/garch_sweep_cache.json")
    parser.add_argument("--misses", default="/tmp/garch_sweep_misses.txt")
    parser.add_argument("--hard", default="/tmp/garch_hard_cases.txt")
    parser.add_argument("--report", default="/tmp/garch_sweep_report.md")
    args = parser.parse_args()
    if args.job:
        payload = json.loads(sys.stdin.read())
        if args.job != "ordinary":
            payload = [tuple(e) for e in payload]
        print(json.dumps(JOBS[args.job](payload)))
        return
    if args.show:
        print(list(make_series(args.show[0], int(args.show[1]), int(args.show[2]))))
        return
    builds = [tuple(b.split("=", 1)) for b in args.build] if args.build else DEFAULT_BUILDS
    taken = []
    for name, path in builds:
        snap = snapshot(name, path)
        if snap:
            taken.append((name, *snap))
        else:
            print(f"{name}: no orvane module that imports in {path}; skipped", file=sys.stderr)
    builds = taken
    series = series_list(set(args.kinds.split(",")) if args.kinds else None)
    cache = Cache(args.cache)
    for other in args.merge:
        for name, section in json.loads(Path(other).read_text()).items():
            cache.section(name).update(section)
    if not args.report_only:
        collect(cache, series, builds, args.jobs, not args.no_arch, not args.no_reference)
    text = report(cache, series, builds, args.misses, args.hard)
    Path(args.report).write_text(text + "\n")


if __name__ == "__main__":
    main()
