/*
 * Decides whether GJR-GARCH parameters are admissible, either as one six-value vector or as values
 * of a single parameter. The vector test runs range checks and the joint check on beta + gamma
 * first, then asks GjrGarchParameters for its coefficients and turns a CoreError into false. The
 * single-parameter test and its bounds switch on the same kind index, so in_domain and domain_of
 * must be changed together.
 */
#include "core/models/equity/gjr_garch_constraint.hpp"

#include <cmath>

#include "core/error.hpp"
#include "core/processes/gjr_garch_parameters.hpp"

namespace orvane {

namespace domain_detail {

// NaN fails the first comparison and infinity the second, so no separate finiteness check is
// needed.
bool positive_real(Real x) { return x > 0.0 && x <= MAX_REAL; }
bool unit_interval(Real x) { return x >= 0.0 && x <= 1.0; }

struct Domain {
    Real lower;
    Real upper;
};

Domain domain_of(std::size_t kind) {
    switch (kind) {
        // The 0 is a limit, not a member: in_domain refuses 0 itself for kinds 0 and 5.
        case 0: return {0.0, MAX_REAL};
        case 1:
        case 2: return {0.0, 1.0};
        case 3: return {-1.0, 1.0};
        case 5: return {0.0, MAX_REAL};
        default: return {-MAX_REAL, MAX_REAL};
    }
}

bool in_domain(std::size_t kind, Real x) {
    switch (kind) {
        case 0:
        case 5: return positive_real(x);
        case 1:
        case 2: return unit_interval(x);
        case 3: return x >= -1.0 && x <= 1.0;
        default: return std::isfinite(x);
    }
}

}  // namespace domain_detail

bool GjrGarchConstraint::test(const Array& x) const {
    if (x.size() != 6) return false;
    const Real omega = x[0], alpha = x[1], beta = x[2], gamma = x[3], lambda = x[4], v0 = x[5];
    using domain_detail::positive_real, domain_detail::unit_interval;
    if (!positive_real(omega) || !unit_interval(alpha) || !unit_interval(beta)) return false;
    if (!(std::isfinite(gamma) && std::fabs(gamma) <= 1.0) || !std::isfinite(lambda)) return false;
    // The sum can fail though both terms are in range: beta 0.2 with gamma -0.5 gives -0.3 and is
    // refused.
    if (!(beta + gamma >= 0.0) || !positive_real(v0)) return false;
    try {
        (void)GjrGarchParameters{v0, omega, alpha, beta, gamma, lambda, days_per_year_}.coefficients();
    } catch (const CoreError&) {
        return false;
    }
    return true;
}

Array GjrGarchConstraint::upper_bound(const Array& x) const {
    Array bound = Array::filled(x.size(), MAX_REAL);
    // The size condition protects a short x: with three elements only entries 1 and 2 are set to
    // 1.
    for (std::size_t i = 1; i < 4 && i < bound.size(); ++i) bound[i] = 1.0;
    return bound;
}

Array GjrGarchConstraint::lower_bound(const Array& x) const {
    constexpr Real first[6] = {0.0, 0.0, 0.0, -1.0, -MAX_REAL, 0.0};
    Array bound = Array::filled(x.size(), -MAX_REAL);
    for (std::size_t i = 0; i < 6 && i < bound.size(); ++i) bound[i] = first[i];
    return bound;
}

bool ScalarDomain::test(const Array& x) const {
    for (const Real value : x)
        if (!domain_detail::in_domain(kind_, value)) return false;
    return true;
}

Array ScalarDomain::upper_bound(const Array& x) const {
    return Array::filled(x.size(), domain_detail::domain_of(kind_).upper);
}

Array ScalarDomain::lower_bound(const Array& x) const {
    return Array::filled(x.size(), domain_detail::domain_of(kind_).lower);
}

}  // namespace orvane
