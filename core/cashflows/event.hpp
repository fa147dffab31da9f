// Events: dated things (cash flows above all) that have or have not occurred
// relative to a reference date, and the rule that decides it against a
// Settings object.
#pragma once

#include <optional>

#include "core/patterns/observer.hpp"
#include "core/time/date.hpp"

namespace orvane {

class Settings;

// The reference date of an event test: `ref_date` when given, else the
// evaluation date of `settings`. Throws CoreError "no evaluation date set: an
// event needs a reference date" when there is neither.
[[nodiscard]] Date event_reference_date(const Settings& settings, std::optional<Date> ref_date);

// The event rule for a plain date (option, swaption and cap expiries): the
// date has occurred when it lies before the evaluation date, and when it
// equals it unless include_reference_date_events is set. Throws CoreError
// without an evaluation date.
[[nodiscard]] bool date_has_occurred(Date date, const Settings& settings);

// The cash-flow refinement of the rule for an event dated `date`: before the
// reference date it has occurred, after it not; on it, the event is still to
// come when the decision is true. The decision is include_todays_cash_flows
// when that flag is set and the evaluation date equals `date`; otherwise
// `include_ref_date_events`, else include_reference_date_events.
[[nodiscard]] bool event_has_occurred(Date date, const Settings& settings, std::optional<Date> ref_date,
                                      std::optional<bool> include_ref_date_events);

class Event : public AsObservable {
public:
    // The event's date.
    [[nodiscard]] virtual Date date() const = 0;
    // event_has_occurred() on date().
    [[nodiscard]] virtual bool has_occurred(const Settings& settings, std::optional<Date> ref_date = std::nullopt,
                                            std::optional<bool> include_ref_date_events = std::nullopt) const;
};

}  // namespace orvane
