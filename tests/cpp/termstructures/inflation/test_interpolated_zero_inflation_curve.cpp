/*
 * Checks construction, node layout and interpolation of the linear zero and year-on-year inflation
 * curves. The typed tests run once per curve class and reach what differs, the bad-rate message
 * and the name of the rate method, through Flavour. A last test covers dated queries on the zero
 * curve alone. The curves have their first node on the base date, before the reference date, so
 * node times begin below zero.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/termstructures/inflation/interpolated_yoy_inflation_curve.hpp"
#include "core/termstructures/inflation/interpolated_zero_inflation_curve.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace interpolated_inflation_curve_test {
namespace {

const Date BASE(1, Month::January, 2023);
const Date NEXT(1, Month::January, 2024);  // 365 days later
const Date REF(1, Month::July, 2023);

// Both curves share layout and construction; only the bad-rate text differs.
template <class Curve>
struct Flavour;
template <>
struct Flavour<InterpolatedZeroInflationCurve<Linear>> {
    static constexpr const char* bad_rate = "zero inflation data < -100 %";
    static Real rate(const InterpolatedZeroInflationCurve<Linear>& c, Real t, bool x) { return c.zero_rate(t, x); }
};
template <>
struct Flavour<InterpolatedYoYInflationCurve<Linear>> {
    static constexpr const char* bad_rate = "year-on-year inflation data < -100 %";
    static Real rate(const InterpolatedYoYInflationCurve<Linear>& c, Real t, bool x) { return c.yoy_rate(t, x); }
};

template <class Curve>
class InterpolatedInflationCurve : public ::testing::Test {};
using Curves = ::testing::Types<InterpolatedZeroInflationCurve<Linear>, InterpolatedYoYInflationCurve<Linear>>;
// Another curve class joins the typed tests by being added to Curves and given a Flavour
// specialization; without the latter the tests do not compile, as the primary template is only
// declared.
TYPED_TEST_SUITE(InterpolatedInflationCurve, Curves);

std::shared_ptr<InterpolatedZeroInflationCurve<Linear>> make_zero(std::vector<Date> dates, std::vector<Real> rates) {
    return InterpolatedZeroInflationCurve<Linear>::make(REF, std::move(dates), std::move(rates), Frequency::Monthly,
                                                        Actual365Fixed::make());
}

TYPED_TEST(InterpolatedInflationCurve, ConstructionChecksInOrder) {
    const auto make = [](std::vector<Date> dates, std::vector<Real> rates) {
        return TypeParam::make(REF, std::move(dates), std::move(rates), Frequency::Monthly, Actual365Fixed::make());
    };
    const char* bad = Flavour<TypeParam>::bad_rate;
    EXPECT_CORE_ERROR((void)make({BASE}, {0.02}), "too few dates: 1");
    // One date with two rates breaks two rules at once; the message shows that the number of dates
    // is checked before the counts are compared.
    EXPECT_CORE_ERROR((void)make({BASE}, {0.02, 0.03}), "too few dates: 1");
    const Date third(1, Month::January, 2025);
    EXPECT_CORE_ERROR((void)make({BASE, NEXT, third}, {0.02, 0.03}), "indices/dates count mismatch: 2 vs 3");
    // A rate of exactly -1.0 is already refused, although the message says "< -100 %". NaN must
    // fail the same check.
    EXPECT_CORE_ERROR((void)make({BASE, NEXT}, {0.02, -1.0}), bad);
    EXPECT_CORE_ERROR((void)make({BASE, NEXT}, {0.02, std::nan("")}), bad);
    // The bad rate sits on the third node here, so the check has to go beyond the second.
    EXPECT_CORE_ERROR((void)make({BASE, NEXT, third}, {0.02, 0.01, -1.5}), bad);
    // The first rate is exempt.
    auto c = make({BASE, NEXT}, {-1.5, 0.03});
    EXPECT_EQ(Flavour<TypeParam>::rate(*c, c->times()[0], false), -1.5);
    // Node-time errors pass through.
    EXPECT_CORE_ERROR((void)make({NEXT, BASE}, {0.02, 0.03}), "dates not sorted: 2023-01-01 passed after 2024-01-01");
    // A null date sorts before every other: refused before it becomes a node.
    EXPECT_CORE_ERROR((void)make({Date(), NEXT}, {0.02, 0.03}), "null curve date");
    // A null date in last place is also out of order, so this message shows that the null check
    // comes before the sorting check.
    EXPECT_CORE_ERROR((void)make({BASE, NEXT, Date()}, {0.02, 0.03, 0.04}), "null curve date");
}

TYPED_TEST(InterpolatedInflationCurve, NodesStartOnTheBaseDateBeforeTheReference) {
    auto c = TypeParam::make(REF, {BASE, NEXT}, {0.02, 0.03}, Frequency::Monthly, Actual365Fixed::make());
    EXPECT_EQ(c->base_date(), BASE);
    EXPECT_EQ(c->reference_date(), REF);
    EXPECT_EQ(c->max_date(), NEXT);
    ASSERT_EQ(c->dates().size(), 2u);
    EXPECT_EQ(c->dates()[0], BASE);
    // 1 January to 1 July 2023 is 181 days, and the base node lies that far before time 0.
    EXPECT_DOUBLE_EQ(c->times()[0], -181.0 / 365.0);
    EXPECT_EQ(c->rates()[1], 0.03);
    // Linear in time between the nodes.
    const Real t_ref = 0.0;
    // The nodes are 365 days apart, so w is 181 / 365, about 0.496, and the rate at the reference
    // date is about 0.02496.
    const Real w = (t_ref - c->times()[0]) / (c->times()[1] - c->times()[0]);
    EXPECT_NEAR(Flavour<TypeParam>::rate(*c, t_ref, false), 0.02 + w * 0.01, 1e-15);
}

TYPED_TEST(InterpolatedInflationCurve, TheLastSegmentContinuesBeyondTheLastNode) {
    auto c = TypeParam::make(REF, {BASE, NEXT}, {0.02, 0.03}, Frequency::Monthly, Actual365Fixed::make());
    const Real t0 = c->times()[0];
    EXPECT_NEAR(c->times()[1] - t0, 1.0, 1e-15);
    // The segment rises by 0.01 over one year, so three years after the first node the rate is
    // 0.02 + 3 * 0.01 = 0.05. That time is two years past the last node, hence the extrapolation
    // argument.
    EXPECT_NEAR(Flavour<TypeParam>::rate(*c, t0 + 3.0, true), 0.05, 1e-15);
}

TEST(InterpolatedZeroInflationCurve, DatedQueriesAreFlatWithinAPeriodAndLinearBetweenPeriodStarts) {
    auto c = make_zero({BASE, NEXT}, {0.02, 0.03});
    const Real march = c->zero_rate_date(Date(1, Month::March, 2023));
    EXPECT_EQ(c->zero_rate_date(Date(31, Month::March, 2023)), march);
    // 1 March is 31 + 28 = 59 days after the base date, which gives about 0.021616. 31 March reads
    // the same value because its month starts there.
    EXPECT_NEAR(march, 0.02 + 0.01 * 59.0 / 365.0, 1e-15);
}

}  // namespace
}  // namespace interpolated_inflation_curve_test
}  // namespace orvane
