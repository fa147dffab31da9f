"""A sweep of orvane.chart.garch11_fit over about 2,640 hard and ordinary series, each also rescaled by 1e-8, 1e-4,
1e4 and 1e8 (bench/garch_series.py; zero-heavy series of 100,000 returns, there for the timing, at the base scale
only), several builds side by side.

For each base series, once:
- the reference (bench/garch_reference.py): the best point of a many-start SciPy search, the omega floor of 1e-12
  of the mean square included and far below it, classed "range" (the maximum lies at or above the floor), "below"
  (a maximum below the floor: the fit should return it) or "rising" (the likelihood still rises as omega goes to 0:
  the fit may return the floor point if within 1e-7 per return of the limit, or refuse with "GARCH likelihood has no
  maximum"). The log-likelihood per return of c r at (c^2 omega, alpha, beta) is that of r minus ln c, so a rescaled
  copy's reference is the base's, shifted;
- arch's time (its backcast differs, so its likelihood is not compared).
For each build and every copy:
- the fit, each build in its own subprocess (the module imported through PYTHONPATH), its log-likelihood per return
  recomputed in NumPy at the returned point (the recursion started at the mean square), its CPU time;
- the passes over the returns (bench/garch_passes.cpp, compiled against the build's own static libraries and headers
  where its detail::garch_fit tells them; "-" elsewhere), and whether that program's fit equals the module's;
- how far the point is from a stationary point: the projected gradient of the cost in ln(omega / s2), the logit of
  the persistence and, inside the range, the logit of the alpha share (on a face the derivative along it), the
  omega floor a bound only for a point on it. The tolerance, 1e-5, lies in a gap: the reference's own points stay
  below 1e-7, a converged fit below about 1e-5, and today's stopped points lie over 1e-2 (the report's
  distribution shows it).
Fits between 2.5x and 10x an ordinary fit of their length (one timing on a shared machine) are timed again as a
best of five side by side with ordinary fits of their length in the same process (each round fits the series and
each ordinary series once, in turn).

A refusal is right when the reference backs it: "no maximum" where the class is "rising"; "underflows"/"overflows"
where the reference's omega or forecast is not a normal double in the copy's units; "constant" where the squares'
spread is within 1e-9 of their mean (the documented rule) or every return is zero.

Each build is fitted from a copy of its module (and of its libraries and headers) taken at the start, so a rebuild
during the sweep changes nothing. The reference is cached in --reference, the fits in --cache, keyed by series and,
for a build, by its module file's size and time: a rebuilt module is fitted again, the rest comes from the cache.
Work is bounded by counts (grid, starts, iterations), not times. Where $ORVANE_BENCH_FIGURES names a file, the report
records each build's time ratios for bench/figures.py (garch_report.record_figures).

usage: bench/.peers/bin/python bench/garch_sweep.py [--build [NAME=]DIR ...] [--fit NAMES] [--jobs 3]
           [--kinds a,b] [--scales 0,-8] [--reference FILE] [--cache FILE] [--merge FILE ...] [--report FILE] [--misses FILE]
       --fit new: fit only the builds named (the others' records come from --cache and --merge);
       --no-reference: never compute a missing reference (those series are not fitted and stay out of the tables);
       --longest N: fit (or reference) only copies of at most N returns;
       --reference-only: compute the missing references alone; --report-only: no jobs
       bench/.peers/bin/python bench/garch_sweep.py --show KIND SEED N [E]   (prints the series as a Python list)
Before the decade screen below the floor the reference took about 52 CPU minutes from scratch, the four older builds
about 2 CPU hours (most of it 17c7701 and 4fd8c59 on long series), a current build about 13 CPU minutes (under 5
minutes with --jobs 3). With the screen, on an 8-core machine shared at a load of about 40, the reference took 3.6 s
CPU a series of up to 30 returns, 4.0 s up to 3,000, 12.5 s up to 20,000 and 83 s at 100,000 (means; about 3.7 CPU
hours for every base series, estimated from them); c682012 fitted the 800 copies of the growth, growth-example,
zero-heavy, "growing" and "named" kinds in about 5 minutes of one process, 4fd8c59 much slower on long series.
"""

import argparse
import glob
import json
import math
import os
import shutil
import subprocess
import sys
import time
import zlib
from concurrent.futures import ThreadPoolExecutor, as_completed
from pathlib import Path

import numpy as np

