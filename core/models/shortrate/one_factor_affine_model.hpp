// OneFactorAffineModel: a one-factor short-rate model whose zero-coupon bond
// price is affine in the short rate, P(t, T | r) = A(t, T) exp(-B(t, T) r).
#pragma once

#include <cmath>

#include "core/types.hpp"

namespace orvane {

class OneFactorAffineModel {
public:
    virtual ~OneFactorAffineModel() = default;

    // The factor A(t, T).
    [[nodiscard]] virtual Real a(Real t, Real maturity) const = 0;
    // The exponent B(t, T).
    [[nodiscard]] virtual Real b(Real t, Real maturity) const = 0;

    // A(now, maturity) exp(-B(now, maturity) rate).
    [[nodiscard]] Real discount_bond(Real now, Real maturity, Real rate) const {
        return a(now, maturity) * std::exp(-b(now, maturity) * rate);
    }

protected:
    OneFactorAffineModel() = default;
    OneFactorAffineModel(const OneFactorAffineModel&) = default;
    OneFactorAffineModel& operator=(const OneFactorAffineModel&) = default;
    OneFactorAffineModel(OneFactorAffineModel&&) = default;
    OneFactorAffineModel& operator=(OneFactorAffineModel&&) = default;
};

}  // namespace orvane
