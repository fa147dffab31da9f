/*
 * Turns the model's current parameters and curves into one discounted option value. The
 * calculation checks the contract, copies the model state out, and asks ApHelper for two matching
 * pieces: a call price known in closed form and the integrand of the correction to it. Their sum
 * is an undiscounted call; a put follows by parity. The no-arbitrage bounds then decide whether
 * the value is stored or refused, and the finest rule is tried just to choose the wording of a
 * refusal.
 */
#include "core/pricingengines/vanilla/analytic_heston_engine.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <typeinfo>
#include <utility>

#include "core/error.hpp"
#include "core/instruments/exercise.hpp"
#include "core/instruments/payoffs.hpp"
#include "core/pricingengines/vanilla/no_arbitrage_bounds.hpp"
#include "core/termstructures/yield/yield_term_structure.hpp"
#include "core/time/date.hpp"
#include "support/assert.hpp"

namespace orvane {

namespace {

// Runs inside the constructor's initializer list, so an excessive order is refused before a rule
// of that size is requested.
GaussianQuadrature analytic_heston_rule(std::size_t order) {
    ORV_REQUIRE(order <= AnalyticHestonEngine::MAX_INTEGRATION_ORDER,
                "maximum integration order ({}) exceeded: got {}", AnalyticHestonEngine::MAX_INTEGRATION_ORDER,
                order);
    return GaussianQuadrature::shared_laguerre(order);
}

}  // namespace

AnalyticHestonEngine::AnalyticHestonEngine(std::shared_ptr<Cell<HestonModel>> model, std::size_t integration_order)
    : model_(std::move(model)), quadrature_(analytic_heston_rule(integration_order)) {
    // Tests the member because the parameter has been moved from, and comes before observe, which
    // dereferences it.
    ORV_ASSERT(model_ != nullptr, "an analytic Heston engine needs a model");
    observe(*model_);
}

std::shared_ptr<AnalyticHestonEngine> AnalyticHestonEngine::make(std::shared_ptr<Cell<HestonModel>> model,
                                                                 std::size_t integration_order) {
    return std::make_shared<AnalyticHestonEngine>(std::move(model), integration_order);
}

// The two quantities compared are -Re(phi_) and Re(psi_) of ApHelper's asymptotic control variate:
// how fast it decays in u and the log of its size at u = 0. Keep the formulas in step with that
// constructor.
ApHelper::ControlVariate AnalyticHestonEngine::optimal_control_variate(Real t, Real v0, Real kappa, Real theta,
                                                                       Real sigma, Real rho) noexcept {
    const Real v = v0 + kappa * theta * t;
    // With t = 1, v0 = theta = 0.04, kappa = 1 and rho = 0, v is 0.08. At sigma = 1 the second
    // quantity is (0.08 + 0.04 ln 4) / 1 = 0.135, so the contour is angled; at sigma = 2 it is
    // 0.034 and v / sigma is 0.04, so the asymptotic form is taken.
    if (t > 0.15 && v / sigma * std::sqrt(1.0 - rho * rho) < 0.15 &&
        ((kappa - rho * sigma / 2.0) * v + kappa * theta * std::log(4.0 * (1.0 - rho * rho))) / (sigma * sigma) <
            0.1) {
        return ApHelper::ControlVariate::AsymptoticChF;
    }
    return ApHelper::ControlVariate::AngledContour;
}

bool AnalyticHestonEngine::finest_rule_prices(const ApHelper& helper, Real c, Real t, Real forward, Real strike,
                                              Real discount, OptionType type, const NoArbitrageBounds& bounds) {
    // Written as a negated >= so that a NaN deviation also returns false. For one day (t = 1/365),
    // v_avg = 0.04 gives 0.0105 and goes on, while 0.03 gives 0.0091 and stops here.
    if (!(std::sqrt(helper.v_avg() * t) >= SHORTEST_RESOLVED_DEVIATION)) return false;
    const Real integral = GaussianQuadrature::shared_laguerre(MAX_INTEGRATION_ORDER).integrate(
        [&helper](Real u) { return helper.evaluate(u); });
    const Real call = c + forward / std::numbers::pi * integral;
    // Must stay the same formula as in calculate(), or the remedy named would be judged on a
    // different price.
    const Real value = type == OptionType::Call ? discount * call : discount * (call - (forward - strike));
    return bounds.admits(value);
}

bool AnalyticHestonEngine::finest_rule_prices(const HestonChf& chf, Real t, Real forward, Real strike, Real discount,
                                              OptionType type, const NoArbitrageBounds& bounds) {
    // The -0.5 equals the engine's own alpha_, so the answer holds for an AnalyticHestonEngine
    // given the same inputs.
    const ApHelper helper(optimal_control_variate(t, chf.v0, chf.kappa, chf.theta, chf.sigma, chf.rho), chf, t,
                          forward, strike, -0.5);
    return finest_rule_prices(helper, helper.control_variate_value(), t, forward, strike, discount, type, bounds);
}

void AnalyticHestonEngine::calculate() {
    const Exercise* exercise = arguments_.exercise.get();
    ORV_REQUIRE(exercise != nullptr, "no exercise given");
    ORV_REQUIRE(exercise->exercise_type() == ExerciseType::European, "not an European option");
    const StrikedTypePayoff* payoff = arguments_.payoff.get();
    ORV_REQUIRE(payoff != nullptr, "no payoff given");
    // Compares the exact dynamic type, so a class derived from PlainVanillaPayoff is refused too.
    // The null check above must come first, since typeid of a dereferenced null pointer throws.
    ORV_REQUIRE(typeid(*payoff) == typeid(PlainVanillaPayoff), "non plain vanilla payoff given");

    const Real strike = payoff->strike();
    const OptionType type = payoff->option_type();
    const Date d = exercise->last_date();

    // Copied out so that no borrow of the model is held while curves and
    // quotes are read.
    HestonChf chf{};
    std::shared_ptr<HestonProcess> process;
    {
        const auto model = model_->borrow();
        chf = HestonChf{model->kappa(), model->theta(), model->sigma(), model->rho(), model->v0()};
        // The shared pointer keeps the process alive after the borrow ends.
        process = model->process();
    }

    const Real spot = process->s0().current_link()->value();
    ORV_REQUIRE(spot > 0.0, "negative or null underlying given");

    const std::shared_ptr<YieldTermStructure> risk_free = process->risk_free_rate().current_link();
    // The forward takes both discount factors at the date d, while the final price is discounted
    // at the time t.
    const Real dq = process->dividend_yield().current_link()->discount_date(d, false);
    const Real dr = risk_free->discount_date(d, false);
    const Real t = process->time(d);
    const Real discount = risk_free->discount(t, false);
    const Real forward = spot * dq / dr;
    // Has to return before the ApHelper is built: its average variance divides by kappa t, which
    // at t = 0 is 0/0.
    if (t == 0.0) {
        // at its expiry (a 30/360 month end counts no time): the payoff, as
        // the Black-Scholes engines price it
        results_.npv = dr * std::max(type == OptionType::Call ? forward - strike : strike - forward, 0.0);
        return;
    }

    const ApHelper helper(optimal_control_variate(t, chf.v0, chf.kappa, chf.theta, chf.sigma, chf.rho), chf, t,
                          forward, strike, alpha_);
    const Real c = helper.control_variate_value();
    const Real integral = quadrature_.integrate([&helper](Real u) { return helper.evaluate(u); });

    const Real call = c + forward / std::numbers::pi * integral;
    // Put-call parity on undiscounted amounts: with forward 105, strike 100 and a call of 8, the
    // put is 8 - 5 = 3, then discounted.
    const Real value = type == OptionType::Call ? discount * call : discount * (call - (forward - strike));
    // A zero strike or an overflowing integrand would otherwise be a NaN price
    // reported as a success.
    ORV_REQUIRE(std::isfinite(value), "nonfinite analytic Heston price");

    // A fixed-order rule can miss an integrand that decays slowly (expiries of
    // days, low variance): a value it leaves outside what any price may be by
    // more than the rule's accuracy is refused, one within it put on the
    // bound. The refusal names the finest rule where that prices the option,
    // else the COS engine, whose expansion follows the density's own width.
    const NoArbitrageBounds bounds =
        NoArbitrageBounds::of(type, discount * forward, discount * strike, RELATIVE_ACCURACY);
    if (!bounds.admits(value)) [[unlikely]] {
        // At the maximum order the finest rule is the one that has just failed, so it is not run
        // again. The helper and c can be reused because neither depends on the quadrature order.
        if (quadrature_.order() < MAX_INTEGRATION_ORDER &&
            finest_rule_prices(helper, c, t, forward, strike, discount, type, bounds))
            throw NoArbitrageRefusal(ORV_ERROR("analytic Heston value {} is outside the no-arbitrage bounds [{}, {}]: "
                                               "raise the integration order (now {}, at most {})",
                                               value, bounds.lower, bounds.upper, quadrature_.order(),
                                               MAX_INTEGRATION_ORDER),
                                     value, bounds);
        throw NoArbitrageRefusal(ORV_ERROR("analytic Heston value {} is outside the no-arbitrage bounds [{}, {}]: use "
                                           "the COS Heston engine",
                                           value, bounds.lower, bounds.upper),
                                 value, bounds);
    }
    // The result is written last, so a refused value never reaches npv.
    results_.npv = bounds.snap(value);
}

}  // namespace orvane
