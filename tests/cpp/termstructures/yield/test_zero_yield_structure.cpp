/*
 * Checks with a yield linear in time that discount returns exp(-z(t) t), and by counting
 * evaluations that time zero is answered without asking for the yield.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/termstructures/yield/zero_yield_structure.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace zero_yield_test {

// z(t) = 0.02 + 0.01 t, counting its evaluations.
class LinearYield final : public ZeroYieldStructure {
public:
    LinearYield()
        : base_(TermStructureBase::with_reference_date(Date(1, Month::January, 2024), std::nullopt,
                                                       Actual365Fixed::make())) {}
    [[nodiscard]] const TermStructureBase& base() const override { return base_; }
    [[nodiscard]] Date max_date() const override { return Date(1, Month::January, 2034); }
    [[nodiscard]] Real zero_yield_impl(Real t) const override {
        ++evaluations;
        return 0.02 + 0.01 * t;
    }
    // Mutable because the const zero_yield_impl advances it.
    mutable int evaluations = 0;

private:
    TermStructureBase base_;
};

}  // namespace zero_yield_test

namespace {

TEST(ZeroYieldStructure, DiscountFromTheZeroYield) {
    zero_yield_test::LinearYield c;
    EXPECT_EQ(c.discount(0.0), 1.0);
    // Negative zero compares equal to zero, so it must take the same shortcut.
    EXPECT_EQ(c.discount(-0.0), 1.0);
    EXPECT_EQ(c.evaluations, 0);
    EXPECT_EQ(c.discount(2.0), std::exp(-0.04 * 2.0));
    // 365 days make t = 1 and a yield of 0.03; the count of 2 below means one evaluation per
    // discount.
    EXPECT_EQ(c.discount_date(Date(1, Month::January, 2024) + 365), std::exp(-0.03));
    EXPECT_EQ(c.evaluations, 2);
}

}  // namespace
}  // namespace orvane
