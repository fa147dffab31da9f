#include "core/instruments/bonds/floating_rate_bond.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

#include "core/cashflows/capped_floored_coupon.hpp"
#include "core/cashflows/indexed_fixed_coupon.hpp"
#include "core/indexes/ibor/euribor.hpp"
#include "core/pricingengines/bond/bond_functions.hpp"
#include "core/pricingengines/bond/discounting_bond_engine.hpp"
#include "core/time/calendars/target.hpp"
#include "core/time/daycounters/actual360.hpp"
#include "tests/cpp/instruments/bonds/bond_test_market.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace floating_rate_bond_test {

using bond_test::flat;
using bond_test::settings_on;
using bond_test::today;

const Date start(17, Month::January, 2024);  // fixes today, two TARGET days earlier

// Four semiannual periods on TARGET; Euribor 6M forecast on a flat 3% curve.
struct Market {
    std::shared_ptr<Settings> settings = settings_on();
    RelinkableHandle<YieldTermStructure> forwarding{flat(0.03)};
    std::shared_ptr<const IborIndex> index = Euribor::six_months(forwarding, settings);
    Schedule schedule = MakeSchedule()
                            .with_effective_date(start)
                            .with_termination_date(Date(17, Month::January, 2026))
                            .with_tenor(Period(6, TimeUnit::Months))
                            .with_calendar(Target::make())
                            .with_convention(BusinessDayConvention::ModifiedFollowing)
                            .build();

    struct Terms {
        std::vector<Real> gearings{}, spreads{}, caps{}, floors{};
        std::optional<Date> issue_date{};
        std::optional<Period> ex_coupon_period{};
        Real face_amount = 100.0;
        Real redemption = 100.0;
    };

    [[nodiscard]] FloatingRateBond bond(const Terms& t) const { return bond_on(schedule, index, settings, t); }

    [[nodiscard]] static FloatingRateBond bond_on(const Schedule& schedule, std::shared_ptr<const IborIndex> index,
                                                  std::shared_ptr<Settings> settings, const Terms& t) {
        return FloatingRateBond::make(2, schedule, std::move(index), Actual360::make(),
                                      BusinessDayConvention::ModifiedFollowing, std::nullopt, t.face_amount,
                                      t.redemption, t.gearings, t.spreads, t.caps, t.floors, t.issue_date,
                                      t.ex_coupon_period, Target::make(), BusinessDayConvention::Preceding, false,
                                      BusinessDayConvention::Preceding, std::move(settings));
    }
};

const IndexedFixedCoupon* as_fixed(const std::shared_ptr<CashFlow>& flow) {
    return dynamic_cast<const IndexedFixedCoupon*>(flow.get());
}

TEST(FloatingRateBond, ZeroGearingPaysTheSpreadAsAFixedCoupon) {
    const Market m;
    const FloatingRateBond frb = m.bond({.gearings = {0.0}, .spreads = {0.02}});
    const Bond& bond = *frb.bond();
    ASSERT_EQ(bond.cashflows().size(), 5u);
    for (std::size_t i = 0; i < 4; ++i) {
        const IndexedFixedCoupon* c = as_fixed(bond.cashflows()[i]);
        ASSERT_NE(c, nullptr) << i;
        EXPECT_EQ(c->rate(), 0.02);
        EXPECT_EQ(c->nominal(), 100.0);
        EXPECT_EQ(c->day_counter().name(), Actual360::make().name());
        EXPECT_EQ(c->interest_rate().compounding(), Compounding::Simple);
        EXPECT_NEAR(c->amount(), 100.0 * 0.02 * c->accrual_period(), 1e-13);
        EXPECT_EQ(c->index(), m.index);
    }
    EXPECT_EQ(as_fixed(bond.cashflows()[0])->accrual_start_date(), start);
    ASSERT_EQ(frb.ibor_coupons().size(), 4u);
    for (const auto& retained : frb.ibor_coupons()) EXPECT_EQ(retained, nullptr);
    EXPECT_EQ(frb.index(), m.index);
    EXPECT_EQ(bond.redemptions().size(), 1u);
    // 17 January 2026 is a Saturday.
    EXPECT_EQ(bond.maturity_date(), Date(19, Month::January, 2026));
}

TEST(FloatingRateBond, GearingsOneThenZeroKeepOnlyTheFirstIborCoupon) {
    const Market m;
    const FloatingRateBond frb = m.bond({.gearings = {1.0, 0.0}});
    const Bond& bond = *frb.bond();
    const auto first = std::dynamic_pointer_cast<IborCoupon>(bond.cashflows()[0]);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(frb.ibor_coupons()[0], first);
    EXPECT_NO_THROW((void)first->rate());  // with the leg's default pricer
    for (std::size_t i = 1; i < 4; ++i) {
        ASSERT_NE(as_fixed(bond.cashflows()[i]), nullptr) << i;
        EXPECT_EQ(as_fixed(bond.cashflows()[i])->rate(), 0.0);
        EXPECT_EQ(frb.ibor_coupons()[i], nullptr);
    }
}

TEST(FloatingRateBond, FixedRateIsTheSpreadFlooredThenCapped) {
    const Market m;
    const struct {
        std::vector<Real> spreads, caps, floors;
        Real rate;
    } cases[] = {
        {{0.05}, {0.03}, {0.04}, 0.03},
        {{0.01}, {0.03}, {0.02}, 0.02},
        {{0.05}, {NULL_REAL}, {}, 0.05},
        {{}, {}, {0.01}, 0.01},
        {{0.05}, {0.03}, {NULL_REAL}, 0.03},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        const FloatingRateBond frb = m.bond({.gearings = {0.0}, .spreads = c.spreads, .caps = c.caps, .floors = c.floors});
        const IndexedFixedCoupon* coupon = as_fixed(frb.bond()->cashflows()[1]);
        ASSERT_NE(coupon, nullptr);
        EXPECT_EQ(coupon->rate(), c.rate);
    }
}

