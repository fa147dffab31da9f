// ConstantOptionletVolatility: one caplet volatility for every expiry and
// strike, read from a quote at every query, with a fixed or a moving
// reference date. Built on a quote handle it observes the handle (quote
// changes and relinks reach its observers); built on a number it wraps it in
// a private quote that nobody can change.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "core/patterns/handle.hpp"
#include "core/quotes/quote.hpp"
#include "core/termstructures/term_structure.hpp"
#include "core/termstructures/volatility/optionlet/optionlet_volatility_structure.hpp"
#include "core/time/business_day_convention.hpp"
#include "core/time/calendar.hpp"
#include "core/time/date.hpp"
#include "core/time/day_counter.hpp"
#include "core/types.hpp"

namespace orvane {

class Settings;

class ConstantOptionletVolatility final : public OptionletVolatilityStructure {
    struct Key {
        explicit Key() = default;
    };

public:
    // None of the builders validates its arguments or fails; a volatility
    // that cannot be used fails at the first query.

    // Fixed reference date, a constant volatility.
    [[nodiscard]] static std::shared_ptr<ConstantOptionletVolatility> make(
        Date reference_date, std::optional<Calendar> calendar, BusinessDayConvention business_day_convention,
        Real volatility, std::optional<DayCounter> day_counter, VolatilityType volatility_type, Real displacement);
    // Fixed reference date, the volatility behind an observed quote handle.
    [[nodiscard]] static std::shared_ptr<ConstantOptionletVolatility> with_quote(
        Date reference_date, std::optional<Calendar> calendar, BusinessDayConvention business_day_convention,
        Handle<Quote> volatility, std::optional<DayCounter> day_counter, VolatilityType volatility_type,
        Real displacement);
    // The evaluation date of `settings` advanced by `settlement_days`
    // business days of `calendar`, following its changes; a constant
    // volatility.
    [[nodiscard]] static std::shared_ptr<ConstantOptionletVolatility> moving(
        std::uint32_t settlement_days, Calendar calendar, BusinessDayConvention business_day_convention,
        Real volatility, std::optional<DayCounter> day_counter, VolatilityType volatility_type,
        std::shared_ptr<Settings> settings, Real displacement);
    // Moving reference date and an observed quote handle.
    [[nodiscard]] static std::shared_ptr<ConstantOptionletVolatility> moving_with_quote(
        std::uint32_t settlement_days, Calendar calendar, BusinessDayConvention business_day_convention,
        Handle<Quote> volatility, std::optional<DayCounter> day_counter, VolatilityType volatility_type,
        std::shared_ptr<Settings> settings, Real displacement);
    // The last step of the quote forms and of the engines' flat-volatility
    // builders: an already built state and a quote handle, which the surface
    // observes.
    [[nodiscard]] static std::shared_ptr<ConstantOptionletVolatility> assemble(
        TermStructureBase base, BusinessDayConvention business_day_convention, Handle<Quote> volatility,
        VolatilityType volatility_type, Real displacement);

    ConstantOptionletVolatility(Key, TermStructureBase base, BusinessDayConvention business_day_convention,
                                Handle<Quote> volatility, VolatilityType volatility_type, Real displacement);

    [[nodiscard]] const TermStructureBase& base() const override { return base_; }
    // 31 December 2199.
    [[nodiscard]] Date max_date() const override { return Date::from_serial(Date::MAX_SERIAL); }
    [[nodiscard]] BusinessDayConvention business_day_convention() const override {
        return business_day_convention_;
    }
    [[nodiscard]] Real min_strike() const override { return -MAX_REAL; }
    [[nodiscard]] Real max_strike() const override { return MAX_REAL; }

    // The quote's current value (the handle's and the quote's errors pass
    // through); neither argument is used.
    [[nodiscard]] Real volatility_impl(Real option_time, Real strike) const override;
    // A flat section at the option time with the surface's volatility, day
    // counter, type and displacement as shift, no at-the-money level. Fails
    // with "missing optionlet day counter" without a day counter.
    [[nodiscard]] std::shared_ptr<SmileSection> smile_section_impl(Real option_time) const override;
    [[nodiscard]] VolatilityType volatility_type() const override { return volatility_type_; }
    [[nodiscard]] Real displacement() const override { return displacement_; }

    [[nodiscard]] const Handle<Quote>& volatility_quote() const noexcept { return volatility_; }

private:
    TermStructureBase base_;
    Handle<Quote> volatility_;
    Real displacement_;
    VolatilityType volatility_type_;
    BusinessDayConvention business_day_convention_;
};

}  // namespace orvane
