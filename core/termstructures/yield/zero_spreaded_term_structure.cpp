/*
 * Adds a quoted spread to another curve's zero rate and hands the result back as a continuous
 * yield, which the base class turns into a discount factor. Dates, range and day counter are
 * forwarded to the linked curve at each call, so relinking the handle takes effect at once. The
 * extrapolation flag is the exception: it is copied into the shared base at construction and again
 * on each notification from either handle.
 */
#include "core/termstructures/yield/zero_spreaded_term_structure.hpp"

#include <utility>

#include "core/time/interest_rate.hpp"

namespace orvane {

namespace zero_spreaded_detail {

// Copies the underlying curve's extrapolation flag; an empty handle leaves it.
void sync_extrapolation(const TermStructureBase& base, const Handle<YieldTermStructure>& curve) {
    if (curve.is_empty()) return;
    const bool allows = curve.current_link()->allows_extrapolation();
    base.set_extrapolate(allows);
}

}  // namespace zero_spreaded_detail

std::shared_ptr<ZeroSpreadedTermStructure> ZeroSpreadedTermStructure::with_compounding(
    Handle<YieldTermStructure> curve, Handle<Quote> spread, Compounding compounding, Frequency frequency) {
    return std::make_shared<ZeroSpreadedTermStructure>(Key(), std::move(curve), std::move(spread), compounding,
                                                       frequency);
}

ZeroSpreadedTermStructure::ZeroSpreadedTermStructure(Key, Handle<YieldTermStructure> curve, Handle<Quote> spread,
                                                     Compounding compounding, Frequency frequency)
    : base_(std::make_shared<const TermStructureBase>(TermStructureBase::assemble(
          std::nullopt, std::nullopt, std::nullopt, nullptr, false, std::nullopt))),
      curve_(std::move(curve)),
      spread_(std::move(spread)),
      compounding_(compounding),
      frequency_(frequency) {
    // Observers hear only later notifications, so the flag needs this first copy.
    zero_spreaded_detail::sync_extrapolation(*base_, curve_);
    // Either handle's notification re-copies the flag, then reaches this
    // structure's observers through its updater.
    extrapolation_observer_ = ResetThenNotify::delivering(
        base_->updater(), [base = base_, curve = curve_] { zero_spreaded_detail::sync_extrapolation(*base, curve); });
    // The callback holds its own copies of the base pointer and the curve handle instead of this,
    // so it does not depend on the structure's address or lifetime. Registration comes after it is
    // fully built.
    curve_.register_observer(extrapolation_observer_);
    spread_.register_observer(extrapolation_observer_);
}

std::optional<DayCounter> ZeroSpreadedTermStructure::day_counter() const {
    if (curve_.is_empty()) return std::nullopt;
    return curve_.current_link()->day_counter();
}

std::shared_ptr<Settings> ZeroSpreadedTermStructure::followed_settings() const {
    return orvane::followed_settings(curve_);
}

Date ZeroSpreadedTermStructure::reference_date() const { return curve_.current_link()->reference_date(); }

Real ZeroSpreadedTermStructure::max_time() const { return curve_.current_link()->max_time(); }

Date ZeroSpreadedTermStructure::max_date() const {
    if (curve_.is_empty()) return Date();
    return curve_.current_link()->max_date();
}

Real ZeroSpreadedTermStructure::zero_yield_impl(Real t) const {
    // Passes true because the range check belongs to this structure's own discount(), which has
    // already run under its own flag; the underlying curve must not refuse the time again.
    const InterestRate zero = curve_.current_link()->zero_rate(t, compounding_, frequency_, true);
    const Real s = spread_.current_link()->value();
    // The spread is added in the structure's compounding, not to a continuous yield. A simple 4%
    // plus 1% at t = 1 compounds to 1.05, which gives a continuous yield of ln(1.05), about 4.88%.
    const InterestRate spreaded(zero.day_counter(), zero.compounding(), zero.frequency(), zero.rate() + s);
    const Real compound = spreaded.compound_factor(t);
    return InterestRate::implied_rate(zero.day_counter(), Compounding::Continuous, Frequency::NoFrequency, compound,
                                      t)
        .rate();
}

}  // namespace orvane
