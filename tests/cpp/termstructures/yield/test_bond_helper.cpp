/*
 * Checks the curve helper that wraps a fixed-rate bond quoted by price. The bond's dates come from
 * its schedule, so unlike the deposit and swap helpers it keeps its earliest and pillar dates when
 * the evaluation date moves. Its implied quote is the bond price on the linked curve, clean or
 * dirty as the helper was told, and a strip of such helpers is bootstrapped and repriced. The
 * evaluation date must be set before a helper is built, and a curve linked before a price is asked
 * for.
 */
#include "core/termstructures/yield/bond_helper.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "core/instruments/bonds/bond.hpp"
#include "core/termstructures/yield/piecewise_yield_curve.hpp"
#include "core/time/daycounters/actual_actual.hpp"
#include "core/time/schedule.hpp"
#include "tests/cpp/termstructures/yield/rate_helper_test_market.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane::bond_helper_test {

using rate_helper_testing::flat_curve;
using rate_helper_testing::handle_of;

const Date TODAY(15, Month::January, 2024);

// Annual coupons on an unadjusted schedule ending on `maturity`, payments
// rolled Following on TARGET.
std::shared_ptr<BondHelper> bond_helper(const std::shared_ptr<Settings>& settings, Date maturity, Real coupon,
                                        Real price, BondPriceType type = BondPriceType::Clean) {
    // Dates are generated backward from maturity, so a maturity on 17 March puts the coupon dates
    // on 17 March too and leaves no short first period.
    const Schedule schedule(Date(17, Month::March, 2023), maturity, Period(1, TimeUnit::Years), Target::make(),
                            BusinessDayConvention::Unadjusted, BusinessDayConvention::Unadjusted,
                            DateGeneration::Backward, false);
    // The quote is created in place and no test holds it, so the price of a helper stays as given
    // here.
    return FixedRateBondHelper::make(handle_of(SimpleQuote::make(price)), 2, schedule, {coupon},
                                     Actual365Fixed::make(), BusinessDayConvention::Following, std::nullopt, 100.0,
                                     100.0, std::nullopt, std::nullopt, Target::make(),
                                     BusinessDayConvention::Unadjusted, false, type, settings);
}

// The maturity falls on a Saturday and the payment rolls to Monday 19 March 2029. The pillar has
// to sit there, since the last cash flow is discounted on that day and not on the schedule date.
TEST(BondHelper, PillarSitsOnTheAdjustedLastPayment) {
    const auto settings = Settings::make();
    settings->set_evaluation_date(TODAY);
    const auto helper = bond_helper(settings, Date(17, Month::March, 2029), 0.04, 101.0);  // a Saturday
    const Date last(19, Month::March, 2029);
    EXPECT_EQ(helper->pillar_date(), last);
    EXPECT_EQ(helper->maturity_date(), last);
    EXPECT_EQ(helper->latest_relevant_date(), last);
    EXPECT_EQ(helper->latest_date(), last);
    EXPECT_EQ(helper->earliest_date(), Date(18, Month::March, 2024));  // next coupon, rolled off a Sunday
    // fixed dates: the evaluation date moves nothing
    settings->set_evaluation_date(Date(1, Month::June, 2024));
    // By June the March 2024 coupon is in the past, yet the earliest date still names it: it was
    // fixed at construction and is not worked out again.
    EXPECT_EQ(helper->earliest_date(), Date(18, Month::March, 2024));
    EXPECT_EQ(helper->pillar_date(), last);
}

TEST(BondHelper, CleanAndDirtyQuotesDifferByTheAccruedAmount) {
    const auto settings = Settings::make();
    settings->set_evaluation_date(TODAY);
    const auto clean = bond_helper(settings, Date(17, Month::March, 2029), 0.04, 101.0);
    // Same bond and same price figure as above; the price type is the one difference, so the gap
    // between the implied quotes is due to it alone.
    const auto dirty = bond_helper(settings, Date(17, Month::March, 2029), 0.04, 101.0, BondPriceType::Dirty);
    const auto curve = flat_curve(TODAY, 0.035);
    clean->set_term_structure(curve);
    dirty->set_term_structure(curve);
    const Real accrued = clean->bond()->accrued_amount();
    // The current coupon has been running since 17 March 2023, so the accrued amount cannot be
    // zero and the comparison below is not trivial.
    EXPECT_GT(accrued, 0.0);
    EXPECT_NEAR(dirty->implied_quote() - clean->implied_quote(), accrued, 1e-12);
    // The error is quote minus implied price, in that order; swapping them would flip its sign.
    EXPECT_NEAR(clean->quote_error(), 101.0 - clean->implied_quote(), 1e-14);
}

TEST(BondHelper, BondStripIsRepricedByItsCurve) {
    const auto settings = Settings::make();
    settings->set_evaluation_date(TODAY);
    std::vector<std::shared_ptr<RateHelper>> helpers;
    const std::vector<std::pair<int, Real>> bonds{{2025, 99.5}, {2026, 100.2}, {2028, 101.0}, {2031, 98.7}};
    for (const auto& [year, price] : bonds)
        helpers.push_back(bond_helper(settings, Date(17, Month::March, year), 0.03, price));
    const auto curve = PiecewiseYieldCurve<Discount, LogLinear>::make(TODAY, helpers, Actual365Fixed::make());
    // Solves the curve up front, so that the loop reads prices off finished nodes.
    curve->calculate();
    for (std::size_t k = 0; k < helpers.size(); ++k)
        EXPECT_NEAR(helpers[k]->implied_quote(), bonds[k].second, 1e-9) << k;
}

TEST(BondHelper, ConstructionErrorsPassThrough) {
    const auto settings = Settings::make();  // no evaluation date
    EXPECT_CORE_ERROR((void)bond_helper(settings, Date(17, Month::March, 2029), 0.04, 101.0),
                      "no evaluation date set: a bond needs a settlement date");
    // The local Settings pointer is gone once the lambda returns. The helper still works without
    // it, and the missing curve is the error that shows.
    const auto helper = [] {
        const auto s = Settings::make();
        s->set_evaluation_date(TODAY);
        return bond_helper(s, Date(17, Month::March, 2029), 0.04, 101.0);
    }();
    EXPECT_CORE_ERROR((void)helper->implied_quote(), "term structure not set to this instance of bootstrap helper");
}

// The label uses the schedule's maturity, 17 March, whereas maturity_date() gives the rolled
// payment date, 19 March.
TEST(BondHelper, DescribesItselfByItsMaturity) {
    const auto settings = Settings::make();
    settings->set_evaluation_date(TODAY);
    EXPECT_EQ(bond_helper(settings, Date(17, Month::March, 2029), 0.04, 101.0)->description(),
              "bond maturing 2029-03-17");
}

}  // namespace orvane::bond_helper_test
