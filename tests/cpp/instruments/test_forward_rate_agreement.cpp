/*
 * Checks a forward rate agreement's rate, settlement amount and present value against closed-form
 * numbers on flat curves. Market owns the settings, a relinkable forwarding curve and the Euribor
 * index built on both, and its helper creates agreements that share them. A test can therefore
 * move the evaluation date or relink a curve and then query the same agreement again. The cases
 * cover sign and strike, argument checks, expiry around the value date, the choice of discount
 * curve, and the variant that reads an index fixing instead of deriving the rate from two dates.
 */
#include "core/instruments/forward_rate_agreement.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "core/indexes/ibor/euribor.hpp"
#include "core/indexes/ibor_index.hpp"
#include "core/settings.hpp"
#include "core/termstructures/yield/flat_forward.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace forward_rate_agreement_test {

// The value date lies two days after the reference date, and the accrual from 12 January to 12
// July is 182 days because 2024 is a leap year. The expected numbers below rest on these two day
// counts.
const Date reference(10, Month::January, 2024);
const Date value_date(12, Month::January, 2024);
const Date maturity(12, Month::July, 2024);

std::shared_ptr<FlatForward> flat(Real rate) {
    return FlatForward::with_rate(reference, rate, Actual365Fixed::make(), Compounding::Continuous,
                                  Frequency::Annual);
}

// 6M Euribor over a flat 5% continuous Actual/365 (Fixed) curve, evaluation
// date 10 January 2024.
struct Market {
    std::shared_ptr<Settings> settings = Settings::make();
    // The index is built on this handle, so relinking it to another curve changes the forecasts of
    // agreements that already exist. A test that relinks it must work out its expected rate again.
    RelinkableHandle<YieldTermStructure> curve{flat(0.05)};
    std::shared_ptr<IborIndex> euribor;

    explicit Market(bool include_reference_date_events = false) {
        settings->set_include_reference_date_events(include_reference_date_events);
        settings->set_evaluation_date(reference);
        euribor = Euribor::six_months(curve, settings);
    }
    // Leaving the discount handle empty makes the agreement discount on the forwarding curve. The
    // notional is fixed at one million, so amounts come out near 9830 for the default 3% strike.
    [[nodiscard]] std::shared_ptr<ForwardRateAgreement> fra(Position side, Real strike = 0.03,
                                                            Handle<YieldTermStructure> discount = {}) const {
        return ForwardRateAgreement::with_maturity(euribor, value_date, maturity, side, std::move(discount), strike,
                                                   1000000.0);
    }
};

TEST(ForwardRateAgreement, LongAndShortSettleTheDiscountedRateDifference) {
    const Market m;
    const auto fra = m.fra(Position::Long);
    // Simple Actual/360 rate implied by the continuous curve: (exp(0.05 * 182 / 365) - 1) * 360 /
    // 182, about 0.025245 * 1.978022 = 0.049935. The tolerances are relative, scaled by the size
    // of the value under test.
    EXPECT_NEAR(fra->forward_rate().rate(), 0.04993495885653764, 1e-12 * 0.05);
    EXPECT_EQ(fra->forward_rate().compounding(), Compounding::Simple);
    EXPECT_EQ(fra->forward_rate().day_counter().name(), "Actual/360");
    // The rate difference is paid at the start of the period, so it is discounted at the forward
    // rate itself: 1000000 * 0.505556 * (0.049935 - 0.03) / (1 + 0.049935 * 0.505556), about
    // 10078.2 / 1.025245 = 9830.07.
    EXPECT_NEAR(fra->amount(), 9830.070103570371, 1e-12 * 9830.0);
    EXPECT_NEAR(fra->npv(), 9827.377302572675, 1e-12 * 9827.0);
    // The settlement amount discounted from the value date.
    EXPECT_NEAR(fra->npv(), fra->amount() * std::exp(-0.05 * 2.0 / 365.0), 1e-12 * 9827.0);

    const auto short_fra = m.fra(Position::Short);
    EXPECT_NEAR(short_fra->amount(), -9830.070103570371, 1e-12 * 9830.0);
    EXPECT_NEAR(short_fra->npv(), -9827.377302572675, 1e-12 * 9827.0);

    // Striking at the forward removes the rate difference, so the tolerance has to be absolute: a
    // relative one would shrink to zero along with the expected value.
    const auto at_forward = m.fra(Position::Long, fra->forward_rate().rate());
    EXPECT_NEAR(at_forward->amount(), 0.0, 1e-9);
    EXPECT_NEAR(at_forward->npv(), 0.0, 1e-9);

    EXPECT_EQ(fra->value_date(), value_date);
    EXPECT_EQ(fra->maturity_date(), maturity);
    EXPECT_FALSE(fra->use_indexed_coupon());
    EXPECT_EQ(fra->strike_forward_rate().rate(), 0.03);
    EXPECT_EQ(fra->strike_forward_rate().compounding(), Compounding::Simple);
}

