"""The checks of the CDS and bond comparisons, fed made-up peers: a peer at orvane's values moved by the measured
conventions' gaps (or just inside the allowance around them) passes; one wrong by twice an allowance, one that
returns orvane's own values, or the faults the checks were set against (a fair spread 0.1% low, survival from the
wrong recovery, a z-spread 0.3bp low) fail."""
import math

import pytest

from bench_modules import load

kit = load("benchkit")
cds = load("cds_vs_financepy")
bond = load("bond_vs_peers")

VALUES = [0.9915, 0.9791, 0.9623, 0.9214, 0.8745, 0.8020]  # survival-like
GAPS = [-4.47e-5, -4.75e-5, -4.94e-5, -4.72e-5, -4.10e-5, -2.69e-5]
MARGIN = 0.25
SMALLEST = 5  # the element with the smallest gap, whose allowance is the tightest


def moved(parts, values=VALUES, gaps=GAPS):
    """orvane's values moved by each gap times (1 + part): part 0 is the peer the gaps were measured from."""
    return [v + g * (1.0 + p) for v, g, p in zip(values, gaps, parts)]


def check_moved(peer, values=VALUES, gaps=GAPS):
    return kit.check_moved("survival", peer, values, gaps, MARGIN, "financepy", "conventions'")


def raises():
    raise ValueError("no convergence")


@pytest.mark.parametrize("parts", [[0.0] * 6, [0.9 * MARGIN] * 6, [-0.9 * MARGIN] * 6,
                                   [0.9 * MARGIN, -0.9 * MARGIN] * 3],
                         ids=["at the gaps", "just inside above", "just inside below", "just inside both ways"])
def test_check_moved_passes_a_peer_within_its_allowance_of_each_gap(parts):
    check = check_moved(moved(parts))
    assert check, check.line
    assert check.line.startswith("peer checked: survival: ")


FAILING_MOVED = [
    ("one element twice its allowance above", lambda: check_moved(moved([0.0] * 5 + [2 * MARGIN])), "element 5"),
    ("one element twice its allowance below", lambda: check_moved(moved([0.0] * 5 + [-2 * MARGIN])), "element 5"),
    # each element is held to its own gap
    ("the smallest gap's element within the largest gap's allowance, not its own",
     lambda: check_moved(moved([0.0] * 6)[:SMALLEST] + [moved([0.0] * 6)[SMALLEST] + 0.8 * MARGIN * abs(GAPS[2])]),
     "element 5"),
    ("orvane's own values, the gaps left out", lambda: check_moved(VALUES), "of its gap"),
    ("the gaps' sign wrong", lambda: check_moved(moved([-2.0] * 6)), "of its gap"),
    ("a NaN", lambda: check_moved(moved([0.0] * 5) + [math.nan]), "not a number"),
    ("a value short", lambda: check_moved(moved([0.0] * 5)), "5 values for orvane's 6 and 6 gaps"),
    ("a peer that raises", lambda: check_moved(raises), "raised ValueError: no convergence"),
    ("a zero gap and a difference", lambda: check_moved([1.0 + 1e-12], [1.0], [0.0]), "inf of its gap"),
]


@pytest.mark.parametrize("check, words", [row[1:] for row in FAILING_MOVED], ids=[row[0] for row in FAILING_MOVED])
def test_check_moved_fails_a_peer_past_its_allowance(check, words):
    result = check()
    assert not result
    assert result.line.startswith("peer check failed: survival: ") and result.line.endswith("; no ratio")
    assert words in result.line
    assert "survival" in kit.failed_pairs()


# ---- the CDS comparison's checks, through the command's own function -------------------------------------------

def orvane_figures(fair, between, npv, annuity, survival):
    return {"fair spread": fair * 1e-4, "between fair spread": between * 1e-4, "npv": npv, "annuity": annuity,
            "survival": survival}


O_BEFORE = orvane_figures(94.954, 87.429, -22990.6, 4.8006e7, [0.99150, 0.97912, 0.96229, 0.92136, 0.87447, 0.80196])
O_AFTER = orvane_figures(104.950, 93.675, 22514.7, 4.7931e7, [0.99150, 0.97912, 0.96229, 0.91295, 0.87530, 0.80278])


