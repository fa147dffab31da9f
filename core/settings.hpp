// Settings: the explicit evaluation context of the library (there is no
// global instance). It holds the evaluation date ("today" for pricing) with
// its own observable, four policy flags and the history of past index
// fixings. Callers create one and pass it, as std::shared_ptr<Settings>, to
// every index, curve, helper, instrument and engine that needs it; objects
// built on different Settings see neither each other's evaluation date nor
// each other's fixings.
//
// Index names are keyed upper-cased by the full Unicode mapping, so
// "Euribor6M", "EURIBOR6M" and "euribor6m" share one history and one
// notifier. Single-threaded.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "core/patterns/cell.hpp"
#include "core/patterns/observer.hpp"
#include "core/time/date.hpp"
#include "core/types.hpp"

namespace orvane {

class Settings final : public AsObservable {
public:
    // Evaluation date unset, no fixings, flags at their defaults:
    // include_reference_date_events false, include_todays_cash_flows unset,
    // todays_fixing_from_history false, using_at_par_coupons true.
    Settings() = default;
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;
    [[nodiscard]] static std::shared_ptr<Settings> make();

    // ---- evaluation date ----
    [[nodiscard]] std::optional<Date> evaluation_date() const noexcept { return evaluation_date_; }
    // Stores `date` and then notifies the evaluation-date observers, unless
    // that date is already set (then nothing happens). Once set, the date can
    // be changed but not unset.
    void set_evaluation_date(Date date);
    // The evaluation-date observable: dependants whose state follows the
    // evaluation date register here.
    [[nodiscard]] const Observable& observable() const override { return evaluation_date_observable_; }

    // ---- flags: setting one notifies nobody and invalidates nothing ----
    // Default policy of pricing engines for events on the reference date.
    [[nodiscard]] bool include_reference_date_events() const noexcept { return include_reference_date_events_; }
    void set_include_reference_date_events(bool value) noexcept { include_reference_date_events_ = value; }
    // Whether cash flows dated today enter a value; unset lets each pricing
    // site apply its own default.
    [[nodiscard]] std::optional<bool> include_todays_cash_flows() const noexcept { return include_todays_cash_flows_; }
    void set_include_todays_cash_flows(std::optional<bool> value) noexcept { include_todays_cash_flows_ = value; }
    // When true, a fixing dated on the evaluation date must come from the
    // history. Nothing sets it.
    [[nodiscard]] bool todays_fixing_from_history() const noexcept { return todays_fixing_from_history_; }
    // Whether IBOR coupons forecast at par (true) or from the index (false).
    [[nodiscard]] bool using_at_par_coupons() const noexcept { return using_at_par_coupons_; }
    void set_using_at_par_coupons(bool value) noexcept { using_at_par_coupons_ = value; }

    // ---- fixing history ----
    // Stores the (date, value) pairs under `name`, all or nothing, then
    // notifies the name's observers (also for an empty sequence). A pair whose
    // date is already stored must carry the stored value exactly, or a finite
    // value close to a finite stored one (it then replaces it); otherwise
    // throws CoreError "duplicated fixing {new} on Date { serial_number: N }
    // while {old} is already present" and stores nothing. Pairs are checked
    // against the history as it was before the call; a date given twice keeps
    // the later value. Any real is accepted, NaN included.
    void add_fixings(std::string_view name, std::span<const std::pair<Date, Real>> pairs);
    // Removes the whole history of `name` and notifies its observers (also
    // when there was nothing to remove).
    void clear_fixing(std::string_view name);
    // The value stored under `name` for exactly `date`.
    [[nodiscard]] std::optional<Real> fixing(std::string_view name, Date date) const;
    // The same lookup under a name already upper-cased by the caller: no
    // allocation (indexes keep their key from construction).
    [[nodiscard]] std::optional<Real> fixing_by_key(std::string_view upper_name, Date date) const;
    // The latest date stored under `name`; none for an unknown or empty history.
    [[nodiscard]] std::optional<Date> last_fixing_date(std::string_view name) const;
    // The notifier of an already upper-cased name, created on first request.
    [[nodiscard]] std::shared_ptr<const Observable> fixing_notifier(std::string_view upper_name) const;
    // Registers `observer` with the notifier of `name` (upper-cased here), so
    // that add_fixings and clear_fixing for that name notify it. Returns
    // whether it was newly registered.
    bool register_fixing_observer(std::string_view name, const WeakObserverPtr& observer) const;

private:
    using History = std::map<Date, Real>;

    Observable evaluation_date_observable_;
    std::optional<Date> evaluation_date_;
    // Separate cells; neither is held borrowed while observers are notified.
    Cell<std::map<std::string, History, std::less<>>> fixings_{{}};
    mutable Cell<std::map<std::string, std::shared_ptr<const Observable>, std::less<>>> notifiers_{{}};
    bool include_reference_date_events_ = false;
    std::optional<bool> include_todays_cash_flows_;
    bool todays_fixing_from_history_ = false;
    bool using_at_par_coupons_ = true;
};

}  // namespace orvane
