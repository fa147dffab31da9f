/*
 * Simulates a spot with mean-reverting random variance by the quadratic-exponential scheme. A step
 * combines constants that depend only on its length and the parameters, a forward drift read from
 * two curves, and the part that depends on state and shocks. A single step works all of this out
 * on demand, while the grid evolver prepares the first two in advance; both then run the same
 * formula. Other discretizations can be stored and named, but a step under them fails.
 */
#include "core/processes/heston_process.hpp"

#include <cmath>
#include <utility>
#include <vector>

#include "core/error.hpp"
#include "core/interrupt.hpp"
#include "core/math/distributions/normal_distribution.hpp"
#include "core/time/compounding.hpp"
#include "core/time/frequency.hpp"
#include "support/assert.hpp"
#include "support/fatal.hpp"

namespace orvane {

namespace heston_detail {

// The process reads two entries of every state, shock and buffer: a shorter
// one is a caller's fault, never a read past the end.
void require_two(std::size_t entries, const char* what) {
    ORV_ASSERT(entries >= 2, "HestonProcess {} needs 2 entries, got {}", what, entries);
}

// The instantaneous continuous forward at t.
Real instantaneous_forward(const Handle<YieldTermStructure>& curve, Real t) {
    return curve.current_link()->forward_rate(t, t, Compounding::Continuous, Frequency::NoFrequency, false).rate();
}

// The continuous forward over [t0, t0 + dt].
Real forward_interval(const Handle<YieldTermStructure>& curve, Real t0, Real dt) {
    return curve.current_link()
        ->forward_rate(t0, t0 + dt, Compounding::Continuous, Frequency::NoFrequency, false)
        .rate();
}

}  // namespace heston_detail

void display(std::string& out, HestonProcess::Discretization discretization) {
    using D = HestonProcess::Discretization;
    switch (discretization) {
        case D::PartialTruncation: out += "PartialTruncation"; return;
        case D::FullTruncation: out += "FullTruncation"; return;
        case D::Reflection: out += "Reflection"; return;
        case D::NonCentralChiSquareVariance: out += "NonCentralChiSquareVariance"; return;
        case D::QuadraticExponential: out += "QuadraticExponential"; return;
        case D::QuadraticExponentialMartingale: out += "QuadraticExponentialMartingale"; return;
        case D::BroadieKayaExactSchemeLobatto: out += "BroadieKayaExactSchemeLobatto"; return;
        case D::BroadieKayaExactSchemeLaguerre: out += "BroadieKayaExactSchemeLaguerre"; return;
        case D::BroadieKayaExactSchemeTrapezoidal: out += "BroadieKayaExactSchemeTrapezoidal"; return;
    }
    // A value outside the enumerators is shown by its number, for example Discretization(42).
    out += "Discretization(";
    out += std::to_string(static_cast<int>(discretization));
    out += ')';
}

std::shared_ptr<HestonProcess> HestonProcess::with_discretization(Handle<YieldTermStructure> risk_free_rate,
                                                                  Handle<YieldTermStructure> dividend_yield,
                                                                  Handle<Quote> s0, Discretization discretization,
                                                                  Real v0, Real kappa, Real theta, Real sigma,
                                                                  Real rho) {
    // Both handles are read here, before the next statement moves them into the process.
    ORV_REQUIRE(share_settings(followed_settings(risk_free_rate), followed_settings(dividend_yield)),
                "risk-free and dividend curves must share settings");
    return std::make_shared<HestonProcess>(std::move(risk_free_rate), std::move(dividend_yield), std::move(s0),
                                           discretization, v0, kappa, theta, sigma, rho);
}

std::shared_ptr<HestonProcess> HestonProcess::make(Handle<YieldTermStructure> risk_free_rate,
                                                   Handle<YieldTermStructure> dividend_yield, Handle<Quote> s0,
                                                   Real v0, Real kappa, Real theta, Real sigma, Real rho) {
    return with_discretization(std::move(risk_free_rate), std::move(dividend_yield), std::move(s0),
                               Discretization::QuadraticExponentialMartingale, v0, kappa, theta, sigma, rho);
}

HestonProcess::HestonProcess(Handle<YieldTermStructure> risk_free_rate, Handle<YieldTermStructure> dividend_yield,
                             Handle<Quote> s0, Discretization discretization, Real v0, Real kappa, Real theta,
                             Real sigma, Real rho)
    : risk_free_rate_(std::move(risk_free_rate)),
      dividend_yield_(std::move(dividend_yield)),
      s0_(std::move(s0)),
      v0_(v0),
      kappa_(kappa),
      theta_(theta),
      sigma_(sigma),
      rho_(rho),
      discretization_(discretization) {
    // Creates the forwarder first, since the handles below register it as their observer.
    std::tie(observable_, forwarder_) = ResetThenNotify::forwarder();
    risk_free_rate_.register_observer(forwarder_);
    dividend_yield_.register_observer(forwarder_);
    s0_.register_observer(forwarder_);
}

Array HestonProcess::initial_values() const { return Array{s0_.current_link()->value(), v0_}; }

void HestonProcess::initial_values_into(std::span<Real> out) const {
    if (out.size() < 2) fatal("initial state buffer too short");
    out[0] = s0_.current_link()->value();
    out[1] = v0_;
}

Array HestonProcess::drift(Real t, const Array& x) const {
    heston_detail::require_two(x.size(), "state");
    const Real vol = x[1] > 0.0 ? std::sqrt(x[1]) : 0.0;
    const Real r = heston_detail::instantaneous_forward(risk_free_rate_, t);
    const Real q = heston_detail::instantaneous_forward(dividend_yield_, t);
    // A variance at or below zero counts as zero, whatever the discretization, so the second entry
    // becomes kappa theta: with kappa 2 and theta 0.04 the variance is pulled up at 0.08 a year.
    return Array{r - q - 0.5 * (vol * vol), kappa_ * (theta_ - vol * vol)};
}

Matrix HestonProcess::diffusion(Real, const Array& x) const {
    heston_detail::require_two(x.size(), "state");
    // The small floor replaces zero so that the rows do not vanish and the correlation can still
    // be read from the matrix.
    const Real vol = x[1] > 0.0 ? std::sqrt(x[1]) : 1e-8;
    Matrix d = Matrix::with_size(2, 2);
    d(0, 0) = vol;
    d(0, 1) = 0.0;
    // The second row has length sigma vol and correlation rho with the first: rho 0.6 splits it
    // into parts 0.6 and 0.8. This needs rho within [-1, 1], or the square root is not a number.
    d(1, 0) = rho_ * sigma_ * vol;
    d(1, 1) = sigma_ * vol * std::sqrt(1.0 - rho_ * rho_);
    return d;
}

void HestonProcess::check_discretization() const {
    // Tested when a step is taken, not at construction, so a process with another discretization
    // still answers drift and diffusion.
    if (discretization_ != Discretization::QuadraticExponentialMartingale &&
        discretization_ != Discretization::QuadraticExponential) [[unlikely]]
        ORV_FAIL(
            "HestonProcess::evolve: discretization {} is not supported; only QuadraticExponential and "
            "QuadraticExponentialMartingale are supported",
            discretization_);
}

// Collects what depends on dt and the parameters but not on the state, so that a grid can compute
// it once per step. Kappa and sigma are divisors here and must not be zero.
auto HestonProcess::step_constants(Real dt) const -> StepConstants {
    StepConstants c{};
    c.dt = dt;
    const Real sigma2 = sigma_ * sigma_;
    c.ex = std::exp(-kappa_ * dt);
    c.one_minus_ex = 1.0 - c.ex;
    c.ex_sigma2 = c.ex * sigma2;
    // The part of the conditional variance of v' that does not depend on v; qe_step adds the part
    // proportional to v.
    c.s2_tail = (1.0 - c.ex) * (1.0 - c.ex) * theta_ * sigma2 / (2.0 * kappa_);
    c.k0 = -rho_ * kappa_ * theta_ * dt / sigma_;
    // The 0.5 is the weight given to each end of the step, the integrated variance being taken as
    // dt (v + v') / 2. Equal weights are also why k3 and k4 coincide.
    c.k1 = 0.5 * dt * (kappa_ * rho_ / sigma_ - 0.5) - rho_ / sigma_;
    c.k2 = 0.5 * dt * (kappa_ * rho_ / sigma_ - 0.5) + rho_ / sigma_;
    c.k3 = 0.5 * dt * (1.0 - rho_ * rho_);
    c.k4 = c.k3;
    // Averaging over the spot shock adds half of k4 v' + k3 v to the exponent. big_a and k1_k3 are
    // therefore the full factors on v' and v, which the martingale correction needs.
    c.big_a = c.k2 + 0.5 * c.k4;
    c.k1_k3 = c.k1 + 0.5 * c.k3;
    return c;
}

// Andersen, "Simple and efficient simulation of the Heston stochastic
// volatility model" (2008): the variance by moment-matched quadratic or
// exponential draws, the log-spot by the central discretization of the
// integrated variance, optionally corrected so that the discounted spot is a
// martingale.
template <class DtMu>
void HestonProcess::qe_step(const StepConstants& c, std::span<const Real> x0, std::span<const Real> dw,
                            std::span<Real> out, DtMu&& dt_mu) const {
    const bool martingale = discretization_ == Discretization::QuadraticExponentialMartingale;
    const Real s = x0[0];
    const Real v = x0[1];
    // Conditional mean of the next variance: theta 0.04, v 0.09 and ex 0.5 give 0.065.
    const Real m = theta_ + (v - theta_) * c.ex;
    const Real s2 = c.one_minus_ex * (c.ex_sigma2 * v / kappa_) + c.s2_tail;
    // Variance over squared mean, which picks the branch. The mean is a divisor, so it must not be
    // zero.
    const Real psi = s2 / (m * m);

    Real k0 = c.k0;
    const Real big_a = c.big_a;
    Real v_next;
    // The quadratic fit needs psi of at most 2 for a real root, the exponential one psi of at
    // least 1 for p not to be negative. The switch at 1.5 lies where both work.
    if (psi < 1.5) {
        // quadratic branch: v' = a (b + Z)^2
        const Real b2 = 2.0 / psi - 1.0 + std::sqrt(2.0 / psi * (2.0 / psi - 1.0));
        // Chosen so that the mean a (1 + b2) equals m. For psi 1, b2 is 1 + sqrt(2) = 2.414 and a
        // is 0.293 m, which also gives the variance m^2.
        const Real a = m / (1.0 + b2);
        if (martingale) {
            // The mean of exp(A v') is finite only while A stays below 1/(2a), and the logarithm
            // below needs 1 - 2 A a to be positive.
            ORV_REQUIRE(!(big_a >= 1.0 / (2.0 * a)),
                        "HestonProcess::evolve QEM martingale correction: illegal value (A >= 1/(2a))");
            // Minus the logarithm of that mean, less the share of the current variance. It
            // replaces the plain k0 so that the expected spot grows by the forward drift alone.
            k0 = 0.5 * std::log(1.0 - 2.0 * big_a * a) - big_a * b2 * a / (1.0 - 2.0 * big_a * a) - c.k1_k3 * v;
        }
        const Real b_plus_z = std::sqrt(b2) + dw[1];
        v_next = a * (b_plus_z * b_plus_z);
    } else {
        // exponential branch: a point mass p at zero, an exponential tail of rate beta
        const Real u = CumulativeNormalDistribution().value(dw[1]);
        // For psi 3 the point mass p is 0.5 and beta is 0.5 / m, so the mean (1 - p) / beta is
        // again m.
        const Real p = (psi - 1.0) / (psi + 1.0);
        const Real beta = (1.0 - p) / m;
        if (martingale) {
            // The same condition for the exponential tail: the mean of exp(A v') exists only for A
            // below its rate beta.
            ORV_REQUIRE(!(big_a >= beta),
                        "HestonProcess::evolve QEM martingale correction: illegal value (A >= beta)");
            k0 = -std::log(p + beta * (1.0 - p) / (beta - big_a)) - c.k1_k3 * v;
        }
        // Inverts the distribution function. With p 0.5, a uniform of 0.4 falls in the point mass
        // and gives 0, while 0.75 gives ln(0.5 / 0.25) / beta = 1.386 m.
        v_next = u <= p ? 0.0 : std::log((1.0 - p) / (1.0 - u)) / beta;
    }

    // Called after the martingale checks, so a live step that would fail both there and on a curve
    // reports the martingale error.
    const Real drift = dt_mu();
    // dw[0] enters only here and is independent of the variance draw. The link between spot and
    // variance comes from the rho terms inside k0, k1 and k2, so the shocks must not be correlated
    // beforehand.
    out[0] = s * std::exp(c.k2 * v_next + (k0 + drift + c.k1 * v) + dw[0] * std::sqrt(c.k4 * v_next + c.k3 * v));
    out[1] = v_next;
}

void HestonProcess::evolve_into(Real t0, std::span<const Real> x0, Real dt, std::span<const Real> dw,
                                std::span<Real> out) const {
    heston_detail::require_two(x0.size(), "state");
    heston_detail::require_two(dw.size(), "shock");
    heston_detail::require_two(out.size(), "result buffer");
    check_discretization();
    // The curves are read inside the lambda, hence only when qe_step asks for the drift.
    qe_step(step_constants(dt), x0, dw, out, [&] {
        const Real mu = heston_detail::forward_interval(risk_free_rate_, t0, dt) -
                        heston_detail::forward_interval(dividend_yield_, t0, dt);
        return dt * mu;
    });
}

// Steps [0, tabulated_) use the tables; a step whose forward drift failed,
// and every later one, evolves live, so that its error is raised where
// evolve_into raises it.
class HestonGridEvolver final : public MultiGridEvolver {
public:
    HestonGridEvolver(const HestonProcess& process, std::span<const Real> times, std::span<const Real> dt)
        : MultiGridEvolver(times, dt), process_(process), live_(process, times, dt) {
        const std::size_t n = dt.size();
        try {
            // With an unsupported discretization this throws before anything is tabulated, so the
            // table stays empty and each step goes live and raises the error there.
            process.check_discretization();
            steps_.reserve(n);
            // a long grid reads its curves for seconds: stoppable between steps
            InterruptPoller poller(1U << 12);
            for (std::size_t i = 0; i < n; ++i) {
                poller.tick();
                const Real mu = heston_detail::forward_interval(process.risk_free_rate_, times[i], dt[i]) -
                                heston_detail::forward_interval(process.dividend_yield_, times[i], dt[i]);
                // The drift is stored already multiplied by dt, the form in which the live lambda
                // returns it.
                steps_.push_back({process.step_constants(dt[i]), dt[i] * mu});
            }
        } catch (const CoreError&) {
            // left to the live step, which fails in its place
        }
    }

