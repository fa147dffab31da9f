/*
 * Prices a European plain-vanilla option under a jump diffusion as a Poisson-weighted series of
 * Black prices, one term for each number of jumps n. read_inputs takes one checked snapshot of the
 * market, conditional_term turns it into the Black figures given n jumps, and calculate weights
 * and adds them until both the last term and a bound on the remaining ones are small enough. The
 * factorial and the previous weight are carried from term to term, so n must rise from 0 in steps
 * of one. The results are written after convergence, so a failed calculation stores none.
 */
#include "core/pricingengines/vanilla/jump_diffusion_engine.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <typeinfo>
#include <utility>

#include "core/error.hpp"
#include "core/instruments/exercise.hpp"
#include "core/instruments/payoffs.hpp"
#include "core/math/gamma_function.hpp"
#include "core/pricingengines/black_calculator.hpp"
#include "core/time/date.hpp"
#include "core/time/day_counter.hpp"
#include "support/assert.hpp"

namespace orvane {

namespace jump_diffusion_detail {

// 2^-52: a sum this small counts as 1 in the relative-change test.
constexpr Real TINY = 2.220446049250313e-16;
// Below this n the factorial is an exact running product.
constexpr std::uint32_t LOG_GAMMA_FROM = 28;

// What one calculation reads from the market and the process.
struct Inputs {
    OptionType type;
    Real strike;
    Real spot;
    JumpParameters jumps;
    Real variance;        // Black variance to expiry at the strike
    Real t;               // the volatility's time to expiry
    Real risk_free_discount;
    Real dividend_discount;
    Real tr;              // the risk-free curve's time to expiry
    Real tq;              // the dividend curve's time to expiry
};

// The running sums of the series, in the order of the results.
struct Sums {
    Real value = 0.0;
    Real delta = 0.0;
    Real gamma = 0.0;
    Real theta = 0.0;
    Real vega = 0.0;
    Real rho = 0.0;
    Real dividend_rho = 0.0;

