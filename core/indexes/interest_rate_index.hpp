// InterestRateIndex: an index with a tenor, fixing days, a fixing calendar
// and a day counter. The Index operations (the fixing rule, past fixings,
// storing fixings) are written here once, final, for every interest-rate
// index; each type supplies base(), maturity_date() and forecast_fixing()
// and may replace the date rules.
//
// Fixing rule, fixing(d, forecast_todays_fixing), against "today", the
// evaluation date of the index's own Settings:
//   d not a valid fixing date      -> "Fixing date {d} is not valid" (checked first)
//   no evaluation date             -> "no evaluation date set: an index fixing needs a reference date"
//   d after today, or today with forecast_todays_fixing -> forecast_fixing(d)
//   d before today                 -> the stored fixing, else "Missing {name} fixing for {d}"
//   d today                        -> the stored fixing, else forecast_fixing(d)
// Dates print in their debug form. Nothing is cached: the rule runs afresh
// on every call.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "core/indexes/currency.hpp"
#include "core/indexes/index.hpp"
#include "core/patterns/handle.hpp"
#include "core/patterns/observer.hpp"
#include "core/time/calendar.hpp"
#include "core/time/date.hpp"
#include "core/time/day_counter.hpp"
#include "core/time/period.hpp"
#include "core/types.hpp"
#include "support/fatal.hpp"

namespace orvane {

class Settings;
class YieldTermStructure;

// The state every interest-rate index embeds; immutable once built.
class InterestRateIndexBase {
public:
    // Normalises the tenor (a whole number of years given in months becomes
    // years: 12M -> 1Y, 0M -> 0Y, 18M stays), builds the name "{family}{tenor
    // text} {day counter}" (a one-day tenor reads ON, TN or SN for 0, 1 or 2
    // fixing days), and registers the forwarder with the evaluation date and
    // with the fixings of the name in `settings`. Never fails; a null
    // `settings` is a fatal fault.
    InterestRateIndexBase(std::string family_name, Period tenor, std::uint32_t fixing_days, Currency currency,
                          Calendar fixing_calendar, DayCounter day_counter, std::shared_ptr<Settings> settings);
    InterestRateIndexBase(const InterestRateIndexBase&) = delete;
    InterestRateIndexBase& operator=(const InterestRateIndexBase&) = delete;

    [[nodiscard]] const std::string& family_name() const noexcept { return family_name_; }
    [[nodiscard]] const Period& tenor() const noexcept { return tenor_; }
    [[nodiscard]] std::uint32_t fixing_days() const noexcept { return fixing_days_; }
    [[nodiscard]] const Currency& currency() const noexcept { return currency_; }
    [[nodiscard]] const Calendar& fixing_calendar() const noexcept { return fixing_calendar_; }
    [[nodiscard]] const DayCounter& day_counter() const noexcept { return day_counter_; }
    [[nodiscard]] const std::shared_ptr<Settings>& settings() const noexcept { return settings_; }
    [[nodiscard]] const std::string& name() const noexcept { return name_; }
    // The upper-cased name: the key of the fixing history.
    [[nodiscard]] const std::string& fixing_key() const noexcept { return key_; }
    // Dependants of the index register here.
    [[nodiscard]] const std::shared_ptr<const Observable>& observable() const noexcept { return observable_; }
    // Registered with the index's sources; passes every notification on to
    // the observers of observable().
    [[nodiscard]] const ResetThenNotify::CellPtr& forwarder() const noexcept { return forwarder_; }

private:
    std::string family_name_;
    Period tenor_;
    std::uint32_t fixing_days_;
    Currency currency_;
    Calendar fixing_calendar_;
    DayCounter day_counter_;
    std::shared_ptr<Settings> settings_;
    std::string name_;
    std::string key_;
    std::shared_ptr<const Observable> observable_;
    ResetThenNotify::CellPtr forwarder_;
};

// The text of a tenor in an index name.
[[nodiscard]] std::string index_tenor_text(const Period& tenor, std::uint32_t fixing_days);

namespace interest_rate_index_detail {
[[noreturn]] void fail_value_date_out_of_range(Date fixing_date, const FatalError& e);
// `settings`, passed on once the forwarding curve is found not to follow
// another Settings object (an index forecasting off it would read two
// evaluation dates); "index and forwarding curve must share settings"
// otherwise. Called before the index registers with anything.
[[nodiscard]] std::shared_ptr<Settings> forwarding_settings(const Handle<YieldTermStructure>& forwarding,
                                                            std::shared_ptr<Settings> settings);
}  // namespace interest_rate_index_detail

// The value date `compute` forms from `fixing_date`: one past 31 December
// 2199 is an error of the caller's date ("value date of {fixing date} out
// of range: ..."), not a fault.
template <class F>
[[nodiscard]] Date value_date_within_range(Date fixing_date, F&& compute) {
    try {
        return compute();
    } catch (const FatalError& e) {
        interest_rate_index_detail::fail_value_date_out_of_range(fixing_date, e);
    }
}

class InterestRateIndex : public Index {
public:
    // ---- supplied by each index type ----
    [[nodiscard]] virtual const InterestRateIndexBase& base() const = 0;
    // End of the rate period that starts on `value_date`.
    [[nodiscard]] virtual Date maturity_date(Date value_date) const = 0;
    // The forecast of the fixing of `fixing_date`.
    [[nodiscard]] virtual Real forecast_fixing(Date fixing_date) const = 0;

    // ---- defaults, replaceable ----
    // A business day of the fixing calendar.
    [[nodiscard]] virtual bool valid_fixing_date(Date date) const;
    // The fixing date advanced by the fixing days on the fixing calendar;
    // "{date} is not a valid fixing date" for an invalid one, and an error
    // when the value date would pass 31 December 2199.
    [[nodiscard]] virtual Date value_date(Date fixing_date) const;
    // The value date moved back by the fixing days on the fixing calendar;
    // never fails.
    [[nodiscard]] virtual Date fixing_date(Date value_date) const;

    // ---- accessors of the base ----
    [[nodiscard]] const std::string& family_name() const { return base().family_name(); }
    [[nodiscard]] const Period& tenor() const { return base().tenor(); }
    [[nodiscard]] std::uint32_t fixing_days() const { return base().fixing_days(); }
    [[nodiscard]] const Currency& currency() const { return base().currency(); }
    [[nodiscard]] const DayCounter& day_counter() const { return base().day_counter(); }
    [[nodiscard]] const std::shared_ptr<Settings>& settings() const { return base().settings(); }

    // ---- Index, written once ----
    [[nodiscard]] const Observable& observable() const final { return *base().observable(); }
    [[nodiscard]] const std::string& name() const final { return base().name(); }
    [[nodiscard]] Calendar fixing_calendar() const final { return base().fixing_calendar(); }
    [[nodiscard]] Real fixing(Date date, bool forecast_todays_fixing = false) const final;
    // "{date} is not a valid fixing date" for an invalid date; reads neither
    // the evaluation date nor any curve.
    [[nodiscard]] std::optional<Real> past_fixing(Date date) const final;
    void add_fixing(Date date, Real value) const final;
    // All or nothing: "cannot add fixing on a null date" and "{date} is not a
    // valid fixing date" are checked pair by pair before anything is stored;
    // then Settings::add_fixings under the name (which refuses a conflicting
    // duplicate) notifies every index of that name and its dependants.
    void add_fixings(std::span<const std::pair<Date, Real>> pairs) const final;

protected:
    InterestRateIndex() = default;
};

}  // namespace orvane
