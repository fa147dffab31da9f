// AnalyticGjrGarchEngine: European plain-vanilla options under the daily
// GJR-GARCH(1,1) model of a GjrGarchModel, by a moment expansion. Closed-form
// recursions of the daily variance give the mean, variance, skewness and
// kurtosis of the n-day log-return; a four-moment Gram-Charlier correction of
// a Black-Scholes-like price turns them into a call. It is an approximation: even at constant variance its
// kurtosis is not exactly 3.
//
// The moment computation is O(n^3) in the horizon n (at most 1000 days), so
// its result is cached, keyed by every input it reads; only a successful
// computation changes the cache and a reset of the results leaves it alone.
// A cached valuation costs one approximate_call.
#pragma once

#include <cstddef>
#include <memory>

#include "core/models/equity/gjr_garch_model.hpp"
#include "core/patterns/cell.hpp"
#include "core/pricingengines/vanilla/one_asset_option_engine.hpp"
#include "core/types.hpp"

namespace orvane {

class AnalyticGjrGarchEngine final : public OneAssetOptionEngine {
public:
    // Expectations over one standard normal shock e of the daily variance
    // multiplier g(e) = beta + alpha (e - lambda)^2 + gamma (e - lambda)^2 1{e < lambda}.
    struct Coefficients {
        Real m1;   // E[g]
        Real m2;   // E[g^2]
        Real m3;   // E[g^3]
        Real e1;   // E[e g]
        Real e12;  // E[e g^2]
        Real e2;   // E[e^2 g]
        Real e3;   // E[e^3 g]

        // "GJR-GARCH analytic coefficients are not finite", "GJR-GARCH
        // analytic moment denominators are singular or ill-conditioned" (any
        // of 1 - m1, 1 - m2, 1 - m3 not above 2^-46 times the size of its
        // terms, so that no moment of the variance grows without bound, or
        // any of m1 - m2, m1 - m3, m2 - m3 not above it in magnitude),
        // followed by the first quantity that fails and its value (with the
        // pair for a difference). The latter is an EngineRefusal: alone it
        // points to the Monte Carlo engine, in a calibration to another start.
        [[nodiscard]] static Coefficients make(Real beta, Real alpha, Real gamma, Real lambda);
    };

    // Mean, variance, skewness and kurtosis of the n-day log-return.
    struct Moments {
        Real mean;
        Real variance;
        Real skewness;
        Real kurtosis;

        // Daily rate r, n >= 1 days from the daily variance v0. Allocates the
        // tables of powers and divided differences only; near a singular line
        // they keep their digits. "GJR-GARCH moment powers overflow",
        // "GJR-GARCH daily moments are invalid or nonfinite", "GJR-GARCH
        // intermediate expected variance is not finite and positive",
        // "GJR-GARCH analytic variance must be finite and positive",
        // "GJR-GARCH analytic moments are not finite".
        [[nodiscard]] static Moments make(Real omega, Real v0, Real r, const Coefficients& coefficients,
                                          std::size_t n);
    };

    // The call on spot S at strike K over the total rate c, in units of the
    // dividend discount; "GJR-GARCH analytic expansion is not finite".
    [[nodiscard]] static Real approximate_call(Real spot, Real strike, Real total_rate, const Moments& moments);

    // Registers with the model; the cache starts empty.
    explicit AnalyticGjrGarchEngine(std::shared_ptr<Cell<GjrGarchModel>> model);
    [[nodiscard]] static std::shared_ptr<AnalyticGjrGarchEngine> make(std::shared_ptr<Cell<GjrGarchModel>> model);

    // The value only. A value outside the no-arbitrage bounds (a call below
    // max(0, S Dq - K Dr) or above S Dq, a put below max(0, K Dr - S Dq) or
    // above K Dr) fails with "GJR-GARCH analytic expansion value {} is
    // outside the no-arbitrage bounds [{}, {}]"; one past a bound by no more
    // than rounding is put on it.
    void calculate() override;

    [[nodiscard]] const std::shared_ptr<Cell<GjrGarchModel>>& model() const noexcept { return model_; }
    // How many moment computations have run (cache misses that succeeded or
    // failed); a diagnostic of the cache.
    [[nodiscard]] std::size_t moment_computations() const noexcept { return moment_computations_; }

private:
    struct CacheKey {
        Real omega;
        Real alpha;
        Real beta;
        Real gamma;
        Real lambda;
        Real v0;
        std::size_t n;
        Real r;

        // floating-point equality: a NaN key never matches
        [[nodiscard]] bool operator==(const CacheKey&) const = default;
    };

    [[nodiscard]] const Moments& moments_for(const CacheKey& key);

    std::shared_ptr<Cell<GjrGarchModel>> model_;
    bool cache_valid_ = false;
    CacheKey cache_key_{};
    Moments cache_moments_{};
    std::size_t moment_computations_ = 0;
};

}  // namespace orvane
