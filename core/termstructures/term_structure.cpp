/*
 * Computes and caches the reference date that anchors a term structure, and derives the time axis
 * and range checks from it. A base is either fixed, holding its date from construction, or moving,
 * where the first query after a notification advances the evaluation date by the settlement days
 * and stores the result. The cached date sits in a cell shared with the updater, so a notification
 * can empty it without reaching the structure itself. The defaults further down go through the
 * virtual operations, so they follow whatever a derived structure overrides.
 */
#include "core/termstructures/term_structure.hpp"

#include <cmath>
#include <utility>

#include "core/error.hpp"
#include "core/math/comparison.hpp"
#include "core/settings.hpp"
#include "core/time/business_day_convention.hpp"
#include "core/time/time_unit.hpp"
#include "support/assert.hpp"

namespace orvane {

namespace termstructure_detail {

// The largest value a signed 32-bit integer holds; the day count is cast to that type for the
// calendar, and a larger one would not survive the cast.
constexpr std::uint32_t MAX_SETTLEMENT_DAYS = 2147483647u;
// The settlement walk may take up to ten calendar days per business day (and
// ten for the zero-day adjustment): it must stay below the maximum date.
constexpr std::int64_t LAST_SERIAL_TO_ADVANCE = Date::MAX_SERIAL - 10;

// The checks run in order: the optional must be engaged before it is dereferenced, and the serial
// number is read only from a non-null date.
Date moving_reference_date(const Settings& settings, std::uint32_t settlement_days, const Calendar& calendar) {
    const std::optional<Date> today = settings.evaluation_date();
    ORV_REQUIRE(today.has_value(), "no evaluation date set: a moving term structure needs one");
    ORV_REQUIRE(!today->is_null(), "null evaluation date set for a moving term structure");
    ORV_REQUIRE(settlement_days <= MAX_SETTLEMENT_DAYS, "settlement days ({}) overflow Integer", settlement_days);
    // Widened to 64 bits before multiplying, since ten times the largest accepted day count
    // exceeds 32 bits. With 2 settlement days the bound is today's serial plus 20, which must
    // still lie at least 10 below the maximum serial.
    const std::int64_t furthest =
        static_cast<std::int64_t>(today->serial_number()) + 10 * static_cast<std::int64_t>(settlement_days);
    ORV_REQUIRE(furthest <= LAST_SERIAL_TO_ADVANCE,
                "evaluation date ({}) is too close to the maximum date to advance {} settlement days", *today,
                settlement_days);
    return calendar.advance(*today, static_cast<std::int32_t>(settlement_days), TimeUnit::Days,
                            BusinessDayConvention::Following, false);
}

}  // namespace termstructure_detail

// ---- TermStructureBase ------------------------------------------------------

TermStructureBase TermStructureBase::assemble(std::optional<Calendar> calendar,
                                              std::optional<std::uint32_t> settlement_days,
                                              std::optional<DayCounter> day_counter,
                                              std::shared_ptr<Settings> settings, bool moving,
                                              std::optional<Date> cached) {
    // The moving reference date reads all three; without them it could not
    // be computed at all.
    ORV_ASSERT(!moving || (settings != nullptr && settlement_days.has_value() && calendar.has_value()),
               "a moving term structure needs settlement days, a calendar and a Settings object");
    TermStructureBase base;
    base.settlement_days_ = settlement_days;
    // One cell with two holders: the base reads and fills it, the updater empties it. It is shared
    // by pointer, so moving the base leaves the updater attached to the same state.
    base.state_ = shared_mut(ReferenceDateState{cached, moving});
    base.observable_ = std::make_shared<const Observable>();
    // The updater holds what its reset needs, never the structure.
    base.updater_ = ResetThenNotify::broadcasting(base.observable_, [state = base.state_] {
        auto s = state->borrow_mut();
        // A fixed date must survive notifications, because nothing could recompute it; only a
        // moving one is dropped.
        if (s->moving) s->cached.reset();
    });
    base.calendar_ = std::move(calendar);
    base.day_counter_ = std::move(day_counter);
    base.settings_ = std::move(settings);
    return base;
}

TermStructureBase TermStructureBase::with_reference_date(Date reference_date, std::optional<Calendar> calendar,
                                                         std::optional<DayCounter> day_counter) {
    return assemble(std::move(calendar), std::nullopt, std::move(day_counter), nullptr, false, reference_date);
}

TermStructureBase TermStructureBase::moving(std::uint32_t settlement_days, Calendar calendar,
                                            std::optional<DayCounter> day_counter,
                                            std::shared_ptr<Settings> settings) {
    ORV_ASSERT(settings != nullptr, "a moving term structure needs a Settings object");
    TermStructureBase base =
        assemble(std::move(calendar), settlement_days, std::move(day_counter), std::move(settings), true, std::nullopt);
    // Goes through the base's own pointer because the `settings` parameter has already been moved
    // from.
    base.settings_->observable().register_observer(base.updater_);
    return base;
}

Date TermStructureBase::reference_date() const {
    bool compute = false;
    {
        // The inner block ends this borrow before the mutable one below is taken. A null fixed
        // date is not returned here and falls through to the failure at the end.
        const auto s = state_->borrow();
        compute = s->moving && !s->cached.has_value();
        if (!compute && s->cached.has_value() && !s->cached->is_null()) return *s->cached;
    }
    if (compute) {
        // The state is not held while the calendar walks.
        const Date d = termstructure_detail::moving_reference_date(*settings_, *settlement_days_, *calendar_);
        // Stored even when null, so later calls fail at once without walking the calendar again
        // until a notification empties the cache.
        state_->borrow_mut()->cached = d;
        if (!d.is_null()) return d;
    }
    ORV_FAIL("no reference date provided: construct with one or override reference_date");
}

std::uint32_t TermStructureBase::settlement_days() const {
    ORV_REQUIRE(settlement_days_.has_value(), "settlement days not provided for this instance");
    return *settlement_days_;
}

// ---- TermStructure defaults ---------------------------------------------------

void TermStructure::register_upstream(const ObserverPtr&) const {}

DayCounter TermStructure::require_day_counter() const {
    std::optional<DayCounter> dc = day_counter();
    ORV_REQUIRE(dc.has_value(), "no day counter provided for this term structure");
    return std::move(*dc);
}

Real TermStructure::time_from_reference(Date date) const {
    const DayCounter dc = require_day_counter();
    const Date reference = reference_date();
    return dc.year_fraction(reference, date);
}

Real TermStructure::max_time() const { return time_from_reference(max_date()); }

// Both ends are inclusive. The lower bound is tested before extrapolation is considered, so
// extrapolating never admits a date before the reference date.
void TermStructure::check_range_date(Date date, bool extrapolate) const {
    const Date reference = reference_date();
    ORV_REQUIRE(date >= reference, "date ({}) before reference date ({})", date, reference);
    if (extrapolate || allows_extrapolation()) return;
    const Date last = max_date();
    ORV_REQUIRE(date <= last, "date ({}) is past max curve date ({})", date, last);
}

void TermStructure::check_range_time(Real time, bool extrapolate) const {
    // NaN fails the comparison; -0.0 passes it.
    ORV_REQUIRE(time >= 0.0 && std::isfinite(time), "negative time ({}) given", time);
    if (extrapolate || allows_extrapolation()) return;
    // Read only when extrapolation is off, so an extrapolating call needs neither a maximum date
    // nor, by default, a day counter.
    const Real last = max_time();
    // The tolerance lets through a time that rounding has left just above the maximum.
    ORV_REQUIRE(time <= last || close_enough(time, last), "time ({}) is past max curve time ({})", time, last);
}

}  // namespace orvane
