/*
 * Implements a credit curve with a single hazard rate h, read from a quote when a value is asked
 * for. The factories assemble a fixed or moving base, add jumps if wanted, and all end in the one
 * constructor, which ties the rate quote to the base's updater. Those taking a plain number wrap
 * it in a quote and delegate to the quote versions. Survival, density and hazard rate all obtain h
 * through hazard_rate_value, so the rate is validated at query time and not when the curve is
 * built.
 */
#include "core/termstructures/credit/flat_hazard_rate.hpp"

#include <cmath>
#include <limits>
#include <utility>

#include "core/error.hpp"
#include "core/quotes/simple_quote.hpp"
#include "core/settings.hpp"

namespace orvane {

std::shared_ptr<FlatHazardRate> FlatHazardRate::make(Date reference_date, Handle<Quote> hazard_rate,
                                                     DayCounter day_counter) {
    // make_shared needs a public constructor; the private Key argument still confines construction
    // to the factories. The two nullopt values mean no calendar and no jumps.
    return std::make_shared<FlatHazardRate>(
        Key(), TermStructureBase::with_reference_date(reference_date, std::nullopt, std::move(day_counter)),
        std::move(hazard_rate), std::nullopt);
}

std::shared_ptr<FlatHazardRate> FlatHazardRate::with_rate(Date reference_date, DayCounter day_counter, Real rate) {
    return make(reference_date, make_quote_handle(rate), std::move(day_counter));
}

std::shared_ptr<FlatHazardRate> FlatHazardRate::with_jumps(Date reference_date, Handle<Quote> hazard_rate,
                                                           DayCounter day_counter, std::vector<Handle<Quote>> jumps,
                                                           std::vector<Date> jump_dates) {
    TermStructureBase base = TermStructureBase::with_reference_date(reference_date, std::nullopt, std::move(day_counter));
    // The jumps must be built before the base is moved into the curve, because they read its
    // reference date and register its updater.
    DefaultProbabilityJumps built = DefaultProbabilityJumps::make(base, std::move(jumps), std::move(jump_dates));
    return std::make_shared<FlatHazardRate>(Key(), std::move(base), std::move(hazard_rate), std::move(built));
}

std::shared_ptr<FlatHazardRate> FlatHazardRate::moving(std::uint32_t settlement_days, Calendar calendar,
                                                       Handle<Quote> hazard_rate, DayCounter day_counter,
                                                       std::shared_ptr<Settings> settings) {
    return std::make_shared<FlatHazardRate>(
        Key(),
        TermStructureBase::moving(settlement_days, std::move(calendar), std::move(day_counter), std::move(settings)),
        std::move(hazard_rate), std::nullopt);
}

std::shared_ptr<FlatHazardRate> FlatHazardRate::moving_with_rate(std::uint32_t settlement_days, Calendar calendar,
                                                                 DayCounter day_counter,
                                                                 std::shared_ptr<Settings> settings, Real rate) {
    return moving(settlement_days, std::move(calendar), make_quote_handle(rate), std::move(day_counter),
                  std::move(settings));
}

std::shared_ptr<FlatHazardRate> FlatHazardRate::moving_with_jumps(std::uint32_t settlement_days, Calendar calendar,
                                                                  Handle<Quote> hazard_rate, DayCounter day_counter,
                                                                  std::shared_ptr<Settings> settings,
                                                                  std::vector<Handle<Quote>> jumps,
                                                                  std::vector<Date> jump_dates) {
    TermStructureBase base =
        TermStructureBase::moving(settlement_days, std::move(calendar), std::move(day_counter), std::move(settings));
    // Automatic dates stay as computed here although the reference date moves: built with a
    // reference date in 2024, two jumps remain at the ends of 2024 and 2025.
    DefaultProbabilityJumps built = DefaultProbabilityJumps::make(base, std::move(jumps), std::move(jump_dates));
    return std::make_shared<FlatHazardRate>(Key(), std::move(base), std::move(hazard_rate), std::move(built));
}

// The body works on the members, as the parameters have already been moved from.
FlatHazardRate::FlatHazardRate(Key, TermStructureBase base, Handle<Quote> hazard_rate,
                               std::optional<DefaultProbabilityJumps> jumps)
    : jumps_(std::move(jumps)), base_(std::move(base)), hazard_rate_(std::move(hazard_rate)) {
    // Nothing is cached: the base's updater only passes the news on (and
    // drops a moving reference date, which is recomputed cheaply).
    hazard_rate_.register_observer(base_.updater());
}

// The formula holds at any time, so only the date type limits the range.
Date FlatHazardRate::max_date() const { return Date::from_serial(Date::MAX_SERIAL); }

Real FlatHazardRate::hazard_rate_value() const {
    // Zero is accepted and gives survival 1 throughout. Infinity is refused because at t = 0 the
    // exponent would be infinity times zero, which is NaN.
    const Real h = hazard_rate_.current_link()->value();
    // Written so that NaN fails too: a negative rate makes survival exceed 1.
    ORV_REQUIRE(h >= 0.0 && h < std::numeric_limits<Real>::infinity(),
                "hazard rate must be finite and nonnegative, not {}", h);
    return h;
}

Real FlatHazardRate::survival_probability_impl(Real t) const {
    const Real h = hazard_rate_value();
    // For h = 0.02 and t = 5 this is exp(-0.1), about 0.905.
    return std::exp(-h * t);
}

Real FlatHazardRate::default_density_impl(Real t) const {
    const Real h = hazard_rate_value();
    // This is minus the derivative of survival: about 0.0181 for h = 0.02 and t = 5.
    return h * std::exp(-h * t);
}

// Returning h directly avoids the inherited ratio, which would report 0 once the exponential
// underflows, as it does in double precision for h = 10 and t = 100.
Real FlatHazardRate::hazard_rate_impl(Real) const { return hazard_rate_value(); }

}  // namespace orvane
