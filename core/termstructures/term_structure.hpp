// TermStructure: what every curve and surface shares. A structure is anchored
// on a reference date (fixed, or following the evaluation date of a Settings
// object), turns dates into times with its day counter, knows the latest date
// it answers for, and refuses queries outside its range unless extrapolation
// is requested for the call or enabled on the structure.
//
// TermStructureBase is the state every structure embeds; TermStructure is the
// interface whose composite defaults (time axis, range checks) reach the data
// only through the other virtual operations, so a structure that replaces
// reference_date, day_counter, max_date or max_time moves its time axis and
// its range checks together.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "core/patterns/cell.hpp"
#include "core/patterns/handle.hpp"
#include "core/patterns/observer.hpp"
#include "core/time/calendar.hpp"
#include "core/time/date.hpp"
#include "core/time/day_counter.hpp"
#include "core/types.hpp"

namespace orvane {

class Settings;

// The reference-date state shared by a base and its updater: in fixed mode
// `cached` is the fixed date; in moving mode it is the date computed from the
// evaluation date, emptied by every notification of the updater.
struct ReferenceDateState {
    std::optional<Date> cached;
    bool moving = false;
};

class TermStructureBase {
public:
    // Fixed mode: the reference date is `reference_date`; no settlement days,
    // no Settings. Nothing is validated until the date is asked for.
    [[nodiscard]] static TermStructureBase with_reference_date(Date reference_date, std::optional<Calendar> calendar,
                                                               std::optional<DayCounter> day_counter);
    // Moving mode: the evaluation date of `settings` advanced by
    // `settlement_days` business days of `calendar`, recomputed after every
    // notification. Registers the updater with the evaluation-date observable.
    // A null `settings` is a fatal assertion.
    [[nodiscard]] static TermStructureBase moving(std::uint32_t settlement_days, Calendar calendar,
                                                  std::optional<DayCounter> day_counter,
                                                  std::shared_ptr<Settings> settings);
    // The common body of both, registering with nothing: for fixed bases and
    // for bases with no reference date of their own (their structure replaces
    // reference_date). `moving` is the only way to build a moving base; a
    // moving base without settlement days, calendar or Settings is a fatal
    // assertion.
    [[nodiscard]] static TermStructureBase assemble(std::optional<Calendar> calendar,
                                                    std::optional<std::uint32_t> settlement_days,
                                                    std::optional<DayCounter> day_counter,
                                                    std::shared_ptr<Settings> settings, bool moving,
                                                    std::optional<Date> cached);

    TermStructureBase(TermStructureBase&&) noexcept = default;
    TermStructureBase& operator=(TermStructureBase&&) noexcept = default;
    TermStructureBase(const TermStructureBase&) = delete;
    TermStructureBase& operator=(const TermStructureBase&) = delete;

    // The fixed date, or the moving date (computed once between notifications).
    [[nodiscard]] Date reference_date() const;
    // Fails with "settlement days not provided for this instance" in fixed mode.
    [[nodiscard]] std::uint32_t settlement_days() const;
    [[nodiscard]] const std::optional<Calendar>& calendar() const noexcept { return calendar_; }
    [[nodiscard]] const std::optional<DayCounter>& day_counter() const noexcept { return day_counter_; }
    [[nodiscard]] const std::shared_ptr<const Observable>& observable() const noexcept { return observable_; }
    [[nodiscard]] const ResetThenNotify::CellPtr& updater() const noexcept { return updater_; }
    [[nodiscard]] const std::shared_ptr<Settings>& settings() const noexcept { return settings_; }

    // The structure's own extrapolation flag; changing it notifies nobody.
    [[nodiscard]] bool extrapolate() const noexcept { return extrapolate_; }
    void set_extrapolate(bool value) const noexcept { extrapolate_ = value; }

private:
    TermStructureBase() = default;

