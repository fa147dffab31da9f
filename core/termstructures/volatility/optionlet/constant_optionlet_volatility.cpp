/*
 * Serves a single optionlet volatility, held behind a quote handle, for every expiry and strike.
 * The builders differ in two choices: a fixed or moving reference date, and a plain number or a
 * caller's quote. The quote forms go through assemble, which adds the observer registration; the
 * number forms construct the surface directly. Volatility queries and smile sections both read the
 * handle through volatility_impl.
 */
#include "core/termstructures/volatility/optionlet/constant_optionlet_volatility.hpp"

#include <utility>

#include "core/error.hpp"
#include "core/quotes/simple_quote.hpp"
#include "core/termstructures/volatility/flat_smile_section.hpp"

namespace orvane {

// Key is a private type, so outside code has to use the builders, while the constructor stays
// public for make_shared. It does not register with the quote; assemble does that afterwards.
ConstantOptionletVolatility::ConstantOptionletVolatility(Key, TermStructureBase base,
                                                         BusinessDayConvention business_day_convention,
                                                         Handle<Quote> volatility, VolatilityType volatility_type,
                                                         Real displacement)
    : base_(std::move(base)),
      volatility_(std::move(volatility)),
      displacement_(displacement),
      volatility_type_(volatility_type),
      business_day_convention_(business_day_convention) {}

std::shared_ptr<ConstantOptionletVolatility> ConstantOptionletVolatility::make(
    Date reference_date, std::optional<Calendar> calendar, BusinessDayConvention business_day_convention,
    Real volatility, std::optional<DayCounter> day_counter, VolatilityType volatility_type, Real displacement) {
    // The private quote is not observed: nobody can change it.
    return std::make_shared<ConstantOptionletVolatility>(
        Key{}, TermStructureBase::with_reference_date(reference_date, std::move(calendar), std::move(day_counter)),
        business_day_convention, make_quote_handle(volatility), volatility_type, displacement);
}

std::shared_ptr<ConstantOptionletVolatility> ConstantOptionletVolatility::with_quote(
    Date reference_date, std::optional<Calendar> calendar, BusinessDayConvention business_day_convention,
    Handle<Quote> volatility, std::optional<DayCounter> day_counter, VolatilityType volatility_type,
    Real displacement) {
    // Going through assemble, and not straight to the constructor, is what makes the surface
    // observe the caller's quote.
    return assemble(TermStructureBase::with_reference_date(reference_date, std::move(calendar), std::move(day_counter)),
                    business_day_convention, std::move(volatility), volatility_type, displacement);
}

std::shared_ptr<ConstantOptionletVolatility> ConstantOptionletVolatility::moving(
    std::uint32_t settlement_days, Calendar calendar, BusinessDayConvention business_day_convention,
    Real volatility, std::optional<DayCounter> day_counter, VolatilityType volatility_type,
    std::shared_ptr<Settings> settings, Real displacement) {
    // The private quote needs no registration, yet the surface still moves: its base follows the
    // evaluation date in the settings.
    return std::make_shared<ConstantOptionletVolatility>(
        Key{},
        TermStructureBase::moving(settlement_days, std::move(calendar), std::move(day_counter), std::move(settings)),
        business_day_convention, make_quote_handle(volatility), volatility_type, displacement);
}

std::shared_ptr<ConstantOptionletVolatility> ConstantOptionletVolatility::moving_with_quote(
    std::uint32_t settlement_days, Calendar calendar, BusinessDayConvention business_day_convention,
    Handle<Quote> volatility, std::optional<DayCounter> day_counter, VolatilityType volatility_type,
    std::shared_ptr<Settings> settings, Real displacement) {
    return assemble(
        TermStructureBase::moving(settlement_days, std::move(calendar), std::move(day_counter), std::move(settings)),
        business_day_convention, std::move(volatility), volatility_type, displacement);
}

// Takes the base ready built, so fixed and moving reference dates share one registration step.
std::shared_ptr<ConstantOptionletVolatility> ConstantOptionletVolatility::assemble(
    TermStructureBase base, BusinessDayConvention business_day_convention, Handle<Quote> volatility,
    VolatilityType volatility_type, Real displacement) {
    auto surface = std::make_shared<ConstantOptionletVolatility>(Key{}, std::move(base), business_day_convention,
                                                                 std::move(volatility), volatility_type,
                                                                 displacement);
    // Registration uses the surface's own members, since both parameters have been moved from by
    // this point. Without it, a quote change would still show in the next query but would not
    // reach the surface's observers.
    surface->volatility_.register_observer(surface->base_.updater());
    return surface;
}

// Reading through the handle at each call means a changed or relinked quote is used at once, with
// nothing cached here.
Real ConstantOptionletVolatility::volatility_impl(Real, Real) const { return volatility_.current_link()->value(); }

std::shared_ptr<SmileSection> ConstantOptionletVolatility::smile_section_impl(Real option_time) const {
    const std::optional<DayCounter>& day_counter = base_.day_counter();
    // The builders accept a missing day counter because volatility_impl needs none; the flat
    // section does, so its absence is refused here.
    ORV_REQUIRE(day_counter.has_value(), "missing optionlet day counter");
    // The strike of 0.0 is a filler, as volatility_impl ignores both arguments. The section
    // receives a plain number, so it keeps its level: if the quote goes from 0.20 to 0.25 after
    // this call, the section stays at 0.20 while the surface answers 0.25.
    const Real volatility = volatility_impl(option_time, 0.0);
    return FlatSmileSection::with_exercise_time(option_time, volatility, *day_counter, std::nullopt,
                                                volatility_type_, displacement_);
}

}  // namespace orvane
