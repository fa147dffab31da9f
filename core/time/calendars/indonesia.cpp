#include "core/time/calendars/indonesia.hpp"

#include <array>
#include <memory>

#include "core/time/calendars/dated_holidays.hpp"
#include "core/time/calendars/easter.hpp"
#include "core/time/calendars/holiday_rows.hpp"
#include "core/time/calendars/holiday_rules.hpp"

namespace orvane {

namespace indonesia_detail {

using namespace market_rules;

using M = Month;

// The Islamic, Buddhist, Hindu, lunar and one-off closings of each year.
constexpr std::array BEJ_ROWS = std::to_array<HolidayRow>({
    {2005, "21 Jan; 9-10 Feb; 11 Mar; 22 Apr; 24 May; 2 Sep; 2-4,7-8 Nov; 26 Dec"},
    {2006, "10,31 Jan; 30 Mar; 10 Apr; 21 Aug; 23-27 Oct"},
    {2007, "19 Mar; 18 May; 1 Jun; 12,15-16,24 Oct; 20 Dec"},
    {2008, "10-11 Jan; 7-8 Feb; 7,20 Mar; 20 May; 30 Jul; 18 Aug; 30 Sep; 1-3 Oct; 8,29,31 Dec"},
    {2009, "2,26 Jan; 9,26 Mar; 9 Apr; 20 Jul; 18,21-23 Sep; 27 Nov; 18,24,31 Dec"},
    {2010, "26 Feb; 16 Mar; 28 May; 8-10,13-14 Sep; 17 Nov; 7,24,31 Dec"},
    {2011, "3,15 Feb; 17 May; 29 Jun; 29-31 Aug; 1-2 Sep; 26 Dec"},
    {2012, "23 Jan; 23 Mar; 20-22 Aug; 26 Oct; 15-16 Nov; 24,31 Dec"},
    {2013, "24 Jan; 12 Mar; 6 Jun; 5-9 Aug; 14-15 Oct; 5 Nov; 26,31 Dec"},
    {2014, "14,31 Jan; 31 Mar; 1,15,27 May; 28-31 Jul; 1 Aug; 26,31 Dec"},
});
constexpr DatedHolidays BEJ_HOLIDAYS(holiday_dates<holiday_count(BEJ_ROWS)>(BEJ_ROWS, WeekdaysOnly::Yes));

bool bej_holiday(const DayFields& f) {
    const std::int32_t em = easter_monday(f.year);
    return on(f, 1, M::January) || f.day_of_year == em - 3 || f.day_of_year == em + 38 ||
           on(f, 17, M::August) || on(f, 25, M::December) || BEJ_HOLIDAYS.contains(f.year, f.day_of_year);
}

}  // namespace indonesia_detail

namespace indonesia {

bool BejImpl::is_business_day(Date d) const {
    const DayFields f = day_fields(d);
    require_tabulated_year(
        f.year, Indonesia::LAST_TABULATED_YEAR,
        "Indonesia public holidays are tabulated only through {}; year {} is beyond the supported horizon");
    return !is_weekend(f.weekday) && !indonesia_detail::bej_holiday(f);
}

}  // namespace indonesia

Calendar Indonesia::make() { return Calendar::from_impl(std::make_shared<const indonesia::BejImpl>()); }

}  // namespace orvane
