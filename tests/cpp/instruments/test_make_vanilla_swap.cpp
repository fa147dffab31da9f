/*
 * Exercises the builder that turns an Ibor index, a tenor and an optional fixed rate into a
 * fixed-for-floating swap. Start dates come from settlement days and a forward period, fixed-leg
 * conventions come from the index's currency, and a missing rate is solved by pricing during
 * build(). Besides build(), floating_leg() produces the floating coupons alone and has to report
 * the same date and schedule errors. As the parts must share one Settings object, the last test
 * checks mismatches at construction and at build().
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "core/indexes/ibor/euribor.hpp"
#include "core/indexes/ibor_index.hpp"
#include "core/instruments/make_vanilla_swap.hpp"
#include "core/instruments/vanilla_swap.hpp"
#include "core/settings.hpp"
#include "core/termstructures/yield/flat_forward.hpp"
#include "core/time/calendars/target.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "core/time/daycounters/thirty360.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace make_vanilla_swap_test {

const Period five_years(5, TimeUnit::Years);
// A zero forward period, which leaves the start at the spot date.
const Period spot_start(0, TimeUnit::Days);

// One evaluation date, one flat curve and one Euribor index, wired to the same Settings. Each
// Market has Settings of its own, which the test on mismatched settings relies on.
struct Market {
    std::shared_ptr<Settings> settings = Settings::make();
    Handle<YieldTermStructure> curve;
    std::shared_ptr<IborIndex> euribor;
    explicit Market(std::optional<Date> today = Date(10, Month::January, 2024)) {
        // The curve needs a reference date even when the evaluation date is withheld, so it falls
        // back to 10 January 2024. An undated market then lacks nothing but the evaluation date.
        const Date reference = today.value_or(Date(10, Month::January, 2024));
        if (today) settings->set_evaluation_date(*today);
        curve = Handle<YieldTermStructure>(FlatForward::with_rate(reference, 0.03, Actual365Fixed::make(),
                                                                  Compounding::Continuous, Frequency::Annual));
        // Must follow the assignment of curve: the index is given that handle, and before the
        // assignment it would still be empty.
        euribor = Euribor::six_months(curve, settings);
    }
    // The default is no rate, meaning par, so a plain builder().build() includes pricing. Tests
    // about dates pass a rate to keep pricing out of the way.
    MakeVanillaSwap builder(std::optional<Real> rate = std::nullopt, Period forward = spot_start) const {
        return MakeVanillaSwap(five_years, euribor, rate, forward, settings);
    }
};

TEST(MakeVanillaSwap, EuroParSwapIsWorthNothing) {
    const Market m;
    const auto swap = m.builder().build();
    EXPECT_NEAR(swap->npv(), 0.0, 1e-10);
    EXPECT_NEAR(swap->fair_rate(), swap->fixed_rate(), 1e-15);
    EXPECT_EQ(swap->swap_type(), SwapType::Payer);
    EXPECT_EQ(swap->spread(), 0.0);
    EXPECT_EQ(swap->nominal(), 1.0);
    // Nothing was set for the fixed leg, so the annual tenor and the 30/360 day count are the
    // defaults for the euro.
    EXPECT_EQ(swap->fixed_schedule().tenor(), Period(1, TimeUnit::Years));
    EXPECT_EQ(swap->fixed_day_count().name(),
              Thirty360::with_convention(Thirty360::Convention::BondBasis).name());
    EXPECT_EQ(swap->float_schedule().tenor(), Period(6, TimeUnit::Months));
    EXPECT_EQ(swap->fixed_leg().size(), 5u);
    EXPECT_EQ(swap->floating_leg().size(), 10u);
    // Spot start: two TARGET days after Wednesday 10 January 2024.
    EXPECT_EQ(swap->float_schedule().start_date(), Date(12, Month::January, 2024));
    EXPECT_EQ(swap->float_schedule().end_date(), Date(12, Month::January, 2029));
    // A given rate is kept; the floating leg alone matches the swap's.
    EXPECT_EQ(m.builder(0.025).build()->fixed_rate(), 0.025);
    // Needs no swap object. Five years of six-month periods give ten coupons, the same count as
    // the leg of the full swap.
    EXPECT_EQ(m.builder().floating_leg().size(), 10u);
}

TEST(MakeVanillaSwap, FixedLegDefaultsComeFromTheCurrency) {
    const Market m;
    const auto gbp = IborIndex::make("GBPLibor", Period(6, TimeUnit::Months), 0, Currency::gbp(), Target::make(),
                                     BusinessDayConvention::ModifiedFollowing, true, Actual365Fixed::make(), m.curve,
                                     m.settings);
    const auto builder = [&] { return MakeVanillaSwap(five_years, gbp, 0.03, spot_start, m.settings); };
    // Sterling has no fixed-leg defaults here. The tenor is looked up before the day counter, so
    // the second error shows up once the first gap has been filled.
    EXPECT_CORE_ERROR((void)builder().build(), "unknown fixed leg default tenor for GBP");
    EXPECT_CORE_ERROR((void)builder().with_fixed_leg_tenor(Period(6, TimeUnit::Months)).build(),
                      "unknown fixed leg day counter for GBP");
    const auto swap = builder()
                          .with_fixed_leg_tenor(Period(6, TimeUnit::Months))
                          .with_fixed_leg_day_count(Actual365Fixed::make())
                          .build();
    // Five years at a six-month tenor give ten coupons, which confirms that the tenor supplied by
    // hand is the one used.
    EXPECT_EQ(swap->fixed_leg().size(), 10u);
    EXPECT_NO_THROW((void)swap->npv());

    const auto usd = IborIndex::make("USDLibor", Period(3, TimeUnit::Months), 2, Currency::usd(), Target::make(),
                                     BusinessDayConvention::ModifiedFollowing, true, Actual365Fixed::make(), m.curve,
                                     m.settings);
    // For the dollar nothing has to be supplied. The fixed tenor of one year comes from the
    // currency and not from the three-month tenor of the index.
    const auto us_swap = MakeVanillaSwap(five_years, usd, 0.03, spot_start, m.settings).build();
    EXPECT_EQ(us_swap->fixed_day_count().name(), "Actual/360");
    EXPECT_EQ(us_swap->fixed_schedule().tenor(), Period(1, TimeUnit::Years));
}

TEST(MakeVanillaSwap, ForwardStartsRollOnTheFloatingCalendar) {
    struct Case {
        const char* name;
        Date today;
        Period forward;
        Date start;
    } cases[] = {
        // Spot Friday 1 March 2024; a month later is Easter Monday: next business day.
        {"+1M", Date(28, Month::February, 2024), Period(1, TimeUnit::Months), Date(2, Month::April, 2024)},
        // Spot Monday 29 April 2024; a month earlier is Good Friday: previous business day.
        {"-1M", Date(25, Month::April, 2024), Period(-1, TimeUnit::Months), Date(28, Month::March, 2024)},
        {"0D", Date(25, Month::April, 2024), Period(0, TimeUnit::Days), Date(29, Month::April, 2024)},
    };
    // Each row first counts two TARGET days to the spot date, then adds the forward period, then
    // rolls in the direction of its sign. Rolling before adding would miss the holidays that these
    // dates aim at.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const Market m(k.today);
        const auto swap = m.builder(0.03, k.forward).build();
        EXPECT_EQ(swap->float_schedule().start_date(), k.start);
        // Both schedules must start together, even though the roll is made on the floating
        // calendar.
        EXPECT_EQ(swap->fixed_schedule().start_date(), k.start);
    }
    // Settlement days count on the floating calendar from the evaluation date.
    const Market m(Date(28, Month::March, 2024));  // Thursday before Easter
    const auto swap = m.builder(0.03).with_settlement_days(1).build();
    // One business day after Thursday 28 March skips Good Friday, the weekend and Easter Monday,
    // and arrives at Tuesday 2 April. The index's own two days would have given the 3rd.
    EXPECT_EQ(swap->float_schedule().start_date(), Date(2, Month::April, 2024));
}

TEST(MakeVanillaSwap, EndOfMonthStartKeepsTheEndAtMonthEnd) {
    const Market m;
    // Tuesday 28 February 2023 is the last business day of its month.
    const auto builder = [&] {
        return MakeVanillaSwap(Period(1, TimeUnit::Years), m.euribor, 0.03, spot_start, m.settings)
            .with_effective_date(Date(28, Month::February, 2023));
    };
    // One year on from 28 February 2023 is 28 February 2024, but a leap year's month ends on the
    // 29th. A start at month end is therefore carried to the 29th.
    EXPECT_EQ(builder().with_float_end_of_month(true).build()->float_schedule().end_date(),
              Date(29, Month::February, 2024));
    // Without the flag the plain date stays. MakeOis differs, as there a month-end start switches
    // the rule on by itself.
    EXPECT_EQ(builder().build()->float_schedule().end_date(), Date(28, Month::February, 2024));
    EXPECT_EQ(builder().with_termination_date(Date(15, Month::March, 2024)).build()->float_schedule().end_date(),
              Date(15, Month::March, 2024));
}

TEST(MakeVanillaSwap, RefusedConfigurations) {
    const Market m;
    const Date start(12, Month::January, 2024);
    EXPECT_CORE_ERROR((void)m.builder(0.03).with_effective_date(start).with_termination_date(start).build(),
                      "invalid schedule date range");
    // floating_leg() generates its own schedule, so an end one day before the start has to be
    // refused on this path too.
    EXPECT_CORE_ERROR((void)m.builder(0.03).with_effective_date(start).with_termination_date(start - 1).floating_leg(),
                      "invalid schedule date range");
    // The Zero rule makes a single period from start to end, which leaves no place for a separate
    // first date.
    EXPECT_CORE_ERROR(
        (void)m.builder(0.03).with_fixed_rule(DateGeneration::Zero).with_fixed_first_date(start + 100).build(),
        "stub date incompatible with Zero date generation rule");
    // The derived spot start is 12 January, so a first date of 2 January lies before the swap
    // begins.
    EXPECT_CORE_ERROR((void)m.builder(0.03).with_float_first_date(start - 10).build(),
                      "stub date outside schedule range");
    // The two options are rival ways to fix the start. The builder refuses the pair rather than
    // ranking them.
    EXPECT_CORE_ERROR((void)m.builder(0.03).with_effective_date(start).with_settlement_days(2).build(),
                      "cannot set both an explicit effective date and settlement days; use one or the other");
    // The coupon mode belongs to Settings, so the option can confirm it but not change it. False
    // agrees with the mode in force here and is accepted below.
    EXPECT_CORE_ERROR((void)m.builder(0.03).with_indexed_coupons(true).build(),
                      "with_indexed_coupons(true) conflicts with Settings::using_at_par_coupons(): a per-swap "
                      "override is not available, so the coupon mode must match Settings");
    EXPECT_NO_THROW((void)m.builder(0.03).with_indexed_coupons(false).build());

    // Both build() and floating_leg() need a date to derive the start. With an effective date and
    // a given rate, neither the start nor a par rate has to be worked out, so the last build
    // succeeds.
    const Market undated(std::nullopt);
    EXPECT_CORE_ERROR((void)undated.builder().build(),
                      "no evaluation date set: MakeVanillaSwap needs a reference date to derive the start date");
    EXPECT_CORE_ERROR((void)undated.builder().floating_leg(),
                      "no evaluation date set: MakeVanillaSwap needs a reference date to derive the start date");
    // An explicit effective date needs no evaluation date to build.
    EXPECT_NO_THROW((void)undated.builder(0.03).with_effective_date(start).build());
}

// A rule that snaps a short period onto a single IMM date passes the input
// checks; the schedule it cannot generate is an error of the builder.
TEST(MakeVanillaSwap, UngeneratableScheduleIsAnError) {
    const Market m;
    // The period runs from 4 to 11 March 2024. The third Wednesday of that month is the 20th for
    // both ends, so the schedule shrinks to a single date.
    const Date start(4, Month::March, 2024);
    const auto one_week = [&] {
        return MakeVanillaSwap(Period(1, TimeUnit::Weeks), m.euribor, 0.03, spot_start, m.settings)
            .with_effective_date(start);
    };
    // Each leg is given the rule in turn, since they are generated separately, and floating_leg()
    // is tried as a third path. The checks ask for the error type and leave the wording open.
    EXPECT_THROW((void)one_week().with_float_rule(DateGeneration::ThirdWednesdayInclusive).build(), CoreError);
    EXPECT_THROW((void)one_week().with_fixed_rule(DateGeneration::ThirdWednesdayInclusive).build(), CoreError);
    EXPECT_THROW((void)one_week().with_float_rule(DateGeneration::ThirdWednesdayInclusive).floating_leg(), CoreError);
}

TEST(MakeVanillaSwap, ParBuildReportsThePricingError) {
    const Market m;
    // The copy keeps the Settings of the original, so it passes the shared-settings check, and the
    // empty curve is what goes wrong.
    const auto detached = m.euribor->clone_with(Handle<YieldTermStructure>());
    EXPECT_CORE_ERROR((void)MakeVanillaSwap(five_years, detached, std::nullopt, spot_start, m.settings).build(),
                      "discounting term structure handle is empty");
    // With a discounting curve of its own the engine prices, and the
    // forecast then needs the index's curve.
    EXPECT_THROW((void)MakeVanillaSwap(five_years, detached, std::nullopt, spot_start, m.settings)
                     .with_discounting_term_structure(m.curve)
                     .build(),
                 CoreError);
}

TEST(MakeVanillaSwap, AnIndexOnAnotherSettingsIsRefusedByTheBuilderAndByTheSwap) {
    const Market m;
    const Market other;  // equal dates, another object
    // The constructor throws here, before any option or build().
    EXPECT_CORE_ERROR((void)MakeVanillaSwap(five_years, other.euribor, 0.03, spot_start, m.settings),
                      "swap and index must share settings");
    // moved apart after construction: the swap itself refuses
    EXPECT_CORE_ERROR((void)m.builder(0.03).with_settings(other.settings).build(), "swap and index must share settings");
    // The setter accepts an index on other Settings and leaves the check to build(). This lets a
    // caller replace index and settings one after the other, as the next case does.
    EXPECT_CORE_ERROR((void)m.builder(0.03).with_ibor_index(other.euribor).build(),
                      "swap and index must share settings");
    EXPECT_NO_THROW((void)m.builder(0.03).with_ibor_index(other.euribor).with_settings(other.settings).build());
}

}  // namespace make_vanilla_swap_test
}  // namespace orvane
