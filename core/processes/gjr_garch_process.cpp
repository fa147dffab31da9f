/*
 * Simulates a spot and its variance under live market curves: a step reads the forward carry,
 * risk-free minus dividend, and hands it with the stored coefficients to the shared one-step
 * transition. The factory derives the coefficients and checks curves and spot before the
 * constructor registers for notifications. Drift and diffusion describe the same model at a point,
 * and expectation, deviation and covariance are built from them. For a whole time grid a separate
 * evolver reads the carries once up front and returns to live steps from the first one that fails.
 */
#include "core/processes/gjr_garch_process.hpp"

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "core/error.hpp"
#include "core/interrupt.hpp"
#include "core/time/compounding.hpp"
#include "core/time/frequency.hpp"
#include "support/assert.hpp"

namespace orvane {

namespace gjr_detail {

constexpr const char* STATE_MESSAGE = "GJR-GARCH state requires positive finite spot and finite variance";

// Exactly two finite entries.
void check_pair(std::span<const Real> x) {
    // The size test has to come first: the && stops there for a span of another length, so x[0]
    // and x[1] are not read out of range.
    ORV_REQUIRE(x.size() == 2 && std::isfinite(x[0]) && std::isfinite(x[1]), "GJR-GARCH requires two finite values");
}

void check_state(std::span<const Real> x) {
    check_pair(x);
    ORV_REQUIRE(x[0] > 0.0, "{}", STATE_MESSAGE);
}

void check_step(Real dt) {
    ORV_REQUIRE(std::isfinite(dt) && dt >= 0.0, "GJR-GARCH step must be finite and non-negative");
}

// The volatility of a variance state in drift (floor 0) and diffusion (floor
// 1e-8, which keeps the correlation structure visible at zero variance).
Real volatility(Real v, GjrGarchScheme scheme, Real floor) {
    if (v > 0.0) return std::sqrt(v);
    // Reflection keeps the sign in the root: v = -0.04 gives -0.2, and code that squares it sees
    // 0.04. Zero gives zero here, so the floor is not used under this scheme.
    if (scheme == GjrGarchScheme::Reflection) return -std::sqrt(-v);
    return floor;
}

void check_matrix(const Matrix& m) {
    for (const Real x : m.data())
        ORV_REQUIRE(std::isfinite(x), "GJR-GARCH covariance or deviation overflow");
}

}  // namespace gjr_detail

std::shared_ptr<GjrGarchProcess> GjrGarchProcess::make(Handle<YieldTermStructure> risk_free_rate,
                                                       Handle<YieldTermStructure> dividend_yield, Handle<Quote> spot,
                                                       GjrGarchParameters parameters, GjrGarchScheme scheme) {
    const GjrGarchCoefficients coefficients = parameters.coefficients();
    ORV_REQUIRE(share_settings(followed_settings(risk_free_rate), followed_settings(dividend_yield)),
                "risk-free and dividend curves must share settings");
    ORV_REQUIRE(risk_free_rate.current_link()->reference_date() != Date(),
                "GJR-GARCH curves require non-null reference dates");
    ORV_REQUIRE(dividend_yield.current_link()->reference_date() != Date(),
                "GJR-GARCH curves require non-null reference dates");
    validate_state({spot.current_link()->value(), coefficients.initial_variance});
    // make_shared needs a public constructor. The private Key argument keeps outside code from
    // calling it and so from skipping the checks above.
    return std::make_shared<GjrGarchProcess>(Key(), std::move(risk_free_rate), std::move(dividend_yield),
                                             std::move(spot), parameters, coefficients, scheme);
}

GjrGarchProcess::GjrGarchProcess(Key, Handle<YieldTermStructure> risk_free_rate,
                                 Handle<YieldTermStructure> dividend_yield, Handle<Quote> spot,
                                 GjrGarchParameters parameters, GjrGarchCoefficients coefficients,
                                 GjrGarchScheme scheme)
    : risk_free_rate_(std::move(risk_free_rate)),
      dividend_yield_(std::move(dividend_yield)),
      spot_(std::move(spot)),
      parameters_(parameters),
      coefficients_(coefficients),
      scheme_(scheme) {
    // The forwarder has to exist before the three handles below can register it.
    std::tie(observable_, forwarder_) = ResetThenNotify::forwarder();
    risk_free_rate_.register_observer(forwarder_);
    dividend_yield_.register_observer(forwarder_);
    spot_.register_observer(forwarder_);
}

Array GjrGarchProcess::initial_values() const {
    const GjrGarchState state{spot_.current_link()->value(), coefficients_.initial_variance};
    validate_state(state);
    return Array{state[0], state[1]};
}

void GjrGarchProcess::initial_values_into(std::span<Real> out) const {
    ORV_ASSERT(out.size() >= 2, "initial state buffer too short");
    const GjrGarchState state{spot_.current_link()->value(), coefficients_.initial_variance};
    validate_state(state);
    out[0] = state[0];
    out[1] = state[1];
}

Real GjrGarchProcess::rates(Real t0, Real t1) const {
    // The step check doubles as a time check: both ends must be finite and not negative. Their
    // order is not compared here, and equal ends are allowed because drift asks for the rate at a
    // single time.
    gjr_detail::check_step(t0);
    gjr_detail::check_step(t1);
    const auto forward = [&](const Handle<YieldTermStructure>& curve) {
        return curve.current_link()->forward_rate(t0, t1, Compounding::Continuous, Frequency::NoFrequency, false).rate();
    };
    const Real r = forward(risk_free_rate_);
    const Real q = forward(dividend_yield_);
    const Real carry = r - q;
    ORV_REQUIRE(std::isfinite(carry), "GJR-GARCH forward rates must be finite");
    return carry;
}

Array GjrGarchProcess::drift(Real t, const Array& x) const {
    gjr_detail::check_state(x.data());
    const Real mu = rates(t, t);
    const Real u = gjr_detail::volatility(x[1], scheme_, 0.0);
    // Under full truncation u is 0 for a negative variance, so u * u already equals max(v, 0), and
    // under reflection it equals |v|. Only partial truncation has to go back to the raw value.
    const Real w = scheme_ == GjrGarchScheme::PartialTruncation ? x[1] : u * u;
    const Real spot_drift = mu - 0.5 * (u * u);
    const Real variance_drift = coefficients_.variance_intercept + coefficients_.variance_slope * w;
    ORV_REQUIRE(std::isfinite(spot_drift) && std::isfinite(variance_drift), "GJR-GARCH drift overflow");
    return Array{spot_drift, variance_drift};
}

Matrix GjrGarchProcess::diffusion(Real t, const Array& x) const {
    gjr_detail::check_step(t);
    gjr_detail::check_state(x.data());
    const Real u = gjr_detail::volatility(x[1], scheme_, 1e-8);
    const Real u2 = u * u;
    Matrix d = Matrix::with_size(2, 2);
    // Rows are log-spot and variance, columns the two independent shocks. The zero at the top
    // right means that the second shock moves the variance alone.
    d(0, 0) = u;
    d(0, 1) = 0.0;
    d(1, 0) = coefficients_.shock_loading * u2;
    d(1, 1) = coefficients_.residual_loading * u2;
    for (const Real e : d.data()) ORV_REQUIRE(std::isfinite(e), "GJR-GARCH diffusion overflow");
    return d;
}

Array GjrGarchProcess::expectation(Real t0, const Array& x0, Real dt) const {
    gjr_detail::check_step(dt);
    // Entry 0 of the increment is a change of log-spot, which checked_apply exponentiates. With
    // carry 0.03, variance 0.04 and dt 0.5 it is (0.03 - 0.02) 0.5 = 0.005, taking a spot of 100
    // to about 100.50.
    return checked_apply(x0, drift(t0, x0) * dt);
}

Matrix GjrGarchProcess::std_deviation(Real t0, const Array& x0, Real dt) const {
    gjr_detail::check_step(dt);
    Matrix m = diffusion(t0, x0) * std::sqrt(dt);
    // The diffusion was finite, but scaling it by the root of a long step can still overflow.
    gjr_detail::check_matrix(m);
    return m;
}

Matrix GjrGarchProcess::covariance(Real t0, const Array& x0, Real dt) const {
    gjr_detail::check_step(dt);
    const Matrix d = diffusion(t0, x0);
    // The product turns the loadings into covariances per year, and dt scales them to the step:
    // variance 0.04 over dt 0.25 gives a log-spot variance of 0.01.
    Matrix m = d * d.transpose() * dt;
    gjr_detail::check_matrix(m);
    return m;
}

void GjrGarchProcess::evolve_into(Real t0, std::span<const Real> x0, Real dt, std::span<const Real> dw,
                                  std::span<Real> out) const {
    ORV_ASSERT(out.size() >= 2, "GjrGarchProcess result buffer needs 2 entries, got {}", out.size());
    gjr_detail::check_step(dt);
    gjr_detail::check_state(x0);
    gjr_detail::check_pair(dw);
    // The carry is the forward over the whole step, not the rate at its start that drift uses.
    const Real mu = rates(t0, t0 + dt);
    // State and shocks are copied into arrays before the buffer is written, so `out` may be the
    // same memory as x0.
    const GjrGarchState next = coefficients_.evolve({x0[0], x0[1]}, {dw[0], dw[1]}, scheme_, dt, mu);
    out[0] = next[0];
    out[1] = next[1];
}

// Steps [0, carry_.size()) read their carry from the table; a step whose
// carry could not be read (or whose length is refused), and every later one,
// evolves live, so that its error is raised where evolve_into raises it.
class GjrGarchGridEvolver final : public MultiGridEvolver {
public:
    // The base class keeps spans, not copies, of the times and step lengths, and the process is
    // held by reference, so all three must outlive the evolver. The live evolver is built over the
    // same grid, which lets a step index mean the same in both.
    GjrGarchGridEvolver(const GjrGarchProcess& process, std::span<const Real> times, std::span<const Real> dt)
        : MultiGridEvolver(times, dt), process_(process), live_(process, times, dt) {
        const std::size_t n = dt.size();
        carry_.reserve(n);
        // a long grid reads its curves for seconds: stoppable between steps
        InterruptPoller poller(1U << 12);
        // The first refused length or failing curve read ends the loop. If step 3 fails, three
        // carries remain, steps 0 to 2 use them and step 3 onwards goes live, even where a later
        // read would have worked.
        try {
            for (std::size_t i = 0; i < n; ++i) {
                poller.tick();
                gjr_detail::check_step(dt[i]);
                carry_.push_back(process.rates(times[i], times[i] + dt[i]));
            }
        } catch (const CoreError&) {
            // left to the live step, which fails in its place
        }
    }

