/*
 * Moves a lognormal underlying through time, either exactly from accrued Black variance or by
 * Euler steps on an external local volatility. A single question, whether the volatility is
 * strike-independent, picks the branch in the moments and the step, and asking it also refreshes
 * the derived local volatility when an input has changed. The forwarder and the const methods
 * share a flag cell: a notification clears it, a successful derivation sets it. For simulation, a
 * grid evolver tabulates the curve and volatility reads of the leading steps and leaves the
 * remaining ones to live evaluation.
 */
#include "core/processes/black_scholes_process.hpp"

#include <cmath>
#include <typeinfo>
#include <utility>
#include <vector>

#include "core/error.hpp"
#include "core/interrupt.hpp"
#include "core/termstructures/volatility/black_constant_vol.hpp"
#include "core/termstructures/volatility/black_variance_curve.hpp"
#include "core/termstructures/volatility/local_constant_vol.hpp"
#include "core/termstructures/volatility/local_vol_curve.hpp"
#include "core/time/compounding.hpp"
#include "core/time/frequency.hpp"

namespace orvane {

namespace bs_detail {

// Kept out of line so that the checks inline to two comparisons.
[[noreturn, gnu::noinline]] void fail_not_finite(const char* name, Real value) {
    ORV_FAIL("{} ({}) must be finite", name, value);
}

[[noreturn, gnu::noinline]] void fail_negative_step(Real dt) { ORV_FAIL("dt ({}) must be non-negative", dt); }

inline void check_finite(const char* name, Real value) {
    if (!std::isfinite(value)) [[unlikely]]
        fail_not_finite(name, value);
}

inline void check_step(Real dt) {
    // Written as a negated range so that NaN fails too, since comparisons with NaN are false; the
    // upper bound turns away infinity.
    if (!(dt >= 0.0 && dt <= MAX_REAL)) [[unlikely]]
        fail_negative_step(dt);
}

// The continuously compounded forward rate of the curve over [t1, t2], extrapolating.
Real forward(const Handle<YieldTermStructure>& curve, Real t1, Real t2) {
    return curve.current_link()->forward_rate(t1, t2, Compounding::Continuous, Frequency::NoFrequency, true).rate();
}

}  // namespace bs_detail

std::shared_ptr<GeneralizedBlackScholesProcess> GeneralizedBlackScholesProcess::make(
    Handle<Quote> x0, Handle<YieldTermStructure> dividend_yield, Handle<YieldTermStructure> risk_free_rate,
    Handle<BlackVolTermStructure> black_volatility) {
    // Without an external surface the local volatility has to come from the Black volatility, so
    // strike-dependent shapes fail once it is needed.
    return assemble(std::move(x0), std::move(dividend_yield), std::move(risk_free_rate), std::move(black_volatility),
                    std::nullopt);
}

std::shared_ptr<GeneralizedBlackScholesProcess> GeneralizedBlackScholesProcess::assemble(
    Handle<Quote> x0, Handle<YieldTermStructure> dividend_yield, Handle<YieldTermStructure> risk_free_rate,
    Handle<BlackVolTermStructure> black_volatility, std::optional<Handle<LocalVolTermStructure>> local_volatility) {
    // the drift reads both curves from one evaluation date
    ORV_REQUIRE(share_settings(followed_settings(risk_free_rate), followed_settings(dividend_yield)),
                "risk-free and dividend curves must share settings");
    return std::make_shared<GeneralizedBlackScholesProcess>(std::move(x0), std::move(dividend_yield),
                                                            std::move(risk_free_rate), std::move(black_volatility),
                                                            std::move(local_volatility));
}

GeneralizedBlackScholesProcess::GeneralizedBlackScholesProcess(
    Handle<Quote> x0, Handle<YieldTermStructure> dividend_yield, Handle<YieldTermStructure> risk_free_rate,
    Handle<BlackVolTermStructure> black_volatility, std::optional<Handle<LocalVolTermStructure>> local_volatility)
    : state_variable_(std::move(x0)),
      risk_free_rate_(std::move(risk_free_rate)),
      dividend_yield_(std::move(dividend_yield)),
      black_volatility_(std::move(black_volatility)),
      updated_(make_shared_cell<bool>(false)),
      observable_(std::make_shared<const Observable>()),
      external_local_volatility_(std::move(local_volatility)) {
    // The reset captures the shared cell rather than this, so the forwarder does not depend on the
    // address or lifetime of the process.
    forwarder_ = ResetThenNotify::broadcasting(observable_, [updated = updated_] { *updated->borrow_mut() = false; });
    state_variable_.register_observer(forwarder_);
    risk_free_rate_.register_observer(forwarder_);
    dividend_yield_.register_observer(forwarder_);
    black_volatility_.register_observer(forwarder_);
    if (external_local_volatility_) external_local_volatility_->register_observer(forwarder_);
}

Real GeneralizedBlackScholesProcess::x0() const { return state_variable_.current_link()->value(); }

Real GeneralizedBlackScholesProcess::time(Date date) const {
    return risk_free_rate_.current_link()->time_from_reference(date);
}

Real GeneralizedBlackScholesProcess::apply(Real x0, Real dx) const noexcept { return x0 * std::exp(dx); }

Handle<LocalVolTermStructure> GeneralizedBlackScholesProcess::local_volatility() const {
    // An external surface returns before any derivation, so the shape of the Black volatility does
    // not matter on this path.
    if (external_local_volatility_) return *external_local_volatility_;
    if (!*updated_->borrow()) derive_local_volatility();
    return local_volatility_;
}

// With an external local volatility no derivation runs and the answer stays at its initial false,
// which sends the callers to their Euler branches even when that surface is flat.
bool GeneralizedBlackScholesProcess::strike_independent() const {
    // An unchanged process reads one flag here.
    if (!external_local_volatility_ && !*updated_->borrow()) [[unlikely]]
        derive_local_volatility();
    return is_strike_independent_;
}

// Runs from const methods on a stale flag. The flag is set as the last step, so an exception
// anywhere before it leaves the process stale and the next call tries again instead of using a
// half-built structure.
void GeneralizedBlackScholesProcess::derive_local_volatility() const {
    is_strike_independent_ = true;
    const std::shared_ptr<BlackVolTermStructure> black = black_volatility_.current_link();
    std::shared_ptr<LocalVolTermStructure> local;
    // typeid on the dereferenced pointer gives the exact dynamic type, so a class derived from one
    // of the two supported shapes falls into the refusing branch.
    const std::type_info& shape = typeid(*black);
    if (shape == typeid(BlackConstantVol)) {
        const Date reference = black->reference_date();
        const Real spot = x0();
        // Time zero and the spot are only a convenient point to read a constant volatility. The
        // spot is still needed here, so a quote that cannot deliver its value makes the derivation
        // fail.
        const Real sigma = black->black_vol(0.0, spot, false);
        const auto day_counter = black->day_counter();
        ORV_REQUIRE(day_counter.has_value(), "no day counter provided for the constant Black volatility");
        local = LocalConstantVol::make(reference, sigma, *day_counter);
    } else if (shape == typeid(BlackVarianceCurve)) {
        auto curve = std::dynamic_pointer_cast<BlackVarianceCurve>(black);
        ORV_REQUIRE(curve != nullptr, "invalid Black variance curve type");
        local = LocalVolCurve::make(Handle<BlackVarianceCurve>(std::move(curve)));
    } else {
        // Undoes the assumption made at the top before failing. As the stale flag is not set, each
        // later call that needs the derivation fails in the same way until the input is replaced
        // by a supported shape.
        is_strike_independent_ = false;
        ORV_FAIL(
            "only constant Black volatilities and linear Black variance curves are supported; a strike-dependent "
            "local-volatility surface is not provided");
    }
    local_volatility_.link_to(std::move(local));
    *updated_->borrow_mut() = true;
}

// Does not refresh anything: on the derived path the caller must already have run
// strike_independent, as diffusion does.
Real GeneralizedBlackScholesProcess::local_vol_at(Real t, Real x) const {
    if (external_local_volatility_) return external_local_volatility_->current_link()->local_vol(t, x, true);
    return local_volatility_.current_link()->local_vol(t, x, true);
}

// The strike is arbitrary: the structure does not depend on it.
Real GeneralizedBlackScholesProcess::accrued_black_variance(Real t0, Real dt) const {
    // Variance is cumulative from time zero, so the step's share is a difference. A constant 20%
    // volatility with t0 = 1 and dt = 0.25 gives 0.05 - 0.04 = 0.01, a standard deviation of 0.1.
    // Unlike the curve forwards, these reads do not ask for extrapolation.
    const auto black = black_volatility_.current_link();
    return black->black_variance(t0 + dt, 0.01, false) - black->black_variance(t0, 0.01, false);
}

Real GeneralizedBlackScholesProcess::drift(Real t, Real x) const {
    bs_detail::check_finite("t", t);
    bs_detail::check_finite("x", x);
    const Real sigma = diffusion(t, x);
    // The short window stands in for the instantaneous forward rate. With r = 0.05, q = 0.02 and
    // sigma = 0.2 the log drift is 0.05 - 0.02 - 0.02 = 0.01.
    const Real r = bs_detail::forward(risk_free_rate_, t, t + 1e-4);
    const Real q = bs_detail::forward(dividend_yield_, t, t + 1e-4);
    return r - q - 0.5 * (sigma * sigma);
}

Real GeneralizedBlackScholesProcess::diffusion(Real t, Real x) const {
    bs_detail::check_finite("t", t);
    bs_detail::check_finite("x", x);
    (void)strike_independent();  // derives the local volatility when stale
    return local_vol_at(t, x);
}

Real GeneralizedBlackScholesProcess::variance(Real t0, Real x0, Real dt) const {
    bs_detail::check_finite("t0", t0);
    bs_detail::check_finite("x0", x0);
    bs_detail::check_step(dt);
    if (strike_independent()) return accrued_black_variance(t0, dt);
    const Real sigma = diffusion(t0, x0);
    return dt * (sigma * sigma);
}

Real GeneralizedBlackScholesProcess::std_deviation(Real t0, Real x0, Real dt) const {
    bs_detail::check_finite("t0", t0);
    bs_detail::check_finite("x0", x0);
    bs_detail::check_step(dt);
    if (strike_independent()) return std::sqrt(accrued_black_variance(t0, dt));
    return diffusion(t0, x0) * std::sqrt(dt);
}

Real GeneralizedBlackScholesProcess::expectation(Real t0, Real x0, Real dt) const {
    bs_detail::check_finite("t0", t0);
    bs_detail::check_finite("x0", x0);
    bs_detail::check_step(dt);
    if (!strike_independent()) ORV_FAIL("not implemented");
    // The forwards span the whole step, not the short window drift uses, so dt (r - q) is the full
    // growth over the step however the curves bend inside it. For x0 = 100, r - q = 0.03 and dt =
    // 0.5 the result is about 101.51.
    const Real r = bs_detail::forward(risk_free_rate_, t0, t0 + dt);
    const Real q = bs_detail::forward(dividend_yield_, t0, t0 + dt);
    return x0 * std::exp(dt * (r - q));
}

Real GeneralizedBlackScholesProcess::evolve(Real t0, Real x0, Real dt, Real dw) const {
    bs_detail::check_finite("t0", t0);
    bs_detail::check_finite("x0", x0);
    bs_detail::check_step(dt);
    bs_detail::check_finite("dw", dw);
    if (strike_independent()) {
        // the exact lognormal step
        const Real v = accrued_black_variance(t0, dt);
        const Real r = bs_detail::forward(risk_free_rate_, t0, t0 + dt);
        const Real q = bs_detail::forward(dividend_yield_, t0, t0 + dt);
        // Subtracting v / 2 makes the mean of the step equal to expectation for a standard normal
        // dw. With x0 = 100, r - q = 0.03, dt = 0.25, v = 0.01 and dw = 1, the exponent is 0.1 +
        // 0.0075 - 0.005 = 0.1025 and the new state about 110.79.
        return x0 * std::exp(dw * std::sqrt(v) + (dt * (r - q) - 0.5 * v));
    }
    // The volatility is frozen at the start of the step; drift already contains the -sigma^2 / 2
    // term, so it must not be subtracted again.
    return x0 * std::exp(drift(t0, x0) * dt + std_deviation(t0, x0, dt) * dw);
}

// The steps of one grid with the curve and volatility reads done once. Steps
// [0, tabulated_) use the tables; a step whose preparation failed, and every
// later one, evolves live, so that its error is raised where evolve raises it.
class BlackScholesGridEvolver final : public GridEvolver {
public:
    BlackScholesGridEvolver(const GeneralizedBlackScholesProcess& process, std::span<const Real> times,
                            std::span<const Real> dt)
        : GridEvolver(times, dt), live_(process, times, dt) {
        const std::size_t n = dt.size();
        std_dev_.reserve(n);
        drift_.reserve(n);
        // a long grid reads its curves for seconds: stoppable between steps
        InterruptPoller poller(1U << 12);
        // Tabulation stops at the first step that returns false or throws a CoreError, so the
        // tables cover an unbroken run from step 0. If the fourth of ten steps fails, three are
        // tabulated and the live evolver takes over at index 3.
        try {
            for (std::size_t i = 0; i < n && prepare_step(process, times[i], dt[i]); ++i) poller.tick();
        } catch (const CoreError&) {
            // left to the live step, which fails in its place
        }
        tabulated_ = std_dev_.size();
    }

