#include "core/pricingengines/swaption/discretized_swaption.hpp"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <utility>

#include "core/error.hpp"
#include "core/indexes/ibor_index.hpp"
#include "core/instruments/vanilla_swap.hpp"
#include "core/settings.hpp"
#include "core/time/schedule.hpp"

namespace orvane {

namespace {

// Whether an exercise date pulls a schedule date onto itself: one within a
// week of it, other than itself.
bool snaps_onto(Date exercise, Date date) {
    const auto gap = exercise.serial_number() - date.serial_number();
    return gap != 0 && std::abs(gap) < 8;
}

}  // namespace

std::vector<bool> snap_dates(std::vector<Date>& dates, std::span<const Date> exercise_dates) {
    ORV_REQUIRE(dates.size() >= 2, "swap schedule requires at least two dates");
    std::vector<bool> moved_forward(dates.size() - 1, false);
    for (const Date exercise : exercise_dates) {
        // the last date is the swap's end and never moves
        for (std::size_t i = 0; i + 1 < dates.size(); ++i) {
            if (snaps_onto(exercise, dates[i])) {
                if (dates[i] < exercise) moved_forward[i] = true;
                dates[i] = exercise;
            }
        }
    }
    for (std::size_t i = 1; i < dates.size(); ++i)
        ORV_REQUIRE(dates[i - 1] < dates[i], "snapped swap schedule must remain strictly increasing");
    return moved_forward;
}

namespace snapping_detail {

std::vector<CouponAdjustment> adjustments(const std::vector<bool>& moved_forward) {
    std::vector<CouponAdjustment> out;
    out.reserve(moved_forward.size());
    // a coupon whose start moved forward onto an exercise date is added after the exercise
    for (bool moved : moved_forward) out.push_back(moved ? CouponAdjustment::Post : CouponAdjustment::Pre);
    return out;
}

// The fixing date of an Ibor coupon of `index` starting on `start`, as the
// rebuilt swap's coupons take it.
Date coupon_fixing_date(const IborIndex& index, Date start) {
    return index.fixing_calendar().advance(start, -static_cast<std::int32_t>(index.fixing_days()), TimeUnit::Days,
                                           BusinessDayConvention::Preceding, false);
}

// The exercise dates the schedules may be snapped onto. Snapping a floating
// period start moves its fixing with it; an exercise that would move a fixing
// onto a past date (one the swap never fixes on, so none is stored) is left
// unsnapped, and the swap keeps its own dates around it. The floating dates
// are snapped in order, as `snap_dates` does, to see what each exercise moves.
std::vector<Date> snappable_exercise_dates(std::vector<Date> floating_dates, std::span<const Date> exercise_dates,
                                           const IborIndex& index) {
    const Settings& settings = *index.settings();
    const std::optional<Date> today = settings.evaluation_date();
    std::vector<Date> kept(exercise_dates.begin(), exercise_dates.end());
    if (!today) return kept;
    const auto needs_history = [&](Date fixing) {
        return fixing < *today || (fixing == *today && settings.todays_fixing_from_history());
    };
    kept.clear();
    for (const Date exercise : exercise_dates) {
        bool moves_into_the_past = false;
        for (std::size_t i = 0; i + 1 < floating_dates.size() && !moves_into_the_past; ++i) {
            if (!snaps_onto(exercise, floating_dates[i])) continue;
            const Date moved = coupon_fixing_date(index, exercise);
            moves_into_the_past = needs_history(moved) && moved != coupon_fixing_date(index, floating_dates[i]);
        }
        if (moves_into_the_past) continue;
        for (std::size_t i = 0; i + 1 < floating_dates.size(); ++i)
            if (snaps_onto(exercise, floating_dates[i])) floating_dates[i] = exercise;
        kept.push_back(exercise);
    }
    return kept;
}

// The larger of two times; a NaN on one side yields the other.
Real later(Real a, Real b) { return std::fmax(a, b); }

}  // namespace snapping_detail

using namespace snapping_detail;

DiscretizedSwaption::DiscretizedSwaption(const SwaptionArguments& arguments, Date reference_date,
                                         const DayCounter& day_counter, const Settings& settings) {
    ORV_REQUIRE(arguments.exercise != nullptr, "exercise not set");
    ORV_REQUIRE(arguments.swap != nullptr, "source swap not set");
    const FixedVsFloatingSwap& swap = *arguments.swap;
    ORV_REQUIRE(swap.vanilla_ibor(), "date snapping requires a vanilla Ibor swap");
    const std::span<const Date> exercise_dates = arguments.exercise->dates();
    ORV_REQUIRE(!exercise_dates.empty(), "no exercise date given");
    for (const Date d : exercise_dates) ORV_REQUIRE(d != Date(), "null exercise date");

    const std::shared_ptr<IborIndex>& index = swap.index();
    std::vector<Date> floating_dates = swap.float_schedule().dates();
    const std::vector<Date> snap_to = snappable_exercise_dates(floating_dates, exercise_dates, *index);
    std::vector<Date> fixed_dates = swap.fixed_schedule().dates();
    const std::vector<bool> fixed_moved = snap_dates(fixed_dates, snap_to);
    const std::vector<bool> floating_moved = snap_dates(floating_dates, snap_to);

    const Real nominal = swap.nominal();
    const auto snapped_swap =
        VanillaSwap::make(swap.swap_type(), Schedule::from_dates(std::move(fixed_dates)), swap.fixed_day_count(),
                          Schedule::from_dates(std::move(floating_dates)), index, swap.floating_day_count(), nominal,
                          swap.fixed_rate(), swap.spread(), swap.payment_convention(), index->settings());
    snapped_swap->fill_arguments(snapped_);

    std::vector<Real> exercise_times;
    exercise_times.reserve(exercise_dates.size());
    for (const Date d : exercise_dates) exercise_times.push_back(day_counter.year_fraction(reference_date, d));

    ORV_REQUIRE(!snapped_.fixed_payment_dates.empty(), "swap has no fixed coupons");
    ORV_REQUIRE(!snapped_.floating_payment_dates.empty(), "swap has no floating coupons");
    last_payment_time_ = later(day_counter.year_fraction(reference_date, snapped_.fixed_payment_dates.back()),
                               day_counter.year_fraction(reference_date, snapped_.floating_payment_dates.back()));

    underlying_ = DiscretizedSwap::with_adjustments(snapped_, reference_date, day_counter, adjustments(fixed_moved),
                                                    adjustments(floating_moved), settings);
    option_ = std::make_shared<DiscretizedOption>(underlying_, arguments.exercise->exercise_type(),
                                                  std::move(exercise_times));
}

void DiscretizedSwaption::initialize(const std::shared_ptr<Lattice>& method, Real t) {
    ORV_REQUIRE(method != nullptr, "asset is not initialized on any method");
    underlying_->initialize(method, last_payment_time_);
    option_->initialize(method, t);
}

}  // namespace orvane
