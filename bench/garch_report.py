"""The tables of bench/garch_sweep.py, from the records it collected: one summary row per build, then by kind and by
scale, the refusals and whether the reference backs them, the reference's maxima below the omega floor, the series
where another build beats the build named "new" (or each build, in the summary), the stationarity test's distribution,
and the times. It knows nothing of the sweep's caches: the sweep hands it the records themselves."""

import math
import sys
import time

import numpy as np

from benchkit import record_figure
from garch_reference import mp_loglik
from garch_series import ZERO_PATTERNS, key, make_series

DBL_MIN, DBL_MAX = sys.float_info.min, sys.float_info.max
LN10 = math.log(10.0)
CONSTANT_SPREAD = 1e-9  # the fit's documented rule: squares this close to their mean count as constant
SLOW = 3.0
MISS = (1e-7, 1e-6, 1e-4)
STATIONARY = 1e-5  # the projected-gradient tolerance (see the distribution in the report)


def copy_reference(ref, e):
    """The base's reference moved to the copy times 10^e: ll - e ln 10, omega times 10^2e; whether that omega and
    the forecast are normal doubles there."""
    if ref["kind"] == "none":
        return dict(ref)
    shift = e * LN10
    ln_omega = ref["ln_omega"] + 2 * shift
    representable = (math.log(DBL_MIN) <= ln_omega < math.log(DBL_MAX)
                     and ref["ln_forecast"] + 2 * shift < math.log(DBL_MAX))
    return dict(ref, ll=ref["ll"] - shift, representable=representable, ln_omega=ln_omega,
                floor=dict(ref["floor"], ll=ref["floor"]["ll"] - shift))


def refusal_right(message, ref):
    if message.startswith("GARCH likelihood has no maximum"):
        return ref["kind"] == "rising"
    if "underflows" in message or "overflows" in message:
        return ref["kind"] != "none" and not ref["representable"]
    if message.startswith("Data series is constant"):
        return ref["kind"] == "none" or ref["spread"] <= CONSTANT_SPREAD * (1 + 1e-6)
    return False


class Build:
    """One build's records over the judged copies, with the shortfalls against the reference."""

    def __init__(self, name, tag, commit, fit, ordinary, series, refs):
        self.name, self.tag, self.commit = name, tag, commit
        self.fit, self.ordinary = fit, ordinary
        self.series = [s for s in series if key(*s) in self.fit and key(*s[:3]) in refs]
        self.short, self.refused = {}, {}
        for s in self.series:
            f, ref = self.fit[key(*s)], copy_reference(refs[key(*s[:3])], s[3])
            if "error" in f:
                self.refused[s] = refusal_right(f["error"], ref)
            elif ref["kind"] == "none":
                self.short[s] = math.inf  # a fit where no likelihood exists
            else:
                self.short[s] = ref["ll"] - f["ll"] if math.isfinite(f.get("ll", math.nan)) else math.inf

    def ratio(self, s):
        """CPU time over an ordinary fit's of the same length: as timed again side by side with ordinary fits where
        the first timing looked slow."""
        f, base = self.fit[key(*s)], self.ordinary.get(str(s[2]), math.nan)
        if "retimed" in f:
            return f["retimed"] / f["retime_ordinary"] if f["retime_ordinary"] > 0 else math.nan
        # under a millisecond a ratio is timer noise, not work
        return f["cpu"] / base if "cpu" in f and f["cpu"] > 1e-3 and base > 0 else math.nan

    def counts(self, group):
        """The summary cells over a group of series."""
        group = [s for s in group if s in self.short or s in self.refused]
        shorts = np.array([self.short[s] for s in group if s in self.short])
        right = sum(1 for s in group if self.refused.get(s) is True)
        wrong = sum(1 for s in group if self.refused.get(s) is False)
        moving = sum(1 for s in group if s in self.short and not self.fit[key(*s)].get("kkt", math.nan) <= STATIONARY)
        passes = [self.fit[key(*s)].get("passes") for s in group]
        passes = [p for p in passes if p is not None]
        ratios = [(self.ratio(s), s) for s in group if s in self.short]
        ratios = [e for e in ratios if math.isfinite(e[0])]
        slowest = max(ratios, default=(math.nan, None))
        worst = max(((self.short[s], s) for s in group if s in self.short), default=(math.nan, None))
        return dict(series=len(group), fitted=len(shorts), right=right, wrong=wrong,
                    misses=[int((shorts > m).sum()) for m in MISS], worst=worst, moving=moving,
                    passes=max(passes) if passes else "-", slowest=slowest,
                    slow=sum(1 for r, _ in ratios if r > SLOW))


