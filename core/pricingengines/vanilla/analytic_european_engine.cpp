/*
 * Values a European option in closed form: it checks the arguments, reads variance, discounts and
 * spot from the process, and feeds the forward, standard deviation and discount to one Black
 * calculator that yields the price and the greeks. The greeks are gathered in locals and the
 * results are written at the end, so a calculator or curve that throws midway leaves no
 * half-filled set. Theta is the exception, since its failure is caught and carried on as an absent
 * value.
 */
#include "core/pricingengines/vanilla/analytic_european_engine.hpp"

#include <cmath>
#include <optional>
#include <utility>

#include "core/error.hpp"
#include "core/instruments/exercise.hpp"
#include "core/instruments/payoffs.hpp"
#include "core/pricingengines/black_calculator.hpp"
#include "core/pricingengines/vanilla/no_arbitrage_bounds.hpp"
#include "core/time/date.hpp"
#include "core/time/day_counter.hpp"
#include "core/types.hpp"
#include "support/assert.hpp"

namespace orvane {

AnalyticEuropeanEngine::AnalyticEuropeanEngine(std::shared_ptr<GeneralizedBlackScholesProcess> process)
    : process_(std::move(process)) {
    // Tests the member because the parameter has already been moved from, and must precede
    // observe, which dereferences it.
    ORV_ASSERT(process_ != nullptr, "an analytic European engine needs a process");
    observe(*process_);
}

std::shared_ptr<AnalyticEuropeanEngine> AnalyticEuropeanEngine::make(
    std::shared_ptr<GeneralizedBlackScholesProcess> process) {
    return std::make_shared<AnalyticEuropeanEngine>(std::move(process));
}

void AnalyticEuropeanEngine::calculate() {
    const Exercise* exercise = arguments_.exercise.get();
    ORV_REQUIRE(exercise != nullptr, "no exercise given");
    ORV_REQUIRE(exercise->exercise_type() == ExerciseType::European, "not an European option");
    const StrikedTypePayoff* payoff = arguments_.payoff.get();
    ORV_REQUIRE(payoff != nullptr, "no payoff given");
    const Date expiry = exercise->last_date();

    // These local shared pointers keep the linked curves and surface alive for the whole
    // valuation, and every later figure is read from the same three objects.
    const std::shared_ptr<YieldTermStructure> risk_free = process_->risk_free_rate().current_link();
    const std::shared_ptr<YieldTermStructure> dividend = process_->dividend_yield().current_link();
    const std::shared_ptr<BlackVolTermStructure> volatility = process_->black_volatility().current_link();

    const Real strike = payoff->strike();
    // Total variance up to expiry, not a yearly rate, looked up at the option's own strike so that
    // a smile in the surface enters the price.
    const Real variance = volatility->black_variance_date(expiry, strike, false);
    const Real dividend_discount = dividend->discount_date(expiry, false);
    const Real risk_free_discount = risk_free->discount_date(expiry, false);

    const Real spot = process_->state_variable().current_link()->value();
    ORV_REQUIRE(spot > 0.0, "negative or null underlying given");  // a NaN spot fails too
    // Spot 100 with a dividend discount of 0.98 and a risk-free discount of 0.95 gives a forward
    // of about 103.16.
    const Real forward = spot * dividend_discount / risk_free_discount;

    // The calculator takes a standard deviation, hence the root: a total variance of 0.04 goes in
    // as 0.2.
    const BlackCalculator black =
        BlackCalculator::with_striked_payoff(*payoff, forward, std::sqrt(variance), risk_free_discount);

    // The calculator was built from the forward alone, so the sensitivities to spot need the spot
    // passed in.
    const Real delta = black.delta(spot);
    const Real delta_forward = black.delta_forward();
    const Real elasticity = black.elasticity(spot);
    const Real gamma = black.gamma(spot);

    const DayCounter risk_free_day_counter = risk_free->require_day_counter();
    const DayCounter dividend_day_counter = dividend->require_day_counter();
    const Real t_rho = risk_free_day_counter.year_fraction(risk_free->reference_date(), expiry);
    const Real rho = black.rho(t_rho);
    const Real t_dividend = dividend_day_counter.year_fraction(dividend->reference_date(), expiry);
    const Real dividend_rho = black.dividend_rho(t_dividend);

    // This time also turns total variance back into a volatility below: 0.08 over t = 2 gives
    // sqrt(0.04) = 0.2.
    const Real t = volatility->time_from_reference(expiry);
    const Real vega = black.vega(t);

    std::optional<Real> theta;
    // Only CoreError is absorbed; another exception type still leaves the method.
    try {
        theta = black.theta(spot, t);
    } catch (const CoreError&) {
        // Theta is the one figure the engine may leave out.
    }
    const Real strike_sensitivity = black.strike_sensitivity();
    // At t = 0 the quotient is 0/0; its limit is the surface's own volatility
    // at the exercise date and strike.
    const Real implied_volatility =
        t == 0.0 ? volatility->black_vol_date(expiry, strike, false) : std::sqrt(variance / t);

    // The closed form's rounding can leave a worthless option a few ulps below
    // zero ((K - S) 2^-53 for a far out-of-the-money put) and a deep one below
    // its discounted intrinsic value: the price is put on the bound it passed,
    // as the Fourier engines do.
    const NoArbitrageBounds bounds = NoArbitrageBounds::of(payoff->option_type(), spot * dividend_discount,
                                                           strike * risk_free_discount);
    // Both legs are discounted before they form the bounds: 98 for the spot and 104.5 for the
    // strike mean a put is worth at least 6.5.
    results_.npv = bounds.snap(black.value());
    results_.delta = delta;
    results_.gamma = gamma;
    results_.theta = theta;
    results_.vega = vega;
    results_.rho = rho;
    results_.dividend_rho = dividend_rho;
    results_.itm_cash_probability = black.cum_d2();
    results_.delta_forward = delta_forward;
    results_.elasticity = elasticity;
    // Calendar days: a yearly theta of -7.3 becomes -0.02 a day, and an absent theta stays absent
    // instead of turning into zero.
    results_.theta_per_day = theta ? std::optional<Real>(*theta / 365.0) : std::nullopt;
    results_.strike_sensitivity = strike_sensitivity;

    results_.set_additional("spot", spot);
    results_.set_additional("dividendDiscount", dividend_discount);
    results_.set_additional("riskFreeDiscount", risk_free_discount);
    results_.set_additional("forward", forward);
    results_.set_additional("strike", payoff->strike());
    results_.set_additional("volatility", implied_volatility);
    results_.set_additional("timeToExpiry", t);
}

}  // namespace orvane