def peer_figures(parts=None, change=None):
    """financepy's figures: orvane's moved by the command's gaps, each gap times (1 + parts[key]) (0: the peer the
    gaps were measured from), then `change(before, after)` applied."""
    parts = parts or {}
    out = []
    for phase, ours in enumerate((O_BEFORE, O_AFTER)):
        def gap(key, k=phase):
            return cds.GAPS[key][k] * (1.0 + parts.get(key, 0.0))
        half = len(cds.YEARS)
        out.append({"fair spread": ours["fair spread"] + gap("fair spread") * 1e-4,
                    "between fair spread": ours["between fair spread"] + gap("between fair spread") * 1e-4,
                    "npv": ours["npv"] + gap("npv") * 1e-4 * ours["annuity"],
                    "survival": [s + gap("survival", phase * half + k) for k, s in enumerate(ours["survival"])]})
    if change:
        change(*out)
    return out


def cds_checks(before, after):
    """The command's checks of a peer whose figures before and after the move are `before` and `after`."""
    figures = {"curve": before, "moved curve": after}
    checks, *_ = cds.peer_checks(O_BEFORE, O_AFTER, lambda: ("curve", "contract", None),
                                 lambda state: ("moved curve", None),
                                 lambda curve, _contract, _values=None: figures[curve])
    return {key: check for (_, key), check in zip(cds.CHECKS, checks)}


@pytest.mark.parametrize("part", [0.0, 0.9 * cds.CHECK_MARGIN, -0.9 * cds.CHECK_MARGIN],
                         ids=["at the gaps", "just inside above", "just inside below"])
def test_cds_checks_pass_a_peer_within_their_allowance(part):
    checks = cds_checks(*peer_figures({key: part for key in cds.GAPS}))
    assert all(checks.values()), [c.line for c in checks.values() if not c]


def fair_spread_low(before, after):
    before["fair spread"] *= 0.999
    after["fair spread"] *= 0.999


def survival_of_recovery_02(before, after):
    # survival read off hazard rates fitted to the same spreads with recovery 0.2: (1 - 0.4) / (1 - 0.2) of them
    for figures in (before, after):
        figures["survival"] = [s ** 0.75 for s in figures["survival"]]


CDS_FAULTS = [("fair spread twice its allowance", {"fair spread": 2 * cds.CHECK_MARGIN}, None, "fair spread"),
              ("NPV twice its allowance", {"npv": -2 * cds.CHECK_MARGIN}, None, "npv"),
              ("4Y fair spread twice its allowance", {"between fair spread": 2 * cds.CHECK_MARGIN}, None,
               "between fair spread"),
              ("survival twice its allowance", {"survival": -2 * cds.CHECK_MARGIN}, None, "survival"),
              ("fair spread 0.1% low", None, fair_spread_low, "fair spread"),
              ("survival of recovery 0.2", None, survival_of_recovery_02, "survival")]


@pytest.mark.parametrize("parts, change, failing", [row[1:] for row in CDS_FAULTS], ids=[row[0] for row in CDS_FAULTS])
def test_cds_checks_fail_the_faulty_figure_alone(parts, change, failing):
    checks = cds_checks(*peer_figures(parts, change))
    assert [key for key, check in checks.items() if not check] == [failing]
    assert checks[failing].line.endswith("; no ratio")


def test_cds_checks_fail_a_peer_that_returns_orvanes_own_figures():
    checks = cds_checks(*peer_figures({key: -1.0 for key in cds.GAPS}))
    assert not any(checks.values())


def test_cds_checks_each_fail_where_the_peer_raises():
    checks, state, before, after = cds.peer_checks(O_BEFORE, O_AFTER, raises, None, None)
    assert (state, before, after) == (None, None, None)
    assert [check.label for check in checks] == [label for label, _ in cds.CHECKS]
    assert all(not c and "raised ValueError: no convergence" in c.line for c in checks)


