/*
 * Derives the dates and the forecast rate of a weekly index from Wednesdays: previous_wednesday
 * finds the anchor and the calendar moves it off holidays. forecast_fixing goes from fixing date
 * to value date to maturity_date, then takes the simple rate between the two discount factors.
 * fixing_schedule applies the same anchor to a range of dates. The methods that step back to a
 * Wednesday check serial bounds first, so that the step stays inside the date range.
 */
#include "core/indexes/bma_index.hpp"

#include <cstdint>
#include <utility>
#include <vector>

#include "core/error.hpp"
#include "core/indexes/currency.hpp"
#include "core/time/calendars/united_states.hpp"
#include "core/time/daycounters/actual_actual.hpp"

namespace orvane {

namespace bma_index_detail {

// 8 January 1901, the first date whose previous Wednesday lies in range.
constexpr Date::serial_type FIRST_SERIAL = 374;
// 17 December 2199: two weeks before the last date.
constexpr Date::serial_type LAST_VALUE_SERIAL = 109560;
// 24 December 2199: the last end of a fixing schedule.
constexpr Date::serial_type LAST_SCHEDULE_SERIAL = 109567;

}  // namespace bma_index_detail

Date previous_wednesday(Date date) {
    // Weekday 1 (Sunday) .. 7 (Saturday); Wednesday is 4.
    const std::int32_t w = static_cast<std::int32_t>(date.weekday());
    // Sunday (1) goes back 4 days and Tuesday (3) goes back 6, into the week before; Saturday (7)
    // goes back 3 and Wednesday stays.
    return w < 4 ? date - (w + 3) : date + (4 - w);
}

std::shared_ptr<BMAIndex> BMAIndex::make(Handle<YieldTermStructure> forwarding, std::shared_ptr<Settings> settings) {
    return std::make_shared<BMAIndex>(Key{}, std::move(forwarding), std::move(settings));
}

// base_ is declared before forwarding_, so forwarding_settings reads the handle before it is moved
// from; swapping the two members would break that.
BMAIndex::BMAIndex(Key, Handle<YieldTermStructure> forwarding, std::shared_ptr<Settings> settings)
    : base_("BMA", Period(1, TimeUnit::Weeks), 1, Currency::usd(),
            UnitedStates::make(unitedstates::Market::GovernmentBond),
            ActualActual::with_convention(ActualActual::Convention::ISDA),
            interest_rate_index_detail::forwarding_settings(forwarding, std::move(settings))),
      forwarding_(std::move(forwarding)) {
    forwarding_.register_observer(base_.forwarder());
}

bool BMAIndex::valid_fixing_date(Date date) const {
    const Date::serial_type serial = date.serial_number();
    if (serial < bma_index_detail::FIRST_SERIAL || serial > Date::MAX_SERIAL) return false;
    const Calendar& calendar = base_.fixing_calendar();
    if (!calendar.is_business_day(date)) return false;
    // Empty on a Wednesday. When Wednesday is a holiday and Thursday is not, Thursday passes and
    // Friday fails because the loop meets Thursday.
    for (Date d = previous_wednesday(date); d < date; d += 1)
        if (calendar.is_business_day(d)) return false;
    return true;
}

Date BMAIndex::maturity_date(Date value_date) const {
    const Date::serial_type serial = value_date.serial_number();
    ORV_REQUIRE(serial >= bma_index_detail::FIRST_SERIAL && serial <= bma_index_detail::LAST_VALUE_SERIAL,
                "BMA value date outside supported range");
    const Calendar& calendar = base_.fixing_calendar();
    const Date fixing = calendar.advance(value_date, -1, TimeUnit::Days, BusinessDayConvention::Following, false);
    // Stepping back to Wednesday undoes a holiday shift: a fixing moved to Thursday gives next
    // Thursday, hence next Wednesday.
    const Date next_wednesday = previous_wednesday(fixing + 7);
    return calendar.advance(next_wednesday, 1, TimeUnit::Days, BusinessDayConvention::Following, false);
}

Real BMAIndex::forecast_fixing(Date fixing_date) const {
    ORV_REQUIRE(!forwarding_.is_empty(), "BMA forecasting curve is empty");
    const Date start = value_date(fixing_date);
    const Date end = maturity_date(start);
    const Real t = base_.day_counter().year_fraction(start, end);
    const std::shared_ptr<YieldTermStructure> curve = forwarding_.current_link();
    const Real d1 = curve->discount_date(start, false);
    const Real d2 = curve->discount_date(end, false);
    // Simple, not compounded: a discount ratio of 1.001 over t = 0.02 gives 0.05.
    return (d1 / d2 - 1.0) / t;
}

Schedule BMAIndex::fixing_schedule(Date start, Date end) const {
    ORV_REQUIRE(!(end < start), "fixing schedule start is after end");
    ORV_REQUIRE(start.serial_number() >= bma_index_detail::FIRST_SERIAL &&
                    end.serial_number() <= bma_index_detail::LAST_SCHEDULE_SERIAL,
                "fixing schedule outside supported dates");
    const Date from = previous_wednesday(start);
    // Falls 1 to 7 days after end: a Tuesday end gives the next day, a Wednesday end the Wednesday
    // a week later.
    const Date to = previous_wednesday(end + 7);
    // The weekly schedule from `from` to `to`, generated directly: the
    // generic generator steps one week past the start, which leaves the date
    // range for a schedule starting in the first week of 1901.
    const Calendar& calendar = base_.fixing_calendar();
    // Both ends are Wednesdays, so the division is exact, and `to` lies after `from`, so there are
    // at least two dates.
    const std::int32_t weeks = (to - from) / 7;
    std::vector<Date> dates;
    dates.reserve(static_cast<std::size_t>(weeks) + 1);
    for (std::int32_t k = 0; k <= weeks; ++k)
        dates.push_back(calendar.adjust(from + 7 * k, BusinessDayConvention::Following));
    // One flag per period between neighbouring dates, hence one fewer than the dates.
    std::vector<bool> regular(dates.size() - 1, true);
    return Schedule::with_metadata(std::move(dates), calendar, BusinessDayConvention::Following,
                                   BusinessDayConvention::Following, Period(1, TimeUnit::Weeks),
                                   DateGeneration::Backward, false, std::move(regular));
}

}  // namespace orvane
