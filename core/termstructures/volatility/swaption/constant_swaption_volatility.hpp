// ConstantSwaptionVolatility: one volatility, read from a quote at every
// query, for every option time, swap length and strike, with one lognormal
// shift. Built on a quote it follows the quote (changes and relinks reach its
// observers); built on a number it wraps it in a private quote nobody can
// change. Covers swaps up to 100 years.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "core/patterns/handle.hpp"
#include "core/quotes/quote.hpp"
#include "core/termstructures/term_structure.hpp"
#include "core/termstructures/volatility/swaption/swaption_volatility_structure.hpp"
#include "core/termstructures/volatility/volatility_type.hpp"
#include "core/time/business_day_convention.hpp"
#include "core/time/calendar.hpp"
#include "core/time/date.hpp"
#include "core/time/day_counter.hpp"
#include "core/types.hpp"

namespace orvane {

class Settings;

class ConstantSwaptionVolatility final : public SwaptionVolatilityStructure {
    struct Key {
        explicit Key() = default;
    };

public:
    // Fixed reference date over a number. Never fails.
    [[nodiscard]] static std::shared_ptr<ConstantSwaptionVolatility> make(
        Date reference_date, std::optional<Calendar> calendar, BusinessDayConvention business_day_convention,
        Real volatility, DayCounter day_counter, VolatilityType volatility_type, Real shift = 0.0);
    // Reference date moving with the evaluation date of `settings`, over a
    // number. Never fails.
    [[nodiscard]] static std::shared_ptr<ConstantSwaptionVolatility> moving(
        std::uint32_t settlement_days, Calendar calendar, BusinessDayConvention business_day_convention,
        Real volatility, DayCounter day_counter, VolatilityType volatility_type, std::shared_ptr<Settings> settings,
        Real shift = 0.0);
    // Fixed reference date over a live quote. Never fails.
    [[nodiscard]] static std::shared_ptr<ConstantSwaptionVolatility> with_quote(
        Date reference_date, std::optional<Calendar> calendar, BusinessDayConvention business_day_convention,
        Handle<Quote> volatility, DayCounter day_counter, VolatilityType volatility_type, Real shift = 0.0);
    // Moving reference date over a live quote. Never fails.
    [[nodiscard]] static std::shared_ptr<ConstantSwaptionVolatility> moving_with_quote(
        std::uint32_t settlement_days, Calendar calendar, BusinessDayConvention business_day_convention,
        Handle<Quote> volatility, DayCounter day_counter, VolatilityType volatility_type,
        std::shared_ptr<Settings> settings, Real shift = 0.0);
    // The common body: a ready base and a quote handle; with `register_quote`
    // the base's updater observes the handle.
    [[nodiscard]] static std::shared_ptr<ConstantSwaptionVolatility> assemble(
        TermStructureBase base, BusinessDayConvention business_day_convention, Handle<Quote> volatility,
        VolatilityType volatility_type, bool register_quote, Real shift);

    ConstantSwaptionVolatility(Key, TermStructureBase base, BusinessDayConvention business_day_convention,
                               Handle<Quote> volatility, VolatilityType volatility_type, Real shift);

    [[nodiscard]] const TermStructureBase& base() const override { return base_; }
    // 31 December 2199.
    [[nodiscard]] Date max_date() const override { return Date::from_serial(Date::MAX_SERIAL); }
    [[nodiscard]] BusinessDayConvention business_day_convention() const override { return convention_; }
    [[nodiscard]] Real min_strike() const override { return -MAX_REAL; }
    [[nodiscard]] Real max_strike() const override { return MAX_REAL; }

    // The quote's current value, unchecked (the handle's and the quote's
    // errors pass through); the arguments are not used.
    [[nodiscard]] Real volatility_impl(Real option_time, Real swap_length, Real strike) const override;
    // 100 years.
    [[nodiscard]] Period max_swap_tenor() const override { return Period(100, TimeUnit::Years); }
    [[nodiscard]] VolatilityType volatility_type() const override { return volatility_type_; }
    // The stored shift; "shift parameter only makes sense for lognormal
    // volatilities" on a normal surface.
    [[nodiscard]] Real shift_impl(Real option_time, Real swap_length) const override;

    [[nodiscard]] const Handle<Quote>& volatility_quote() const noexcept { return volatility_; }

private:
    TermStructureBase base_;
    Handle<Quote> volatility_;
    Real shift_;
    VolatilityType volatility_type_;
    BusinessDayConvention convention_;
};

}  // namespace orvane
