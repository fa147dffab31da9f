// IborIndex: an interbank term rate (a deposit rate for a tenor), forecast
// on a forwarding yield curve reached through a handle that may be empty or
// relinked. CustomIborIndex builds the three-calendar form (value dates
// counted on their own calendar, maturities on a third).
//
// Date rules:
//   value_date(f):  f must be a fixing-calendar business day ("{f} is not a
//                   valid fixing date"); advance the fixing days on the value
//                   calendar (three calendars) or the fixing calendar, then
//                   adjust Following on the maturity calendar.
//   fixing_date(v): back by the fixing days on the value calendar then
//                   Preceding on the fixing calendar (three calendars), or back
//                   on the fixing calendar alone.
//   maturity_date(v): v + tenor on the maturity calendar, with the index's
//                   convention and end-of-month rule.
// Forecast: (D(start) / D(end) - 1) / t on the forwarding curve, t the day
// counter's fraction of [value date, maturity]. Nothing is cached.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/indexes/currency.hpp"
#include "core/indexes/interest_rate_index.hpp"
#include "core/patterns/handle.hpp"
#include "core/termstructures/yield/yield_term_structure.hpp"
#include "core/time/business_day_convention.hpp"
#include "core/time/calendar.hpp"
#include "core/time/date.hpp"
#include "core/time/day_counter.hpp"
#include "core/time/period.hpp"
#include "core/types.hpp"

namespace orvane {

class Settings;

class IborIndex : public InterestRateIndex {
    struct Key {
        explicit Key() = default;
    };

public:
    // Never fails. The forwarder listens to the handle: relinks and curve
    // changes reach the index's dependants.
    [[nodiscard]] static std::shared_ptr<IborIndex> make(std::string family_name, Period tenor,
                                                         std::uint32_t settlement_days, Currency currency,
                                                         Calendar fixing_calendar, BusinessDayConvention convention,
                                                         bool end_of_month, DayCounter day_counter,
                                                         Handle<YieldTermStructure> forwarding,
                                                         std::shared_ptr<Settings> settings);

    IborIndex(Key, std::string family_name, Period tenor, std::uint32_t settlement_days, Currency currency,
              Calendar fixing_calendar, BusinessDayConvention convention, bool end_of_month,
              DayCounter day_counter, Handle<YieldTermStructure> forwarding, std::shared_ptr<Settings> settings);

    [[nodiscard]] const InterestRateIndexBase& base() const override { return base_; }
    [[nodiscard]] Date maturity_date(Date value_date) const override;
    // Fails with "cannot calculate forward rate between {} and {}: non
    // positive time ({}) using {} daycounter" unless the period's year
    // fraction is positive, then as forecast_fixing_between.
    [[nodiscard]] Real forecast_fixing(Date fixing_date) const override;
    [[nodiscard]] Date value_date(Date fixing_date) const override;
    [[nodiscard]] Date fixing_date(Date value_date) const override;

    // The simple forward rate from start to end over the accrual fraction t:
    // "null term structure set to this instance of {name}" on an empty
    // handle; the curve's own errors (range, reference date) pass through.
    [[nodiscard]] Real forecast_fixing_between(Date start, Date end, Real t) const;

    [[nodiscard]] const Handle<YieldTermStructure>& forwarding_term_structure() const noexcept { return forwarding_; }
    [[nodiscard]] const Calendar& value_calendar() const noexcept { return value_calendar_; }
    [[nodiscard]] const Calendar& maturity_calendar() const noexcept { return maturity_calendar_; }
    [[nodiscard]] BusinessDayConvention business_day_convention() const noexcept { return convention_; }
    [[nodiscard]] bool end_of_month() const noexcept { return end_of_month_; }
    [[nodiscard]] bool three_calendars() const noexcept { return three_calendars_; }

    // The same index (name, conventions, calendars, Settings) over another
    // forwarding handle.
    [[nodiscard]] std::shared_ptr<IborIndex> clone_with(Handle<YieldTermStructure> forwarding) const;

private:
    friend struct CustomIborIndex;
    friend struct Libor;

    InterestRateIndexBase base_;
    Handle<YieldTermStructure> forwarding_;
    Calendar value_calendar_;
    Calendar maturity_calendar_;
    bool end_of_month_;
    bool three_calendars_ = false;
    BusinessDayConvention convention_;
};

// The roll of the named IBOR families by tenor unit: days and weeks roll
// Following without end of month, months and years ModifiedFollowing with
// it; a unit finer than a day fails with "invalid time units".
struct IborTenorRoll {
    BusinessDayConvention convention;
    bool end_of_month;
};
[[nodiscard]] IborTenorRoll ibor_tenor_roll(const Period& tenor);
// Fails with "for daily tenors ({}) dedicated DailyTenor constructor must be
// used" for a tenor in days.
void require_non_daily_tenor(const Period& tenor);

// The three-calendar IBOR form (EUR Libor is one).
struct CustomIborIndex {
    CustomIborIndex() = delete;
    // Never fails.
    [[nodiscard]] static std::shared_ptr<IborIndex> make(std::string family_name, Period tenor,
                                                         std::uint32_t settlement_days, Currency currency,
                                                         Calendar fixing_calendar, Calendar value_calendar,
                                                         Calendar maturity_calendar, BusinessDayConvention convention,
                                                         bool end_of_month, DayCounter day_counter,
                                                         Handle<YieldTermStructure> forwarding,
                                                         std::shared_ptr<Settings> settings);
};

}  // namespace orvane
