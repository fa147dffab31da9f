#include "core/pricingengines/vanilla/analytic_gjr_garch_engine.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "core/error.hpp"
#include "core/instruments/exercise.hpp"
#include "core/instruments/payoffs.hpp"
#include "core/math/distributions/normal_distribution.hpp"
#include "core/pricingengines/engine_refusal.hpp"
#include "core/pricingengines/vanilla/no_arbitrage_bounds.hpp"
#include "core/termstructures/yield/yield_term_structure.hpp"
#include "support/assert.hpp"

namespace orvane {

namespace analytic_gjr_garch_detail {

Real big_n(Real x) { return CumulativeNormalDistribution().value(x); }
Real small_n(Real x) { return standard_normal_density(x); }

// 2^-46, the rounding a bound allows: what a difference or a bound must clear
// to stand above the rounding of its terms.
constexpr Real ROUNDING_SLACK = NoArbitrageBounds::ROUNDING_SLACK;

// The moments of g must stay below 1, clear of the rounding of 1 - m: at or
// above it the variance's moment grows without bound over the horizon and the
// expansion is no price.
bool below_one(Real m) { return 1.0 - m > ROUNDING_SLACK * std::max(std::fabs(m), 1.0); }

// Two moments of g, the nodes of the closed forms' quotients, must stand apart
// by more than the rounding of their terms: 2^-46 times the largest of 1 and
// their magnitudes. Either order is ordinary.
bool well_conditioned(Real difference, Real a, Real b) {
    return std::fabs(difference) > ROUNDING_SLACK * std::max({std::fabs(a), std::fabs(b), 1.0});
}

// The powers of m1, m2, m3 and the divided differences of x -> x^j at 1, m1,
// m2 and m3 that the moment recursions need, for j = 0 ... n-1. Each is a
// polynomial in the moments, built by recurrence over j as the powers are,
// with no division: the quotients that define them ((1 - m^j)/(1 - m),
// (m_i^j - m_k^j)/(m_i - m_k), ...) cancel near a singular line and would
// lose their digits there; the sums of positive terms keep them.
class PowerTables {
public:
    enum Row : std::size_t {
        P1,     // m1^j
        P2,     // m2^j
        P3,     // m3^j
        S1,     // [1, m1] = (1 - m1^j)/(1 - m1)
        S3,     // [1, m3]
        D12,    // [m1, m2] = (m1^j - m2^j)/(m1 - m2)
        D13,    // [m1, m3]
        D23,    // [m2, m3]
        T12,    // [1, m1, m2]
        T13,    // [1, m1, m3]
        T23,    // [1, m2, m3]
        T123,   // [m1, m2, m3]
        T0123,  // [1, m1, m2, m3]
        ROWS
    };

    PowerTables(Real m1, Real m2, Real m3, std::size_t n) : n_(n), storage_(ROWS * n) {
        Real *p1 = row(P1), *p2 = row(P2), *p3 = row(P3), *s1 = row(S1), *s3 = row(S3), *d12 = row(D12),
             *d13 = row(D13), *d23 = row(D23), *t12 = row(T12), *t13 = row(T13), *t23 = row(T23),
             *t123 = row(T123), *t0123 = row(T0123);
        p1[0] = p2[0] = p3[0] = 1.0;
        s1[0] = s3[0] = d12[0] = d13[0] = d23[0] = t12[0] = t13[0] = t23[0] = t123[0] = t0123[0] = 0.0;
        // x^(j+1) = x x^j: [a, b] of x^(j+1) is a [a, b] + b^j of x^j, and a
        // node more adds the lower order: [1, a, b] += [a, b], [m1, a, b] =
        // m1 [m1, a, b] + [a, b].
        for (std::size_t j = 0; j + 1 < n; ++j) {
            p1[j + 1] = p1[j] * m1;
            p2[j + 1] = p2[j] * m2;
            p3[j + 1] = p3[j] * m3;
            s1[j + 1] = s1[j] + p1[j];
            s3[j + 1] = s3[j] + p3[j];
            d12[j + 1] = m1 * d12[j] + p2[j];
            d13[j + 1] = m1 * d13[j] + p3[j];
            d23[j + 1] = m2 * d23[j] + p3[j];
            t12[j + 1] = t12[j] + d12[j];
            t13[j + 1] = t13[j] + d13[j];
            t23[j + 1] = t23[j] + d23[j];
            t123[j + 1] = m1 * t123[j] + d23[j];
            t0123[j + 1] = t0123[j] + t123[j];
        }
    }