    void evolve_step(std::size_t i, std::span<const Real> x0, std::span<const Real> dw,
                     std::span<Real> out) const override {
        // If the curve read of step 5 failed, five entries exist and steps 5 and later come here,
        // even if their own reads would succeed.
        if (i >= steps_.size()) [[unlikely]] {
            live_.evolve_step(i, x0, dw, out);
            return;
        }
        heston_detail::require_two(x0.size(), "state");
        heston_detail::require_two(dw.size(), "shock");
        heston_detail::require_two(out.size(), "result buffer");
        const Step& step = steps_[i];
        process_.qe_step(step.constants, x0, dw, out, [&] { return step.dt_mu; });
    }

private:
    struct Step {
        HestonProcess::StepConstants constants;
        Real dt_mu;
    };

    const HestonProcess& process_;
    StepwiseMultiGridEvolver live_;
    // Entry i belongs to grid step i, and the length is the boundary between tabulated and live
    // steps.
    std::vector<Step> steps_;
};

std::unique_ptr<MultiGridEvolver> HestonProcess::grid_evolver(std::span<const Real> times,
                                                              std::span<const Real> dt) const {
    return std::make_unique<HestonGridEvolver>(*this, times, dt);
}

Array HestonProcess::apply(const Array& x0, const Array& dx) const {
    heston_detail::require_two(x0.size(), "state");
    heston_detail::require_two(dx.size(), "increment");
    // The spot increment is logarithmic, the variance increment additive. Only the lengths are
    // checked, so the resulting variance may be negative.
    return Array{x0[0] * std::exp(dx[0]), x0[1] + dx[1]};
}

Real HestonProcess::time(Date date) const { return risk_free_rate_.current_link()->time_from_reference(date); }

}  // namespace orvane
