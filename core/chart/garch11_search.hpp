// The search of the GARCH(1,1) fit over its box: omega profiled on a grid,
// the decaying variance, projected Newton runs sharing one budget of passes,
// and the final step (the best point held to its first-order conditions, the
// search below the box's lowest omega, and the floor standing for the
// supremum where the likelihood still rises as omega vanishes). How and why:
// docs/garch-fit.md. Internal to the fit.
#pragma once

#include <array>
#include <cstddef>
#include <iterator>
#include <optional>
#include <span>

#include "core/chart/garch11.hpp"
#include "core/chart/garch11_passes.hpp"
#include "core/error.hpp"

namespace orvane::chart::garch_detail {

// The grid: persistences dense towards the cap (and P = 0, one point whatever
// the share), alpha shares from the face alpha = 0 to the face beta = 0.
inline constexpr double GRID_PERSISTENCES[] = {0.15, 0.4, 0.7, 0.9, 0.96, 0.985, 0.995, 0.999, P_MAX};
inline constexpr double GRID_SHARES[] = {0.0, 0.003, 0.01, 0.03, 0.1, 0.3, 0.6, 0.9, 1.0};
inline constexpr std::size_t GRID_ROWS = std::size(GRID_PERSISTENCES);
inline constexpr std::size_t GRID_COLUMNS = std::size(GRID_SHARES);
inline constexpr std::size_t GRID_POINTS = 1 + GRID_ROWS * GRID_COLUMNS;
// Passes profiling omega at a grid point, and the step in ln omega, or the
// gain per return its quadratic model predicts, below which the profile
// counts as settled for ranking the grid.
inline constexpr std::size_t PROFILE_PASSES = 7;
inline constexpr double PROFILE_TOLERANCE = 1e-2;
inline constexpr double PROFILE_GAIN = 1e-5;
// The Newton search: starts from the best grid point, the two moment-based
// starts, the best grid points on both faces and the cap, the decaying
// variance, and further local maxima of the grid within GRID_MARGIN per
// return of the best; each run capped, all runs sharing one budget of passes,
// a run stopped by its cap going on with what is left unless it crawls.
// FINAL_PASSES are kept for the end: the best point's first-order
// conditions, a run on from it where they fail or, where it ends on the
// lowest omega, down to OMEGA_DEEPEST (a widening run, a scan along ln omega
// of at most DEEP_SCAN_PASSES and a run from its lowest point), and
// (FLOOR_PASSES of them) the best point on the floor.
inline constexpr std::size_t GRID_RUNS = 3;
// Where the best point found lies on an edge, runs of RIDGE_PASSES each from
// between the lower rows, the long-run variance at s2 and a small share.
inline constexpr double RIDGE_PERSISTENCES[] = {0.275, 0.55, 0.8};
inline constexpr double RIDGE_SHARE = 0.01;
// And one on the face alpha = 0 near the cap: a mode with a tiny alpha
// (every fifth of 100,000 returns nonzero: share 2.4e-5 at P = 1 - 1.04e-4)
// has a basin narrower than 1e-4 in share and about 0.1 in ln(1 - P).
inline constexpr double RIDGE_FACE_PERSISTENCE = 0.9999;
inline constexpr std::size_t RIDGE_PASSES = 20;
inline constexpr double GRID_MARGIN = 0.02;
inline constexpr std::size_t RUN_PASSES = 24;
inline constexpr double CRAWL_GAIN = 1e-9;
inline constexpr std::size_t NEWTON_PASSES = 200;
inline constexpr std::size_t FINAL_PASSES = 300;
inline constexpr std::size_t DECAY_PASSES = 8;
inline constexpr std::size_t FLOOR_PASSES = 20;
inline constexpr std::size_t DEEP_SCAN_PASSES = 120;
inline constexpr std::size_t DEEP_RUN_PASSES = 40;
inline constexpr std::size_t WIDE_RUN_PASSES = 40;
inline constexpr double DEEP_SCAN_STEP = 5.0;
inline constexpr std::size_t SHARE_SCAN_POINTS = 40;
inline constexpr double SHARE_SCAN_STEP = 1e-3;
inline constexpr std::size_t SHARE_PASSES = 120;
// Far below the lowest omega, the cost at these persistences and shares
// (omega held) for a start away from the point's own basin.
inline constexpr double DEEP_ROW_PERSISTENCES[] = {0.15, 0.4, 0.7, 0.9, 0.985};
inline constexpr double DEEP_ROW_SHARES[] = {0.01, 0.1, 0.3, 0.6, 0.9};
inline constexpr std::size_t ROWS_PASSES = 100;
// Costs that differ by no more than this (relative) are equal but for
// rounding: a likelihood that moves no more as omega falls has settled.
inline constexpr double OMEGA_RISE = 1e-12;
inline constexpr std::size_t LINE_SEARCH_STEPS = 8;
inline constexpr std::size_t MAX_HALVINGS = 40;
inline constexpr double MAX_LOG_STEP = 5.0;
inline constexpr double MAX_TRUST = 1000.0;
// How near its lower and upper bound a coordinate (u, v, s) counts as on it
// at most (nearer where a scaled gradient step moves it less).
inline constexpr double NEAR_LOWER[3] = {0.05, 0.05, 1e-5};
inline constexpr double NEAR_UPPER[3] = {0.05, 1e-3, 1e-5};
// A Newton step predicted to gain less than this (relative) is rounding.
inline constexpr double NEWTON_GAIN = 1e-13;
// The first-order conditions hold where no derivative of the cost in a free
// coordinate, or into the range on a bound, exceeds this.
inline constexpr double STATIONARY_SLOPE = 1e-7;
// The test of the point returned (see first_order_holds).
inline constexpr double FIRST_ORDER_SLOPE = 1e-5;
// Where the point found fails that test: Newton steps in ln omega alone,
// then points a few units in its last place above them.
inline constexpr std::size_t POLISH_NEWTON_PASSES = 8;
inline constexpr std::size_t POLISH_UNIT_PASSES = 8;
static_assert(detail::GARCH_MAX_PASSES ==
                  GRID_POINTS * PROFILE_PASSES + DECAY_PASSES + NEWTON_PASSES +
                      (std::size(RIDGE_PERSISTENCES) + 1) * RIDGE_PASSES + FINAL_PASSES + SHARE_PASSES + ROWS_PASSES +
                      4,
              "the grid, the decay, the Newton runs, the final step, the scans across the share and the rows, the "
              "omega-floor check, the first-order test of the point returned and the result's two");

// A point met by the search, its cost, whether a search converged there, and
// how much the cost fell over RUN_PASSES passes at the rate of the second
// half of the search that ended there.
struct BoxSearch {
    BoxPoint x;
    double cost;
    bool converged;
    double gained = 0.0;
};

// The cost profiled over omega at every grid point; index 0 is P = 0, then
// row by row of persistence.
using Grid = std::array<BoxSearch, GRID_POINTS>;

// The Newton runs of one fit, sharing one budget of passes: the best point
// found, and the runs their own cap stopped before they converged, which go on
// with what the others leave.
class Runs {
public:
    explicit Runs(Passes& passes) noexcept : passes_(passes), end_(passes.count() + NEWTON_PASSES) {}

