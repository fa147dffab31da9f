// A small market for the coupon tests: flat continuously compounded curves,
// a constant optionlet surface and an observer that counts notifications.
#pragma once

#include <cmath>
#include <memory>

#include "core/error.hpp"
#include "core/patterns/handle.hpp"
#include "core/patterns/observer.hpp"
#include "core/termstructures/volatility/optionlet_volatility_structure.hpp"
#include "core/termstructures/yield/flat_forward.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"

namespace orvane::coupon_test {

inline Handle<YieldTermStructure> flat_curve(Date reference, Real rate) {
    return Handle<YieldTermStructure>(
        FlatForward::with_rate(reference, rate, Actual365Fixed::make(), Compounding::Continuous, Frequency::Annual));
}

// The same volatility at every date and strike; Actual/365 (Fixed) times
// from the reference date.
class ConstantTestSurface final : public OptionletVolatilityStructure {
public:
    ConstantTestSurface(Date reference, Real volatility, VolatilityType type, Real displacement)
        : base_(TermStructureBase::with_reference_date(reference, std::nullopt, Actual365Fixed::make())),
          volatility_(volatility),
          type_(type),
          displacement_(displacement) {}

    [[nodiscard]] const TermStructureBase& base() const override { return base_; }
    [[nodiscard]] Date max_date() const override { return Date::from_serial(Date::MAX_SERIAL); }
    [[nodiscard]] Real black_variance_date(Date date, Real strike, bool extrapolate) const override {
        check_range_date(date, extrapolate);
        ORV_REQUIRE(std::isfinite(strike), "strike ({}) must be finite", strike);
        return volatility_ * volatility_ * time_from_reference(date);
    }
    [[nodiscard]] Real displacement() const override { return displacement_; }
    [[nodiscard]] VolatilityType volatility_type() const override { return type_; }

private:
    TermStructureBase base_;
    Real volatility_;
    VolatilityType type_;
    Real displacement_;
};

inline Handle<OptionletVolatilityStructure> constant_surface(Date reference, Real volatility,
                                                             VolatilityType type = VolatilityType::ShiftedLognormal,
                                                             Real displacement = 0.0) {
    return Handle<OptionletVolatilityStructure>(
        std::make_shared<ConstantTestSurface>(reference, volatility, type, displacement));
}

struct Counter final : Observer {
    int count = 0;
    void update() override { ++count; }
};

}  // namespace orvane::coupon_test
