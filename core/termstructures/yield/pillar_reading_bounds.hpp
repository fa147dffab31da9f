// Bounds on the discount factors at the pillars of a strip whose curve is a
// forced-positive convex-monotone forward curve returned by the local
// bootstrap, from the helpers that read the curve only through discount
// factors at known dates: deposits, FRAs, interest-rate futures, overnight-
// indexed swaps and fixed-versus-IBOR swaps, forecast and discounted on the
// curve itself. The local bootstrap uses them to refuse, before any solve, a
// strip that no curve it can return carries.
//
// What holds of every curve it returns. Its nodes, the sections' average
// forwards y_k, are positive: every solve keeps them so. At the reference
// date and at every pillar t_j the discount factor is exp(-P_j), P_j the sum
// of y_k h_k over the sections before t_j, accumulated as the curve is built
// (the section starting at t_j returns it, rounded at most twice where it
// blends two shapes; the last pillar's extrapolation returns it as is). So,
// whatever the section shapes, the discount factors at the reference date
// and the pillars never rise, but for a relative PILLAR_STEP covering that
// rounding and the exponential's, and they are positive: both while P_j
// stays below 708 (forwards times years), where exp(-P_j) is a normal
// number.
//
// What does not hold: D may rise or fall past the pillars' values strictly
// inside a section. In exact arithmetic every shape with non-negative end
// forwards is non-negative, but where one end forward is zero (floored so)
// or within a rounding of zero next to the other, the zero-floored
// quadratic's discriminant rounds below zero, its floor is skipped, and it
// dips below zero, near the section's start by up to a third of its end
// forward, near its end by up to a third of its start forward. The end
// forward weighs in the next section's node (or an earlier window's value
// of it), so nothing read up to a pillar bounds how far D rises inside the
// section before it. Inside a section the walk therefore claims only
// D >= 0. first_broken_claim checks every claim the walk makes on a built
// curve; the tests run it over sweeps of the curves the solves return.
//
// Why it is a proof. A returned curve reprices every helper within
// REPRICING_TOLERANCE. On D, a deposit's or an FRA's implied rate is
// (D(s)/D(e) - 1)/tau (the index fixing of its start, or its own window); a
// future's price is 100 (1 - F - c) with F that forward and c its convexity
// adjustment, a constant, so |Q - price| <= tol reads
// |F - (1 - c - Q/100)| <= tol/100; an OIS's rate is
// sum_k (D(s_k) - D(e_k)) / sum_k tau_k D(p_k) (each overnight coupon's
// compounded forecast is one discount ratio; it pays at its accrual end); a
// fixed-versus-IBOR swap's is sum_k N_k a_k (D(v_k)/D(w_k) - 1)/tau_k D(p_k)
// / sum_j tau_j N_j D(p_j), each coupon forecast over its window [v, w] and
// read only where it pays at p = w, where it is (N a / tau)(D(v) - D(w)).
// With A > 0 the annuity (tau D(e) for a simple forward),
// |q - implied| <= tol reads
//   L(q + tol) <= 0 <= L(q - tol),  L(r) = F(D) - r A(D),
// both linear in the discount factors. Pillar by pillar an interval
// [lo_i, hi_i] holds x = D(t_i) for every returned curve: with the intervals
// before it, D at an earlier pillar t_j lies in
// [max(lo_j, x (1 + PILLAR_STEP)^-(i-j)), hi_j], at the base at one, and
// strictly inside a section in [0, inf); x lies in
// [0, (1 + PILLAR_STEP) hi_{i-1}], with no upper end where the base lies
// inside the first section (the reference date is a node; another base is
// not). Over that box the minimum of L(q + tol) must be <= 0 and the maximum
// of L(q - tol) >= 0. A condition that needs D at a date inside a section
// bounded from above has no such bound and cuts nothing; a date inside a
// section whose coefficient needs it bounded from below counts at zero.
// With each max(lo_j, .) replaced by one of its parts (the multiple of x
// where lo_j lies below it at the end of the interval being cut, lo_j
// elsewhere) the minimum is bounded from below, and the maximum from above,
// by affine functions of x: two half-lines, cut with the interval. For any
// w >= 0 the same holds of L(q + tol) - w L'(q' - tol') and
// L(q - tol) - w L'(q' + tol'), L' the last earlier helper that spans more
// than two dates, whose own conditions have the opposite signs; w is chosen
// to cancel the annuities on its dates, so that a swap after a swap on the
// same schedule reads, as a bootstrap does, only the earlier one's ends and
// the dates after it rather than each shared date at the far end of its box
// (any w keeps the proof). A cut that leaves nothing, or only x <= 0
// (D > 0), means no returned curve reprices the helpers up to the i-th: its
// section needs a negative average forward. The sums are bounded outward
// (slope and constant each lowered by a relative 1e-12 of their terms'
// sizes, and a tolerance grown by 1e-9 of the quote for the pricing's own
// rounding), so rounding only widens the intervals. Discount factors are
// read relative to the one at the earliest start of the strip's helpers (the
// base). The walk stops at the first helper of another kind, or with any
// date it cannot place (before the base, after its own pillar), a fixing
// from history, a spread, a gearing, a payment lag, a coupon paid off its
// forecast window's end, in-arrears or capped coupons, an engine with dates
// of its own, or another discount or forecast curve.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "core/termstructures/yield/rate_helper.hpp"
#include "core/time/date.hpp"

namespace orvane::pillar_reading_bounds {

// The position (0-based, in `sorted`, the helpers in pillar order, linked to
// `curve`, whose reference date is `reference`) of the first helper whose
// section no curve the local bootstrap returns carries with the helpers
// before it, all repricing within REPRICING_TOLERANCE; none when the walk
// finds no such section before it stops.
[[nodiscard]] std::optional<std::size_t> first_section_beyond_positive_forwards(
    std::span<const std::shared_ptr<RateHelper>> sorted, const YieldTermStructure* curve, Date reference);

// The walk's premise and intervals checked on `curve`, a curve the local
// bootstrap built from `sorted`: the first claim the walk makes of such a
// curve that its discount factors break (a date's bounds given the pillar's
// discount factor, or a pillar's interval), described; none when all hold.
[[nodiscard]] std::optional<std::string> first_broken_claim(std::span<const std::shared_ptr<RateHelper>> sorted,
                                                            const YieldTermStructure& curve, Date reference);

}  // namespace orvane::pillar_reading_bounds