def fmt(x, digits=1):
    return "-" if x is None or (isinstance(x, float) and not math.isfinite(x)) else f"{x:.{digits}e}"


def row(label, c, extra=()):
    worst = f"{fmt(c['worst'][0])}" + (f" ({key(*c['worst'][1])})" if c["worst"][1] and c["worst"][0] > MISS[0]
                                       else "")
    slowest = (f"{c['slowest'][0]:.1f} ({key(*c['slowest'][1])})" if c["slowest"][1] else "-")
    cells = [label, c["series"], c["fitted"], f"{c['right']} / {c['wrong']}", *c["misses"], worst, c["moving"],
             c["passes"], slowest, c["slow"], *extra]
    return "| " + " | ".join(str(x) for x in cells) + " |"


HEADER = ("| {first} | copies | fitted | refused right / wrong | >1e-7 | >1e-6 | >1e-4 | worst shortfall | "
          f"not stationary (>{STATIONARY:g}) | most passes | slowest x ordinary | >{SLOW:g}x ordinary |")


def better_elsewhere(builds, new):
    """(gap, series, other build) where another build's point is higher than the build new's by >1e-7 per return,
    or new's refusal wrong; a right refusal (no maximum) leaves nothing to beat."""
    out = []
    for s in new.series:
        f = new.fit[key(*s)]
        if "error" in f and new.refused[s]:
            continue
        mine = f.get("ll", math.nan) if "error" not in f else -math.inf
        mine = mine if math.isfinite(mine) or mine == -math.inf else -math.inf
        for b in builds:
            g = b.fit.get(key(*s), {})
            if b is new or "error" in g or not math.isfinite(g.get("ll", math.nan)) or not g.get("omega", 0) > 0:
                continue
            if g["ll"] - mine > MISS[0]:
                out.append((g["ll"] - mine, s, b.name))
    return sorted(out, key=lambda e: (-e[0], key(*e[1])))


