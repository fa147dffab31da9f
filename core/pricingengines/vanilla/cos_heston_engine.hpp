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
    // no-arbitrage bounds beyond rounding fails with "COS Heston value {} is
    // outside the no-arbitrage bounds [{}, {}]: widen the truncation L (now
    // {}) and raise the number of terms n with it (now {})"; one past a bound
    // by no more than rounding is put on it. The expansion holds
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