    [[nodiscard]] const BoxSearch& found() const noexcept { return found_; }
    [[nodiscard]] bool left() const noexcept { return passes_.count() < end_; }
    [[nodiscard]] std::size_t end() const noexcept { return end_; }

    // A run from x within RUN_PASSES passes; stopped short, it is kept.
    BoxSearch run(const BoxPoint& x) { return step(x); }

    // A run from x within `budget` passes of its own, beside the shared ones;
    // its end replaces the best point found where it is better by more than
    // rounding.
    void extra(const BoxPoint& x, std::size_t budget);

    // A grid point whose run cannot start (its derivatives leave the
    // doubles, as where omega at its lowest follows returns of 0) still is a
    // point the search met.
    void met(const BoxSearch& point) noexcept {
        if (point.cost < found_.cost) found_ = {point.x, point.cost, false};
    }

    // The stopped runs go on, the best first, each RUN_PASSES at a time,
    // until every one converged or the budget is spent: the best point found
    // is then a stationary point unless the budget ran out. A run that, at
    // the rate its cost fell over its last RUN_PASSES, would not reach the
    // best point found with what is left, or would gain less than CRAWL_GAIN
    // per return, is dropped: it crawls along a valley, and the passes serve
    // other starts better.
    void go_on();

private:
    BoxSearch step(const BoxPoint& x);