    // The caller puts the starting state in path[0]; step i reads path[i]'s state and writes
    // path[i + 1]. The tabulated steps must run first, because the live ones continue from the
    // last state they wrote.
    void evolve_path(std::span<const Real> z, bool negate, std::span<Real> path) const override {
        if (euler_) {
            evolve_euler(z, negate, path);
        } else if (negate) {
            evolve_exact<true>(z, path);
        } else {
            evolve_exact<false>(z, path);
        }
        if (tabulated_ < dt_.size()) live_.evolve_from(tabulated_, z, negate, path);
    }

private:
    // One step's table entries, as evolve computes them; false for a step
    // that cannot be tabulated.
    bool prepare_step(const GeneralizedBlackScholesProcess& process, Real t0, Real dt) {
        // Returns false instead of failing, so the bad time or step is reported by the live
        // evolution when a path reaches it.
        if (!std::isfinite(t0) || !(dt >= 0.0 && dt <= MAX_REAL)) return false;
        if (process.strike_independent()) {
            // The two kinds of step store different quantities in the same tables, so one evolver
            // never mixes them.
            if (euler_) return false;
            const Real v = process.accrued_black_variance(t0, dt);
            const Real r = bs_detail::forward(process.risk_free_rate_, t0, t0 + dt);
            const Real q = bs_detail::forward(process.dividend_yield_, t0, t0 + dt);
            // Both entries are pushed only after the reads above have succeeded, so a throwing
            // read cannot leave the two tables with different lengths.
            std_dev_.push_back(std::sqrt(v));
            drift_.push_back(dt * (r - q) - 0.5 * v);
            return true;
        }
        // Euler steps on the external local volatility: the forward drift r - q
        // and sqrt(dt) are tabulated, the volatility stays per state
        if (!euler_) {
            if (!std_dev_.empty() || !process.external_local_volatility_) return false;
            euler_ = true;
            // Pins the surface linked at this moment: tabulated steps keep using it, like the
            // tabulated rates, if the handle is relinked later.
            local_ = process.external_local_volatility_->current_link();
        }
        // The same window as in drift, so a tabulated Euler step uses the rates evolve would use
        // for the same curves.
        const Real r = bs_detail::forward(process.risk_free_rate_, t0, t0 + 1e-4);
        const Real q = bs_detail::forward(process.dividend_yield_, t0, t0 + 1e-4);
        drift_.push_back(r - q);
        std_dev_.push_back(std::sqrt(dt));
        return true;
    }

