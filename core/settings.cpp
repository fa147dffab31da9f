/*
 * Stores the evaluation date and, per upper-cased index name, a map of dated fixings beside a
 * separate map of notifiers. Names are upper-cased before either map is searched, except in
 * fixing_notifier and fixing_by_key, whose callers pass a finished key. Writers end their borrow
 * of the history before they notify, so an observer can read fixings while it is being notified.
 * Notifiers are never erased, so a registration outlives clear_fixing.
 */
#include "core/settings.hpp"

#include <cmath>
#include <vector>

#include "core/error.hpp"
#include "core/math/comparison.hpp"
#include "core/upper_case.hpp"

namespace orvane {

std::shared_ptr<Settings> Settings::make() { return std::make_shared<Settings>(); }

void Settings::set_evaluation_date(Date date) {
    if (evaluation_date_ == date) return;
    // Stored before notifying: observers read the new date.
    evaluation_date_ = date;
    evaluation_date_observable_.notify_observers();
}

std::shared_ptr<const Observable> Settings::fixing_notifier(std::string_view upper_name) const {
    auto notifiers = notifiers_.borrow_mut();
    auto it = notifiers->find(upper_name);
    // The map compares keys with std::less<>, so the lookup takes a string_view as it is and a
    // string is built only for a new name.
    if (it == notifiers->end())
        it = notifiers->emplace(std::string(upper_name), std::make_shared<const Observable>()).first;
    return it->second;
}

bool Settings::register_fixing_observer(std::string_view name, const WeakObserverPtr& observer) const {
    return fixing_notifier(to_upper_case(name))->register_observer(observer);
}

void Settings::add_fixings(std::string_view name, std::span<const std::pair<Date, Real>> pairs) {
    const std::string key = to_upper_case(name);
    const auto notifier = fixing_notifier(key);
    {
        auto fixings = fixings_.borrow_mut();
        auto entry = fixings->find(key);
        // An empty pair list still leaves an empty history here, which last_fixing_date reports
        // like an unknown name.
        if (entry == fixings->end()) entry = fixings->emplace(key, History{}).first;
        History& history = entry->second;
        // Everything is checked before anything is stored.
        for (const auto& [date, value] : pairs) {
            const auto stored = history.find(date);
            if (stored == history.end()) continue;
            const Real old = stored->second;
            // Equality is tested first because closeness covers finite values only: a stored
            // infinity accepts the same infinity again. NaN passes neither test, so a date holding
            // NaN takes no further value until clear_fixing.
            const bool same = value == old ||
                              (std::isfinite(old) && std::isfinite(value) && close(old, value));
            if (!same)
                ORV_FAIL("duplicated fixing {} on {} while {} is already present", value, debug(date), old);
        }
        for (const auto& [date, value] : pairs) history.insert_or_assign(date, value);
    }
    notifier->notify_observers();
}

void Settings::clear_fixing(std::string_view name) {
    const std::string key = to_upper_case(name);
    const auto notifier = fixing_notifier(key);
    {
        auto fixings = fixings_.borrow_mut();
        if (auto it = fixings->find(key); it != fixings->end()) fixings->erase(it);
    }
    notifier->notify_observers();
}

std::optional<Real> Settings::fixing(std::string_view name, Date date) const {
    return fixing_by_key(to_upper_case(name), date);
}

std::optional<Real> Settings::fixing_by_key(std::string_view upper_name, Date date) const {
    auto fixings = fixings_.borrow();
    const auto entry = fixings->find(upper_name);
    if (entry == fixings->end()) return std::nullopt;
    const auto it = entry->second.find(date);
    if (it == entry->second.end()) return std::nullopt;
    return it->second;
}

std::optional<Date> Settings::last_fixing_date(std::string_view name) const {
    const std::string key = to_upper_case(name);
    auto fixings = fixings_.borrow();
    const auto entry = fixings->find(key);
    if (entry == fixings->end() || entry->second.empty()) return std::nullopt;
    // The map is ordered by date, so its last entry is the latest; rbegin() needs the emptiness
    // test above.
    return entry->second.rbegin()->first;
}

}  // namespace orvane
