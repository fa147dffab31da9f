// The Python Calendar (submodule `time`): a core calendar with the span of
// years whose holidays it knows, and the date guard every binding that hands
// dates to a calendar runs first.
//
// A market calendar tabulates its holidays from a first year (1901 unless
// the market's rules start later) up to a last year (absent when the rules
// cover every year to 2199); the core stops fatally outside that span. The
// guard refuses input dates outside it with OrvaneError, and guarded() turns
// a date that a roll reaches outside it, or outside 1901-2199, into
// OrvaneError too, so no Python input meets a core fatal assertion.
#pragma once

#include <Python.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "core/time/calendar.hpp"
#include "core/time/date.hpp"
#include "py/time/date.hpp"
#include "support/fatal.hpp"

namespace orvane::py {

// Thrown (as the FatalError it is) when a calendar with a limited span is
// asked about a date of a year outside it.
class HorizonReached : public FatalError {
public:
    HorizonReached(std::int32_t year, std::string text) : FatalError(std::move(text)), year_(year) {}
    [[nodiscard]] std::int32_t year() const noexcept { return year_; }

private:
    std::int32_t year_;
};

class PyCalendar {
public:
    static constexpr const char* python_module = "orvane.time";
    static constexpr const char* python_name = "Calendar";
    static PyTypeObject* create_type();

    // A calendar whose holidays are known from first_year through last_year
    // (through 2199 when last_year is absent).
    explicit PyCalendar(Calendar calendar, std::int32_t first_year = Date::MIN_YEAR,
                        std::optional<std::int32_t> last_year = std::nullopt);

    // The core calendar (a shared clone), for the bindings that take one.
    [[nodiscard]] Calendar inner() const { return calendar_; }
    [[nodiscard]] const Calendar& calendar() const noexcept { return calendar_; }
    // The calendar behind the year check of its span (itself when the span is
    // every year): the form to hand to core objects that roll dates later, so
    // a year outside the span stops with the guard's message (a FatalError
    // that guarded_date_call turns into OrvaneError), never in a market's
    // own tables.
    [[nodiscard]] const Calendar& guarded_calendar() const noexcept { return guarded_; }
    [[nodiscard]] std::int32_t first_year() const noexcept { return first_year_; }
    [[nodiscard]] std::optional<std::int32_t> last_year() const noexcept { return last_year_; }

    // The date guard: d itself, or OrvaneError "cannot {verb} the null date",
    // "cannot {verb} a date in {year}: the holidays of {name} are tabulated
    // only through {last}" or "... are available only from {first}".
    [[nodiscard]] Date checked(Date d, std::string_view verb) const;

    // Runs f(calendar) -> R, a core operation whose input dates passed
    // checked(). A date of a year outside the span that the operation asks
    // the calendar about raises the guard's message for that year with
    // `reach_verb` ("roll to"); a step out of 1901-2199 raises OrvaneError
    // with the core's text. The calendar given to f is this one, behind a
    // year check when the span is limited; what f builds may keep it.
    template <class F>
    decltype(auto) guarded(std::string_view reach_verb, F&& f) const {
        return guarded_date_call([&]() -> decltype(auto) {
            try {
                return std::forward<F>(f)(guarded_);
            } catch (const HorizonReached& e) {
                refuse(reach_verb, e.year());
            }
        });
    }

    // guarded() for an operation returning a date, which must itself lie in
    // the span: a result outside it raises the guard's message too.
    template <class F>
    Date guarded_date(std::string_view reach_verb, F&& f) const {
        return checked(guarded(reach_verb, std::forward<F>(f)), reach_verb);
    }

private:
    [[noreturn]] void refuse(std::string_view verb, std::int32_t year) const;

    Calendar calendar_;
    Calendar guarded_;  // calendar_, or calendar_ behind the year check
    std::int32_t first_year_;
    std::optional<std::int32_t> last_year_;
};

// Whether a and b have the same bytes after folding the ASCII capitals A-Z
// to lower case (other bytes compare as they are).
[[nodiscard]] bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) noexcept;

// OrvaneError "unknown {label} {given, quoted}, expected one of {names}".
[[noreturn]] void throw_unknown_name(std::string_view label, std::string_view given, std::string_view names);

}  // namespace orvane::py