def summary(lines, builds, refs, series):
    say = lines.append
    bases = {s[:3] for s in series}
    done = sum(1 for b in bases if key(*b) in refs)
    say(f"{len(series)} series: {len(bases)} base series at {len({s[3] for s in series})} scales; reference computed "
        f"for {done} of {len(bases)} base series (the rest are left out of every table)")
    for b in builds:
        say(f"- {b.name}: {b.commit.strip()} ({b.tag.split(':')[0]})")
    say("")
    say("shortfall: the reference's log-likelihood per return minus the build's, both recomputed here; a refusal is "
        "right where the reference backs it (see below); 'not stationary': projected gradient over the tolerance")
    say("")
    others = len(builds) > 1
    say(HEADER.format(first="build") + (" beaten by another build (>1e-7) |" if others else ""))
    say("|---" * (12 + others) + "|")
    for b in builds:
        extra = [len({s for _, s, _ in better_elsewhere(builds, b)})] if others else []
        say(row(b.name, b.counts(b.series), extra))
    say("")
    say("misses over 1e-7 per return by scale (copies fitted or wrongly refused)")
    scales = sorted({s[3] for s in series})
    say("| build | " + " | ".join(f"x1e{e}" if e else "x1" for e in scales) + " |")
    say("|---" * (len(scales) + 1) + "|")
    for b in builds:
        cells = [b.counts([s for s in b.series if s[3] == e]) for e in scales]
        say(f"| {b.name} | " + " | ".join(f"{c['misses'][0]} + {c['wrong']}" for c in cells) + " |")
    say("")
    say("by the reference's class: copies refused / fitted within 1e-7 per return of the reference / fitted short of "
        "it by more. 'rising': the likelihood still rises as omega goes to 0 (or settles): a refusal (\"no maximum\") "
        "and a point within 1e-7 of the limit (the floor point, say) both count as right. 'below': a maximum below "
        "the omega floor, where only that point is right")
    classes = ["range", "below", "rising"]
    say("| build | " + " | ".join(classes) + " |")
    say("|---" * (len(classes) + 1) + "|")
    for b in builds:
        cells = []
        for c in classes:
            group = [s for s in b.series if refs[key(*s[:3])]["kind"] == c]
            near = sum(1 for s in group if s in b.short and b.short[s] <= MISS[0])
            cells.append(f"{sum(1 for s in group if s in b.refused)} / {near} / "
                         f"{sum(1 for s in group if s in b.short) - near}")
        say(f"| {b.name} | " + " | ".join(cells) + " |")
    say("")
    beaten = []
    for s in {s for b in builds for s in b.short}:
        ref = copy_reference(refs[key(*s[:3])], s[3])
        lls = [(b.fit[key(*s)]["ll"], b.name) for b in builds if s in b.short and b.fit[key(*s)].get("omega", 0) > 0
               and math.isfinite(b.fit[key(*s)].get("ll", math.nan))]
        if lls and ref["kind"] in ("range", "below") and max(lls)[0] - ref["ll"] > 1e-9:
            beaten.append((max(lls)[0] - ref["ll"], s, max(lls)[1]))
    say(f"the reference beaten by a build by >1e-9 per return on {len(beaten)} copies (where it finds a maximum: "
        "where the likelihood still rises as omega goes to 0 a build may go lower than the reference did)"
        + "".join(f"; {key(*s)} by {g:.1e} ({name})" for g, s, name in sorted(beaten, reverse=True)[:8]))
    say("")


def reference_classes(lines, refs, series):
    say = lines.append
    bases = sorted({s[:3] for s in series if key(*s[:3]) in refs}, key=lambda b: key(*b))
    classes = {}
    for b in bases:
        classes.setdefault(refs[key(*b)]["kind"], []).append(b)
    say("## the reference")
    say("classes of the base series: " + ", ".join(f"{k} {len(v)}" for k, v in sorted(classes.items())))
    rising = [refs[key(*b)] for b in classes.get("rising", [])]
    gains = np.array([r["ll"] - r["floor"]["ll"] for r in rising])
    if len(gains):
        say(f"- rising (the supremum lies at omega -> 0, here omega at the lowest normal double of every copy): "
            f"{len(rising)}; the limit exceeds the floor point by >1e-7 per return on {int((gains > 1e-7).sum())} "
            f"(there only a refusal is right), by at most 1e-7 on {int((gains <= 1e-7).sum())} (the floor point or a "
            "refusal)")
    below = classes.get("below", [])
    if below:
        say(f"- below: {len(below)} base series whose maximum lies below the omega floor (the likelihood falls again "
            "further down); the reference's points:")
        say("")
        say("| series | omega / s2 | alpha | beta | loglik per return | gain over the floor point |")
        say("|---|---|---|---|---|---|")
        for b in below:
            r = refs[key(*b)]
            say(f"| {key(*b)} | {r['w']:.4g} | {r['alpha']:.8g} | {r['beta']:.8g} | {r['ll']:.10g} | "
                f"{r['ll'] - r['floor']['ll']:.3g} |")
    checked = [b for b in bases if b[2] <= 2500 and (refs[key(*b)]["kind"] in ("below", "rising") or b[0] == "named")]
    gaps = [(abs(mp_loglik(make_series(*b), refs[key(*b)]["omega"], refs[key(*b)]["alpha"], refs[key(*b)]["beta"])
                 - refs[key(*b)]["ll"]), b) for b in checked if 0 < refs[key(*b)]["omega"] < math.inf]
    if gaps:
        say(f"- the reference's log-likelihood against 40-digit mpmath at its own point, on the {len(gaps)} series "
            f"below or rising or named of at most 2,500 returns: largest gap {max(gaps)[0]:.1e} ({key(*max(gaps)[1])})")
    kkts = np.array([refs[key(*b)].get("kkt", math.nan) for b in bases if refs[key(*b)]["kind"] != "none"])
    kkts = kkts[np.isfinite(kkts)]
    if len(kkts):
        say(f"- the stationarity test at the reference's own points: largest {kkts.max():.1e}, 99.9% below "
            f"{np.quantile(kkts, 0.999):.1e}")
    cpu = sum(refs[key(*b)].get("cpu", 0) for b in bases)
    say(f"- CPU {cpu / 60:.0f} min over {len(bases)} base series")
    say("")