sys.path.insert(0, str(Path(__file__).resolve().parent))
from benchkit import BUILD_HELP, DEFAULT_BUILD, module_dir  # noqa: E402
from garch_reference import (CAP, OMEGA_FLOOR, cost_and_gradient, lowest_w, reference,  # noqa: E402
                             scaled_squares)
from garch_report import report  # noqa: E402
from garch_series import GENERATOR_VERSION, SCALES, base_list, key, make_series, scaled_copies  # noqa: E402
from garch_vs_arch import simulate  # noqa: E402

HERE = Path(__file__).resolve()
REFERENCE_VERSION = 5  # bump when the reference's search changes
TIMING_VERSION = 4  # bump when the timing changes, so every build is timed alike
FIT_VERSION = 2  # bump when a fit's record changes
DBL_MIN, DBL_MAX = sys.float_info.min, sys.float_info.max
LN10 = math.log(10.0)
SCRATCH = Path("/tmp/garch-sweep")
DEFAULT_BUILDS = [("new", str(DEFAULT_BUILD))]


# ---- the likelihood, recomputed independently of orvane ----

def natural(r, omega, alpha, beta):
    """(squares scaled by 2^2k, their mean, k, w = omega / s2) of a point."""
    r2, s2, k = scaled_squares(r)
    return r2, s2, k, math.ldexp(omega, 2 * k) / s2


def loglik(r, omega, alpha, beta):
    """Log-likelihood per return without the constant, the recursion started at the mean square."""
    r2, s2, k, w = natural(r, omega, alpha, beta)
    f, _ = cost_and_gradient(r2, s2, w, alpha, beta)
    return -f + k * math.log(2.0)


def stationarity(r, omega, alpha, beta, w_lo):
    """The projected gradient of the cost: the largest derivative in a free coordinate, or pointing into the range
    on a bound. Coordinates ln w, the logit of P and, inside the range, the logit of the share s = alpha / P (the share
    itself cannot tell a beta of 1e-16 alpha from 0, and there maxima lie where omega is that small); on a face of
    P or s the derivative along P, or along s times P. The omega floor and w_lo are bounds only for a point on them."""
    r2, s2, k, w = natural(r, omega, alpha, beta)
    _, (gw, ga, gb) = cost_and_gradient(r2, s2, w, alpha, beta)
    p = alpha + beta
    s = alpha / p if p > 0 else 0.0
    gp, gs = s * ga + (1 - s) * gb, p * (ga - gb)  # along P and along s
    at_cap = p >= CAP - 2.0**-52 - 1e-15
    on_floor = abs(w / OMEGA_FLOOR - 1) <= 1e-9 or w <= w_lo * (1 + 1e-6)
    if p == 0.0:
        parts = [(gp, True, False)]
    else:
        parts = [(p * (1 - p) * gp, False, at_cap),
                 (p * gs, True, False) if alpha == 0.0 else (p * gs, False, True) if beta == 0.0 else
                 (s * (1 - s) * gs, False, False)]
    out = 0.0
    for g, on_lower, on_upper in [(w * gw, on_floor, False)] + parts:
        out = max(out, -g if on_lower else g if on_upper else abs(g))
    return out


def forecast_log(r, omega, alpha, beta):
    """ln of the fit's variance forecast after the last return (the path from the first square), returns' units."""
    r2, _, k = scaled_squares(r)
    w_scaled = math.ldexp(omega, 2 * k)
    h = r2[0]
    for x in r2:
        h = beta * h + (w_scaled + alpha * x)
    return math.log(h) - 2 * k * math.log(2.0) if h > 0 else -math.inf


# ---- jobs, each in its own process ----

def job_reference(payload):
    out = {}
    for kind, seed, n in payload["items"]:
        r = make_series(kind, seed, n)
        t0 = time.process_time()
        if not np.any(r):
            out[key(kind, seed, n)] = dict(kind="none", spread=0.0, cpu=0.0)
            continue
        ref = reference(r, lowest_w(r), seed=zlib.crc32(key(kind, seed, n).encode()))
        r2, s2, k = scaled_squares(r)
        ln_omega = math.log(s2 * ref["w"]) - 2 * k * math.log(2.0)
        spread = float(np.sqrt(np.mean((r2 - s2) ** 2)) / s2)
        out[key(kind, seed, n)] = dict(
            ref, spread=spread, ln_omega=ln_omega, ln_forecast=forecast_log(r, ref["omega"], ref["alpha"], ref["beta"])
            if math.isfinite(ref["omega"]) and ref["omega"] > 0 else math.nan,
            kkt=stationarity(r, ref["omega"], ref["alpha"], ref["beta"], ref["w_lo"])
            if math.isfinite(ref["omega"]) and ref["omega"] > 0 else math.nan, cpu=time.process_time() - t0)
    return out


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