TEST(FloatingRateBond, CapAtTheNullRealIsNoCap) {
    const Market m;
    const FloatingRateBond frb = m.bond({.caps = {0.04, NULL_REAL}});
    const Bond& bond = *frb.bond();
    const auto capped = std::dynamic_pointer_cast<CappedFlooredCoupon>(bond.cashflows()[0]);
    ASSERT_NE(capped, nullptr);
    EXPECT_TRUE(capped->is_capped());
    EXPECT_FALSE(capped->is_floored());
    EXPECT_EQ(capped->cap(), 0.04);
    EXPECT_EQ(capped->underlying(), frb.ibor_coupons()[0]);
    for (std::size_t i = 1; i < 4; ++i) {
        const auto plain = std::dynamic_pointer_cast<IborCoupon>(bond.cashflows()[i]);
        ASSERT_NE(plain, nullptr) << i;
        EXPECT_EQ(plain, frb.ibor_coupons()[i]);
    }
}

TEST(FloatingRateBond, ZeroLengthExCouponPeriodIsIgnored) {
    const Market m;
    const FloatingRateBond none = m.bond({.ex_coupon_period = Period(0, TimeUnit::Days)});
    for (std::size_t i = 0; i < 4; ++i) EXPECT_FALSE(none.bond()->cashflows()[i]->ex_coupon_date().has_value());
    const FloatingRateBond some = m.bond({.ex_coupon_period = Period(5, TimeUnit::Days)});
    EXPECT_EQ(some.bond()->cashflows()[0]->ex_coupon_date(), Date(10, Month::July, 2024));
}

TEST(FloatingRateBond, IssueDateIsNotComparedWithTheFirstPayment) {
    const Market m;
    const Date late_issue(1, Month::August, 2024);
    const FloatingRateBond frb = m.bond({.issue_date = late_issue});
    EXPECT_EQ(frb.bond()->issue_date(), late_issue);
    EXPECT_EQ(frb.bond()->settlement_date(), late_issue);
}

TEST(FloatingRateBond, Refusals) {
    const Market m;
    const Real inf = std::numeric_limits<Real>::infinity();
    const Real nan = std::numeric_limits<Real>::quiet_NaN();
    using Terms = Market::Terms;
    const auto one_date = Schedule::from_dates({start});
    const auto null_date = Schedule::from_dates({start, Date()});
    const auto other = settings_on();  // the same evaluation date, another object
    const auto foreign = Euribor::six_months(m.forwarding, other);
    const struct {
        const Schedule* schedule;
        std::shared_ptr<const IborIndex> index;
        Terms terms;
        const char* message;
    } cases[] = {
        {&one_date, foreign, Terms{.face_amount = inf}, "schedule spans no period"},
        {&m.schedule, foreign, Terms{.face_amount = inf}, "bond and index must share settings"},
        {&m.schedule, m.index, Terms{.gearings = {nan}, .face_amount = inf}, "face amount, redemption and scaled redemption must be finite"},
        {&m.schedule, m.index, Terms{.redemption = nan}, "face amount, redemption and scaled redemption must be finite"},
        {&m.schedule, m.index, Terms{.face_amount = 1e308, .redemption = 1e3}, "face amount, redemption and scaled redemption must be finite"},
        {&null_date, m.index, Terms{.gearings = {nan}}, "coupon parameters must be finite"},
        {&m.schedule, m.index, Terms{.spreads = {0.0, inf}}, "coupon parameters must be finite"},
        {&m.schedule, m.index, Terms{.caps = {nan}}, "coupon parameters must be finite"},
        {&m.schedule, m.index, Terms{.floors = {-inf}}, "coupon parameters must be finite"},
        {&null_date, m.index, Terms{}, "schedule dates must not be null"},
        {&m.schedule, m.index, Terms{.gearings = {1, 1, 1, 1, 1}}, "too many gearings (5), only 4 required"},
        {&m.schedule, m.index, Terms{.caps = {0.01}, .floors = {0.02}}, "cap level (0.01) less than floor level (0.02)"},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_CORE_ERROR((void)Market::bond_on(*c.schedule, c.index, m.settings, c.terms), c.message);
    }
}

// Par coupons forecast and discounted on one curve, settled on the first
// accrual start: the coupons and the redemption are worth the face amount.
TEST(FloatingRateBond, ParBondIsWorth100AtItsStart) {
    const Market m;
    const FloatingRateBond frb = m.bond({});
    const auto& bond = frb.bond();
    ASSERT_EQ(bond->settlement_date(), start);
    bond->set_pricing_engine(DiscountingBondEngine::make(m.forwarding, std::nullopt, m.settings));
    EXPECT_NEAR(bond->dirty_price(), 100.0, 1e-10);
    EXPECT_NEAR(BondFunctions::dirty_price(*bond, *m.forwarding.current_link()), 100.0, 1e-10);
}

TEST(FloatingRateBond, IndexNotificationsReachTheBond) {
    const Market m;
    // Fixed coupons only: nothing but the bond itself listens to the index.
    const FloatingRateBond frb = m.bond({.gearings = {0.0}, .spreads = {0.02}});
    const auto& bond = frb.bond();
    bond->set_pricing_engine(DiscountingBondEngine::make(Handle<YieldTermStructure>(flat(0.03)), std::nullopt,
                                                         m.settings));
    (void)bond->npv();
    ASSERT_TRUE(bond->is_calculated());
    m.forwarding.link_to(flat(0.04));
    EXPECT_FALSE(bond->is_calculated());
}

}  // namespace floating_rate_bond_test
}  // namespace orvane