def by_kind(lines, builds, series):
    say = lines.append
    kinds = list(dict.fromkeys(s[0] for s in series))
    for b in builds:
        say(f"## {b.name} by kind")
        say(HEADER.format(first="kind"))
        say("|---" * 12 + "|")
        for kind in kinds:
            group = [s for s in b.series if s[0] == kind and s[2] < 100_000]
            if group:
                say(row(kind, b.counts(group)))
        for label, group in (("4 to 30 returns", [s for s in b.series if s[2] <= 30]),
                             ("100,000 returns", [s for s in b.series if s[2] == 100_000])):
            if group:
                say(row(label, b.counts(group)))
        gaps = [(abs(b.fit[key(*s)]["reported"] - b.fit[key(*s)]["ll"]), key(*s)) for s in b.short
                if math.isfinite(b.fit[key(*s)].get("ll", math.nan))]
        if gaps:
            say(f"largest gap between the reported and the recomputed log-likelihood: {max(gaps)[0]:.1e} per return "
                f"({max(gaps)[1]})")
        agree = [b.fit[key(*s)]["program_agrees"] for s in b.series if "program_agrees" in b.fit[key(*s)]]
        if agree:
            say(f"the pass-counting program's fit equals the module's on {sum(agree)} of {len(agree)} copies")
        say("")


def refusals(lines, builds):
    say = lines.append
    say("## refusals (right: the reference backs them)")
    for b in builds:
        messages = {}
        for s, right in b.refused.items():
            messages.setdefault(b.fit[key(*s)]["error"][:110], []).append((s, right))
        say(f"- {b.name}: {len(b.refused)} refusals, {sum(b.refused.values())} right")
        for message, group in sorted(messages.items(), key=lambda e: -len(e[1])):
            wrong = [s for s, right in group if not right]
            kinds = sorted({s[0] for s, _ in group})
            say(f"  - {len(group)}x \"{message}\" ({', '.join(kinds)}): {len(group) - len(wrong)} right"
                + (f", wrong on {len(wrong)}: " + " ".join(key(*s) for s in wrong[:8]) if wrong else ""))
    say("")


def against_new(lines, builds):
    new = next((b for b in builds if b.name == "new"), None)
    if not new:
        return
    say = lines.append
    found = better_elsewhere(builds, new)
    bases = sorted({s[:3] for _, s, _ in found})
    copies = len({s for _, s, _ in found})
    say(f"## series where another build finds a better point than new (>1e-7 per return): {copies} copies of "
        f"{len(bases)} base series")
    for gap, s, other in found[:60]:
        f, g = new.fit[key(*s)], next(b for b in builds if b.name == other).fit[key(*s)]
        mine = (f"refused: {f['error'][:60]}" if "error" in f else
                f"alpha {f['alpha']:.6g} beta {f['beta']:.6g} omega {f['omega']:.4g}")
        say(f"- {key(*s)}: {other} higher by {gap:.2e} (alpha {g['alpha']:.6g} beta {g['beta']:.6g} "
            f"omega {g['omega']:.4g}); new {mine}")
    say("")