    [[nodiscard]] bool finite() const noexcept {
        return std::isfinite(value) && std::isfinite(delta) && std::isfinite(gamma) && std::isfinite(theta) &&
               std::isfinite(vega) && std::isfinite(rho) && std::isfinite(dividend_rho);
    }
};

// The Black figures conditional on n jumps, with the vega term g and the
// time correction c of theta.
struct Term {
    Real value, delta, gamma, theta, vega, rho, dividend_rho;
    // Both stay zero when there is nothing to correct: g is the sensitivity to the diffusion's own
    // volatility, c the part of theta that comes from spreading n jumps over a changing time t.
    Real g, c;
    Real discount;
};

// Size of a weighted term against its running sum: weight 0.1, term 5 and sum 10 give 0.05. With a
// sum near zero the change is taken as absolute, which avoids a division by zero.
Real relative_change(Real weight, Real term, Real sum) noexcept {
    const Real scale = std::fabs(sum) <= TINY ? 1.0 : std::fabs(sum);
    return weight * std::fabs(term) / scale;
}

// The Poisson tail beyond n, bounded by a geometric series of ratio
// mean / (n + 2); ln_scale adds the discount of the strike-side bound.
Real tail_bound(Real mean, Real ln_scale, Real ln_weight, std::uint32_t n) noexcept {
    // Each later term is at most ratio times the one before it. With mean 2 and n 4 the ratio is
    // 1/3, and the bound is (2/5) / (1 - 1/3) = 0.6 times the weight at n. A ratio of 1 or more
    // gives no finite geometric sum, so infinity is returned and the series goes on.
    if (mean == 0.0) return 0.0;
    const Real ratio = mean / (static_cast<Real>(n) + 2.0);
    if (ratio >= 1.0) return std::numeric_limits<Real>::infinity();
    return std::exp(std::log(mean) + ln_scale + ln_weight - std::log(static_cast<Real>(n) + 1.0)) / (1.0 - ratio);
}

Inputs read_inputs(const Merton76Process& process, const OptionArguments& arguments) {
    const Exercise* exercise = arguments.exercise.get();
    ORV_REQUIRE(exercise != nullptr, "no exercise given");
    ORV_REQUIRE(exercise->exercise_type() == ExerciseType::European,
                "JumpDiffusionEngine requires European exercise");
    const StrikedTypePayoff* payoff = arguments.payoff.get();
    ORV_REQUIRE(payoff != nullptr, "no payoff given");
    ORV_REQUIRE(typeid(*payoff) == typeid(PlainVanillaPayoff), "JumpDiffusionEngine requires plain-vanilla payoff");

    const Date expiry = exercise->last_date();
    Inputs in{};
    in.type = payoff->option_type();
    in.spot = process.x0();
    in.jumps = process.jump_parameters();

    const GeneralizedBlackScholesProcess& diffusion = *process.black_scholes_process();
    const std::shared_ptr<BlackVolTermStructure> volatility = diffusion.black_volatility().current_link();
    const std::shared_ptr<YieldTermStructure> risk_free = diffusion.risk_free_rate().current_link();
    const std::shared_ptr<YieldTermStructure> dividend = diffusion.dividend_yield().current_link();
    in.strike = payoff->strike();

    // Read for its check alone; the pricing uses the variance.
    const Real sigma = volatility->black_vol_date(expiry, in.strike, false);
    ORV_REQUIRE(std::isfinite(sigma) && sigma >= 0.0, "Black volatility must be finite and non-negative");
    in.variance = volatility->black_variance_date(expiry, in.strike, false);
    ORV_REQUIRE(std::isfinite(in.variance) && in.variance >= 0.0, "Black variance must be finite and non-negative");
    in.t = volatility->time_from_reference(expiry);
    ORV_REQUIRE(std::isfinite(in.t) && in.t > 0.0, "volatility time to maturity must be finite and positive");

    in.risk_free_discount = risk_free->discount_date(expiry, false);
    in.dividend_discount = dividend->discount_date(expiry, false);
    ORV_REQUIRE(std::isfinite(in.risk_free_discount) && in.risk_free_discount > 0.0 &&
                    std::isfinite(in.dividend_discount) && in.dividend_discount > 0.0,
                "market discounts must be finite and positive");

    // Each curve counts time by its own day counter, so t, tr and tq may differ for one expiry:
    // 365 days are 1 under Actual/365 Fixed but about 1.0139 under Actual/360. Keep them apart in
    // the formulas.
    in.tr = risk_free->require_day_counter().year_fraction(risk_free->reference_date(), expiry);
    in.tq = dividend->require_day_counter().year_fraction(dividend->reference_date(), expiry);
    // tr must be above zero because theta divides by it; tq enters only the dividend rho, so zero
    // is accepted.
    ORV_REQUIRE(std::isfinite(in.tr) && in.tr > 0.0 && std::isfinite(in.tq) && in.tq >= 0.0,
                "conditional pricing clocks must be finite and positive");
    return in;
}

// The Black figures given n jumps; `sigma_hat` is the diffusion's own
// volatility sqrt(var / t).
Term conditional_term(const Inputs& in, std::uint32_t n, Real sigma_hat) {
    const Real nn = static_cast<Real>(n);
    const JumpParameters& j = in.jumps;
    // Every jump adds its variance to the diffusion's: variance 0.04, jump variance 0.01, n = 2
    // and t = 1 give 0.06, a volatility of about 0.245.
    const Real var_n = (in.variance + nn * j.jump_variance) / in.t;
    const Real sigma_n = std::sqrt(var_n);
    // The curve's rate on the clock t, less the compensation, plus the drift of n jumps: 0.05 -
    // 0.02 + 2 * 0.03 = 0.09 for t = 1.
    const Real r_n = -std::log(in.risk_free_discount) / in.t - j.compensation + nn * j.mean_plus_half_variance / in.t;
    const Real discount = std::exp(-r_n * in.tr);
    // Discount times forward equals spot times dividend discount for every n; the tail test in
    // calculate relies on this.
    const Real forward = in.spot * in.dividend_discount / discount;

    const BlackCalculator black(in.type, in.strike, forward, sigma_n * std::sqrt(in.tr), discount);
    Term term{};
    term.discount = discount;
    term.value = black.value();
    term.delta = black.delta(in.spot);
    // A zero strike keeps the zeros from Term{}: a call is then worth the discounted forward,
    // which is linear in the spot and independent of volatility.
    if (in.strike != 0.0) {
        term.gamma = black.gamma(in.spot);
        term.vega = black.vega(in.tr);
    }
    term.rho = black.rho(in.tr);
    term.dividend_rho = black.dividend_rho(in.tq);
    // Theta solved from the Black-Scholes equation instead of by differentiation: -log(discount) /
    // tr is the rate and log(forward / spot) / tr the rate less the dividend yield, so both must
    // come from this term's own discount.
    term.theta = -(std::log(discount) * term.value + in.spot * std::log(forward / in.spot) * term.delta +
                   0.5 * in.spot * in.spot * in.tr * var_n * term.gamma) /
                 in.tr;
    // Without any variance sigma_n is zero and both quotients would be undefined. Otherwise g is
    // the chain rule through sigma_n, whose square is sigma_hat squared plus the jump part: 0.2 /
    // 0.245 scales vega by about 0.82.
    if (var_n > 0.0) {
        term.g = (sigma_hat / sigma_n) * term.vega;
        term.c = nn * j.jump_variance * term.vega / (2.0 * sigma_n * in.t * in.t);
    }
    ORV_REQUIRE(std::isfinite(term.value) && std::isfinite(term.delta) && std::isfinite(term.gamma) &&
                    std::isfinite(term.theta) && std::isfinite(term.vega) && std::isfinite(term.rho) &&
                    std::isfinite(term.dividend_rho),
                "conditional Merton price or Greeks are not finite");
    // The jump drift in r_n also falls as t grows, with or without variance, so this part stands
    // outside the branch above.
    term.c += nn * j.mean_plus_half_variance * term.rho / (in.t * in.t);
    ORV_REQUIRE(std::isfinite(term.g) && std::isfinite(term.c), "conditional Merton price or Greeks are not finite");
    return term;
}

}  // namespace jump_diffusion_detail

JumpDiffusionEngine::JumpDiffusionEngine(std::shared_ptr<Merton76Process> process, std::uint32_t max_iterations,
                                         Real relative_accuracy)
    : process_(std::move(process)), max_iterations_(max_iterations), relative_accuracy_(relative_accuracy) {
    ORV_ASSERT(process_ != nullptr, "a jump-diffusion engine needs a process");
    ORV_REQUIRE(std::isfinite(relative_accuracy_) && relative_accuracy_ > 0.0,
                "relative accuracy must be finite and positive");
    ORV_REQUIRE(max_iterations_ >= 1 && max_iterations_ <= MAX_ITERATIONS_LIMIT,
                "max iterations must be between 1 and 100000");
    (void)process_->x0();
    (void)process_->jump_parameters();
    // Comes last, so a constructor that fails has not yet registered with the process.
    observe(*process_);
}

std::shared_ptr<JumpDiffusionEngine> JumpDiffusionEngine::make(std::shared_ptr<Merton76Process> process,
                                                               std::uint32_t max_iterations,
                                                               Real relative_accuracy) {
    return std::make_shared<JumpDiffusionEngine>(std::move(process), max_iterations, relative_accuracy);
}

void JumpDiffusionEngine::calculate() {
    using namespace jump_diffusion_detail;
    const Inputs in = read_inputs(*process_, arguments_);
    const JumpParameters& j = in.jumps;
    const Real max_terms = static_cast<Real>(max_iterations_);

    // The Poisson mode of the forward side, and of the strike side, whose
    // weights carry the extra factor exp(-n gamma tr / t).
    const Real mu = j.adjusted_intensity * in.t;
    // A positive intensity whose mean underflows to zero would pass for a process without jumps,
    // so it is refused.
    ORV_REQUIRE(j.intensity == 0.0 || mu > 0.0, "adjusted Poisson mean is not representable");
    ORV_REQUIRE(std::isfinite(mu) && mu < max_terms, "Poisson mode exceeds max iterations");
    // With mu 2, a mean_plus_half_variance of -0.1 and tr = t this is 2 * exp(0.1), about 2.21:
    // downward jumps put more weight on the strike side.
    const Real mu2 = mu > 0.0 ? mu * std::exp(-(j.mean_plus_half_variance * in.tr / in.t)) : 0.0;
    ORV_REQUIRE(std::isfinite(mu2) && mu2 < max_terms, "strike-weighted Poisson mode exceeds max iterations");
    const Real mode = std::max(mu, mu2);
    const Real ln_mu = mu > 0.0 ? std::log(mu) : 0.0;

    const Real sigma_hat = std::sqrt(in.variance / in.t);
    Sums sum;
    Real previous_weight = 0.0;
    Real factorial = 1.0;
    std::uint32_t terms = 0;
    for (std::uint32_t n = 0; n < max_iterations_; ++n) {
        Real ln_factorial;
        if (n < LOG_GAMMA_FROM) {
            if (n > 0) factorial *= static_cast<Real>(n);
            ln_factorial = std::log(factorial);
        } else {
            ln_factorial = log_gamma(static_cast<Real>(n) + 1.0);
        }
        // Formed in logarithms because mu^n and n! overflow on their own at large n (171! already
        // exceeds a double). For mu 2 and n 3 it is about -1.712, a weight of 0.180.
        const Real ln_weight = static_cast<Real>(n) * ln_mu - ln_factorial - mu;
        const Real w = std::exp(ln_weight);

        const Term term = conditional_term(in, n, sigma_hat);
        sum.value += w * term.value;
        sum.delta += w * term.delta;
        sum.gamma += w * term.gamma;
        sum.vega += w * term.g;
        // Theta is minus the time derivative, and the weights depend on time too: weight n changes
        // at the adjusted intensity times (previous weight - w). At n = 0 there is no previous
        // weight, hence its start at zero.
        sum.theta += w * (j.adjusted_intensity * term.value + term.theta + term.c) -
                     j.adjusted_intensity * previous_weight * term.value;
        sum.rho += w * term.rho;
        sum.dividend_rho += w * term.dividend_rho;
        ORV_REQUIRE(sum.finite(), "Merton price or Greeks are not finite");

        const Real change = std::max({relative_change(w, term.value, sum.value),
                                      relative_change(w, term.delta, sum.delta),
                                      relative_change(w, term.gamma, sum.gamma),
                                      relative_change(w, term.theta, sum.theta),
                                      relative_change(w, term.vega, sum.vega),
                                      relative_change(w, term.rho, sum.rho),
                                      relative_change(w, term.dividend_rho, sum.dividend_rho)});
        const Real forward_tail = tail_bound(mu, 0.0, ln_weight, n);
        const Real strike_tail = tail_bound(mu2, std::log(term.discount), ln_weight, n);

        // Without jumps the term n = 0 has weight 1 and is the whole price.
        if (mu == 0.0) {
            terms = n + 1;
            break;
        }
        const Real scale = std::fabs(sum.value) > TINY ? std::fabs(sum.value) : 1.0;
        // Before the larger mode terms may still grow, so a small change proves nothing there.
        // Past it the omitted value is bounded too: a call given n jumps is worth at most spot
        // times dividend discount, a put at most the discounted strike, and the larger bound
        // covers either type.
        if (static_cast<Real>(n) >= mode && change <= relative_accuracy_ &&
            std::max(in.spot * in.dividend_discount * forward_tail, in.strike * strike_tail) <=
                scale * relative_accuracy_) {
            terms = n + 1;
            break;
        }
        // Set after the theta sum has used the old value.
        previous_weight = w;
    }
    // terms is still 0 only if the loop ran out without meeting a stopping test.
    ORV_REQUIRE(terms > 0, "max iterations ({}) exhausted before reaching relative accuracy {}", max_iterations_,
                relative_accuracy_);

    results_.npv = sum.value;
    results_.delta = sum.delta;
    results_.gamma = sum.gamma;
    results_.theta = sum.theta;
    results_.vega = sum.vega;
    results_.rho = sum.rho;
    results_.dividend_rho = sum.dividend_rho;
    results_.theta_per_day = sum.theta / 365.0;
    // The number of series terms summed, 1 for a process without jumps.
    results_.set_additional("evaluations", static_cast<std::size_t>(terms));
}

}  // namespace orvane
