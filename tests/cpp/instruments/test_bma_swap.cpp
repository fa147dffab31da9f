/*
 * Values swaps of a fraction of an IBOR rate plus a spread against the BMA index, and checks leg
 * signs, fair terms and construction errors. Market owns one Settings object that its indexes,
 * swaps and engine share, and its swap method returns an instrument with the engine already set.
 * The fair-value tests read a fair fraction or spread from one swap, then build a second swap on
 * those terms and expect it to be worth zero.
 */
#include "core/instruments/bma_swap.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

#include "core/indexes/bma_index.hpp"
#include "core/indexes/ibor_index.hpp"
#include "core/pricingengines/swap/discounting_swap_engine.hpp"
#include "core/settings.hpp"
#include "core/termstructures/yield/flat_forward.hpp"
#include "core/time/calendars/united_states.hpp"
#include "core/time/daycounters/actual360.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "core/time/daycounters/actual_actual.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace bma_swap_test {

const Date today(10, Month::January, 2024);

// A 3M USD IBOR index on 4% and the BMA index on 3% (flat, continuous),
// over two years of quarterly IBOR and monthly BMA periods.
struct Market {
    std::shared_ptr<Settings> settings = Settings::make();
    Calendar calendar = UnitedStates::make(unitedstates::Market::GovernmentBond);
    Handle<YieldTermStructure> libor_curve{
        FlatForward::with_rate(today, 0.04, Actual365Fixed::make(), Compounding::Continuous, Frequency::Annual)};
    Handle<YieldTermStructure> bma_curve{
        FlatForward::with_rate(today, 0.03, Actual365Fixed::make(), Compounding::Continuous, Frequency::Annual)};
    std::shared_ptr<IborIndex> libor;
    std::shared_ptr<BMAIndex> bma;

    Market() {
        // The date equals the reference date of both curves, so forecasting and discounting start
        // from the same day.
        settings->set_evaluation_date(today);
        libor = IborIndex::make("USDLibor", Period(3, TimeUnit::Months), 2, Currency::usd(), calendar,
                                BusinessDayConvention::ModifiedFollowing, true, Actual360::make(), libor_curve,
                                settings);
        bma = BMAIndex::make(bma_curve, settings);
    }
    // Both legs use the same start, end and calendar and differ in tenor alone: two years give 8
    // periods at three months and 24 at one month.
    [[nodiscard]] Schedule schedule(Period tenor) const {
        return Schedule(Date(12, Month::January, 2024), Date(12, Month::January, 2026), tenor, calendar,
                        BusinessDayConvention::ModifiedFollowing, BusinessDayConvention::ModifiedFollowing,
                        DateGeneration::Backward, false);
    }
    [[nodiscard]] std::shared_ptr<BMASwap> swap(SwapType type, Real fraction = 0.7, Real spread = 0.0,
                                                Real nominal = 100.0) const {
        auto swap = BMASwap::make(type, nominal, schedule(Period(3, TimeUnit::Months)), fraction, spread, libor,
                                  Actual360::make(), schedule(Period(1, TimeUnit::Months)), bma,
                                  ActualActual::with_convention(ActualActual::Convention::ISDA), settings);
        // Both legs are discounted on the IBOR curve. The BMA curve enters through the index
        // fixings alone.
        swap->set_pricing_engine(
            DiscountingSwapEngine::make(libor_curve, std::nullopt, std::nullopt, std::nullopt, settings));
        return swap;
    }
};

TEST(BMASwap, PayerReceivesIborAndPaysBma) {
    const Market m;
    const auto payer = m.swap(SwapType::Payer);
    // Leg 0 is the IBOR leg and leg 1 the BMA leg. A sign of 1 marks a leg received and -1 a leg
    // paid, and leg_npv already carries that sign, so the swap value is the plain sum of the two.
    EXPECT_EQ(payer->payer(), (std::vector<Real>{1.0, -1.0}));
    const auto receiver = m.swap(SwapType::Receiver);
    EXPECT_EQ(receiver->payer(), (std::vector<Real>{-1.0, 1.0}));
    EXPECT_EQ(payer->libor_leg().size(), 8u);
    EXPECT_EQ(payer->bma_leg().size(), 24u);
    EXPECT_GT(payer->leg_npv(0), 0.0);
    EXPECT_LT(payer->leg_npv(1), 0.0);
    EXPECT_NEAR(payer->npv(), -receiver->npv(), 1e-12);
    EXPECT_NEAR(payer->npv(), payer->leg_npv(0) + payer->leg_npv(1), 1e-12);
}

