// Shared pieces of the bond tests: a Settings object on an evaluation date,
// flat continuously compounded Actual/365 (Fixed) curves, fixed-rate coupons
// built by hand and an engine that counts its runs.
#pragma once

#include <memory>

#include "core/cashflows/fixed_rate_coupon.hpp"
#include "core/instruments/bonds/bond.hpp"
#include "core/patterns/handle.hpp"
#include "core/pricingengines/generic_engine.hpp"
#include "core/settings.hpp"
#include "core/termstructures/yield/flat_forward.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "core/time/interest_rate.hpp"

namespace orvane::bond_test {

inline const Date today(15, Month::January, 2024);

inline std::shared_ptr<Settings> settings_on(Date d = today) {
    auto s = Settings::make();
    s->set_evaluation_date(d);
    return s;
}

inline std::shared_ptr<YieldTermStructure> flat(Real rate, Date reference = today) {
    return FlatForward::with_rate(reference, rate, Actual365Fixed::make(), Compounding::Continuous, Frequency::Annual);
}

inline Handle<YieldTermStructure> flat_handle(Real rate, Date reference = today) {
    return Handle<YieldTermStructure>(flat(rate, reference));
}

// A simple Actual/365 (Fixed) coupon accruing from `start` to `end`, paid at the end.
inline std::shared_ptr<CashFlow> coupon(Date start, Date end, Real nominal, Real rate = 0.05) {
    return FixedRateCoupon::make(CouponBase(end, nominal, start, end),
                                 InterestRate(Actual365Fixed::make(), Compounding::Simple, Frequency::Annual, rate));
}

// Serves `value` and `settlement` and counts its runs.
class CountingBondEngine final : public GenericEngine<BondArguments, BondResults> {
public:
    int runs = 0;
    Real value = 1.0;
    Real settlement = 1.0;
    void calculate() override {
        ++runs;
        results_.npv = value;
        results_.settlement_value = settlement;
    }
};

}  // namespace orvane::bond_test