    [[nodiscard]] const Real* operator[](Row r) const { return storage_.data() + r * n_; }
    [[nodiscard]] bool finite() const {
        return std::all_of(storage_.begin(), storage_.end(), [](Real x) { return std::isfinite(x); });
    }

private:
    Real* row(Row r) { return storage_.data() + r * n_; }

    std::size_t n_;
    std::vector<Real> storage_;
};

}  // namespace analytic_gjr_garch_detail

AnalyticGjrGarchEngine::Coefficients AnalyticGjrGarchEngine::Coefficients::make(Real beta, Real alpha, Real gamma,
                                                                               Real lambda) {
    using analytic_gjr_garch_detail::big_n;
    using analytic_gjr_garch_detail::small_n;
    const Real cdf = big_n(lambda);
    const Real pdf = small_n(lambda);
    const Real l2 = lambda * lambda;
    const Real l3 = l2 * lambda;
    const Real l4 = l3 * lambda;
    const Real l5 = l4 * lambda;
    const Real l6 = l5 * lambda;
    // E[(e - lambda)^(2k)] and their truncated counterparts below lambda
    const Real a = 1.0 + l2;
    const Real b = l4 + 6.0 * l2 + 3.0;
    const Real c = l6 + 15.0 * l4 + 45.0 * l2 + 15.0;
    const Real a2 = a * cdf + lambda * pdf;
    const Real a4 = b * cdf + (l3 + 5.0 * lambda) * pdf;
    const Real a6 = c * cdf + (l5 + 14.0 * l3 + 33.0 * lambda) * pdf;

    Coefficients k{};
    k.m1 = beta + alpha * a + gamma * a2;
    k.m2 = beta * beta + 2.0 * alpha * beta * a + alpha * alpha * b + 2.0 * beta * gamma * a2 +
           (gamma * gamma + 2.0 * alpha * gamma) * a4;
    k.m3 = beta * beta * beta + 3.0 * alpha * beta * beta * a + 3.0 * beta * beta * gamma * a2 +
           3.0 * beta * alpha * alpha * b + (6.0 * alpha * beta * gamma + 3.0 * beta * gamma * gamma) * a4 +
           alpha * alpha * alpha * c +
           (gamma * gamma * gamma + 3.0 * alpha * alpha * gamma + 3.0 * alpha * gamma * gamma) * a6;
    k.e1 = -2.0 * alpha * lambda - 2.0 * gamma * (pdf + lambda * cdf);
    k.e12 = -4.0 * alpha * alpha * (3.0 * lambda + l3) -
            (8.0 * alpha * gamma + 4.0 * gamma * gamma) * (3.0 * lambda * cdf + l2 * pdf + 2.0 * pdf + l3 * cdf) -
            4.0 * alpha * beta * lambda - 4.0 * beta * gamma * (pdf + lambda * cdf);
    k.e2 = beta + alpha * (l2 + 3.0) + gamma * (l2 * cdf + lambda * pdf + 3.0 * cdf);
    k.e3 = -6.0 * alpha * lambda - 2.0 * gamma * (4.0 * pdf + 3.0 * lambda * cdf);

    ORV_REQUIRE(std::isfinite(k.m1) && std::isfinite(k.m2) && std::isfinite(k.m3) && std::isfinite(k.e1) &&
                    std::isfinite(k.e12) && std::isfinite(k.e2) && std::isfinite(k.e3),
                "GJR-GARCH analytic coefficients are not finite");
    // The refusal names the first quantity that fails and its value, so that
    // a user sees which moment of the variance is unbounded.
    using analytic_gjr_garch_detail::below_one;
    using analytic_gjr_garch_detail::well_conditioned;
    const Real m[3] = {k.m1, k.m2, k.m3};
    constexpr const char* VARIANCE_MOMENT[3] = {"mean", "second moment", "third moment"};
    // Alone, another engine prices these parameters. A calibration keeps this
    // engine, and since the moments depend on the parameters alone no helper
    // prices there: another start helps, and near the edge a method whose
    // finite-difference steps do not cross it.
    constexpr const char* ALONE = "use the Monte Carlo engine";
    constexpr const char* NO_HELPER =
        "no helper prices at these parameters, whose moments depend on alpha, beta, gamma and lambda alone, and a "
        "calibration keeps this engine";
    for (std::size_t i = 0; i < 3; ++i) {
        if (below_one(m[i])) continue;
        const Real room = 1.0 - m[i];
        const std::string refusal =
            room > 0.0 ? fmt("GJR-GARCH analytic moment denominators are singular or ill-conditioned: 1 - m{} = {} is "
                             "within rounding of 0: the variance's {} is at the edge of growing without bound",
                             i + 1, room, VARIANCE_MOMENT[i])
                       : fmt("GJR-GARCH analytic moment denominators are singular or ill-conditioned: 1 - m{} = {} is "
                             "not positive: the variance's {} grows without bound",
                             i + 1, room, VARIANCE_MOMENT[i]);
        throw EngineRefusal(ORV_ERROR("{}; {}", refusal, ALONE),
                            fmt("{}; {}: start it from smaller alpha, beta or gamma; where the search runs into this "
                                "edge, a method without finite-difference steps (Simplex) can keep clear of it",
                                refusal, NO_HELPER));
    }
    constexpr std::size_t PAIRS[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    for (const auto& pair : PAIRS) {
        const Real a = m[pair[0]];
        const Real b = m[pair[1]];
        if (well_conditioned(a - b, a, b)) continue;
        const std::string refusal =
            fmt("GJR-GARCH analytic moment denominators are singular or ill-conditioned: m{} - m{} = {} is within "
                "rounding of 0 (m{} = {}, m{} = {}): the closed forms divide by it",
                pair[0] + 1, pair[1] + 1, a - b, pair[0] + 1, a, pair[1] + 1, b);
        throw EngineRefusal(ORV_ERROR("{}; {}", refusal, ALONE),
                            fmt("{}; {}: start it from other alpha, beta, gamma or lambda; where the search runs into "
                                "them, a method without finite-difference steps (Simplex) can keep clear of them",
                                refusal, NO_HELPER));
    }
    return k;
}

AnalyticGjrGarchEngine::Moments AnalyticGjrGarchEngine::Moments::make(Real omega, Real v0, Real r,
                                                                     const Coefficients& k, std::size_t n) {
    ORV_ASSERT(n >= 1, "the moment expansion needs at least one day");
    const Real m1 = k.m1, m2 = k.m2, m3 = k.m3;
    const Real e1 = k.e1, e12 = k.e12, e2 = k.e2, e3 = k.e3;

    // The only allocation of the computation.
    using Tables = analytic_gjr_garch_detail::PowerTables;
    const Tables tables(m1, m2, m3, n);
    ORV_REQUIRE(tables.finite(), "GJR-GARCH moment powers overflow");
    const Real* p1 = tables[Tables::P1];
    const Real* p2 = tables[Tables::P2];
    const Real* p3 = tables[Tables::P3];
    const Real* sum1 = tables[Tables::S1];
    const Real* sum3 = tables[Tables::S3];
    const Real* d12 = tables[Tables::D12];
    const Real* d13 = tables[Tables::D13];
    const Real* d23 = tables[Tables::D23];
    const Real* t12 = tables[Tables::T12];
    const Real* t13 = tables[Tables::T13];
    const Real* t23 = tables[Tables::T23];
    const Real* t123 = tables[Tables::T123];
    const Real* t0123 = tables[Tables::T0123];

    // E[h] of the day with powers index i
    const auto expected_h = [&](std::size_t i) { return v0 * p1[i] + omega * sum1[i]; };
    // E[h^2] and E[h^3] of day j
    const auto expected_h2 = [&](std::size_t j) {
        return v0 * v0 * p2[j] + 2.0 * omega * m1 * v0 * d12[j] + omega * omega * ((1.0 + m1) * t12[j] + d12[j]);
    };
    const auto expected_h3 = [&](std::size_t j) {
        return v0 * v0 * v0 * p3[j] + 3.0 * omega * m2 * v0 * v0 * d23[j] +
               3.0 * omega * omega * m1 * v0 * (d13[j] + 2.0 * m2 * t123[j]) +
               omega * omega * omega * (sum3[j] + 3.0 * m2 * t23[j] + 3.0 * m1 * t13[j] + 6.0 * m1 * m2 * t0123[j]);
    };

    // Per-day moments, all checked before any pair is formed; they are
    // recomputed in the pair loops rather than stored.
    Real s_mu = 0.0, s_u = 0.0, s_v = 0.0;
    for (std::size_t j = 0; j < n; ++j) {
        const Real mu = expected_h(j);
        const Real u = expected_h2(j);
        const Real v = expected_h3(j);
        ORV_REQUIRE(std::isfinite(mu) && mu > 0.0 && std::isfinite(u) && std::isfinite(v),
                    "GJR-GARCH daily moments are invalid or nonfinite");
        s_mu += mu;
        s_u += u;
        s_v += v;
    }

    Real sa = 0.0, sg = 0.0, sb = 0.0, sc = 0.0, sm = 0.0, sl = 0.0, sz = 0.0, sh = 0.0;
    Real sp = 0.0, so = 0.0, sn = 0.0, sk = 0.0;
    for (std::size_t j = 0; j < n; ++j) {
        const Real mu_j = expected_h(j);
        const Real u_j = expected_h2(j);
        const Real v_j = expected_h3(j);
        // approximations of E[h^(3/2)] and E[h^(5/2)]
        const Real y_j = 0.625 * std::pow(mu_j, 1.5) + 0.375 * std::pow(mu_j, -0.5) * u_j;
        const Real z_j = 1.875 * std::pow(mu_j, 0.5) * u_j - 0.875 * std::pow(mu_j, 2.5);
        for (std::size_t k_day = j + 1; k_day < n; ++k_day) {
            const std::size_t l = k_day - j - 1;
            const Real mu_k = expected_h(k_day);
            ORV_REQUIRE(std::isfinite(mu_k) && mu_k > 0.0,
                        "GJR-GARCH intermediate expected variance is not finite and positive");
            const Real pl1 = p1[l + 1];
            const Real pl2 = p2[l + 1];
            const Real sl1 = sum1[l + 1];
            const Real dl12 = d12[l + 1];
            const Real a_jk = u_j * pl1 + omega * mu_j * sl1;
            const Real b_jk = v_j * pl2 + 2.0 * omega * m1 * u_j * dl12 +
                              omega * omega * mu_j * ((1.0 + m1) * t12[l + 1] + dl12);
            const Real c_jk = v_j * pl1 + omega * u_j * sl1;
            const Real g_jk = y_j * e1 * p1[l];
            const Real h_jk = y_j * 2.0 * omega * e1 * dl12 + e12 * p2[l] * z_j;
            sa += a_jk;
            sg += g_jk;
            sb += b_jk;
            sc += c_jk;
            sm += omega * mu_j * sl1 + u_j * e2 * p1[l];
            sl += z_j * e3 * p1[l];
            sz += z_j * e1 * p1[l];
            sh += h_jk;

            const Real s = std::sqrt(mu_k);
            const Real a1 = 0.375 * b_jk / s + 0.75 * s * a_jk - 0.125 * mu_j * std::pow(mu_k, 1.5);
            const Real a2 = 0.375 * h_jk / s + 0.75 * s * g_jk;
            // the products left of each power, as the sums associate them
            const Real a1_e1 = a1 * e1;
            const Real a2_e1 = a2 * e1;
            const Real omega_g = omega * g_jk;
            const Real omega_a = omega * a_jk;
            for (std::size_t later = k_day + 1; later < n; ++later) {
                const std::size_t m = later - k_day - 1;
                const Real pm = p1[m];
                const Real pm1 = p1[m + 1];
                const Real sm1 = sum1[m + 1];
                sp += a1_e1 * pm;
                so += h_jk * pm1 + omega_g * sm1;
                sn += b_jk * pm1 + omega_a * sm1;
                sk += a2_e1 * pm;
            }
        }
    }

    s_v = s_v + 3.0 * sc;
    const Real nn = static_cast<Real>(n);
    const Real e = r * nn;
    const Real r2n2 = r * r * nn * nn;
    const Real big_q = (2.0 * sa + s_u) / 4.0;
    const Real f = s_mu + big_q + r2n2 - e * s_mu - sg;
    const Real g = e - s_mu / 2.0;
    const Real variance = f - g * g;
    ORV_REQUIRE(std::isfinite(variance) && variance > 0.0, "GJR-GARCH analytic variance must be finite and positive");

    const Real w = 3.0 * (2.0 * sp + 2.0 * so + 2.0 * sz + sh);
    const Real v_prime = 6.0 * sn + s_v + 3.0 * sb;
    const Real u_prime = sm + sa + 2.0 * sk + s_u;
    const Real s3 = e * e * e - 1.5 * r2n2 * s_mu + 3.0 * r * nn * (s_mu + big_q - sg) + 0.25 * w + 3.0 * sg -
                    0.125 * v_prime - 1.5 * u_prime;
    const Real skewness = (s3 - 3.0 * g * variance - g * g * g) / std::pow(variance, 1.5);
    const Real kurtosis =
        (6.0 * g * g * f + 1.5 * (2.0 * sb + 2.0 * sn) + 6.0 * sm + 12.0 * sk + 3.0 * s_u -
         2.0 * (sl + 3.0 * sp + 3.0 * so + 3.0 * sz + 3.0 * sh) + e * e * e * e - 2.0 * e * e * e * s_mu +
         6.0 * r2n2 * (s_mu + big_q - sg) + e * (w + 12.0 * sg - 0.5 * v_prime - 6.0 * u_prime) - 3.0 * g * g * g * g -
         4.0 * g * s3) /
        (variance * variance);
    ORV_REQUIRE(std::isfinite(g) && std::isfinite(skewness) && std::isfinite(kurtosis),
                "GJR-GARCH analytic moments are not finite");
    return Moments{g, variance, skewness, kurtosis};
}

Real AnalyticGjrGarchEngine::approximate_call(Real spot, Real strike, Real total_rate, const Moments& moments) {
    using analytic_gjr_garch_detail::big_n;
    using analytic_gjr_garch_detail::small_n;
    const Real variance = moments.variance;
    const Real sigma = std::sqrt(variance);
    const Real log_moneyness = std::log(spot / strike);
    const Real d = (log_moneyness + moments.mean + variance) / sigma;
    // the two halves of d, checked for overflow on their own
    const Real drift_part = (moments.mean - total_rate + variance / 2.0) / sigma;
    const Real rate_part = (total_rate + log_moneyness + variance / 2.0) / sigma;
    const Real adjusted_spot = spot * std::exp(moments.mean - total_rate + variance / 2.0);

    const Real base = adjusted_spot * big_n(d) - strike * std::exp(-total_rate) * big_n(d - sigma);
    const Real pdf = small_n(d);
    const Real q3 = sigma * adjusted_spot * ((2.0 * sigma - d) * pdf + variance * big_n(d)) / 6.0;
    const Real q4 = sigma * adjusted_spot *
                    ((d * d - 1.0 - 3.0 * sigma * (d - sigma)) * pdf - sigma * sigma * sigma * big_n(d)) / 24.0;
    const Real price = base + moments.skewness * q3 + (moments.kurtosis - 3.0) * q4;
    ORV_REQUIRE(std::isfinite(price) && std::isfinite(q4) && std::isfinite(q3) && std::isfinite(base) &&
                    std::isfinite(adjusted_spot) && std::isfinite(d) && std::isfinite(drift_part) &&
                    std::isfinite(rate_part),
                "GJR-GARCH analytic expansion is not finite");
    return price;
}

AnalyticGjrGarchEngine::AnalyticGjrGarchEngine(std::shared_ptr<Cell<GjrGarchModel>> model)
    : model_(std::move(model)) {
    ORV_ASSERT(model_ != nullptr, "an analytic GJR-GARCH engine needs a model");
    observe(*model_);
}

std::shared_ptr<AnalyticGjrGarchEngine> AnalyticGjrGarchEngine::make(std::shared_ptr<Cell<GjrGarchModel>> model) {
    return std::make_shared<AnalyticGjrGarchEngine>(std::move(model));
}

const AnalyticGjrGarchEngine::Moments& AnalyticGjrGarchEngine::moments_for(const CacheKey& key) {
    if (cache_valid_ && cache_key_ == key) return cache_moments_;
    ++moment_computations_;
    const Coefficients coefficients = Coefficients::make(key.beta, key.alpha, key.gamma, key.lambda);
    const Moments moments = Moments::make(key.omega, key.v0, key.r, coefficients, key.n);
    // only a successful computation reaches the cache
    cache_key_ = key;
    cache_moments_ = moments;
    cache_valid_ = true;
    return cache_moments_;
}

void AnalyticGjrGarchEngine::calculate() {
    const Exercise* exercise = arguments_.exercise.get();
    ORV_REQUIRE(exercise != nullptr, "no exercise given");
    ORV_REQUIRE(exercise->exercise_type() == ExerciseType::European,
                "AnalyticGjrGarchEngine requires European exercise");
    const StrikedTypePayoff* payoff = arguments_.payoff.get();
    ORV_REQUIRE(payoff != nullptr, "no payoff given");
    ORV_REQUIRE(typeid(*payoff) == typeid(PlainVanillaPayoff), "AnalyticGjrGarchEngine requires plain-vanilla payoff");

    const Real strike = payoff->strike();
    const OptionType type = payoff->option_type();
    const Date maturity = exercise->last_date();
    ORV_REQUIRE(std::isfinite(strike) && strike > 0.0, "GJR-GARCH analytic strike must be finite and positive");

    // Taken out so that no borrow of the model is held while curves and
    // quotes are read.
    std::shared_ptr<GjrGarchProcess> process = model_->borrow()->process();

    const Real spot = process->spot().current_link()->value();
    ORV_REQUIRE(std::isfinite(spot) && spot > 0.0, "GJR-GARCH analytic spot must be finite and positive");

    const Real dr = process->risk_free_rate().current_link()->discount_date(maturity, false);
    const Real dq = process->dividend_yield().current_link()->discount_date(maturity, false);
    ORV_REQUIRE(std::isfinite(dr) && dr > 0.0 && std::isfinite(dq) && dq > 0.0,
                "GJR-GARCH analytic discounts must be finite and positive");

    const GjrGarchParameters& parameters = process->parameters();
    const Real t = process->time(maturity);
    const Real days = t * parameters.days_per_year;
    // halves away from zero
    const Real rounded = std::round(days);
    ORV_REQUIRE(std::isfinite(t) && t > 0.0 && std::isfinite(days) && rounded >= 1.0 && rounded <= 1000.0,
                "GJR-GARCH analytic rounded daily horizon must be between 1 and 1000");
    const auto n = static_cast<std::size_t>(rounded);

    const Real discount_ratio = dr / dq;
    const Real r = -std::log(discount_ratio) / days;
    ORV_REQUIRE(std::isfinite(discount_ratio) && discount_ratio != 0.0 && std::isfinite(r),
                "GJR-GARCH analytic daily rate is not finite");

    const CacheKey key{parameters.omega, parameters.alpha, parameters.beta, parameters.gamma,
                       parameters.lambda, parameters.daily_variance, n, r};
    const Moments& moments = moments_for(key);

    const Real call = approximate_call(spot, strike, r * static_cast<Real>(n), moments);
    // The expansion prices in units of the dividend discount (its rate is the
    // net carry): Dq turns it into money, and parity gives the put.
    const Real value = type == OptionType::Call ? dq * call : strike * dr + dq * (call - spot);
    ORV_REQUIRE(std::isfinite(value), "GJR-GARCH analytic price is not finite");

    // The four-moment expansion is no density: where it strays from one the
    // value can leave what any price may be, and it is then refused. A value
    // past a bound by no more than the rounding of parity is put on it.
    const NoArbitrageBounds bounds = NoArbitrageBounds::of(type, dq * spot, strike * dr);
    if (!bounds.admits(value)) [[unlikely]]
        throw NoArbitrageRefusal(
            ORV_ERROR("GJR-GARCH analytic expansion value {} is outside the no-arbitrage bounds [{}, {}]", value,
                      bounds.lower, bounds.upper),
            value, bounds);
    results_.npv = bounds.snap(value);
}

}  // namespace orvane
