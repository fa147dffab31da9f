// A small market for the coupon tests: flat continuously compounded curves,
// a constant optionlet surface and an observer that counts notifications.
#pragma once

#include <memory>

#include "core/patterns/handle.hpp"
#include "core/patterns/observer.hpp"
#include "core/termstructures/volatility/optionlet/constant_optionlet_volatility.hpp"
#include "core/termstructures/yield/flat_forward.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"

namespace orvane::coupon_test {

inline Handle<YieldTermStructure> flat_curve(Date reference, Real rate) {
    return Handle<YieldTermStructure>(
        FlatForward::with_rate(reference, rate, Actual365Fixed::make(), Compounding::Continuous, Frequency::Annual));
}

// The same volatility at every date and strike; Actual/365 (Fixed) times
// from the reference date.
inline Handle<OptionletVolatilityStructure> constant_surface(Date reference, Real volatility,
                                                             VolatilityType type = VolatilityType::ShiftedLognormal,
                                                             Real displacement = 0.0) {
    return Handle<OptionletVolatilityStructure>(ConstantOptionletVolatility::make(
        reference, std::nullopt, BusinessDayConvention::Following, volatility, Actual365Fixed::make(), type,
        displacement));
}

struct Counter final : Observer {
    int count = 0;
    void update() override { ++count; }
};

}  // namespace orvane::coupon_test