    // Kept while there is room, else in place of a worse one; a run stopped
    // where another stopped is not kept twice.
    void keep(const BoxSearch& result) noexcept;

    Passes& passes_;
    std::size_t end_;
    BoxSearch found_{{}, INF, false};
    std::array<BoxSearch, 8> stopped_{};
    std::size_t stopped_count_ = 0;
};

// The cost profiled over omega at every grid point.
[[nodiscard]] Grid profile_grid(Passes& passes);
// The variance decaying from the mean square at its best rate.
[[nodiscard]] BoxSearch best_decay(Passes& passes);
// The Newton runs from the grid, the moment-based starts and the decaying
// variance; a moment-based start that cannot run leaves its error in
// start_errors.
void search_from_grid_and_starts(Runs& runs, const Grid& grid, const BoxSearch& decay,
                                 const detail::GarchStarts& starts, double s2,
                                 std::optional<CoreError> (&start_errors)[2]);
// The best point found, held to the first-order conditions within `end` passes.
[[nodiscard]] BoxSearch settle(Passes& passes, const Bounds& box, BoxSearch found, std::size_t end);
// From a point on the search's lowest omega, on down to OMEGA_DEEPEST.
[[nodiscard]] BoxSearch deeper(Passes& passes, const BoxSearch& found, std::size_t end);
// From a maximum below the floor but above the search's lowest omega, a scan
// on down along omega and a run from its best point: the higher of the two.
[[nodiscard]] BoxSearch further_down(Passes& passes, const BoxSearch& found, std::size_t end);
// From a maximum far below the search's lowest omega, inside the share's
// range, a scan across the share and a run from its best point: the higher.
[[nodiscard]] BoxSearch across_the_share(Passes& passes, const BoxSearch& found, std::size_t end);
// From a point far below the search's lowest omega, the cost at a coarse
// grid of persistences and shares at its omega, and a run from the best
// where that lies higher: the higher of the run's end and the point.
[[nodiscard]] BoxSearch across_the_rows(Passes& passes, const BoxSearch& found, std::size_t end);
// The point along beta = 0 where a series ending in zeros makes the cost fall
// without bound, or none.
[[nodiscard]] std::optional<BoxPoint> falling_after_zeros(std::span<const double> squares) noexcept;
// The fitted point where the best point found lies below the floor, or none
// (no maximum).
[[nodiscard]] std::optional<BoxSearch> below_the_floor(Passes& passes, const BoxSearch& found, std::size_t end);
// How far the point returned is from a stationary point of the closed range:
// its largest derivative against the test, and along which coordinate.
struct FirstOrderGap {
    enum class Along { Omega, AlphaOrBeta, Persistence, Share, ShareOnFace };
    double slope;
    Along along;
};
[[nodiscard]] FirstOrderGap first_order_gap(const Bounds& box, const BoxPoint& x, const BoxEvaluation& at) noexcept;
// The coordinate's name in a message.
[[nodiscard]] const char* along_name(FirstOrderGap::Along along) noexcept;
// Whether the point returned is a stationary point of the closed range.
[[nodiscard]] bool first_order_holds(const Bounds& box, const BoxPoint& x, const BoxEvaluation& at) noexcept;
// Where the point found fails that test with omega inside the box, Newton
// steps in ln omega alone, alpha and beta held, then points a few units in
// the last place above where they end, within `end` passes: the first that
// passes the test, where it lies no higher than the point found but for
// rounding, or none.
[[nodiscard]] std::optional<BoxSearch> polish_omega(Passes& passes, const Bounds& box, const BoxSearch& found,
                                                    std::size_t end);

}  // namespace orvane::chart::garch_detail
