// SabrSmileSection: the smile of one option expiry read off the SABR formula
// at known parameters (no fitting). The SABR swaption cube hands one out per
// (option time, swap length) query.
#pragma once

#include <memory>
#include <optional>

#include "core/termstructures/volatility/smile_section.hpp"

namespace orvane {

class SabrSmileSection final : public SmileSection {
    struct Key {
        explicit Key() = default;
    };

public:
    // A section on the Actual/365 (Fixed) day counter. Fails, in this order:
    // a non-zero (or NaN) shift, "a non-zero lognormal shift ({}): ..."; a
    // Normal type, "normal (Bachelier) SABR volatility ..."; "at the money
    // forward rate + shift must be positive: {} with shift {} not allowed";
    // validate_sabr_parameters; "exercise time ({}) must be non-negative" for
    // a negative or NaN time (0 is valid).
    [[nodiscard]] static std::shared_ptr<SabrSmileSection> with_exercise_time(VolatilityType volatility_type,
                                                                              Real exercise_time, Real forward,
                                                                              Real alpha, Real beta, Real nu,
                                                                              Real rho, Real shift = 0.0);

    // What the section with_exercise_time builds from these inputs answers
    // at `strike`, with its checks and the refusal of a volatility that is
    // not positive, without building it (the SABR cube's queries).
    [[nodiscard]] static Real volatility_at(VolatilityType volatility_type, Real exercise_time, Real forward,
                                            Real alpha, Real beta, Real nu, Real rho, Real shift, Real strike);

    // The checks of the constructor that come before the exercise time.
    static void initialise(VolatilityType volatility_type, Real forward, Real alpha, Real beta, Real nu, Real rho,
                           Real shift);

    SabrSmileSection(Key, SmileSectionBase base, Real forward, Real alpha, Real beta, Real nu, Real rho)
        : SmileSection(std::move(base)), forward_(forward), alpha_(alpha), beta_(beta), nu_(nu), rho_(rho) {}

    // The SABR volatility at max(strike, 1e-5 - shift); a NaN strike is read
    // at the floor. Strikes below the floor are answered there, not refused.
    // Where the expansion is not positive (it turns negative at low strikes
    // for some admissible parameters) fails with "SABR volatility {} at
    // strike {} is not positive: the expansion is outside its domain there",
    // naming the value and the floored strike; variance and option_price
    // fail with it.
    [[nodiscard]] Real volatility_impl(Real strike) const override;
    // The expansion at max(strike, 1e-5 - shift) as it is, a value that is
    // not positive included: the SABR cube's at-the-money fill reads its
    // sparse smiles here, as the smile fit reads the formula.
    [[nodiscard]] Real raw_volatility(Real strike) const;
    // -shift, that is 0.
    [[nodiscard]] Real min_strike() const override { return -shift(); }
    [[nodiscard]] Real max_strike() const override { return MAX_REAL; }
    // Always the forward.
    [[nodiscard]] std::optional<Real> atm_level() const override { return forward_; }

    [[nodiscard]] Real forward() const noexcept { return forward_; }
    [[nodiscard]] Real alpha() const noexcept { return alpha_; }
    [[nodiscard]] Real beta() const noexcept { return beta_; }
    [[nodiscard]] Real nu() const noexcept { return nu_; }
    [[nodiscard]] Real rho() const noexcept { return rho_; }

private:
    Real forward_;
    Real alpha_;
    Real beta_;
    Real nu_;
    Real rho_;
};

}  // namespace orvane