def refusal_text(e):
    text = str(e)
    return text.split(": ", 1)[-1] if ".cpp:" in text.split(": ", 1)[0] else text


def passes_of(program, series):
    """The C++ program's (passes, omega, alpha, beta or error text) per series; {} without a program."""
    if not program:
        return {}
    text = "".join(f"{len(r)} " + " ".join(repr(float(x)) for x in r) + "\n" for r in series.values())
    p = subprocess.run([program], input=text, capture_output=True, text=True)
    out = {}
    for k, line in zip(series, p.stdout.splitlines()):
        status, passes, rest = line.split(" ", 2)
        passes = None if passes == "-" else int(passes)
        if status == "ok":
            omega, alpha, beta, _ = (float(x) for x in rest.split())
            out[k] = dict(passes=passes, point=[omega, alpha, beta])
        else:
            out[k] = dict(passes=passes, error=refusal_text(rest))
    return out


def job_fit(payload):
    from orvane import chart

    items = [tuple(e) for e in payload["items"]]
    series = {key(*s): make_series(*s) for s in items}
    told = passes_of(payload.get("program"), series)
    out = {}
    for s, (k, r) in zip(items, series.items()):
        try:
            cpu, fit = timed(chart.garch11_fit, r)
            f = dict(cpu=cpu, reported=fit.log_likelihood, omega=fit.omega, alpha=fit.alpha, beta=fit.beta)
            try:
                f.update(ll=loglik(r, fit.omega, fit.alpha, fit.beta),
                         kkt=stationarity(r, fit.omega, fit.alpha, fit.beta, lowest_w(make_series(*s[:3]))))
            except (ValueError, OverflowError, ZeroDivisionError):  # an unscalable point
                f.update(ll=math.nan, kkt=math.nan)
        except Exception as e:  # a refusal is a result
            f = dict(error=refusal_text(e))
        if k in told:
            c = told[k]
            f["passes"] = c["passes"]
            f["program_agrees"] = (c.get("error") == f.get("error") if "error" in f or "error" in c
                                   else c["point"] == [f["omega"], f["alpha"], f["beta"]])
        out[k] = f
    return out


def ordinary_time(chart, n):
    """CPU time of ordinary fits of n returns (the bench's simulated GARCH, alpha 0.08, beta 0.9): the median over
    seven seeds."""
    ts = []
    for seed in range(1, 8):
        try:
            ts.append(timed(chart.garch11_fit, simulate(n, seed))[0])
        except Exception:
            pass
    return float(np.median(ts)) if ts else math.nan


def job_ordinary(payload):
    from orvane import chart

    return {str(n): ordinary_time(chart, n) for n in payload["items"]}


def job_retime(payload):
    """Fits that looked slow, timed again side by side with ordinary fits of their length (the seven seeds of
    ordinary_time): each round fits the series once and each ordinary series once, in turn, so that a load coming and
    going on a shared machine falls on both alike. Five rounds, more while the rounds have taken under RETIME_SPREAD
    (so that a short fit's rounds do not all fall in one busy moment), two where the series takes 2 s or more; the
    series' best CPU time, and the median over the seeds of their best."""
    from orvane import chart

    def cpu(r):
        t0 = time.process_time()
        try:
            chart.garch11_fit(r)
        except Exception:  # a refusal takes its time too; an ordinary one is left out below
            return time.process_time() - t0, False
        return time.process_time() - t0, True

    out = {}
    for s in (tuple(e) for e in payload["items"]):
        r, ordinary = make_series(*s), [simulate(s[2], seed) for seed in range(1, 8)]
        mine, theirs, spent = [], [[] for _ in ordinary], 0.0
        while len(mine) < 5 or (spent < RETIME_SPREAD and len(mine) < 50):
            mine.append(cpu(r)[0])
            spent += mine[-1]
            for times, o in zip(theirs, ordinary):
                t, fitted = cpu(o)
                spent += t
                if fitted:
                    times.append(t)
            if len(mine) >= 2 and min(mine) >= 2:
                break
        bests = [min(t) for t in theirs if t]
        out[key(*s)] = dict(retimed=min(mine), retime_ordinary=float(np.median(bests)) if bests else math.nan)
    return out


