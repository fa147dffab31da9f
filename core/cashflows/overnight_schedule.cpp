/*
 * Builds the daily grid of an overnight coupon by rolling the accrual dates outwards to business
 * days, listing the business days between them and measuring each sub-period. Fixings follow the
 * rolled dates while interest runs over the exact accrual dates, hence two date lists of equal
 * length.
 */
#include "core/cashflows/overnight_schedule.hpp"

#include <utility>

#include "core/error.hpp"
#include "support/fatal.hpp"

namespace orvane {

std::shared_ptr<const OvernightSchedule> OvernightSchedule::make(const OvernightIndex& index, Date start, Date end) {
    const Calendar calendar = index.fixing_calendar();
    Date first;
    Date last;
    try {
        // A holiday on the first or last supported date rolls out of range.
        first = calendar.adjust(start, BusinessDayConvention::Preceding);
        last = calendar.adjust(end, BusinessDayConvention::Following);
    } catch (const FatalError&) {
        ORV_FAIL("overnight coupon dates outside supported range");
    }
    std::vector<Date> value_dates = calendar.business_day_list(first, last);
    ORV_REQUIRE(value_dates.size() >= 2, "degenerate schedule");
    std::vector<Date> interest_dates = value_dates;
    // With a Saturday start and weekends as the only holidays, the first value date is Friday and
    // the first interest date Saturday: the Friday fixing accrues two days, to Monday.
    interest_dates.front() = start;
    interest_dates.back() = end;
    const DayCounter& day_counter = index.day_counter();
    std::vector<Real> fractions;
    fractions.reserve(value_dates.size() - 1);
    // Each fraction needs a pair of dates, so 4 dates give 3 fractions.
    for (std::size_t i = 0; i + 1 < interest_dates.size(); ++i)
        fractions.push_back(day_counter.year_fraction(interest_dates[i], interest_dates[i + 1]));
    return std::make_shared<const OvernightSchedule>(Key{}, std::move(value_dates), std::move(interest_dates),
                                                     std::move(fractions));
}

OvernightSchedule::OvernightSchedule(Key, std::vector<Date> value_dates, std::vector<Date> interest_dates,
                                     std::vector<Real> accrual_fractions)
    : value_dates_(std::move(value_dates)),
      interest_dates_(std::move(interest_dates)),
      accrual_fractions_(std::move(accrual_fractions)) {}

}  // namespace orvane
