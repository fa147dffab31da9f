// The MINPACK least-squares routines behind LevenbergMarquardt: lmdif
// (driver), lmpar, qrfac, qrsolv and fdjac2, after More, Garbow and Hillstrom,
// "User Guide for MINPACK-1" (ANL-80-74, 1980) and More, "The
// Levenberg-Marquardt algorithm: implementation and theory" (1978).
//
// Storage follows MINPACK: matrices are column-major with leading dimension m
// (entry (i, j) at i + j*m), and ipvt holds zero-based column positions.
// Own choices: the machine precision is the constant 1.2e-16 and the smallest
// magnitude 1e-38; scaling is always automatic; the jacobian may come from the
// callback.
#pragma once

#include <cstddef>
#include <span>

#include "core/types.hpp"

namespace orvane::minpack {

// How lmdif reaches the residuals.
class LmdifCostFunction {
public:
    virtual ~LmdifCostFunction() = default;
    // Residuals at x (n values) into fvec (m values).
    virtual void fcn(std::span<const Real> x, std::span<Real> fvec) = 0;
    // True when jacobian may be called; otherwise lmdif differentiates itself.
    [[nodiscard]] virtual bool has_jacobian() const = 0;
    // The jacobian at x, column-major: d fvec_i / d x_j at fjac[i + j*m].
    virtual void jacobian(std::span<const Real> x, std::span<Real> fjac) = 0;
    // Told true before lmdif forms a forward-difference jacobian (its next n
    // calls of fcn are the steps in x_0 ... x_n-1) and false after it.
    virtual void differencing(bool /*active*/) {}
};

// Minimises the sum of squares of the m residuals over the n variables,
// starting from x and leaving the final point in x and its residuals in fvec.
// Returns the MINPACK information code 0 to 8.
[[nodiscard]] int lmdif(std::size_t m, std::size_t n, std::span<Real> x, std::span<Real> fvec, Real ftol, Real xtol,
                        Real gtol, std::size_t maxfev, Real epsfcn, Real factor, LmdifCostFunction& fcn);

// The Levenberg-Marquardt parameter par for the trust-region radius delta,
// and the step x, from qrfac's factor r (n x n in the leading rows of an
// m-row column-major array; m is r.size() / n).
void lmpar(std::size_t n, std::span<Real> r, std::span<const std::size_t> ipvt, std::span<const Real> diag,
           std::span<const Real> qtb, Real delta, Real& par, std::span<Real> x, std::span<Real> sdiag,
           std::span<Real> wa1, std::span<Real> wa2);

// Householder QR of the m x n matrix a, with column pivoting when pivot.
void qrfac(std::size_t m, std::size_t n, std::span<Real> a, bool pivot, std::span<std::size_t> ipvt,
           std::span<Real> rdiag, std::span<Real> acnorm, std::span<Real> wa);

// Least-squares solution of a*x = b, d*x = 0 given the QR factor of a.
void qrsolv(std::size_t n, std::span<Real> r, std::span<const std::size_t> ipvt, std::span<const Real> diag,
            std::span<const Real> qtb, std::span<Real> x, std::span<Real> sdiag, std::span<Real> wa);

// Forward-difference jacobian of fcn at x (fvec holds the residuals at x).
void fdjac2(std::size_t m, std::size_t n, std::span<Real> x, std::span<const Real> fvec, std::span<Real> fjac,
            Real epsfcn, std::span<Real> wa, LmdifCostFunction& fcn);

// The Euclidean norm with MINPACK's scaling against under- and overflow.
[[nodiscard]] Real enorm(std::span<const Real> x);

}  // namespace orvane::minpack
