/*
 * Decides whether a dated event is past by comparing its date with a reference date; the inclusion
 * flags matter only when the two are equal.
 */
#include "core/cashflows/event.hpp"

#include "core/error.hpp"
#include "core/settings.hpp"

namespace orvane {

Date event_reference_date(const Settings& settings, std::optional<Date> ref_date) {
    if (ref_date) return *ref_date;
    const auto today = settings.evaluation_date();
    ORV_REQUIRE(today.has_value(), "no evaluation date set: an event needs a reference date");
    return *today;
}

bool date_has_occurred(Date date, const Settings& settings) {
    const Date today = event_reference_date(settings, std::nullopt);
    if (date != today) return date < today;
    return !settings.include_reference_date_events();
}

bool event_has_occurred(Date date, const Settings& settings, std::optional<Date> ref_date,
                        std::optional<bool> include_ref_date_events) {
    const Date reference = event_reference_date(settings, ref_date);
    if (date != reference) return date < reference;
    std::optional<bool> include = include_ref_date_events;
    // The flag for today's flows beats even an explicit argument, but only on the evaluation date:
    // evaluated on 3 March with reference date 10 March, an event of 10 March still follows the
    // argument. An unset evaluation date equals no date, so this test is then false.
    if (settings.evaluation_date() == date && settings.include_todays_cash_flows().has_value())
        include = settings.include_todays_cash_flows();
    return !include.value_or(settings.include_reference_date_events());
}

bool Event::has_occurred(const Settings& settings, std::optional<Date> ref_date,
                         std::optional<bool> include_ref_date_events) const {
    return event_has_occurred(date(), settings, ref_date, include_ref_date_events);
}

}  // namespace orvane