    // The sign is a template parameter, so the choice between a path and its antithetic twin is
    // made once per path and not in the loop.
    template <bool Negate>
    void evolve_exact(std::span<const Real> z, std::span<Real> path) const {
        Real x = path[0];
        for (std::size_t i = 0; i < tabulated_; ++i) {
            const Real dw = Negate ? -z[i] : z[i];
            // The state changes with every step, so it is checked here; times and step sizes were
            // already checked when the step was tabulated.
            bs_detail::check_finite("x0", x);
            bs_detail::check_finite("dw", dw);
            x = x * std::exp(dw * std_dev_[i] + drift_[i]);
            path[i + 1] = x;
        }
    }

    void evolve_euler(std::span<const Real> z, bool negate, std::span<Real> path) const {
        Real x = path[0];
        for (std::size_t i = 0; i < tabulated_; ++i) {
            const Real dw = negate ? -z[i] : z[i];
            bs_detail::check_finite("x0", x);
            bs_detail::check_finite("dw", dw);
            // Read at the state just reached, which is why the volatility cannot be tabulated with
            // the rates. One read serves both the drift and the shock term.
            const Real sigma = local_->local_vol(times_[i], x, true);
            const Real drift = drift_[i] - 0.5 * (sigma * sigma);
            // With r - q = 0.03, sigma = 0.2, dt = 0.25 and dw = 1, the drift is 0.01 and the
            // exponent 0.0025 + 0.1 = 0.1025, the same as the exact step for a flat volatility.
            x = x * std::exp(drift * dt_[i] + sigma * std_dev_[i] * dw);
            path[i + 1] = x;
        }
    }

    StepwiseGridEvolver live_;
    std::shared_ptr<LocalVolTermStructure> local_;
    bool euler_ = false;
    // exact steps: sqrt of the accrued variance, and dt (r - q) - v / 2;
    // Euler steps: sqrt(dt), and the forward drift r - q
    std::vector<Real> std_dev_;
    std::vector<Real> drift_;
    std::size_t tabulated_ = 0;
};

std::unique_ptr<GridEvolver> GeneralizedBlackScholesProcess::grid_evolver(std::span<const Real> times,
                                                                          std::span<const Real> dt) const {
    // The tables are a snapshot of the market at this call; a new evolver is needed for tabulated
    // steps to see later changes.
    return std::make_unique<BlackScholesGridEvolver>(*this, times, dt);
}

}  // namespace orvane