def job_arch(payload):
    import warnings

    from arch import arch_model

    warnings.filterwarnings("ignore")
    out = {}
    for kind, seed, n in payload["items"]:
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


JOBS = dict(reference=job_reference, fit=job_fit, ordinary=job_ordinary, retime=job_retime, arch=job_arch)
RETIME = 2.5  # copies over this many times an ordinary fit are timed again
RETIME_SPREAD = 1.0  # CPU seconds over which the rounds of a copy timed again are spread, at most 50 rounds


# ---- the builds ----

def module_tag(path):
    files = sorted(glob.glob(os.path.join(path, "orvane*.so")) + glob.glob(os.path.join(path, "orvane", "*.so")))
    if not files:
        return None
    st = os.stat(files[0])
    return f"{files[0]}:{st.st_size}:{int(st.st_mtime)}"


def source_dir(build_dir):
    cache = Path(build_dir) / "CMakeCache.txt"
    if not cache.exists():
        return None
    for line in cache.read_text().splitlines():
        if line.startswith("CMAKE_HOME_DIRECTORY:"):
            return Path(line.split("=", 1)[1])
    return None


def source_commit(src):
    """The source's commit (and whether its tree differs from it), where it is a git checkout."""
    git = ["git", "--no-optional-locks", "-C", str(src)]
    head = subprocess.run(git + ["rev-parse", "--short", "HEAD"], capture_output=True, text=True)
    if head.returncode:
        return src.parent.name
    dirty = subprocess.run(git + ["diff", "--quiet", "HEAD", "--", "core", "optimize", "support", "py"]).returncode
    return head.stdout.strip() + (" + uncommitted changes" if dirty else "")


def copy_libraries(build_dir, into):
    """The build's static libraries and its sources' headers, copied under `into`, where its garch_fit tells its
    passes; False elsewhere."""
    src = source_dir(build_dir)
    libs = [Path(build_dir) / f"liborvane_{name}.a" for name in ("core", "optimize")]
    header = src / "core" / "chart" / "garch11.hpp" if src else None
    if not (header and header.exists() and all(lib.exists() for lib in libs)):
        return False
    if "garch_fit(std::span<const double> returns, std::size_t*" not in header.read_text():
        return False
    for lib in libs:
        shutil.copy2(lib, into / lib.name)
    for top in ("core", "optimize", "support"):
        for h in (src / top).rglob("*.hpp"):
            target = into / "include" / h.relative_to(src)
            target.parent.mkdir(parents=True, exist_ok=True)
            shutil.copy2(h, target)
    (into / "commit").write_text(source_commit(src))
    return True


def compile_program(copy):
    """bench/garch_passes.cpp against the copied headers and libraries; the program, or None."""
    program = copy / "garch_passes"
    if program.exists():
        return str(program)
    if not (copy / "liborvane_core.a").exists():
        return None
    p = subprocess.run(["c++", "-O2", "-std=c++20", "-ffp-contract=off", "-fno-fast-math", f"-I{copy / 'include'}",
                        str(HERE.parent / "garch_passes.cpp"), "-Wl,--start-group", str(copy / "liborvane_core.a"),
                        str(copy / "liborvane_optimize.a"), "-Wl,--end-group", "-o", str(program)],
                       capture_output=True, text=True)
    if p.returncode:
        (copy / "compile.log").write_text(p.stderr)
        return None
    return str(program)


def snapshot(name, path, root=SCRATCH / "builds"):
    """(tag, module dir, passes program or None, commit) of a copy of the build, so that a rebuild during the sweep
    does not change what is fitted; None where the module is missing, still being written or does not import."""
    tag = module_tag(path)
    if not tag:
        return None
    copy = Path(root) / f"{name}-{tag.split(':', 1)[1].replace(':', '-')}"
    if not copy.exists():
        part = copy.with_suffix(".part")
        shutil.rmtree(part, ignore_errors=True)
        part.mkdir(parents=True)
        shutil.copytree(path, part / "python", ignore=shutil.ignore_patterns("__pycache__"))
        if not copy_libraries(Path(path).parent, part):
            src = source_dir(Path(path).parent)
            (part / "commit").write_text(source_commit(src) if src else name)
        if module_tag(path) != tag:
            shutil.rmtree(part)
            return None
        part.rename(copy)
    check = subprocess.run([sys.executable, "-c", "from orvane import chart"],
                           env=dict(os.environ, PYTHONPATH=str(copy / "python")), capture_output=True)
    if check.returncode:
        return None
    return tag, str(copy / "python"), compile_program(copy), (copy / "commit").read_text()