DECADES = [1e-10, 1e-8, 1e-6, 1e-5, 1e-4, 1e-2]


def stationarity_table(lines, builds, refs):
    say = lines.append
    say("## the stationarity test: projected gradients by decade (fitted copies)")
    heads = ["<1e-10"] + [f"{a:g}-{b:g}" for a, b in zip(DECADES, DECADES[1:])] + [">1e-2", "n/a"]
    say("| | " + " | ".join(heads) + " |")
    say("|---" * (len(heads) + 1) + "|")
    rows = [("reference", [r.get("kkt", math.nan) for r in refs.values() if r.get("kind") != "none"])]
    rows += [(b.name, [b.fit[key(*s)].get("kkt", math.nan) for s in b.short]) for b in builds]
    for name, values in rows:
        values = np.array(values, float)
        finite = values[np.isfinite(values)]
        cells = np.histogram(finite, bins=[0.0] + DECADES + [math.inf])[0].tolist()
        cells.append(int((~np.isfinite(values)).sum()))
        say(f"| {name} | " + " | ".join(str(c) for c in cells) + " |")
    say("")


def timing_tables(lines, builds, archs, series):
    say = lines.append
    lengths = sorted({s[2] for s in series})
    say("## CPU s by length: median (max) over the copies per build; arch (base series); ordinary fits per build")
    say("| n | " + " | ".join(b.name for b in builds) + " | arch | " + " | ".join(f"ordinary {b.name}" for b in builds)
        + " |")
    say("|---" * (2 * len(builds) + 2) + "|")
    for n in lengths:
        cells = []
        for b in builds:
            ts = [b.fit[key(*s)]["cpu"] for s in b.series if s[2] == n and "cpu" in b.fit[key(*s)]]
            cells.append(f"{np.median(ts):.4f} ({max(ts):.3f})" if ts else "-")
        ts = [archs[key(*s[:3])]["cpu"] for s in series if s[2] == n and s[3] == 0
              and "cpu" in archs.get(key(*s[:3]), {})]
        cells.append(f"{np.median(ts):.4f} ({max(ts):.3f})" if ts else "-")
        cells += [f"{b.ordinary.get(str(n), math.nan):.4f}" for b in builds]
        say(f"| {n} | " + " | ".join(cells) + " |")
    say("")


def zero_heavy_table(lines, builds, series):
    """CPU s and the ratio to an ordinary fit of the same length, per zero-heavy copy and build."""
    group = [s for s in series if s[0] == "zero_heavy"]
    if not group:
        return
    say = lines.append
    say("## zero-heavy series: CPU s (x an ordinary fit of the same length), 0.01 N(0, 1) of default_rng(1)")
    say("| series | pattern | " + " | ".join(b.name for b in builds) + " |")
    say("|---" * (len(builds) + 2) + "|")
    for s in group:
        cells = []
        for b in builds:
            f = b.fit.get(key(*s), {})
            cells.append("refused" if "error" in f else f"{f['cpu']:.4f} ({b.ratio(s):.1f}x)" if "cpu" in f else "-")
        say(f"| {key(*s)} | {ZERO_PATTERNS[s[1]]} | " + " | ".join(cells) + " |")
    say("")


OUTSIDE_LABELS = ["a tent of 1.2^t", "a valley of 1.2^abs(t)", "a decay of 1.2^-t", "a single return, then zeros",
                  "zeros, then a single return", "one return at each end", "a burst, then zeros",
                  "a last return 1e8 times the others", "alternating signs a few 1e-9 off", "a scale decaying, then flat",
                  "a scale decaying, then flat", "a scale decaying, then flat (t3)", "a scale decaying, then flat",
                  "every fifth return nonzero", "1.2^t, every third return nonzero", "1.1^t, every tenth nonzero"]


