#include "core/time/calendars/australia.hpp"

#include <memory>

#include "core/time/calendars/easter.hpp"
#include "core/time/calendars/holiday_rules.hpp"

namespace orvane {

namespace australia_detail {

using namespace market_rules;

using M = Month;
using W = Weekday;

// dd mm, and a Monday on the next two days (the substitute of a weekend).
bool with_monday_after(const DayFields& f, std::int32_t dd, Month mm) {
    return f.month == mm && (f.day == dd || (f.weekday == W::Monday && (f.day == dd + 1 || f.day == dd + 2)));
}

// The holidays of both markets.
bool common_holiday(const DayFields& f) {
    const std::int32_t em = easter_monday(f.year);
    const bool christmas_substitute = f.month == M::December && (f.day == 27 || f.day == 28) &&
                                      (f.weekday == W::Monday || f.weekday == W::Tuesday);
    return with_monday_after(f, 1, M::January) || with_monday_after(f, 26, M::January) ||
           f.day_of_year == em - 3 || f.day_of_year == em || on(f, 25, M::April) ||
           monday_between(f, 8, 14, M::June) || (f.year == 2022 && on(f, 22, M::September)) ||
           on(f, 25, M::December) || on(f, 26, M::December) || christmas_substitute;
}

}  // namespace australia_detail

namespace australia {

bool SettlementImpl::is_business_day(Date d) const {
    using namespace australia_detail;
    const DayFields f = day_fields(d);
    return !is_weekend(f.weekday) && !common_holiday(f) && !monday_between(f, 1, 7, M::August) &&
           !monday_between(f, 1, 7, M::October);
}

bool AsxImpl::is_business_day(Date d) const {
    const DayFields f = day_fields(d);
    return !is_weekend(f.weekday) && !australia_detail::common_holiday(f);
}

}  // namespace australia

Calendar Australia::make(australia::Market market) {
    if (market == australia::Market::Settlement)
        return Calendar::from_impl(std::make_shared<const australia::SettlementImpl>());
    return Calendar::from_impl(std::make_shared<const australia::AsxImpl>());
}

}  // namespace orvane
