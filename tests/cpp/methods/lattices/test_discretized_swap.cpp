/*
 * Checks how a swap is valued by backward induction on a short-rate tree, often against plain
 * discounting on the same curve. A shared path builds the cases: coupons given as day offsets
 * become swap arguments, these become a DiscretizedSwap, and tree_value lays a grid through its
 * mandatory times, starts the swap at the latest one and rolls it back to 0. Other tests drive the
 * same sequence by hand to stop at chosen times, to compare two swaps node by node, or to put an
 * option on top. The order is fixed: mandatory times first, then the lattice, then initialize,
 * then rollback.
 */
#include "core/methods/lattices/discretized_swap.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "core/methods/lattices/discretized_option.hpp"
#include "core/settings.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "tests/cpp/methods/lattices/lattice_test_support.hpp"
#include "tests/cpp/models/shortrate/short_rate_test_market.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane::discretized_swap_test {

using lattice_test::hull_white_lattice;
using short_rate_test::TODAY;

const DayCounter DC = Actual365Fixed::make();

Real time_of(int days) { return DC.year_fraction(TODAY, TODAY + days); }

struct Coupon {
    int reset;  // days from the reference date
    int pay;
    // For a floating coupon the value matters once its reset lies before the reference date;
    // coupons still to fix carry 0.0 as a filler and are valued from the curve.
    Real amount;  // fixed amount, or known floating amount
};

// Nominal 100; floating accruals are the Actual/365 periods.
FixedVsFloatingSwapArguments arguments(SwapType type, const std::vector<Coupon>& fixed,
                                       const std::vector<Coupon>& floating, Real spread = 0.0,
                                       std::optional<Real> nominal = 100.0) {
    FixedVsFloatingSwapArguments a;
    a.swap_type = type;
    a.nominal = nominal;
    for (const Coupon& c : fixed) {
        a.fixed_start_dates.push_back(TODAY + c.reset);
        a.fixed_payment_dates.push_back(TODAY + c.pay);
        a.fixed_coupons.push_back(c.amount);
        a.fixed_nominals.push_back(100.0);
    }
    for (const Coupon& c : floating) {
        a.floating_start_dates.push_back(TODAY + c.reset);
        a.floating_fixing_dates.push_back(TODAY + c.reset);
        a.floating_payment_dates.push_back(TODAY + c.pay);
        a.floating_accrual_times.push_back((c.pay - c.reset) / 365.0);
        a.floating_spreads.push_back(spread);
        a.floating_coupons.push_back(c.amount);
        a.floating_nominals.push_back(100.0);
    }
    return a;
}

// A two-year swap: fixed annual 4%, floating semiannual.
const std::vector<Coupon> FIXED{{0, 365, 4.0}, {365, 730, 4.0}};
const std::vector<Coupon> FLOATING{{0, 182, 0.0}, {182, 365, 0.0}, {365, 547, 0.0}, {547, 730, 0.0}};

std::shared_ptr<Settings> settings(bool include_today = false) {
    auto s = Settings::make();
    s->set_include_todays_cash_flows(include_today);
    return s;
}

std::shared_ptr<DiscretizedSwap> swap(const FixedVsFloatingSwapArguments& a, const Settings& s) {
    return std::make_shared<DiscretizedSwap>(a, TODAY, DC, s);
}

// The swap initialized at its last mandatory time on a 5%-curve tree and
// rolled back to 0: its present value.
Real tree_value(DiscretizedSwap& asset, std::shared_ptr<YieldTermStructure> curve = nullptr) {
    const std::vector<Real> times = asset.mandatory_times();
    const auto lattice = hull_white_lattice(TimeGrid::with_mandatory_times(times, 40), std::move(curve));
    // The list is ordered by leg, not by time, so its last entry need not be the latest: with
    // fixed payments up to 730 days and floating ones up to 365, it ends at 365.
    Real last = 0.0;
    for (Real t : times) last = std::max(last, t);
    asset.initialize(lattice, last);
    // A full rollback also makes the adjustments at time 0 itself, which brings in coupons that
    // reset on the reference date.
    asset.rollback(0.0);
    return asset.present_value();
}

TEST(DiscretizedSwap, ValueOnTheFittedTreeIsTheDiscountedLegs) {
    struct Case {
        const char* name;
        SwapType type;
        Real spread;
    };
    const Case cases[] = {
        {"payer", SwapType::Payer, 0.0},
        {"receiver", SwapType::Receiver, 0.0},
        {"payer with spread", SwapType::Payer, 0.0025},
    };
    const auto curve = short_rate_test::sloped();
    const auto s = settings();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto asset = swap(arguments(c.type, FIXED, FLOATING, c.spread), *s);
        Real fixed = 0.0;
        for (const Coupon& k : FIXED) fixed += k.amount * curve->discount(time_of(k.pay));
        Real floating = 0.0;
        // Without a spread the floating leg telescopes: the four differences add up to 100 * (P(0)
        // - P(730 days)). With 0.0025, the first coupon adds 100 * 182 / 365 * 0.0025, about
        // 0.125, discounted from its payment.
        for (const Coupon& k : FLOATING) {
            const Real p_reset = curve->discount(time_of(k.reset));
            const Real p_pay = curve->discount(time_of(k.pay));
            floating += 100.0 * (p_reset - p_pay) + 100.0 * (k.pay - k.reset) / 365.0 * c.spread * p_pay;
        }
        const Real payer = floating - fixed;
        // A tolerance of 1e-10 leaves no room for time-step error. It can hold because the tree is
        // fitted to the very curve that gives the expected value, so both sides must use the same
        // one.
        EXPECT_NEAR(tree_value(*asset, curve), c.type == SwapType::Payer ? payer : -payer, 1e-12 * 100.0);
    }
}