    void evolve_step(std::size_t i, std::span<const Real> x0, std::span<const Real> dw,
                     std::span<Real> out) const override {
        if (i >= carry_.size()) [[unlikely]] {
            live_.evolve_step(i, x0, dw, out);
            return;
        }
        // evolve_into's checks, less the step length's, passed when tabulated
        ORV_ASSERT(out.size() >= 2, "GjrGarchProcess result buffer needs 2 entries, got {}", out.size());
        gjr_detail::check_state(x0);
        gjr_detail::check_pair(dw);
        // Same transition and same carry as evolve_into, so a tabulated step gives the same
        // numbers as a live one as long as the curves have not moved since construction.
        const GjrGarchState next =
            process_.coefficients_.evolve({x0[0], x0[1]}, {dw[0], dw[1]}, process_.scheme_, dt_[i], carry_[i]);
        out[0] = next[0];
        out[1] = next[1];
    }

private:
    const GjrGarchProcess& process_;
    StepwiseMultiGridEvolver live_;
    // Entry i is the carry of step i; the length also marks where live steps begin, so nothing may
    // be appended after a failed entry.
    std::vector<Real> carry_;
};

std::unique_ptr<MultiGridEvolver> GjrGarchProcess::grid_evolver(std::span<const Real> times,
                                                                std::span<const Real> dt) const {
    return std::make_unique<GjrGarchGridEvolver>(*this, times, dt);
}

Array GjrGarchProcess::checked_apply(const Array& x0, const Array& dx) const {
    gjr_detail::check_state(x0.data());
    gjr_detail::check_pair(dx.data());
    // The first increment is logarithmic and the second additive, so the spot stays positive
    // unless the exponential underflows, while the variance may become negative.
    const Real spot = x0[0] * std::exp(dx[0]);
    const Real variance = x0[1] + dx[1];
    ORV_REQUIRE(spot > 0.0 && std::isfinite(spot) && std::isfinite(variance),
                "GJR-GARCH state requires positive finite spot and finite variance");
    return Array{spot, variance};
}

Array GjrGarchProcess::apply(const Array& x0, const Array& dx) const {
    try {
        return checked_apply(x0, dx);
    } catch (const CoreError&) {
        const Real nan = std::numeric_limits<Real>::quiet_NaN();
        return Array{nan, nan};
    }
}

Real GjrGarchProcess::time(Date date) const { return risk_free_rate_.current_link()->time_from_reference(date); }

}  // namespace orvane