def outside_table(lines, builds, series):
    """Per base series of the outside kind, the slowest of its copies as a multiple of an ordinary fit of its
    length (as the by-kind table's "slowest x ordinary" reads them)."""
    bases = sorted({s[:3] for s in series if s[0] == "outside"}, key=lambda s: s[1])
    if not bases:
        return
    say = lines.append
    say("## outside series: the slowest copy x an ordinary fit of the same length (CPU; '-': every copy refused or "
        "under a millisecond)")
    say("| series | returns | " + " | ".join(b.name for b in builds) + " |")
    say("|---" * (len(builds) + 2) + "|")
    for base in bases:
        cells = []
        for b in builds:
            ratios = [b.ratio(s) for s in b.series if s[:3] == base and s in b.short]
            ratios = [r for r in ratios if math.isfinite(r)]
            cells.append(f"{max(ratios):.1f}" if ratios else "-")
        label = OUTSIDE_LABELS[base[1]] if base[1] < len(OUTSIDE_LABELS) else ""
        say(f"| outside/{base[1]}: {label} | {base[2]} | " + " | ".join(cells) + " |")
    say("")


def scale_moves(lines, builds):
    say = lines.append
    say("## alpha and beta of the rescaled copies against the base series (a move along a flat direction leaves the "
        "log-likelihood, shifted by e ln 10, where it was)")
    for b in builds:
        moves, changed = [], []
        for s in b.series:
            if s[3] == 0:
                continue
            f, g = b.fit[key(*s)], b.fit.get(key(*s[:3]), {})
            if "alpha" in f and "alpha" in g:
                moves.append((max(abs(f["alpha"] - g["alpha"]), abs(f["beta"] - g["beta"])),
                              abs(f["ll"] + s[3] * LN10 - g["ll"]), s))
            elif ("error" in f) != ("error" in g) and g:
                changed.append(s)
        big = [(m, d, s) for m, d, s in moves if m > 1e-6]
        lower = [s for m, d, s in big if d > 1e-9]
        say(f"- {b.name}: {len(moves)} pairs, largest move {max(moves)[0] if moves else math.nan:.1e}, over 1e-6: "
            f"{len(big)}, of which the log-likelihood moves by >1e-9 per return: {len(lower)} "
            f"{' '.join(key(*s) for s in lower[:6])}; fitted at one scale, refused at another: {len(changed)} "
            f"{' '.join(key(*s) for s in changed[:6])}")
    say("")