TEST(BMASwap, FairFractionAndSpreadZeroTheValue) {
    const Market m;
    const auto swap = m.swap(SwapType::Payer, 0.7, 0.0);
    const Real fraction = swap->fair_libor_fraction();
    // With no spread the IBOR leg value is proportional to the fraction, so the fair fraction
    // rescales 0.7 until the legs cancel. If leg 0 were worth 7.0 and leg 1 -7.5, it would be 0.7
    // * 7.5 / 7.0 = 0.75.
    EXPECT_NEAR(fraction, -0.7 * swap->leg_npv(1) / swap->leg_npv(0), 1e-15);
    EXPECT_NEAR(m.swap(SwapType::Payer, fraction, 0.0)->npv(), 0.0, 1e-12);

    // With a spread in place, each fair term is solved while the other is held: the fair spread
    // goes with fraction 0.7, the fair fraction with spread 0.001. Scaling the whole IBOR leg as
    // above would scale the spread too and miss zero.
    const auto spread_swap = m.swap(SwapType::Receiver, 0.7, 0.001);
    EXPECT_NEAR(m.swap(SwapType::Receiver, 0.7, spread_swap->fair_libor_spread())->npv(), 0.0, 1e-12);
    EXPECT_NEAR(m.swap(SwapType::Receiver, spread_swap->fair_libor_fraction(), 0.001)->npv(), 0.0, 1e-12);
}

TEST(BMASwap, NullIborLegHasNoFairValues) {
    const Market m;
    // A nominal of 0 makes both legs worthless, so either fair term would divide by zero. Each
    // reports its own divisor, the basis point sensitivity for the spread and the leg value for
    // the fraction.
    const auto empty = m.swap(SwapType::Payer, 0.7, 0.0, 0.0);
    EXPECT_CORE_ERROR((void)empty->fair_libor_spread(), "null Ibor BPS");
    EXPECT_CORE_ERROR((void)empty->fair_libor_fraction(), "null Ibor NPV");
}

TEST(BMASwap, ConstructionChecks) {
    const Market m;
    const Real nan = std::numeric_limits<Real>::quiet_NaN();
    // Exposes the arguments the checks below vary. The IBOR index stays on the market's settings,
    // so a different Settings object can enter through the BMA index or the swap.
    const auto build = [&](Real nominal, Real fraction, Real spread, const std::shared_ptr<BMAIndex>& bma,
                           const std::shared_ptr<Settings>& settings, Schedule bma_schedule) {
        return BMASwap::make(SwapType::Payer, nominal, m.schedule(Period(3, TimeUnit::Months)), fraction, spread,
                             m.libor, Actual360::make(), std::move(bma_schedule), bma, Actual360::make(), settings);
    };
    const Schedule monthly = m.schedule(Period(1, TimeUnit::Months));
    EXPECT_CORE_ERROR((void)build(nan, 1.0, 0.0, m.bma, m.settings, monthly), "BMA swap inputs must be finite");
    EXPECT_CORE_ERROR((void)build(1.0, nan, 0.0, m.bma, m.settings, monthly), "BMA swap inputs must be finite");
    EXPECT_CORE_ERROR((void)build(1.0, 1.0, std::numeric_limits<Real>::infinity(), m.bma, m.settings, monthly),
                      "BMA swap inputs must be finite");
    // Equal but distinct Settings objects are not shared.
    const auto twin = Settings::make();
    // The evaluation dates match, so object identity is the one thing left that can trigger the
    // refusal.
    twin->set_evaluation_date(today);
    const auto other_bma = BMAIndex::make(m.bma_curve, twin);
    EXPECT_CORE_ERROR((void)build(1.0, 1.0, 0.0, other_bma, m.settings, monthly),
                      "BMA swap indexes must share settings");
    // Here the two indexes agree with each other and the swap's own settings are the odd one out.
    EXPECT_CORE_ERROR((void)build(1.0, 1.0, 0.0, m.bma, twin, monthly), "BMA swap indexes must share settings");
    // One date bounds no period, so the BMA leg would have no coupon.
    EXPECT_CORE_ERROR((void)build(1.0, 1.0, 0.0, m.bma, m.settings, Schedule::from_dates({today})),
                      "BMA schedule requires at least two dates");
}

}  // namespace bma_swap_test
}  // namespace orvane