# ---- running the jobs ----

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
    """Sections of results in a JSON file, saved whole (write then rename) at most every few seconds."""

    def __init__(self, path, merge=()):
        self.path = Path(path)
        self.data = json.loads(self.path.read_text()) if self.path.exists() else {}
        for other in merge:
            for name, section in json.loads(Path(other).read_text()).items():
                self.section(name).update({k: v for k, v in section.items() if k not in self.section(name)})
        self.saved = 0.0

    def section(self, name):
        return self.data.setdefault(name, {})

    def save(self, force=False):
        if not force and time.monotonic() - self.saved < 5:
            return
        tmp = self.path.with_name(self.path.name + f".{os.getpid()}.tmp")
        tmp.write_text(json.dumps(self.data))
        tmp.replace(self.path)
        self.saved = time.monotonic()


def section_names(tag):
    return (f"fit-{tag}-v{GENERATOR_VERSION}-t{TIMING_VERSION}-f{FIT_VERSION}", f"ordinary-{tag}-t{TIMING_VERSION}")


REFERENCE_SECTION = f"reference-v{GENERATOR_VERSION}-r{REFERENCE_VERSION}"
ARCH_SECTION = f"arch-v{GENERATOR_VERSION}-t{TIMING_VERSION}"


def plan(refs, fits, series, builds, with_arch, with_reference):
    """Every job whose results are not cached yet: (kind, payload, PYTHONPATH, cache, section), the references
    first, then the longest series."""
    bases = list(dict.fromkeys(s[:3] for s in series))
    tasks = []
    if with_reference:
        todo = [b for b in bases if key(*b) not in refs.section(REFERENCE_SECTION)]
        tasks += [("reference", dict(items=g), None, refs, REFERENCE_SECTION) for g in chunks(todo, 30_000, 10)]
    for name, tag, path, program, _ in builds:
        fit_name, ordinary_name = section_names(tag)
        todo = [s for s in series if key(*s) not in fits.section(fit_name)]
        tasks += [("fit", dict(items=g, program=program), path, fits, fit_name) for g in chunks(todo)]
        missing = [n for n in sorted({s[2] for s in series}) if str(n) not in fits.section(ordinary_name)]
        if missing:
            tasks.append(("ordinary", dict(items=missing), path, fits, ordinary_name))
    if with_arch:
        todo = [b for b in bases if key(*b) not in fits.section(ARCH_SECTION)]
        tasks += [("arch", dict(items=g), None, fits, ARCH_SECTION) for g in chunks(todo, 200_000, 100)]
    longest = {id(t): max(x if isinstance(x, int) else x[2] for x in t[1]["items"]) for t in tasks}
    return sorted(tasks, key=lambda t: (t[0] != "reference", -longest[id(t)]))


def merge(section, result):
    """A job's results into a cache section; a record that exists gains the new fields."""
    for k, v in result.items():
        if isinstance(v, dict) and isinstance(section.get(k), dict):
            section[k].update(v)
        else:
            section[k] = v


def run_all(tasks, jobs):
    """Runs the tasks, at most `jobs` processes at a time, each result merged and saved as it arrives."""
    print(f"{len(tasks)} jobs to run", file=sys.stderr)
    started = time.perf_counter()
    with ThreadPoolExecutor(jobs) as pool:
        running = {pool.submit(run_job, kind, payload, path): (kind, cache, name)
                   for kind, payload, path, cache, name in tasks}
        for i, done in enumerate(as_completed(running), 1):
            kind, cache, name = running[done]
            try:
                merge(cache.section(name), done.result())
            except RuntimeError as e:  # the other jobs still count; the report leaves these series out
                print(e, file=sys.stderr)
                continue
            cache.save()
            print(f"  {i}/{len(tasks)} {kind} done at {time.perf_counter() - started:.0f} s", file=sys.stderr)


def retime_tasks(fits, series, builds):
    """Fits over RETIME times an ordinary fit of their length (one timing each, on a shared machine) not yet timed
    again, under ten times and five seconds."""
    tasks = []
    for name, tag, path, _, _ in builds:
        fit_name, ordinary_name = section_names(tag)
        section, ordinary = fits.section(fit_name), fits.section(ordinary_name)
        slow = [s for s in series if "cpu" in section.get(key(*s), {}) and "retimed" not in section[key(*s)]
                and section[key(*s)]["cpu"] > 1e-3
                and RETIME * ordinary.get(str(s[2]), math.inf) < section[key(*s)]["cpu"]
                < min(5.0, 10 * ordinary.get(str(s[2]), math.nan))]  # tenfold is not the load's doing
        tasks += [("retime", dict(items=g), path, fits, fit_name) for g in chunks(slow, 200_000, 20)]
    return tasks