TEST(ForwardRateAgreement, ConstructionChecks) {
    const Market m;
    // NaN compares false with every number, so it is refused only if the check asks for a positive
    // notional rather than rejecting values at or below zero.
    for (const Real notional : {0.0, -1.0, std::numeric_limits<Real>::quiet_NaN()})
        EXPECT_CORE_ERROR((void)ForwardRateAgreement::with_maturity(m.euribor, value_date, maturity, Position::Long,
                                                                    {}, 0.03, notional),
                          "notionalAmount must be positive");
    // Saturday 13 January 2024 rolls onto Monday 15 January, the value date.
    EXPECT_CORE_ERROR((void)ForwardRateAgreement::with_maturity(m.euribor, Date(15, Month::January, 2024),
                                                                Date(13, Month::January, 2024), Position::Long, {},
                                                                0.03, 1.0),
                      "valueDate must be earlier than maturityDate");
    // A maturity on a holiday is rolled: Sunday 14 July 2024 becomes Monday 15 July.
    const auto rolled = ForwardRateAgreement::with_maturity(m.euribor, value_date, Date(14, Month::July, 2024),
                                                            Position::Long, {}, 0.03, 1.0);
    EXPECT_EQ(rolled->maturity_date(), Date(15, Month::July, 2024));
}

TEST(ForwardRateAgreement, ExpiresOnTheValueDate) {
    {
        Market m;
        const auto fra = m.fra(Position::Long);
        // With reference date events excluded, an event on the evaluation date itself counts as
        // past, so the agreement is worth nothing on its value date already.
        m.settings->set_evaluation_date(value_date);
        EXPECT_EQ(fra->npv(), 0.0);
        // Expired before it was ever calculated: no amount.
        EXPECT_CORE_ERROR((void)fra->amount(), "amount not provided");
        // The forward rate is still computed for the record.
        EXPECT_NEAR(fra->forward_rate().rate(), 0.04993495885653764, 1e-12);
    }
    {
        // Including reference date events keeps the agreement alive through 12 January; it expires
        // one day later.
        Market m(true);
        const auto fra = m.fra(Position::Long);
        m.settings->set_evaluation_date(value_date);
        EXPECT_NE(fra->npv(), 0.0);
        m.settings->set_evaluation_date(value_date + 1);
        EXPECT_EQ(fra->npv(), 0.0);
    }
    {
        // Calculated before expiry: the last amount stays.
        Market m;
        const auto fra = m.fra(Position::Long);
        const Real amount = fra->amount();
        m.settings->set_evaluation_date(Date(16, Month::January, 2024));
        EXPECT_EQ(fra->npv(), 0.0);
        EXPECT_EQ(fra->amount(), amount);
    }
    // The curve carries its own reference date, so it could still discount. What fails here is the
    // expiry test, which needs an evaluation date from the settings.
    const auto no_date = Settings::make();
    const auto index = Euribor::six_months(Handle<YieldTermStructure>(flat(0.05)), no_date);
    const auto fra = ForwardRateAgreement::with_maturity(index, value_date, maturity, Position::Long, {}, 0.03, 1.0);
    EXPECT_CORE_ERROR((void)fra->npv(), "no evaluation date set: an event needs a reference date");
}

TEST(ForwardRateAgreement, DiscountsOnTheForwardingCurveUntilADiscountCurveIsLinked) {
    const Market m;
    const RelinkableHandle<YieldTermStructure> discount;
    const auto fra = m.fra(Position::Long, 0.03, discount);
    EXPECT_NEAR(fra->npv(), 9827.377302572675, 1e-8);
    // Linking the handle after construction is enough to switch discounting to 10%. The amount
    // still comes from the 5% forwarding curve, so the value becomes 9830.07 * exp(-0.10 * 2 /
    // 365), about 9824.69.
    discount.link_to(flat(0.10));
    EXPECT_NEAR(fra->npv(), fra->amount() * std::exp(-0.10 * 2.0 / 365.0), 1e-8);
    // A new forwarding curve reaches the amount.
    m.curve.link_to(flat(0.04));
    EXPECT_NEAR(fra->forward_rate().rate(), (std::exp(0.04 * 182.0 / 365.0) - 1.0) * 360.0 / 182.0, 1e-14);
}

TEST(ForwardRateAgreement, IndexedCouponReadsTheFixing) {
    const Market m;
    // The index's own maturity of the value date; the fixing is two TARGET days earlier.
    const auto forecast = ForwardRateAgreement::make(m.euribor, value_date, Position::Long, {}, 0.03, 1.0);
    // Creation without an explicit maturity selects the indexed coupon, while with_maturity leaves
    // it off. On 10 January no fixing is stored yet, so the rate is still forecast and matches the
    // two-date result.
    EXPECT_TRUE(forecast->use_indexed_coupon());
    EXPECT_EQ(forecast->maturity_date(), maturity);
    EXPECT_NEAR(forecast->forward_rate().rate(), 0.04993495885653764, 1e-14);

    // Once the fixing date (10 January) has passed, the fixing must be stored.
    m.settings->set_evaluation_date(Date(11, Month::January, 2024));
    EXPECT_CORE_ERROR((void)forecast->npv(), "Missing Euribor6M Actual/360 fixing for Date { serial_number: 45301 }");
    m.euribor->add_fixing(Date(10, Month::January, 2024), 0.039);
    EXPECT_EQ(forecast->forward_rate().rate(), 0.039);
    const Real tau = 182.0 / 360.0;
    // The stored fixing replaces the curve rate in the same settlement formula: 0.505556 * 0.009 /
    // (1 + 0.039 * 0.505556), about 0.00455 / 1.019717 = 0.004462 per unit of notional.
    EXPECT_NEAR(forecast->amount(), tau * (0.039 - 0.03) / (1.0 + 0.039 * tau), 1e-15);
}

}  // namespace forward_rate_agreement_test
}  // namespace orvane
