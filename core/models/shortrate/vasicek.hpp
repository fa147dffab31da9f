// Vasicek: the parameter store of the one-factor Vasicek short-rate model
// dr = a (b - r) dt + sigma dW, with market price of risk lambda and initial
// short rate r0. It prices nothing itself; the Hull-White model is built on it.
#pragma once

#include "core/models/calibrated_model.hpp"
#include "core/types.hpp"

namespace orvane {

class Vasicek {
public:
    // Arguments in the order of the flat parameter array: a (> 0), b, sigma
    // (> 0), lambda, each a constant parameter; a refused value fails with
    // "{}: invalid value", a before sigma. r0 is kept as given.
    [[nodiscard]] static Vasicek make(Real r0, Real a, Real b, Real sigma, Real lambda);

    [[nodiscard]] Real a() const { return store_.argument(0).value(0.0); }
    [[nodiscard]] Real b() const { return store_.argument(1).value(0.0); }
    [[nodiscard]] Real sigma() const { return store_.argument(2).value(0.0); }
    [[nodiscard]] Real lambda() const { return store_.argument(3).value(0.0); }
    [[nodiscard]] Real r0() const noexcept { return r0_; }
    void set_r0(Real r0) noexcept { r0_ = r0; }

    [[nodiscard]] const CalibratedModel& store() const noexcept { return store_; }
    [[nodiscard]] CalibratedModel& store() noexcept { return store_; }

private:
    Vasicek(CalibratedModel store, Real r0) : store_(std::move(store)), r0_(r0) {}

    CalibratedModel store_;
    Real r0_;
};

}  // namespace orvane