def write_misses(path, builds, refs):
    new = next((b for b in builds if b.name == "new"), None)
    if not new or not path:
        return
    rows = []
    for s in new.series:
        ref = copy_reference(refs[key(*s[:3])], s[3])
        f = new.fit[key(*s)]
        where = (f"reference ({ref['kind']}): alpha {ref.get('alpha', math.nan):.8g} "
                 f"beta {ref.get('beta', math.nan):.8g} omega/s2 {ref.get('w', math.nan):.4g} "
                 f"ll {ref.get('ll', math.nan):.12g}")
        if s in new.refused and not new.refused[s]:
            rows.append((math.inf, s, f"refused wrongly: {f['error'][:100]}; {where}"))
        elif s in new.short and (new.short[s] > MISS[0] or not f.get("kkt", math.nan) <= STATIONARY):
            rows.append((new.short[s], s, f"new alpha {f['alpha']:.8g} beta {f['beta']:.8g} omega {f['omega']:.6g} "
                                          f"stationarity {f.get('kkt', math.nan):.1e}; {where}"))
    rows.sort(key=lambda e: (-e[0], key(*e[1])))
    with open(path, "w") as out:
        out.write(f"# GARCH sweep, build new ({new.commit.strip()}): copies where it is >1e-7 per return short of the "
                  f"reference, refuses wrongly, or ends where the projected gradient exceeds {STATIONARY:g}\n"
                  f"# written {time.strftime('%Y-%m-%d %H:%M:%S', time.gmtime())} UTC by bench/garch_sweep.py; a series"
                  " is kind/seed/n[/eE] (times 10^E):\n# bench/.peers/bin/python bench/garch_sweep.py --show KIND SEED N [E]\n")
        for gap, s, detail in rows:
            out.write(f"{key(*s)} shortfall {gap:.3e} {detail}\n")
        out.write("# another build better than new by >1e-7 per return: series, build, gap\n")
        for gap, s, other in better_elsewhere(builds, new):
            out.write(f"{key(*s)} {other} {gap:.3e}\n")
        out.write(f"# fits over {SLOW:g}x an ordinary fit of the same length (CPU; timed again as a best of five "
                  "side by side with ordinary fits where the first timing was 2.5x to 10x)\n")
        slow = sorted(((new.ratio(s), s) for s in new.short if new.ratio(s) > SLOW), key=lambda e: -e[0])
        for ratio, s in slow:
            out.write(f"{key(*s)} {ratio:.1f}x {new.fit[key(*s)]['cpu']:.4f} s\n")


def record_figures(builds, series):
    """Each build's time ratios of the tables above, for bench/figures.py (record_figure; nothing where
    $ORVANE_BENCH_FIGURES is unset): the by-kind table's "slowest x ordinary" per kind and for the 4 to 30 and the
    100,000 returns rows ("new geometric_t3 slowest x ordinary", "new 100,000 returns slowest x ordinary"), each
    zero-heavy copy's ratio ("new zero_heavy/0/2000 x ordinary") and each outside series' slowest copy ("new
    outside/0 slowest x ordinary"); a row with no ratio (every copy refused or under a millisecond) is not recorded.
    The report prints them at one decimal; these are the full ratios."""
    def slowest(b, group):
        ratios = [r for r in (b.ratio(s) for s in group if s in b.short) if math.isfinite(r)]
        return max(ratios) if ratios else None

    for b in builds:
        rows = [(kind, [s for s in b.series if s[0] == kind and s[2] < 100_000])
                for kind in dict.fromkeys(s[0] for s in series)]
        rows += [("4 to 30 returns", [s for s in b.series if s[2] <= 30]),
                 ("100,000 returns", [s for s in b.series if s[2] == 100_000])]
        rows += [(f"outside/{base[1]}", [s for s in b.series if s[:3] == base])
                 for base in sorted({s[:3] for s in series if s[0] == "outside"}, key=lambda s: s[1])]
        for label, group in rows:
            worst = slowest(b, group)
            if worst is not None:
                record_figure(f"{b.name} {label} slowest x ordinary", worst)
        for s in series:
            if s[0] == "zero_heavy" and s in b.short and math.isfinite(b.ratio(s)):
                record_figure(f"{b.name} {key(*s)} x ordinary", b.ratio(s))


def report(refs, archs, builds, series, misses_file):
    """The tables. refs: the reference per base series; archs: arch's times per base series; builds: (name, tag,
    commit, fits per copy, ordinary times per length) each."""
    judged = [Build(name, tag, commit, fit, ordinary, series, refs) for name, tag, commit, fit, ordinary in builds]
    lines = []
    summary(lines, judged, refs, series)
    reference_classes(lines, refs, series)
    refusals(lines, judged)
    against_new(lines, judged)
    stationarity_table(lines, judged, refs)
    by_kind(lines, judged, series)
    scale_moves(lines, judged)
    timing_tables(lines, judged, archs, series)
    zero_heavy_table(lines, judged, series)
    outside_table(lines, judged, series)
    write_misses(misses_file, judged, refs)
    record_figures(judged, series)
    return "\n".join(lines)

