// SmileSection: the volatility smile of one option expiry, volatility as a
// function of strike at a fixed exercise time. Volatility structures hand
// sections out (the swaption cubes per option time and swap length, the
// optionlet surfaces per expiry); callers read volatilities, variances and
// option prices from them.
//
// A section supplies its raw volatility, its strike domain and, when it knows
// one, its at-the-money level; the queries below are written once on top of
// those. Sections are immutable values: they hold no quotes and observe
// nothing, so a section already handed out never changes.
#pragma once

#include <memory>
#include <optional>
#include <utility>

#include "core/instruments/option_type.hpp"
#include "core/termstructures/volatility/volatility_type.hpp"
#include "core/time/date.hpp"
#include "core/time/day_counter.hpp"
#include "core/types.hpp"

namespace orvane {

// The state every section carries.
class SmileSectionBase {
public:
    // A base without reference date; fails with "exercise time ({}) must be
    // non-negative" for a negative time (0 passes, and so does NaN, which
    // fails wherever it is used).
    [[nodiscard]] static SmileSectionBase with_exercise_time(Real exercise_time, DayCounter day_counter, Real shift,
                                                             VolatilityType volatility_type);

    [[nodiscard]] const std::optional<Date>& reference_date() const noexcept { return reference_date_; }
    [[nodiscard]] const DayCounter& day_counter() const noexcept { return day_counter_; }
    [[nodiscard]] Real exercise_time() const noexcept { return exercise_time_; }
    [[nodiscard]] Real shift() const noexcept { return shift_; }
    [[nodiscard]] VolatilityType volatility_type() const noexcept { return volatility_type_; }

private:
    SmileSectionBase(std::optional<Date> reference_date, DayCounter day_counter, Real exercise_time, Real shift,
                     VolatilityType volatility_type);

    std::optional<Date> reference_date_;
    DayCounter day_counter_;
    Real exercise_time_;
    // The displacement of forwards and strikes of shifted-lognormal
    // volatilities; 0 for none.
    Real shift_;
    VolatilityType volatility_type_;
};

class SmileSection {
public:
    virtual ~SmileSection() = default;
    SmileSection(const SmileSection&) = delete;
    SmileSection& operator=(const SmileSection&) = delete;

    [[nodiscard]] const SmileSectionBase& base() const noexcept { return base_; }

    // The section's own volatility at `strike`, unchecked.
    [[nodiscard]] virtual Real volatility_impl(Real strike) const = 0;
    [[nodiscard]] virtual Real min_strike() const = 0;
    [[nodiscard]] virtual Real max_strike() const = 0;
    // The at-the-money forward, when the section knows it.
    [[nodiscard]] virtual std::optional<Real> atm_level() const = 0;

    // volatility_impl(strike): no strike-domain check.
    [[nodiscard]] Real volatility(Real strike) const { return volatility_impl(strike); }
    // sigma^2 * exercise time.
    [[nodiscard]] Real variance(Real strike) const {
        const Real sigma = volatility_impl(strike);
        return (sigma * sigma) * base_.exercise_time();
    }

    [[nodiscard]] Real exercise_time() const noexcept { return base_.exercise_time(); }
    [[nodiscard]] const DayCounter& day_counter() const noexcept { return base_.day_counter(); }
    [[nodiscard]] VolatilityType volatility_type() const noexcept { return base_.volatility_type(); }
    [[nodiscard]] Real shift() const noexcept { return base_.shift(); }
    // Fails with "reference date not available for this instance" for a
    // section built from an exercise time.
    [[nodiscard]] Date reference_date() const;

    // The discounted price of a European option on the at-the-money level
    // under this smile: Bachelier for a normal section, shifted Black
    // otherwise. Fails with "smile section must provide an atm level to
    // compute an option price" without one; the volatility's and the
    // formulas' errors pass through.
    [[nodiscard]] Real option_price(Real strike, OptionType option_type, Real discount = 1.0) const;

protected:
    explicit SmileSection(SmileSectionBase base) : base_(std::move(base)) {}

private:
    SmileSectionBase base_;
};

}  // namespace orvane
