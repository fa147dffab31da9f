// Publication periods of inflation figures, and the date steps that inflation
// lags take.
//
// An inflation figure covers whole calendar months aligned on January of the
// date's own year: a quarterly index publishes for January-March, April-June
// and so on. Every date stands for the period that contains it; curves and
// indexes snap dates to their period before reading or storing anything.
#pragma once

#include <cstdint>
#include <utility>

#include "core/time/date.hpp"
#include "core/time/day_counter.hpp"
#include "core/time/frequency.hpp"
#include "core/time/period.hpp"
#include "core/time/time_unit.hpp"
#include "core/types.hpp"

namespace orvane {

// The first and last day of the publication period containing `date`:
// Annual, Semiannual, EveryFourthMonth, Quarterly and Bimonthly give blocks
// of 12, 6, 4, 3 and 2 months counted from January, Monthly the date's own
// month. Any other frequency fails with "frequency not handled: {}".
[[nodiscard]] std::pair<Date, Date> inflation_period(Date date, Frequency frequency);

// Interpolated: the day counter's fraction from d1 to d2. Otherwise the
// fraction between the first days of the periods of d1 and d2 (periods of
// `frequency`). The day counter gets no reference dates.
[[nodiscard]] Real inflation_year_fraction(Frequency frequency, bool interpolated, const DayCounter& day_counter,
                                           Date d1, Date d2);

// Plain calendar arithmetic (Date::advance) for the steps inflation code takes
// from caller-given dates (lags, a year back, the next period): a result
// outside 1 January 1901 - 31 December 2199 is a CoreError with the date
// library's serial-range text, never a fatal fault.
[[nodiscard]] Date advance_within_range(Date date, std::int64_t n, TimeUnit unit);
// date + period, date - period under the same rule.
[[nodiscard]] Date add_within_range(Date date, const Period& period);
[[nodiscard]] Date subtract_within_range(Date date, const Period& period);

}  // namespace orvane