TEST(DiscretizedSwap, PayerAndReceiverAreOppositeAtEveryNode) {
    const auto s = settings();
    const auto payer = swap(arguments(SwapType::Payer, FIXED, FLOATING, 0.001), *s);
    const auto receiver = swap(arguments(SwapType::Receiver, FIXED, FLOATING, 0.001), *s);
    const TimeGrid grid = TimeGrid::with_mandatory_times(payer->mandatory_times(), 16);
    const auto lattice = hull_white_lattice(grid);
    payer->initialize(lattice, grid.times().back());
    receiver->initialize(lattice, grid.times().back());
    for (std::size_t i = grid.size(); i-- > 0;) {
        SCOPED_TRACE(::testing::Message() << "t = " << grid[i]);
        payer->rollback(grid[i]);
        receiver->rollback(grid[i]);
        ASSERT_EQ(payer->values().size(), receiver->values().size());
        // Exact equality works for zero values too, since 0.0 compares equal to -0.0.
        for (std::size_t j = 0; j < payer->values().size(); ++j) EXPECT_EQ(payer->values()[j], -receiver->values()[j]);
    }
}

TEST(DiscretizedSwap, CouponsFixedBeforeTheReferenceDatePayTheirKnownAmounts) {
    const auto curve = short_rate_test::sloped();
    struct Case {
        const char* name;
        std::vector<Coupon> fixed;
        std::vector<Coupon> floating;
        bool include_today;
        Real past_flows;  // what the payer gets from the past coupons at time 0
    };
    // The sign is the payer's: a past fixed coupon of 2.0 paid at 91 days counts -2.0 * P(91),
    // while a past floating 1.5 counts positive. Paid on the reference date, it counts
    // undiscounted if today's flows are included and not at all otherwise; paid the day before, it
    // counts nothing even then.
    const Case cases[] = {
        {"fixed reset before, paid after", {{-90, 91, 2.0}, {91, 365, 4.0}}, {}, false,
         -2.0 * curve->discount(time_of(91))},
        {"floating reset before, paid after", {{0, 365, 4.0}}, {{-90, 91, 1.5}, {91, 365, 0.0}}, false,
         1.5 * curve->discount(time_of(91))},
        {"fixed paid today, today's flows excluded", {{-180, 0, 2.0}, {0, 365, 4.0}}, {}, false, 0.0},
        {"fixed paid today, today's flows included", {{-180, 0, 2.0}, {0, 365, 4.0}}, {}, true, -2.0},
        {"fixed paid before today", {{-365, -1, 2.0}, {0, 365, 4.0}}, {}, true, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto s = settings(c.include_today);
        const auto a = arguments(SwapType::Payer, c.fixed, c.floating);
        // This constructor picks the coupon adjustments itself. The first fixed coupon gets Post
        // if it reset before today and is still owed: -90 to 91 gives Post, -180 to 0 gives Post
        // with today's flows and Pre without, -365 to -1 gives Pre.
        const auto asset = swap(a, *s);
        // the coupons still to fix, valued by discounting
        Real future = 0.0;
        for (const Coupon& k : c.fixed)
            if (k.reset >= 0) future -= k.amount * curve->discount(time_of(k.pay));
        for (const Coupon& k : c.floating)
            if (k.reset >= 0)
                future += 100.0 * (curve->discount(time_of(k.reset)) - curve->discount(time_of(k.pay)));
        EXPECT_NEAR(tree_value(*asset, curve), future + c.past_flows, 1e-12 * 100.0);
        // past-reset coupons are added after any exercise decision
        EXPECT_EQ(asset->fixed_adjustments()[0],
                  c.fixed[0].reset < 0 && (c.fixed[0].pay > 0 || (c.fixed[0].pay == 0 && c.include_today))
                      ? CouponAdjustment::Post
                      : CouponAdjustment::Pre);
    }
}

TEST(DiscretizedSwap, PastFloatingCouponNeedsItsAmount) {
    const auto s = settings();
    // An amount can be missing in two ways, an empty list or NULL_REAL at the past coupon's
    // position, and both must end in the same error.
    for (const std::vector<Real>& amounts : {std::vector<Real>{}, std::vector<Real>{NULL_REAL, 0.0}}) {
        SCOPED_TRACE(amounts.size());
        auto a = arguments(SwapType::Receiver, {{0, 365, 4.0}}, {{-90, 91, 0.0}, {91, 365, 0.0}});
        a.floating_coupons = amounts;
        const auto asset = swap(a, *s);
        const auto lattice = hull_white_lattice(TimeGrid::with_mandatory_times(asset->mandatory_times(), 8));
        // Neither construction nor initialize reports the gap; the error comes once the rollback
        // needs the amount.
        asset->initialize(lattice, time_of(365));
        EXPECT_CORE_ERROR(asset->rollback(0.0), "current floating coupon not given");
    }
}

TEST(DiscretizedSwap, VaryingNominalsFailAtTheFirstFloatingCoupon) {
    const auto s = settings();
    const auto a = arguments(SwapType::Payer, FIXED, {{0, 182, 0.0}, {182, 365, 0.0}}, 0.0, std::nullopt);
    const auto asset = swap(a, *s);
    const auto lattice = hull_white_lattice(TimeGrid::with_mandatory_times(asset->mandatory_times(), 8));
    asset->initialize(lattice, time_of(730));
    // fixed coupons only so far
    EXPECT_NO_THROW(asset->rollback(time_of(365)));
    // A coupon enters at its reset, not at its payment: the floating coupon from 182 to 365 days
    // did not disturb the stop at 365 and raises the error at 182.
    EXPECT_CORE_ERROR(asset->rollback(time_of(182)), "non-constant nominals are not supported yet");
}

TEST(DiscretizedSwap, MandatoryTimesDropNegativesAndKeepDuplicates) {
    const auto s = settings();
    const auto a = arguments(SwapType::Payer, {{-90, 91, 2.0}, {91, 365, 4.0}}, {{-90, 91, 1.0}, {91, 365, 0.0}});
    const auto asset = swap(a, *s);
    const Real t91 = time_of(91);
    const Real t365 = time_of(365);
    // The order is fixed resets, fixed payments, floating resets, floating payments. Each leg's
    // reset at -90 days is dropped, so a leg gives t91 from its second reset, then t91 and t365
    // from its payments.
    EXPECT_EQ(asset->mandatory_times(), (std::vector<Real>{t91, t91, t365, t91, t91, t365}));
    // The reset times keep the negative entry, so their indices still match the coupons.
    EXPECT_EQ(asset->fixed_reset_times()[0], time_of(-90));
}

TEST(DiscretizedSwap, RefusesInconsistentTimingsAndAnUnsetType) {
    const auto s = settings();
    const auto a = arguments(SwapType::Payer, FIXED, FLOATING);
    const std::vector<CouponAdjustment> two(2, CouponAdjustment::Pre);
    const std::vector<CouponAdjustment> four(4, CouponAdjustment::Pre);
    EXPECT_CORE_ERROR((void)DiscretizedSwap::with_adjustments(a, TODAY, DC, four, four, *s),
                      "The fixed coupon adjustments must have the same size as the number of fixed coupons.");
    EXPECT_CORE_ERROR((void)DiscretizedSwap::with_adjustments(a, TODAY, DC, two, two, *s),
                      "The floating coupon adjustments must have the same size as the number of floating coupons.");
    auto unset = a;
    unset.swap_type = static_cast<SwapType>(0);
    EXPECT_CORE_ERROR((void)DiscretizedSwap::with_adjustments(unset, TODAY, DC, two, four, *s),
                      "the swap type is not set on the arguments");
    EXPECT_NO_THROW((void)DiscretizedSwap::with_adjustments(a, TODAY, DC, two, four, *s));
}

TEST(DiscretizedSwap, PostTimedCouponComesAfterTheExerciseDecision) {
    // A receiver coupon fixing at 1y: an option exercising then sees it when
    // it is added before the exercise, not when it is added after.
    const auto s = settings();
    const auto curve = short_rate_test::flat();
    const auto a = arguments(SwapType::Receiver, {{365, 730, 5.0}}, {});
    struct Case {
        CouponAdjustment timing;
        Real value;
    };
    // Pre: at 1y the receiver sees a positive value at every node and exercises, so the option is
    // worth the coupon, 5 * exp(-0.05 * 2), about 4.524. Post: the swap is worth 0 at the
    // decision, so there is nothing to gain.
    const Case cases[] = {
        {CouponAdjustment::Pre, 5.0 * curve->discount(time_of(730))},
        {CouponAdjustment::Post, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.timing));
        const auto underlying = DiscretizedSwap::with_adjustments(a, TODAY, DC, {c.timing}, {}, *s);
        DiscretizedOption option(underlying, ExerciseType::European, {time_of(365)});
        const auto lattice = hull_white_lattice(TimeGrid::with_mandatory_times(option.mandatory_times(), 20));
        // The underlying starts at its payment at 2y and the option at 1y, on the same lattice.
        // The test rolls just the option and leaves it to bring the underlying back.
        underlying->initialize(lattice, time_of(730));
        option.initialize(lattice, time_of(365));
        option.rollback(0.0);
        EXPECT_NEAR(option.present_value(), c.value, 1e-12);
    }
}

}  // namespace orvane::discretized_swap_test
