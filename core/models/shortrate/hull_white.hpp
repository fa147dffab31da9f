// HullWhite: the one-factor Hull-White short-rate model, r = x + phi(t) with
// x a mean-reverting Gaussian factor of constant speed a and volatility sigma
// and phi the deterministic shift that reproduces the model's yield curve.
// Closed-form zero-bond prices and options; a trinomial tree fitted to the
// curve for the tree engines.
//
// One shared object (std::shared_ptr<Cell<HullWhite>>): engines, calibration
// helpers and calibration share it; a calibration writes a and sigma in place
// and every later query reads them. A curve notification refreshes r0 and
// reaches the model's observers.
#pragma once

#include <memory>

#include "core/instruments/option_type.hpp"
#include "core/math/array.hpp"
#include "core/math/time_grid.hpp"
#include "core/models/calibrated_model.hpp"
#include "core/models/shortrate/one_factor_affine_model.hpp"
#include "core/models/shortrate/vasicek.hpp"
#include "core/patterns/cell.hpp"
#include "core/patterns/handle.hpp"
#include "core/patterns/observer.hpp"
#include "core/termstructures/yield/yield_term_structure.hpp"
#include "core/types.hpp"

namespace orvane {

class TreeLattice1D;

class HullWhite final : public OneFactorAffineModel {
    struct Key {
        explicit Key() = default;
    };

public:
    // Reads the curve first (an empty handle fails with the handle's error;
    // r0 starts as its instantaneous forward at 0), then refuses a and then
    // sigma unless strictly positive ("{}: invalid value"). The flat
    // parameter array is [a, sigma].
    [[nodiscard]] static std::shared_ptr<Cell<HullWhite>> make(const Handle<YieldTermStructure>& term_structure,
                                                                Real a, Real sigma);

    HullWhite(Key, Vasicek vasicek, Handle<YieldTermStructure> term_structure);

    [[nodiscard]] Real a() const { return vasicek_.a(); }
    [[nodiscard]] Real sigma() const { return vasicek_.sigma(); }
    [[nodiscard]] Real r0() const noexcept { return vasicek_.r0(); }
    [[nodiscard]] const Handle<YieldTermStructure>& term_structure() const noexcept { return term_structure_; }
    // The Settings the model's curve follows (followed_settings); null for
    // a curve that follows none.
    [[nodiscard]] std::shared_ptr<Settings> followed_settings() const;

    // A(t, T) = P(T)/P(t) exp(B f(t) - (sigma B)^2 C(t) / 4) on the curve;
    // "the Hull-White model requires a non-empty term-structure handle",
    // "the Hull-White model's discount is well-defined on its curve does not
    // hold: {reason}" or "the Hull-White model's forward rate is well-defined
    // on its curve does not hold: {reason}" when the curve cannot answer: the
    // condition that failed, then the curve's own reason.
    [[nodiscard]] Real a(Real t, Real maturity) const override;
    // (1 - exp(-a (T - t))) / a, or T - t for a below 2^-26.
    [[nodiscard]] Real b(Real t, Real maturity) const override;

    // The curve's discount factor at t, without extrapolation.
    [[nodiscard]] Real discount(Real t) const;
    // A European option expiring at `maturity` on the zero bond maturing at
    // `bond_maturity`, struck at `strike` (a bond price).
    [[nodiscard]] Real discount_bond_option(OptionType type, Real strike, Real maturity, Real bond_maturity) const;
    // The same on the forward bond from `bond_start` to `bond_maturity`,
    // struck in units of the bond price at `bond_start`.
    [[nodiscard]] Real discount_bond_option_with_start(OptionType type, Real strike, Real maturity, Real bond_start,
                                                       Real bond_maturity) const;

    // The trinomial lattice of the model on `grid`, its shift fitted so that
    // the tree reprices the curve's discount factor at every grid time.
    [[nodiscard]] std::shared_ptr<TreeLattice1D> tree(const TimeGrid& grid) const;

    // ---- CalibratedModelHolder ----
    [[nodiscard]] const CalibratedModel& store() const noexcept { return vasicek_.store(); }
    [[nodiscard]] CalibratedModel& store() noexcept { return vasicek_.store(); }
    [[nodiscard]] std::shared_ptr<const Constraint> constraint() const { return store().constraint(); }
    void set_params(const Array& values) { default_set_params(*this, values); }
    // r0 becomes the curve's continuously compounded zero rate at 0 when the
    // curve gives a finite one; otherwise nothing changes. Never fails.
    void generate_arguments();
    [[nodiscard]] RestoreAction<HullWhite> calibration_rollback() const {
        return default_calibration_rollback(*this);
    }

private:
    Vasicek vasicek_;
    Handle<YieldTermStructure> term_structure_;
    ResetThenNotify::CellPtr curve_observer_;
};

}  // namespace orvane