def collect(refs, fits, series, builds, jobs, with_arch, with_reference):
    """Runs every job whose results are not cached yet, then times the slow fits again."""
    run_all(plan(refs, fits, series, builds, with_arch, with_reference), jobs)
    run_all(retime_tasks(fits, series, builds), jobs)
    if with_reference:  # another process may be writing the references: a reader leaves the file alone
        refs.save(force=True)
    fits.save(force=True)


def named_build(text):
    """(name, build directory) of a --build argument, NAME=DIR or DIR."""
    name, _, path = text.rpartition("=")
    directory = Path(path).resolve()
    return name or (directory.parent if directory.name == "python" else directory).name, path


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--job", help=argparse.SUPPRESS)
    parser.add_argument("--show", nargs="+", metavar="KIND SEED N [E]")
    parser.add_argument("--build", action="append", metavar="[NAME=]DIR",
                        help="a build to fit, named NAME (default: DIR's last part), again for each further build: "
                        f"{BUILD_HELP.replace('(default:', '(default: new =')}")
    parser.add_argument("--fit", help="comma-separated names of the builds to fit (default all); the others come "
                        "from the caches alone")
    parser.add_argument("--jobs", type=int, default=3)
    parser.add_argument("--kinds", help="comma-separated kinds (default all)")
    parser.add_argument("--scales", default=",".join(str(e) for e in SCALES), help="powers of ten (default all)")
    parser.add_argument("--no-arch", action="store_true")
    parser.add_argument("--report-only", action="store_true", help="tables from the caches, no jobs run")
    parser.add_argument("--no-reference", action="store_true", help="never compute a missing reference, and fit "
                        "only the series that have one (the others stay out of the tables anyway)")
    parser.add_argument("--longest", type=int, help="fit (or reference) only copies of at most this many returns "
                        "(bounds the work of a slow build or reference; the others stay out of its rows)")
    parser.add_argument("--reference-only", action="store_true", help="compute the missing references, no builds")
    parser.add_argument("--reference", default=str(SCRATCH / "reference.json"))
    parser.add_argument("--cache", default=str(SCRATCH / "fits.json"))
    parser.add_argument("--merge", action="append", default=[], help="another fit cache whose sections are added")
    parser.add_argument("--misses", default=str(SCRATCH / "misses-new.txt"))
    parser.add_argument("--report", default=str(SCRATCH / "report.md"))
    args = parser.parse_args()
    if args.job:
        print(json.dumps(JOBS[args.job](json.loads(sys.stdin.read()))))
        return
    if args.show:
        print(list(make_series(args.show[0], *(int(x) for x in args.show[1:]))))
        return
    builds = []
    for name, path in ([] if args.reference_only else
                       [named_build(b) for b in args.build] if args.build else DEFAULT_BUILDS):
        snap = snapshot(name, module_dir(path))
        if snap:
            builds.append((name, *snap))
        else:
            print(f"{name}: no orvane module that imports in {path}; skipped", file=sys.stderr)
    scales = [int(x) for x in args.scales.split(",")]
    series = [s for b in base_list(set(args.kinds.split(",")) if args.kinds else None) for s in scaled_copies(b, scales)]
    refs, fits = Cache(args.reference), Cache(args.cache, args.merge)
    if not args.report_only:
        fitted = [b for b in builds if not args.fit or b[0] in args.fit.split(",")]
        todo = [s for s in series if (not args.no_reference or key(*s[:3]) in refs.section(REFERENCE_SECTION))
                and (not args.longest or s[2] <= args.longest)]
        collect(refs, fits, todo, fitted, args.jobs, not (args.no_arch or args.reference_only),
                not args.no_reference)
    judged = [(name, tag, commit, *(fits.section(n) for n in section_names(tag)))
              for name, tag, _, _, commit in builds]
    text = report(refs.section(REFERENCE_SECTION), fits.section(ARCH_SECTION), judged, series, args.misses)
    Path(args.report).write_text(text + "\n")
    print(text)


if __name__ == "__main__":
    main()
