/*
 * Discounts at one compounded rate that is built from a quote on demand and kept until a
 * notification empties the cell. The factories differ in how they fix the reference date and where
 * the quote comes from, and all end in the same constructor, which ties the quote to the cell and
 * to the curve's observers. Discount and flat-rate queries both fill the cell first, so they share
 * one rate and fail alike.
 */
#include "core/termstructures/yield/flat_forward.hpp"

#include <cmath>
#include <utility>

#include "core/error.hpp"
#include "core/quotes/simple_quote.hpp"
#include "core/settings.hpp"

namespace orvane {

std::shared_ptr<FlatForward> FlatForward::make(Date reference_date, Handle<Quote> quote, DayCounter day_counter,
                                               Compounding compounding, Frequency frequency) {
    return std::make_shared<FlatForward>(
        TermStructureBase::with_reference_date(reference_date, std::nullopt, std::move(day_counter)),
        std::move(quote), compounding, frequency);
}

std::shared_ptr<FlatForward> FlatForward::with_rate(Date reference_date, Real rate, DayCounter day_counter,
                                                    Compounding compounding, Frequency frequency) {
    return make(reference_date, make_quote_handle(rate), std::move(day_counter), compounding, frequency);
}

std::shared_ptr<FlatForward> FlatForward::moving_with_rate(std::uint32_t settlement_days, Calendar calendar,
                                                           DayCounter day_counter, Compounding compounding,
                                                           Frequency frequency, std::shared_ptr<Settings> settings,
                                                           Real rate) {
    return std::make_shared<FlatForward>(
        TermStructureBase::moving(settlement_days, std::move(calendar), std::move(day_counter), std::move(settings)),
        make_quote_handle(rate), compounding, frequency);
}

// The callback captures the shared cell by value, not the curve, so emptying the rate needs no
// pointer back to this object.
FlatForward::FlatForward(TermStructureBase base, Handle<Quote> quote, Compounding compounding, Frequency frequency)
    : base_(std::move(base)),
      quote_(std::move(quote)),
      rate_(shared_mut(std::optional<InterestRate>())),
      compounding_(compounding),
      frequency_(frequency) {
    // The rate is dropped before the notification moves on to the curve's
    // observers (through the updater, which also resets a moving date).
    quote_observer_ =
        ResetThenNotify::delivering(base_.updater(), [rate = rate_] { rate->borrow_mut()->reset(); });
    // Registering with the handle, not with the quote it now links to, lets a relink empty the
    // cell as well.
    quote_.register_observer(quote_observer_);
}

// A flat rate has no last node, so the limit is the largest date the type can hold.
Date FlatForward::max_date() const { return Date::from_serial(Date::MAX_SERIAL); }

InterestRate FlatForward::build_rate() const {
    // Neither the quote nor the cell is held while the other is used.
    const Real value = quote_.current_link()->value();
    // A NaN rate would make every discount NaN, an infinite one 0 or infinity.
    ORV_REQUIRE(std::isfinite(value), "flat forward rate must be finite, not {}", value);
    return InterestRate(require_day_counter(), compounding_, frequency_, value);
}

void FlatForward::cache_rate() const {
    if (rate_->borrow()->has_value()) return;
    // If building throws, the cell stays empty, so the next query reads the quote again instead of
    // meeting a half-filled cache.
    InterestRate rate = build_rate();
    *rate_->borrow_mut() = std::move(rate);
}

Real FlatForward::discount_impl(Real t) const {
    cache_rate();
    // The cell holds a value here, because cache_rate either fills it or throws. At 5% compounded
    // annually, t = 2 gives 1 / 1.1025, about 0.907.
    const auto rate = rate_->borrow();
    return 1.0 / (*rate)->compound_factor(t);
}

std::optional<InterestRate> FlatForward::flat_rate() const {
    cache_rate();
    return *rate_->borrow();
}

}  // namespace orvane
