// Bounds on the discount factors at the pillars of a strip whose curve has
// non-negative instantaneous forwards, from the helpers that read the curve
// only through discount factors at known dates: deposits, FRAs, interest-
// rate futures, overnight-indexed swaps and fixed-versus-IBOR swaps,
// forecast and discounted on the curve itself. A local bootstrap of a
// forced-positive convex-monotone forward curve uses them to refuse, before
// any solve, a strip that no curve it can return carries.
//
// Why it is a proof. Every section shape of such a curve is floored at zero
// or lies between its end forwards, which are non-negative with positive
// nodes: its discount function D is non-increasing, D(reference) = 1, D > 0.
// A returned curve reprices every helper within REPRICING_TOLERANCE. On D,
// a deposit's or an FRA's implied rate is (D(s)/D(e) - 1)/tau (the index
// fixing of its start, or its own window); a future's price is
// 100 (1 - F - c) with F that forward and c its convexity adjustment, a
// constant, so |Q - price| <= tol reads |F - (1 - c - Q/100)| <= tol/100;
// an OIS's rate is sum_k (D(s_k) - D(e_k)) / sum_k tau_k D(p_k) (each
// overnight coupon's compounded forecast is one discount ratio; it pays at
// its accrual end); a fixed-versus-IBOR swap's is sum_k N_k a_k
// (D(v_k)/D(w_k) - 1)/tau_k D(p_k) / sum_j tau_j N_j D(p_j), each coupon
// forecast over its window [v, w] and read only where it pays at p = w,
// where it is (N a / tau)(D(v) - D(w)). With A > 0 the annuity (tau D(e)
// for a simple forward), |q - implied| <= tol reads
//   L(q + tol) <= 0 <= L(q - tol),  L(r) = F(D) - r A(D),
// both linear in the discount factors. Pillar by pillar an interval holds
// D(t_i) for every such D that reprices helpers 1..i: a date of an earlier
// section (t_{j-1}, t_j] lies in [max(lo_j, x), hi_{j-1}], one inside the
// current section in [x, hi_{i-1}] and the pillar at x = D(t_i), as no
// date before the pillar has a smaller D. Over that box the minimum of
// L(q + tol) must be <= 0 and the maximum of L(q - tol) >= 0. With each
// max(lo_j, x) replaced by one of its parts (x where lo_j lies below the
// end of the interval being cut, lo_j elsewhere) the minimum is bounded
// from below, and the maximum from above, by affine functions of x: two
// half-lines, cut with [0, hi_{i-1}]. For any w >= 0 the same holds of
// L(q + tol) - w L'(q' - tol') and L(q - tol) - w L'(q' + tol'), L' the
// last earlier helper that spans more than two dates, whose own conditions
// have the opposite signs; w is chosen to cancel the annuities on its
// dates, so that a swap after a swap on the same schedule reads, as a
// bootstrap does, only the earlier one's ends and the dates after it rather
// than each shared date at the far end of its box (any w keeps the proof).
// A cut that leaves nothing, or only x <= 0 (D > 0), means no such curve
// reprices the helpers up to the i-th: its section needs a negative average
// forward. The sums are bounded outward (slope and constant each lowered by
// a relative 1e-12 of their terms' sizes, and a tolerance grown by 1e-9 of
// the quote for the pricing's own rounding), so rounding only widens the
// intervals. Discount factors are read relative to the one at the earliest
// start of the strip's helpers. The walk stops at the first helper of
// another kind, or with any date it cannot place (before that start, after
// its own pillar), a fixing from history, a spread, a gearing, a payment
// lag, a coupon paid off its forecast window's end, in-arrears or capped
// coupons, an engine with dates of its own, or another discount or forecast
// curve.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>

#include "core/termstructures/yield/rate_helper.hpp"
#include "core/time/date.hpp"

namespace orvane::pillar_reading_bounds {

// The position (0-based, in `sorted`, the helpers in pillar order, linked to
// `curve`, whose reference date is `reference`) of the first helper whose
// section no curve of non-negative forwards carries with the helpers before
// it, all repricing within REPRICING_TOLERANCE; none when the walk finds no
// such section before it stops.
[[nodiscard]] std::optional<std::size_t> first_section_beyond_positive_forwards(
    std::span<const std::shared_ptr<RateHelper>> sorted, const YieldTermStructure* curve, Date reference);

}  // namespace orvane::pillar_reading_bounds
