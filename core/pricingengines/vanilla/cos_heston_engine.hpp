// CosHestonEngine: European plain-vanilla options under a Heston model by the
// Fourier-cosine expansion of the density of the normalised log-return on a
// truncation interval of half-width L sqrt|c2| around its mean (Fang and
// Oosterlee, "A novel pricing method for European options based on
// Fourier-cosine series expansions", SIAM J. Sci. Comput. 31, 2008). The
// put's payoff coefficients are integrated in closed form and the call
// follows by parity, so deep strikes lose nothing to the cancellation of a
// large call payoff.
//
// The cumulant inspectors c1..c4, chf and mu_t read the model's current
// parameters (and curves, for mu_t) at each call.
#pragma once

#include <complex>
#include <cstddef>
#include <memory>

#include "core/models/equity/heston_model.hpp"
#include "core/patterns/cell.hpp"
#include "core/pricingengines/vanilla/heston_chf.hpp"
#include "core/pricingengines/vanilla/one_asset_option_engine.hpp"
#include "core/types.hpp"

namespace orvane {

class CosHestonEngine final : public OneAssetOptionEngine {
public:
    // What the expansion achieves relative to S Dq + K Dr, and so how far past
    // a no-arbitrage bound a value may come out before it is refused: against
    // an independent quadrature, over 29 Heston sets (the literature's and
    // index fits with v0 0.005 to 0.2, 1 day to 10 years, strikes 40% to
    // 250%) at L = 16 and n = 200, the values within 1e-6 of their references
    // left a bound by at most 4.1e-9; the truncation's own misses (a heavy
    // tail cut off) leave it by 1e-6 and more.
    static constexpr Real RELATIVE_ACCURACY = 1e-8;

    // "COS truncation width must be positive and finite" unless 0 < l < inf,
    // then "COS requires a nonzero expansion size" for n = 0; then registers
    // with the model.
    CosHestonEngine(std::shared_ptr<Cell<HestonModel>> model, std::size_t n, Real l);
    [[nodiscard]] static std::shared_ptr<CosHestonEngine> make(std::shared_ptr<Cell<HestonModel>> model,
                                                               std::size_t n, Real l);

    // Cumulants of X_t = ln(S_t / F(t)) in closed form; they divide by kappa
    // and are non-finite for kappa = 0.
    [[nodiscard]] static Real c1(const HestonChf& p, Real t) noexcept;
    [[nodiscard]] static Real c2(const HestonChf& p, Real t) noexcept;
    [[nodiscard]] static Real c3(const HestonChf& p, Real t) noexcept;
    [[nodiscard]] static Real c4(const HestonChf& p, Real t) noexcept;

    // The model's current parameters.
    [[nodiscard]] HestonChf parameters() const;
    [[nodiscard]] Real c1(Real t) const { return c1(parameters(), t); }
    [[nodiscard]] Real c2(Real t) const { return c2(parameters(), t); }
    [[nodiscard]] Real c3(Real t) const { return c3(parameters(), t); }
    [[nodiscard]] Real c4(Real t) const { return c4(parameters(), t); }
    // phi(u, t) at a real frequency.
    [[nodiscard]] std::complex<Real> chf(Real u, Real t) const;
    // ln(Dq(t) / Dr(t)) on the model's process curves; the curves' errors pass through.
    [[nodiscard]] Real mu_t(Real t) const;

    // The value only; "invalid COS truncation interval" and "nonfinite COS
    // Heston price" rather than a meaningless number, and a value outside the
    // no-arbitrage bounds by more than RELATIVE_ACCURACY (S Dq + K Dr) fails
    // with "COS Heston value {} is outside the no-arbitrage bounds [{}, {}]: "
    // and "use the analytic Heston engine" where that engine's finest rule
    // prices it, else "widen the truncation L (now {}) and raise the number
    // of terms n with it (now {})"; one past a bound
    // by no more is put on it. At a zero time the value is the discounted
    // intrinsic value of the forward, as the Black-Scholes engines give it.
    // The expansion holds
    // nothing per term, so any n is served; it polls the interrupt hook
    // between blocks of terms.
    void calculate() override;

    [[nodiscard]] const std::shared_ptr<Cell<HestonModel>>& model() const noexcept { return model_; }
    [[nodiscard]] std::size_t n() const noexcept { return n_; }
    [[nodiscard]] Real l() const noexcept { return l_; }

private:
    std::shared_ptr<Cell<HestonModel>> model_;
    std::size_t n_;
    Real l_;
};

}  // namespace orvane
