/*
 * Turns an option's arguments and a Heston process into one flat set of checked numbers, so that a
 * pricing formula need not go back to a curve or quote. from_process goes through the contract,
 * then the curves, then the numbers, and the first failed check ends it. expiry_value works from
 * the finished struct alone.
 */
#include "core/pricingengines/vanilla/heston_market.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <typeinfo>

#include "core/error.hpp"
#include "core/instruments/exercise.hpp"
#include "core/instruments/payoffs.hpp"
#include "core/termstructures/yield/yield_term_structure.hpp"
#include "core/time/date.hpp"

namespace orvane {

namespace {

// Finite and above zero; subnormals count as positive.
bool positive_finite(Real x) noexcept { return std::isfinite(x) && x > 0.0; }

}  // namespace

HestonMarket HestonMarket::from_process(const OptionArguments& arguments, const HestonProcess& process) {
    const Exercise* exercise = arguments.exercise.get();
    ORV_REQUIRE(exercise != nullptr, "no exercise given");
    ORV_REQUIRE(exercise->exercise_type() == ExerciseType::European, "not an European option");
    const StrikedTypePayoff* payoff = arguments.payoff.get();
    ORV_REQUIRE(payoff != nullptr, "no payoff given");
    // Exact types are compared, so an object of a class derived from PlainVanillaPayoff would be
    // refused too.
    ORV_REQUIRE(typeid(*payoff) == typeid(PlainVanillaPayoff), "non plain vanilla payoff given");

    const Date d = exercise->last_date();
    ORV_REQUIRE(d != Date(), "non-null exercise date required");
    const std::shared_ptr<YieldTermStructure> risk_free = process.risk_free_rate().current_link();
    ORV_REQUIRE(risk_free->reference_date() != Date(), "non-null curve reference dates required");
    const std::shared_ptr<YieldTermStructure> dividend = process.dividend_yield().current_link();
    ORV_REQUIRE(dividend->reference_date() != Date(), "non-null curve reference dates required");

    const Real t = process.time(d);
    const Real spot = process.s0().current_link()->value();
    const Real dr = risk_free->discount_date(d, false);
    const Real dq = dividend->discount_date(d, false);

    const Real strike = payoff->strike();
    ORV_REQUIRE(positive_finite(spot), "positive finite underlying required");
    ORV_REQUIRE(positive_finite(strike), "positive finite strike required");
    // t = 0 is an option at its expiry (a 30/360 month end counts no time);
    // only a negative or non-finite time is refused.
    ORV_REQUIRE(std::isfinite(t) && t >= 0.0, "positive finite maturity required");
    ORV_REQUIRE(positive_finite(dr) && positive_finite(dq), "positive finite discounts required");
    // Spot 100 with Dq 0.99 and Dr 0.9 gives 110. Valid inputs can still overflow or round to zero
    // here, hence the check that follows.
    const Real forward = spot * dq / dr;
    ORV_REQUIRE(positive_finite(forward), "positive finite forward required");

    // Filled by position: two swapped Reals would compile unnoticed.
    return HestonMarket{process.kappa(), process.theta(), process.sigma(), process.rho(), process.v0(),
                        t, dr, forward, strike, payoff->option_type()};
}

// Does not look at maturity, so the caller must know it is 0. With D 0.9, F 110 and K 100 a call
// gives 9, a put 0.
Real HestonMarket::expiry_value() const noexcept {
    return discount * std::max(type == OptionType::Call ? forward - strike : strike - forward, 0.0);
}

}  // namespace orvane