    std::optional<std::uint32_t> settlement_days_;
    std::shared_ptr<Cell<ReferenceDateState>> state_;
    std::shared_ptr<const Observable> observable_;
    ResetThenNotify::CellPtr updater_;
    std::optional<Calendar> calendar_;
    std::optional<DayCounter> day_counter_;
    std::shared_ptr<Settings> settings_;
    // Belongs to the one shared structure: every holder sees a change.
    mutable bool extrapolate_ = false;
};

class TermStructure : public AsObservable {
public:
    // The base's observable.
    [[nodiscard]] const Observable& observable() const override { return *base().observable(); }
    [[nodiscard]] virtual const TermStructureBase& base() const = 0;

    // The observer that an implementing type wires to its inputs, so that
    // their changes reach this structure's observers (and, in moving mode,
    // reset the cached reference date).
    [[nodiscard]] virtual ObserverPtr updater() const { return base().updater(); }
    // Registers `observer` with every observable upstream of this structure;
    // the default has none.
    virtual void register_upstream(const ObserverPtr& observer) const;

    // The latest date the structure answers for; never fails.
    [[nodiscard]] virtual Date max_date() const = 0;
    [[nodiscard]] virtual std::optional<DayCounter> day_counter() const { return base().day_counter(); }
    // Fails with "no day counter provided for this term structure".
    [[nodiscard]] virtual DayCounter require_day_counter() const;
    [[nodiscard]] virtual std::optional<Calendar> calendar() const { return base().calendar(); }
    [[nodiscard]] virtual std::uint32_t settlement_days() const { return base().settlement_days(); }
    [[nodiscard]] virtual Date reference_date() const { return base().reference_date(); }
    // The Settings whose evaluation date moves the structure's values: the
    // one its reference date follows; for a structure on a fixed reference
    // date, the one its inputs follow (a curve over helpers, the helpers'
    // Settings; a spreaded curve, its underlying's); null for none. Checks
    // compare it when an object is made; base().settings() keeps the
    // reference date's own.
    [[nodiscard]] virtual std::shared_ptr<Settings> followed_settings() const { return base().settings(); }

    // The year fraction from the reference date to `date` (negative before
    // it); the day counter is checked before the reference date.
    [[nodiscard]] virtual Real time_from_reference(Date date) const;
    [[nodiscard]] virtual Real max_time() const;

    [[nodiscard]] virtual bool allows_extrapolation() const { return base().extrapolate(); }
    virtual void enable_extrapolation() const { base().set_extrapolate(true); }
    virtual void disable_extrapolation() const { base().set_extrapolate(false); }

    // Refuses a date before the reference date always, and one after
    // max_date() unless extrapolation is requested or enabled.
    virtual void check_range_date(Date date, bool extrapolate) const;
    // Refuses a negative, NaN or infinite time always, and one past
    // max_time() (beyond the close_enough tolerance) unless extrapolation is
    // requested or enabled.
    virtual void check_range_time(Real time, bool extrapolate) const;

protected:
    TermStructure() = default;
    TermStructure(const TermStructure&) = default;
    TermStructure& operator=(const TermStructure&) = default;
};

// Whether two inputs read together follow one evaluation date: unless each
// follows its own Settings object. A structure that follows none (a fixed
// reference date over fixed inputs) has a null Settings and goes with
// anything.
[[nodiscard]] inline bool share_settings(const std::shared_ptr<Settings>& a,
                                         const std::shared_ptr<Settings>& b) noexcept {
    return a == nullptr || b == nullptr || a == b;
}

// The Settings two inputs that share_settings accepted follow together: the
// one that is not null (null when neither follows any).
[[nodiscard]] inline std::shared_ptr<Settings> common_settings(std::shared_ptr<Settings> a,
                                                               std::shared_ptr<Settings> b) noexcept {
    return a != nullptr ? a : b;
}

// The Settings the structure behind `handle` follows (followed_settings):
// none for an empty handle.
template <class T>
[[nodiscard]] std::shared_ptr<Settings> followed_settings(const Handle<T>& handle) {
    if (handle.is_empty()) return nullptr;
    return handle.current_link()->followed_settings();
}

}  // namespace orvane
