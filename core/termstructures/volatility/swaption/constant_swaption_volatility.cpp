/*
 * Serves a single swaption volatility whatever the point asked for, held behind a quote handle.
 * The four factories combine two choices: a fixed reference date or one set by settlement days,
 * and a plain number or the caller's quote. All of them end in assemble, which builds the surface
 * and, for a caller's quote only, registers it for changes. Queries read the handle at each call,
 * so there is no stored result to refresh.
 */
#include "core/termstructures/volatility/swaption/constant_swaption_volatility.hpp"

#include <utility>

#include "core/quotes/simple_quote.hpp"

namespace orvane {

std::shared_ptr<ConstantSwaptionVolatility> ConstantSwaptionVolatility::make(
    Date reference_date, std::optional<Calendar> calendar, BusinessDayConvention business_day_convention,
    Real volatility, DayCounter day_counter, VolatilityType volatility_type, Real shift) {
    // The private quote never changes: nothing to observe.
    return assemble(TermStructureBase::with_reference_date(reference_date, std::move(calendar), std::move(day_counter)),
                    business_day_convention, make_quote_handle(volatility), volatility_type, false, shift);
}

std::shared_ptr<ConstantSwaptionVolatility> ConstantSwaptionVolatility::moving(
    std::uint32_t settlement_days, Calendar calendar, BusinessDayConvention business_day_convention,
    Real volatility, DayCounter day_counter, VolatilityType volatility_type, std::shared_ptr<Settings> settings,
    Real shift) {
    // The flag is false because the number is wrapped in a handle made here, which no caller
    // receives; the settings go to the base alone.
    return assemble(
        TermStructureBase::moving(settlement_days, std::move(calendar), std::move(day_counter), std::move(settings)),
        business_day_convention, make_quote_handle(volatility), volatility_type, false, shift);
}

std::shared_ptr<ConstantSwaptionVolatility> ConstantSwaptionVolatility::with_quote(
    Date reference_date, std::optional<Calendar> calendar, BusinessDayConvention business_day_convention,
    Handle<Quote> volatility, DayCounter day_counter, VolatilityType volatility_type, Real shift) {
    // The flag is true because the caller can still hold the quote behind this handle and change
    // its value.
    return assemble(TermStructureBase::with_reference_date(reference_date, std::move(calendar), std::move(day_counter)),
                    business_day_convention, std::move(volatility), volatility_type, true, shift);
}

std::shared_ptr<ConstantSwaptionVolatility> ConstantSwaptionVolatility::moving_with_quote(
    std::uint32_t settlement_days, Calendar calendar, BusinessDayConvention business_day_convention,
    Handle<Quote> volatility, DayCounter day_counter, VolatilityType volatility_type,
    std::shared_ptr<Settings> settings, Real shift) {
    return assemble(
        TermStructureBase::moving(settlement_days, std::move(calendar), std::move(day_counter), std::move(settings)),
        business_day_convention, std::move(volatility), volatility_type, true, shift);
}

std::shared_ptr<ConstantSwaptionVolatility> ConstantSwaptionVolatility::assemble(
    TermStructureBase base, BusinessDayConvention business_day_convention, Handle<Quote> volatility,
    VolatilityType volatility_type, bool register_quote, Real shift) {
    auto surface = std::make_shared<ConstantSwaptionVolatility>(Key{}, std::move(base), business_day_convention,
                                                                std::move(volatility), volatility_type, shift);
    // Registration has to follow construction and go through the surface's own members: both
    // parameters were moved from on the line above, and the updater must be that of the base the
    // surface now owns.
    if (register_quote) surface->volatility_.register_observer(surface->base_.updater());
    return surface;
}

// Stores its arguments and registers nothing, so a surface on a caller's quote must come from
// assemble to hear of its changes.
ConstantSwaptionVolatility::ConstantSwaptionVolatility(Key, TermStructureBase base,
                                                       BusinessDayConvention business_day_convention,
                                                       Handle<Quote> volatility, VolatilityType volatility_type,
                                                       Real shift)
    : base_(std::move(base)),
      volatility_(std::move(volatility)),
      shift_(shift),
      volatility_type_(volatility_type),
      convention_(business_day_convention) {}

// The three arguments are ignored: a surface made with 0.2 answers 0.2 everywhere.
Real ConstantSwaptionVolatility::volatility_impl(Real, Real, Real) const { return volatility_.current_link()->value(); }

Real ConstantSwaptionVolatility::shift_impl(Real, Real) const {
    // A normal type is turned away at the query, not at construction: the factories accept a shift
    // with it and store it unchecked.
    if (volatility_type_ == VolatilityType::Normal) fail_shift_of_normal();
    return shift_;
}

}  // namespace orvane
