/*
 * Answers Black volatility and variance queries from a single quote, whatever the time and strike.
 * Both factories end in the same constructor; they differ in whether the quote is wired to the
 * surface's observers. Variance goes through the volatility method, so both answers read the quote
 * at query time and no value is cached.
 */
#include "core/termstructures/volatility/black_constant_vol.hpp"

#include <utility>

#include "core/quotes/simple_quote.hpp"

namespace orvane {

std::shared_ptr<BlackConstantVol> BlackConstantVol::make(Date reference_date, std::optional<Calendar> calendar,
                                                         Real volatility, DayCounter day_counter) {
    // The private quote is not observed: nobody can change it.
    return std::make_shared<BlackConstantVol>(
        TermStructureBase::with_reference_date(reference_date, std::move(calendar), std::move(day_counter)),
        make_quote_handle(volatility));
}

std::shared_ptr<BlackConstantVol> BlackConstantVol::with_quote(Date reference_date, std::optional<Calendar> calendar,
                                                               Handle<Quote> volatility, DayCounter day_counter) {
    auto surface = std::make_shared<BlackConstantVol>(
        TermStructureBase::with_reference_date(reference_date, std::move(calendar), std::move(day_counter)),
        std::move(volatility));
    // Must follow construction: the updater has to come from the base_ the surface now owns, since
    // the temporary base was moved into it.
    surface->volatility_.register_observer(surface->base_.updater());
    return surface;
}

BlackConstantVol::BlackConstantVol(TermStructureBase base, Handle<Quote> volatility)
    : base_(std::move(base)), volatility_(std::move(volatility)) {}

Real BlackConstantVol::black_vol_impl(Real, Real) const { return volatility_.current_link()->value(); }

Real BlackConstantVol::black_variance_impl(Real t, Real strike) const {
    // A volatility of 0.2 at t = 2 gives 2 * 0.04 = 0.08.
    const Real vol = black_vol_impl(t, strike);
    ensure_finite_volatility(vol);
    return t * (vol * vol);
}

}  // namespace orvane
