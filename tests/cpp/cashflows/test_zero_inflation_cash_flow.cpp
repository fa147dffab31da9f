/*
 * Checks a single payment that grows a notional by the ratio of two lagged price index levels,
 * less one. Both the start and end dates are moved back by the lag, the index is read there, and
 * the amount follows from the two readings. A fixed evaluation date and four monthly figures make
 * each result computable by hand. Further tests cover the payment date rules, the passing on of
 * index changes to observers, and errors for absent figures or dates out of range.
 */
#include <gtest/gtest.h>

#include <memory>

#include "core/cashflows/zero_inflation_cash_flow.hpp"
#include "core/patterns/cell.hpp"
#include "core/settings.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace zero_inflation_cash_flow_test {
namespace {

const Date TODAY(10, Month::June, 2024);
const Period LAG(2, TimeUnit::Months);

struct Counter final : Observer {
    int count = 0;
    void update() override { ++count; }
};

// A monthly index with figures for January to April 2024.
struct Market {
    Market() {
        settings->set_evaluation_date(TODAY);
        // March and April share the level 104, which gives the later test a period with no growth.
        const Real levels[] = {100.0, 102.0, 104.0, 104.0};
        for (int m = 1; m <= 4; ++m) rpi->add_fixing(Date(1, month_from_ordinal(m), 2024), levels[m - 1]);
    }
    // Paying on the evaluation date by default puts the flow on the boundary where the setting for
    // today's cash flows decides.
    std::shared_ptr<ZeroInflationCashFlow> flow(Date start, Date end, CpiInterpolationType interpolation,
                                                Date payment = TODAY) const {
        return ZeroInflationCashFlow::make(1000.0, rpi, interpolation, start, end, LAG, payment);
    }
    // Must stay declared before the index, whose initializer takes it. Both initializers run
    // before the constructor body, which can therefore use them.
    std::shared_ptr<Settings> settings = Settings::make();
    std::shared_ptr<ZeroInflationIndex> rpi =
        ZeroInflationIndex::make("RPI", Region("UK", "UK"), false, Frequency::Monthly, Period(1, TimeUnit::Months),
                                 Currency::gbp(), settings);
};

TEST(ZeroInflationCashFlow, GrowthOfTheLaggedLevels) {
    const Market m;
    const auto flat = CpiInterpolationType::Flat;
    const auto linear = CpiInterpolationType::Linear;
    // 16 March and 16 May lag to January and March.
    const auto f = m.flow(Date(16, Month::March, 2024), Date(16, Month::May, 2024), flat);
    // Growth from 100 to 104 on a notional of 1000 pays 40; the notional itself is not repaid.
    EXPECT_EQ(f->amount(), 1000.0 * (104.0 / 100.0 - 1.0));
    // The lagged dates keep their day of the month. Flat interpolation then reads the figure for
    // the whole month.
    EXPECT_EQ(f->base_date(), Date(16, Month::January, 2024));
    EXPECT_EQ(f->fixing_date(), Date(16, Month::March, 2024));
    EXPECT_TRUE(f->growth_only());

    // Linear blends towards the next month by the day's place in its own month.
    const auto g = m.flow(Date(16, Month::March, 2024), Date(1, Month::May, 2024), linear);
    // The 16th is 15 days into a 31-day month, so the base lies 15/31 of the way from 100 to 102,
    // about 100.968.
    const Real i0 = 100.0 + (102.0 - 100.0) * 15.0 / 31.0;
    EXPECT_EQ(g->base_fixing(), i0);
    // On the first day of a period linear reads the flat figure.
    EXPECT_EQ(g->end_fixing(), 104.0);
    // The higher blended base lowers the payment to about 30.03, against 40 with the flat base.
    EXPECT_EQ(g->amount(), 1000.0 * (104.0 / i0 - 1.0));

    // Unchanged levels pay nothing.
    EXPECT_EQ(m.flow(Date(1, Month::May, 2024), Date(1, Month::June, 2024), flat)->amount(), 0.0);

    // The index's errors pass through.
    EXPECT_CORE_ERROR((void)m.flow(Date(1, Month::May, 2024), Date(1, Month::September, 2024), flat)->amount(),
                      "empty Handle cannot be dereferenced");
    // The start lags to November 2023, a past month with no figure, which is reported as missing.
    // The end date in the case above lags to July 2024, which has to be forecast and so needs a
    // curve the index does not have.
    EXPECT_CORE_ERROR((void)m.flow(Date(1, Month::January, 2024), Date(1, Month::May, 2024), flat)->amount(),
                      "Missing UK RPI fixing for 2023-11-01");
}

// The leg analytics compare this with their own Settings to refuse a flow fixing elsewhere.
TEST(ZeroInflationCashFlow, ReadsTheSettingsOfItsIndex) {
    const Market m;
    const auto f = m.flow(Date(16, Month::March, 2024), Date(16, Month::May, 2024), CpiInterpolationType::Flat);
    // Compares object identity, so separate Settings with the same date would not match.
    EXPECT_EQ(f->index_settings(), m.settings.get());
}

TEST(ZeroInflationCashFlow, IsAPlainCashFlowOnItsPaymentDate) {
    const Market m;
    const auto f = m.flow(Date(16, Month::March, 2024), Date(16, Month::May, 2024), CpiInterpolationType::Flat);
    EXPECT_EQ(f->date(), TODAY);
    EXPECT_EQ(f->as_coupon(), nullptr);
    EXPECT_FALSE(f->ex_coupon_date().has_value());
    EXPECT_FALSE(f->trading_ex_coupon(*m.settings));

    // Payment and evaluation date coincide, so this flag alone decides whether the flow counts as
    // past.
    m.settings->set_include_todays_cash_flows(true);
    EXPECT_FALSE(f->has_occurred(*m.settings));
    m.settings->set_include_todays_cash_flows(false);
    EXPECT_TRUE(f->has_occurred(*m.settings));
    // With an explicit reference date one day earlier the payment still lies ahead, even while the
    // flag is off.
    EXPECT_FALSE(f->has_occurred(*m.settings, TODAY - 1));

    const auto undated = Settings::make();
    EXPECT_CORE_ERROR((void)f->has_occurred(*undated), "no evaluation date set: an event needs a reference date");
}

TEST(ZeroInflationCashFlow, PassesTheIndexChangesOn) {
    const Market m;
    // The end lags to 16 May 2024, the first month for which the market has no figure.
    const auto f = m.flow(Date(16, Month::March, 2024), Date(16, Month::July, 2024), CpiInterpolationType::Flat);
    auto counter = make_shared_cell<Counter>();
    f->observable().register_observer(counter);
    // May is the latest publishable month: without its figure it is a forecast.
    EXPECT_CORE_ERROR((void)f->amount(), "empty Handle cannot be dereferenced");
    m.rpi->add_fixing(Date(1, Month::May, 2024), 105.0);
    // A single new figure reaches the observer through the flow exactly once, and the failed
    // amount() before it sent nothing.
    EXPECT_EQ(counter->borrow()->count, 1);
    // The amount is worked out from the new figure and pays 50, so the earlier failure left
    // nothing behind.
    EXPECT_EQ(f->amount(), 1000.0 * (105.0 / 100.0 - 1.0));
}

TEST(ZeroInflationCashFlow, LagStepsOutsideTheDateRangeAreErrors) {
    const Market m;
    // Two months before 15 January 1901 falls in 1900, below the supported dates. The factory
    // itself throws, with no need to ask for an amount.
    EXPECT_THROW((void)ZeroInflationCashFlow::make(1.0, m.rpi, CpiInterpolationType::Flat, Date(15, Month::January, 1901),
                                                   TODAY, LAG, TODAY),
                 CoreError);
}

}  // namespace
}  // namespace zero_inflation_cash_flow_test
}  // namespace orvane
