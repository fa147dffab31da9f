/*
 * Constructs term-rate indexes and turns a fixing date into a forecast in steps: value date,
 * maturity, then a ratio of two discount factors. A new index starts with its fixing calendar in
 * the value and maturity roles too; the friends CustomIborIndex and Libor overwrite such fields
 * right after construction, before the index is handed out. The two tenor helpers serve the named
 * families and are not called by the index itself.
 */
#include "core/indexes/ibor_index.hpp"

#include <cmath>
#include <utility>

#include "core/error.hpp"

namespace orvane {

std::shared_ptr<IborIndex> IborIndex::make(std::string family_name, Period tenor, std::uint32_t settlement_days,
                                           Currency currency, Calendar fixing_calendar,
                                           BusinessDayConvention convention, bool end_of_month,
                                           DayCounter day_counter, Handle<YieldTermStructure> forwarding,
                                           std::shared_ptr<Settings> settings) {
    return std::make_shared<IborIndex>(Key{}, std::move(family_name), tenor, settlement_days, std::move(currency),
                                       std::move(fixing_calendar), convention, end_of_month, std::move(day_counter),
                                       std::move(forwarding), std::move(settings));
}

// The base is declared first and so is initialised first: forwarding_settings reads the handle
// before the next initialiser moves it away. The fixing calendar is copied, not moved, because
// three members need it.
IborIndex::IborIndex(Key, std::string family_name, Period tenor, std::uint32_t settlement_days, Currency currency,
                     Calendar fixing_calendar, BusinessDayConvention convention, bool end_of_month,
                     DayCounter day_counter, Handle<YieldTermStructure> forwarding, std::shared_ptr<Settings> settings)
    : base_(std::move(family_name), tenor, settlement_days, std::move(currency), fixing_calendar,
            std::move(day_counter), interest_rate_index_detail::forwarding_settings(forwarding, std::move(settings))),
      forwarding_(std::move(forwarding)),
      value_calendar_(fixing_calendar),
      maturity_calendar_(fixing_calendar),
      end_of_month_(end_of_month),
      convention_(convention) {
    forwarding_.register_observer(base_.forwarder());
}

Date IborIndex::value_date(Date fixing_date) const {
    ORV_REQUIRE(valid_fixing_date(fixing_date), "{} is not a valid fixing date", debug(fixing_date));
    // An index with a joined maturity calendar but no three-calendar flag, such as a Libor, still
    // counts on its fixing calendar.
    const Calendar& counting = three_calendars_ ? value_calendar_ : base_.fixing_calendar();
    return value_date_within_range(fixing_date, [&] {
        // With two fixing days and no holidays, a Thursday fixing counts to Monday. If Monday is a
        // holiday on the maturity calendar alone, the adjustment below moves the value date to
        // Tuesday.
        const Date d = counting.advance(fixing_date, static_cast<std::int32_t>(base_.fixing_days()), TimeUnit::Days,
                                        BusinessDayConvention::Following, false);
        return maturity_calendar_.adjust(d, BusinessDayConvention::Following);
    });
}

Date IborIndex::fixing_date(Date value_date) const {
    // The cast comes before the minus sign because the day count is unsigned: 2 becomes -2, while
    // negating it unsigned would wrap to a huge number.
    const auto days = -static_cast<std::int32_t>(base_.fixing_days());
    if (three_calendars_) {
        const Date d =
            value_calendar_.advance(value_date, days, TimeUnit::Days, BusinessDayConvention::Following, false);
        // The value calendar may stop on a day when no fixing takes place, so the result moves
        // back to an earlier fixing day.
        return base_.fixing_calendar().adjust(d, BusinessDayConvention::Preceding);
    }
    return base_.fixing_calendar().advance(value_date, days, TimeUnit::Days, BusinessDayConvention::Following, false);
}

// Expects a value date, not a fixing date; forecast_fixing passes it the result of value_date.
Date IborIndex::maturity_date(Date value_date) const {
    return maturity_calendar_.advance_by_period(value_date, base_.tenor(), convention_, end_of_month_);
}

Real IborIndex::forecast_fixing(Date fixing_date) const {
    const Date start = value_date(fixing_date);
    const Date end = maturity_date(start);
    const Real t = base_.day_counter().year_fraction(start, end);
    // Written so that NaN fails too.
    if (!(t > 0.0))
        ORV_FAIL("cannot calculate forward rate between {} and {}: non positive time ({}) using {} daycounter",
                 debug(start), debug(end), t, base_.day_counter().name());
    return forecast_fixing_between(start, end, t);
}

// The caller must supply a non-zero t, which forecast_fixing ensures with its own check. For
// example, discounts of 0.99 and 0.98 over t = 0.25 give (0.99 / 0.98 - 1) / 0.25, about 4.08 %.
Real IborIndex::forecast_fixing_between(Date start, Date end, Real t) const {
    if (forwarding_.is_empty()) ORV_FAIL("null term structure set to this instance of {}", base_.name());
    const std::shared_ptr<YieldTermStructure> curve = forwarding_.current_link();
    const Real d1 = curve->discount_date(start, false);
    const Real d2 = curve->discount_date(end, false);
    return (d1 / d2 - 1.0) / t;
}

std::shared_ptr<IborIndex> IborIndex::clone_with(Handle<YieldTermStructure> forwarding) const {
    auto clone = make(base_.family_name(), base_.tenor(), base_.fixing_days(), base_.currency(),
                      base_.fixing_calendar(), convention_, end_of_month_, base_.day_counter(),
                      std::move(forwarding), base_.settings());
    // The factory set both calendars to the fixing calendar, so they are restored here. All three
    // fields are copied whatever the flag says, because a Libor has its own maturity calendar with
    // the flag unset.
    clone->value_calendar_ = value_calendar_;
    clone->maturity_calendar_ = maturity_calendar_;
    clone->three_calendars_ = three_calendars_;
    return clone;
}

IborTenorRoll ibor_tenor_roll(const Period& tenor) {
    switch (tenor.unit()) {
        case TimeUnit::Days:
        case TimeUnit::Weeks: return {BusinessDayConvention::Following, false};
        case TimeUnit::Months:
        case TimeUnit::Years: return {BusinessDayConvention::ModifiedFollowing, true};
        default: ORV_FAIL("invalid time units");
    }
}

void require_non_daily_tenor(const Period& tenor) {
    ORV_REQUIRE(tenor.unit() != TimeUnit::Days, "for daily tenors ({}) dedicated DailyTenor constructor must be used",
                tenor);
}

std::shared_ptr<IborIndex> CustomIborIndex::make(std::string family_name, Period tenor,
                                                 std::uint32_t settlement_days, Currency currency,
                                                 Calendar fixing_calendar, Calendar value_calendar,
                                                 Calendar maturity_calendar, BusinessDayConvention convention,
                                                 bool end_of_month, DayCounter day_counter,
                                                 Handle<YieldTermStructure> forwarding,
                                                 std::shared_ptr<Settings> settings) {
    auto index = IborIndex::make(std::move(family_name), tenor, settlement_days, std::move(currency),
                                 std::move(fixing_calendar), convention, end_of_month, std::move(day_counter),
                                 std::move(forwarding), std::move(settings));
    index->value_calendar_ = std::move(value_calendar);
    index->maturity_calendar_ = std::move(maturity_calendar);
    // Without this flag value_date and fixing_date would ignore the value calendar stored above.
    index->three_calendars_ = true;
    return index;
}

}  // namespace orvane
