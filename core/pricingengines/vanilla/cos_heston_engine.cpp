/*
 * Prices a European option under Heston by summing a cosine series of the log-return's density
 * against the put payoff, and supplies the closed-form cumulants that size the series. A pricing
 * takes a market record from the model's process, turns the first two cumulants into the interval
 * [a, b], sums the put per unit strike and derives a call from it by parity. The result must be
 * finite and within the no-arbitrage bounds before it is stored. Between calls the engine keeps
 * the model, n and l; parameters and curves are read afresh. The third and fourth cumulants take
 * no part in the price.
 */
#include "core/pricingengines/vanilla/cos_heston_engine.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "core/error.hpp"
#include "core/interrupt.hpp"
#include "core/pricingengines/vanilla/analytic_heston_engine.hpp"
#include "core/pricingengines/vanilla/heston_market.hpp"
#include "core/pricingengines/vanilla/no_arbitrage_bounds.hpp"
#include "core/termstructures/yield/yield_term_structure.hpp"
#include "support/assert.hpp"

namespace orvane {

namespace cos_heston_engine_detail {

// The model's process, read under a borrow the caller does not keep.
std::shared_ptr<HestonProcess> current_process(const Cell<HestonModel>& model) { return model.borrow()->process(); }

}  // namespace cos_heston_engine_detail

CosHestonEngine::CosHestonEngine(std::shared_ptr<Cell<HestonModel>> model, std::size_t n, Real l)
    : model_(std::move(model)), n_(n), l_(l) {
    // Tests the member, since the parameter has been moved from and is null by now.
    ORV_ASSERT(model_ != nullptr, "a COS Heston engine needs a model");
    ORV_REQUIRE(std::isfinite(l) && l > 0.0, "COS truncation width must be positive and finite");
    ORV_REQUIRE(n != 0, "COS requires a nonzero expansion size");
    // Registration comes last, so an engine refused by a check above never registers with the
    // model.
    observe(*model_);
}

std::shared_ptr<CosHestonEngine> CosHestonEngine::make(std::shared_ptr<Cell<HestonModel>> model, std::size_t n,
                                                       Real l) {
    return std::make_shared<CosHestonEngine>(std::move(model), n, l);
}

// ---- cumulants ----
// The n-th cumulant is n! times the w^n coefficient of the cumulant generating
// function A(t) + v0 B(t) of the Riccati system behind the characteristic
// function; c4 was derived with tools/derive_heston_cumulants.py.

Real CosHestonEngine::c1(const HestonChf& p, Real t) noexcept {
    // This is minus half the expected variance integrated over [0, t], so it is never positive for
    // kappa > 0 and nonnegative theta and v0. With v0 = theta the exponentials cancel and -theta t
    // / 2 is left: theta = 0.04 and t = 1 give -0.02.
    const Real kappa = p.kappa, theta = p.theta, v0 = p.v0;
    const Real e1 = std::exp(kappa * t);
    return (v0 - theta + e1 * (theta - kappa * theta * t - v0)) / (2.0 * kappa * e1);
}

// The variance of the log-return, which sets the width of the truncation interval. With sigma = 0
// and v0 = theta it reduces to theta t, so theta = 0.04 and t = 1 give 0.04, a standard deviation
// of 0.2.
Real CosHestonEngine::c2(const HestonChf& p, Real t) noexcept {
    const Real kappa = p.kappa, theta = p.theta, sigma = p.sigma, rho = p.rho, v0 = p.v0;
    const Real e1 = std::exp(kappa * t);
    const Real e2 = std::exp(2.0 * kappa * t);
    const Real k2 = kappa * kappa, k3 = k2 * kappa;
    const Real s2 = sigma * sigma;
    // The numerator is a quadratic in exp(kappa t) put over exp(2 kappa t). At t = 0 its terms
    // cancel exactly in algebra, and in floating point a tiny t can leave a small residue of
    // either sign.
    return (s2 * (theta - 2.0 * v0) +
            e2 * (2.0 * kappa * sigma * (theta * sigma * t + 8.0 * theta * rho - 4.0 * rho * v0) +
                  s2 * (2.0 * v0 - 5.0 * theta) + 8.0 * k3 * theta * t -
                  8.0 * k2 * (theta + theta * sigma * rho * t - v0)) +
            4.0 * e1 *
                (kappa * sigma * (sigma * t * (theta - v0) + 2.0 * rho * (v0 - 2.0 * theta)) + theta * s2 -
                 2.0 * k2 * (theta - v0) * (sigma * rho * t - 1.0))) /
           (8.0 * k3 * e2);
}

// The leading factor sigma makes this zero when the variance is deterministic, because the
// log-return is then normal and has no skew. tt1, tt2 and tt3 are the coefficients of the first,
// second and third powers of exp(kappa t), up to the constants applied in the return.
Real CosHestonEngine::c3(const HestonChf& p, Real t) noexcept {
    const Real kappa = p.kappa, theta = p.theta, sigma = p.sigma, rho = p.rho, v0 = p.v0;
    const Real e1 = std::exp(kappa * t);
    const Real e2 = std::exp(2.0 * kappa * t);
    const Real e3 = std::exp(3.0 * kappa * t);
    const Real k2 = kappa * kappa, k3 = k2 * kappa, k4 = k3 * kappa, k5 = k4 * kappa;
    const Real s2 = sigma * sigma, s3 = s2 * sigma;
    const Real t2 = t * t;
    const Real tt1 = s2 * (theta - v0) - 2.0 * k2 * (theta - 2.0 * v0) * (sigma * rho * t - 1.0) +
                     kappa * sigma * (6.0 * rho * v0 + sigma * theta * t - 4.0 * theta * rho - 2.0 * sigma * v0 * t);
    const Real tt2 =
        2.0 * k2 * sigma *
            (theta * (s2 * t2 + 24.0 * rho * rho + 8.0 - 16.0 * sigma * rho * t) -
             v0 * (s2 * t2 + 8.0 * rho * rho - 8.0 * sigma * rho * t)) +
        s3 * (5.0 * theta + v0) + 2.0 * kappa * s2 * (sigma * t * (3.0 * theta - v0) - 16.0 * theta * rho) +
        8.0 * k4 * rho * t * (theta - v0) * (sigma * rho * t - 2.0) +
        8.0 * k3 *
            (v0 * rho * (s2 * t2 + 2.0) + 2.0 * sigma * rho * rho * t * (2.0 * theta - v0) +
             2.0 * sigma * t * (theta - v0) - theta * rho * (s2 * t2 + 4.0));
    // Multiplies exp(3 kappa t), which the divisor cancels, so this part outlives the others at
    // long expiries. It grows linearly in t through theta, while its v0 part has no t: the
    // starting variance leaves a fixed contribution.
    const Real tt3 =
        2.0 * theta *
            (3.0 * kappa * s2 * (sigma * t + 20.0 * rho) - 11.0 * s3 - 24.0 * k4 * rho * t -
             6.0 * k2 * sigma * (3.0 * rho * (sigma * t + 4.0 * rho) + 5.0) +
             12.0 * k3 * (sigma * t + 2.0 * rho * (sigma * rho * t + 2.0))) -
        6.0 * v0 * (2.0 * kappa * rho - sigma) * (s2 + 4.0 * k2 - 4.0 * kappa * sigma * rho);
    return -sigma * (s3 * (theta - 3.0 * v0) + e3 * tt3 + 6.0 * sigma * e1 * tt1 + 3.0 * e2 * tt2) /
           (16.0 * k5 * e3);
}

// Like the third cumulant this vanishes for sigma = 0, each Q carrying at least sigma squared.
// Each Q is also linear in theta and v0, which is why the blocks below split into a theta part and
// a v0 part.
Real CosHestonEngine::c4(const HestonChf& p, Real t) noexcept {
    const Real kappa = p.kappa, theta = p.theta, sigma = p.sigma, rho = p.rho, v0 = p.v0;
    const Real e1 = std::exp(kappa * t);
    const Real e2 = std::exp(2.0 * kappa * t);
    const Real e3 = std::exp(3.0 * kappa * t);
    const Real e4 = std::exp(4.0 * kappa * t);
    const Real k2 = kappa * kappa, k3 = k2 * kappa, k4 = k3 * kappa, k5 = k4 * kappa, k6 = k5 * kappa,
               k7 = k6 * kappa;
    const Real s2 = sigma * sigma, s3 = s2 * sigma, s4 = s3 * sigma, s6 = s4 * s2;
    const Real r2 = rho * rho, r3 = r2 * rho;
    const Real t2 = t * t, t3 = t2 * t;

    // c4 = (Q0 + e1 Q1 + e2 Q2 + e3 Q3 + e4 Q4) / (64 kappa^7 e4)
    const Real q0 = 3.0 * s6 * (theta - 4.0 * v0);
    // The highest power of t in Q0 to Q3 equals the index: none in Q0, t here, t^2 in Q2, t^3 in
    // Q3. A term that breaks this pattern after an edit is a slip.
    const Real q1 =
        24.0 * s4 *
        (theta * (-2.0 * k2 * rho * sigma * t + 2.0 * k2 - 4.0 * kappa * rho * sigma + kappa * s2 * t + s2) +
         v0 * (6.0 * k2 * rho * sigma * t - 6.0 * k2 + 10.0 * kappa * rho * sigma - 3.0 * kappa * s2 * t - 2.0 * s2));
    const Real q2 =
        12.0 * s2 *
        (theta * (16.0 * k4 * r2 * s2 * t2 - 32.0 * k4 * rho * sigma * t + 8.0 * k4 + 64.0 * k3 * r2 * s2 * t -
                  16.0 * k3 * rho * s3 * t2 - 64.0 * k3 * rho * sigma + 24.0 * k3 * s2 * t + 80.0 * k2 * r2 * s2 -
                  56.0 * k2 * rho * s3 * t + 4.0 * k2 * s4 * t2 + 24.0 * k2 * s2 - 48.0 * kappa * rho * s3 +
                  10.0 * kappa * s4 * t + 7.0 * s4) +
         4.0 * v0 *
             (-8.0 * k4 * r2 * s2 * t2 + 16.0 * k4 * rho * sigma * t - 4.0 * k4 - 24.0 * k3 * r2 * s2 * t +
              8.0 * k3 * rho * s3 * t2 + 24.0 * k3 * rho * sigma - 12.0 * k3 * s2 * t - 24.0 * k2 * r2 * s2 +
              20.0 * k2 * rho * s3 * t - 2.0 * k2 * s4 * t2 - 6.0 * k2 * s2 + 10.0 * kappa * rho * s3 -
              3.0 * kappa * s4 * t - s4));
    const Real q3 =
        8.0 * s2 *
        (theta * (-16.0 * k6 * r3 * sigma * t3 + 48.0 * k6 * r2 * t2 - 96.0 * k5 * r3 * sigma * t2 +
                  24.0 * k5 * r2 * s2 * t3 + 192.0 * k5 * r2 * t - 96.0 * k5 * rho * sigma * t2 + 48.0 * k5 * t -
                  288.0 * k4 * r3 * sigma * t + 168.0 * k4 * r2 * s2 * t2 + 288.0 * k4 * r2 -
                  12.0 * k4 * rho * s3 * t3 - 384.0 * k4 * rho * sigma * t + 36.0 * k4 * s2 * t2 + 48.0 * k4 -
                  384.0 * k3 * r3 * sigma + 480.0 * k3 * r2 * s2 * t - 84.0 * k3 * rho * s3 * t2 -
                  384.0 * k3 * rho * sigma + 2.0 * k3 * s4 * t3 + 108.0 * k3 * s2 * t + 480.0 * k2 * r2 * s2 -
                  210.0 * k2 * rho * s3 * t + 12.0 * k2 * s4 * t2 + 90.0 * k2 * s2 - 180.0 * kappa * rho * s3 +
                  27.0 * kappa * s4 * t + 21.0 * s4) +
         v0 * (16.0 * k6 * r3 * sigma * t3 - 48.0 * k6 * r2 * t2 + 48.0 * k5 * r3 * sigma * t2 -
               24.0 * k5 * r2 * s2 * t3 - 96.0 * k5 * r2 * t + 96.0 * k5 * rho * sigma * t2 - 48.0 * k5 * t +
               96.0 * k4 * r3 * sigma * t - 96.0 * k4 * r2 * s2 * t2 - 96.0 * k4 * r2 + 12.0 * k4 * rho * s3 * t3 +
               192.0 * k4 * rho * sigma * t - 36.0 * k4 * s2 * t2 + 96.0 * k3 * r3 * sigma -
               144.0 * k3 * r2 * s2 * t + 48.0 * k3 * rho * s3 * t2 - 2.0 * k3 * s4 * t3 - 36.0 * k3 * s2 * t +
               42.0 * k2 * rho * s3 * t - 6.0 * k2 * s4 * t2 + 18.0 * k2 * s2 - 30.0 * kappa * rho * s3 -
               3.0 * kappa * s4 * t + 6.0 * s4));
    // The pattern of powers stops here: Q4 is only linear in t and its v0 part is constant. As
    // exp(-kappa t) dies out, c4 tends to Q4 / (64 kappa^7).
    const Real q4 =
        3.0 * s2 *
        (theta * (256.0 * k5 * r2 * t + 64.0 * k5 * t - 256.0 * k4 * r3 * sigma * t - 768.0 * k4 * r2 -
                  384.0 * k4 * rho * sigma * t - 160.0 * k4 + 1024.0 * k3 * r3 * sigma + 384.0 * k3 * r2 * s2 * t +
                  1280.0 * k3 * rho * sigma + 96.0 * k3 * s2 * t - 1600.0 * k2 * r2 * s2 - 160.0 * k2 * rho * s3 * t -
                  352.0 * k2 * s2 + 704.0 * kappa * rho * s3 + 20.0 * kappa * s4 * t - 93.0 * s4) +
         4.0 * v0 *
             (64.0 * k4 * r2 + 16.0 * k4 - 64.0 * k3 * r3 * sigma - 96.0 * k3 * rho * sigma + 96.0 * k2 * r2 * s2 +
              24.0 * k2 * s2 - 40.0 * kappa * rho * s3 + 5.0 * s4));
    return (q0 + e1 * q1 + e2 * q2 + e3 * q3 + e4 * q4) / (64.0 * k7 * e4);
}

// ---- inspectors ----

HestonChf CosHestonEngine::parameters() const {
    // One borrow covers the five reads, so they come from the same state of the model. The
    // initialiser is positional and must keep the order kappa, theta, sigma, rho, v0.
    const auto model = model_->borrow();
    return HestonChf{model->kappa(), model->theta(), model->sigma(), model->rho(), model->v0()};
}

std::complex<Real> CosHestonEngine::chf(Real u, Real t) const {
    return parameters().chf(std::complex<Real>(u, 0.0), t);
}

Real CosHestonEngine::mu_t(Real t) const {
    // The shared pointer keeps the process alive through both curve reads after the borrow has
    // ended. The result is the log of forward over spot: Dq = 0.98 and Dr = 0.95 give about
    // 0.0311.
    const std::shared_ptr<HestonProcess> process = cos_heston_engine_detail::current_process(*model_);
    const Real dq = process->dividend_yield().current_link()->discount(t, false);
    const Real dr = process->risk_free_rate().current_link()->discount(t, false);
    return std::log(dq / dr);
}

// ---- pricing ----

void CosHestonEngine::calculate() {
    const std::shared_ptr<HestonProcess> process = cos_heston_engine_detail::current_process(*model_);
    const HestonMarket market = HestonMarket::from_process(arguments_, *process);
    const HestonChf chf{market.kappa, market.theta, market.sigma, market.rho, market.v0};
    const Real t = market.maturity;
    // This must come before the interval is built: at t = 0 the second cumulant is zero, the
    // interval has no width, and the check below would refuse the option.
    if (t == 0.0) {
        results_.npv = market.expiry_value();  // at its expiry: the payoff, as the Black-Scholes engines price it
        return;
    }
    const Real d = market.discount;
    const Real forward = market.forward;
    const Real strike = market.strike;

    const Real x = std::log(forward / strike);
    const Real mean = c1(chf, t);
    // The absolute value keeps the square root real when rounding turns a tiny variance negative.
    // With a variance of 0.04 and l = 16 the half-width is 16 * 0.2 = 3.2.
    const Real w = l_ * std::sqrt(std::abs(c2(chf, t)));
    // The interval is for ln(S_t / K), hence the shift by x = ln(F / K). A mean of -0.02, x = 0
    // and w = 3.2 give [-3.22, 3.18].
    const Real a = mean + x - w;
    const Real b = mean + x + w;
    // Also stops the non-finite cumulants of kappa = 0 before they reach the series.
    ORV_REQUIRE(std::isfinite(a) && std::isfinite(b) && b > a, "invalid COS truncation interval");

    Real value = 0.0;
    // Since a and b both contain x, the two tests amount to mean - w < x < mean + w. The upper one
    // gives a < 2 mean <= 0, so the put's range [a, 0] is not empty. With mean = -0.02 and w =
    // 3.2, x = 3.5 gives b / 2 = 3.34 and is not expanded.
    const bool expanded = x < b / 2.0 && x > a / 2.0;
    if (!expanded) {
        // The forward sits outside the truncation interval: nothing left to expand.
        value = market.type == OptionType::Call ? d * std::max(forward - strike, 0.0)
                                                : d * std::max(strike - forward, 0.0);
    } else {
        // U: the put value per unit strike and unit discount, from the cosine
        // coefficients of (1 - e^y)^+ on [a, 0], the k = 0 term halved.
        const Real omega = b - a;
        const Real ea = std::exp(a);
        // The k = 0 term stands apart because the general formula divides by the frequency. The
        // integral of 1 - e^y over [a, 0] is e^a - 1 - a, and the halving turns 2 / omega into 1 /
        // omega.
        Real u = (ea - 1.0 - a) * chf.chf(std::complex<Real>(0.0, 0.0), t).real() / omega;
        // a term costs a characteristic function: a block of them between polls
        InterruptPoller poller(1u << 12);
        for (std::size_t k = 1; k < n_; ++k) {
            poller.tick();
            // The highest frequency reached is (n - 1) pi / omega: omega = 6.4 and n = 200 reach
            // about 97.7. Doubling l at the same n halves that.
            const Real freq = static_cast<Real>(k) * std::numbers::pi / omega;
            // The characteristic function is that of ln(S_t / F). Adding x moves it to ln(S_t /
            // K), and subtracting a measures from the left end of the interval, where the cosines
            // start.
            const Real shift = freq * (x - a);
            const std::complex<Real> phase(std::cos(shift), std::sin(shift));
            const Real density = (chf.chf(std::complex<Real>(freq, 0.0), t) * phase).real();
            const Real sin_a = std::sin(a * freq);
            const Real cos_a = std::cos(a * freq);
            // The integral of (1 - e^y) cos(freq (y - a)) over [a, 0]: the fraction comes from
            // e^y, the last term from 1. The two sine parts nearly cancel at high frequency, so
            // the coefficient falls like 1 / freq^2.
            const Real payoff = (ea + freq * sin_a - cos_a) / (1.0 + freq * freq) - sin_a / freq;
            u += density * (2.0 / omega) * payoff;
        }
        // The call is the put plus F - K, before discounting. With F = 110, K = 100 and u = 0.05
        // the put is 5 and the call 110 - 95 = 15.
        value = market.type == OptionType::Put ? d * strike * u : d * (forward - strike * (1.0 - u));
    }
    ORV_REQUIRE(std::isfinite(value), "nonfinite COS Heston price");
    if (!expanded) {
        results_.npv = value;  // the discounted intrinsic value as it is
        return;
    }

    // An interval from the second cumulant alone cuts off the heavy tail of a
    // strongly skewed density: a value that leaves what any price may be by
    // more than the expansion's accuracy is refused, one within it put on the
    // bound.
    const NoArbitrageBounds bounds = NoArbitrageBounds::of(market.type, d * forward, d * strike, RELATIVE_ACCURACY);
    // The margin scales with the two discounted legs: with both at 100 it is 1e-8 * 200 = 2e-6, so
    // an at-the-money put of -1e-6 passes and is later raised to 0, while -1e-5 is refused.
    if (!bounds.admits(value)) [[unlikely]] {
        // The heavy tail the interval cut off is no concern of the analytic
        // engine's integral: name it where its finest rule prices the option.
        if (AnalyticHestonEngine::finest_rule_prices(chf, t, forward, strike, d, market.type, bounds))
            throw NoArbitrageRefusal(ORV_ERROR("COS Heston value {} is outside the no-arbitrage bounds [{}, {}]: use "
                                               "the analytic Heston engine",
                                               value, bounds.lower, bounds.upper),
                                     value, bounds);
        // Both settings are named because a larger L alone spaces the frequencies more closely,
        // and the same n then stops at a lower one.
        throw NoArbitrageRefusal(
            ORV_ERROR("COS Heston value {} is outside the no-arbitrage bounds [{}, {}]: widen the truncation L (now {}) "
                      "and raise the number of terms n with it (now {})",
                      value, bounds.lower, bounds.upper, l_, n_),
            value, bounds);
    }
    results_.npv = bounds.snap(value);
}

}  // namespace orvane