@pytest.mark.parametrize("npv, ok", [(O_AFTER["npv"], True), (O_AFTER["npv"] * (1 + 0.5e-12), True),
                                      (O_AFTER["npv"] * (1 + 2e-12), False), (O_BEFORE["npv"], False)],
                         ids=["its untimed NPV", "within rounding", "twice the rounding off",
                              "the NPV before the move"])
def test_cds_each_timed_move_of_orvanes_is_held_within_the_re_solves_rounding(monkeypatch, npv, ok):
    monkeypatch.setattr(kit, "_FAILED_PAIRS", [])
    check = cds.move_check("move, timed rounds", O_AFTER)(npv)
    assert bool(check) is ok, check.line


# ---- the bond comparison's checks --------------------------------------------------------------------------------

BOND_VALUES = {"clean price from yield": 96.15096772707932, "yield from clean price": 0.048875087041215015,
               "z-spread from clean price": 0.008234969687889976}
SHIFTED = list(bond.GAPS)


def bond_peer(name, part):
    """financepy's value: orvane's shifted by the measured relative gap, then moved by `part` of that gap."""
    value, gap = BOND_VALUES[name], bond.GAPS[name][0]
    return value * (1.0 + gap) + part * abs(gap) * abs(value)


@pytest.mark.parametrize("name", SHIFTED)
@pytest.mark.parametrize("part", [0.0, 0.9 * bond.GAP_MARGIN, -0.9 * bond.GAP_MARGIN])
def test_bond_check_passes_a_peer_within_its_allowance_of_the_gap(name, part):
    check = bond.check_value(name, BOND_VALUES[name], bond_peer(name, part))
    assert check, check.line


BOND_FAULTS = [(f"{name}: {what}", name, peer) for name in SHIFTED for what, peer in [
    ("twice its allowance above", lambda n: bond_peer(n, 2 * bond.GAP_MARGIN)),
    ("twice its allowance below", lambda n: bond_peer(n, -2 * bond.GAP_MARGIN)),
    ("orvane's own value", lambda n: BOND_VALUES[n])]]
BOND_FAULTS += [("z-spread 0.3bp low", "z-spread from clean price", lambda n: bond_peer(n, 0.0) - 0.3e-4),
                ("z-spread 0.6bp high", "z-spread from clean price", lambda n: bond_peer(n, 0.0) + 0.6e-4),
                ("clean price NaN", "clean price from yield", lambda n: math.nan)]


@pytest.mark.parametrize("name, peer", [row[1:] for row in BOND_FAULTS], ids=[row[0] for row in BOND_FAULTS])
def test_bond_check_fails_a_wrong_peer(name, peer):
    check = bond.check_value(name, BOND_VALUES[name], peer(name))
    assert not check
    assert check.line.startswith(f"peer check failed: {name}: ")


ORVANE_ACCRUED = 0.8124999999999938  # 100 x (1.008125 - 1): the compound factor's rounding; 0.8125 exactly


def test_accrued_bound_is_half_an_ulp_of_the_compound_factor_times_the_face():
    assert bond.accrued_tolerance(ORVANE_ACCRUED) == pytest.approx(0.5 * 2.0 ** -52 * 100.0, rel=1e-12)


@pytest.mark.parametrize("peer, ok", [(0.8125, True),
                                      (ORVANE_ACCRUED + 0.9 * bond.accrued_tolerance(ORVANE_ACCRUED), True),
                                      (ORVANE_ACCRUED - 0.9 * bond.accrued_tolerance(ORVANE_ACCRUED), True),
                                      (0.8125 + 2 * (0.8125 - ORVANE_ACCRUED), False),
                                      (ORVANE_ACCRUED + 2 * bond.accrued_tolerance(ORVANE_ACCRUED), False),
                                      (ORVANE_ACCRUED - 2 * bond.accrued_tolerance(ORVANE_ACCRUED), False)],
                         ids=["exact", "just inside above", "just inside below", "twice the rounding gap above",
                              "twice the bound above", "twice the bound below"])
def test_accrued_check_holds_financepy_to_orvanes_rounding(peer, ok):
    assert bool(bond.check_value("accrued", ORVANE_ACCRUED, peer)) is ok
