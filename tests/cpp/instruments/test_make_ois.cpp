/*
 * Exercises the builder that turns an overnight index, a tenor and an optional fixed rate into an
 * overnight indexed swap. The tests follow one path: settlement lag and forward period give a
 * start date, tenor and conventions give the schedule, and a missing rate is solved by pricing the
 * swap during build(). Further tests pin the order in which bad options are refused and the errors
 * of schedule generation and pricing. Index, discount curve and swap must agree on one Settings
 * object, by identity and not by equal dates, and this is checked both when a part is handed over
 * and again at build().
 */
#include "core/instruments/make_ois.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/cashflows/coupon.hpp"
#include "core/indexes/ibor/estr.hpp"
#include "core/indexes/ibor_index.hpp"
#include "core/indexes/overnight_index.hpp"
#include "core/instruments/overnight_indexed_swap.hpp"
#include "core/settings.hpp"
#include "core/termstructures/yield/flat_forward.hpp"
#include "core/time/calendars/target.hpp"
#include "core/time/calendars/united_states.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace make_ois_test {

const Period five_years(5, TimeUnit::Years);
// A forward period of zero length, so that the start date comes from the settlement lag alone.
const Period spot(0, TimeUnit::Days);

// Overnight indexes of any family on TARGET, forecast on a flat 3% curve;
// the evaluation date is Wednesday 10 January 2024 unless stated.
struct Market {
    // Each Market makes its own Settings, so two of them are different objects even when their
    // dates agree. The tests on shared settings depend on this.
    std::shared_ptr<Settings> settings = Settings::make();
    // Anchored to a fixed date and given no Settings, so it stays put when the evaluation date
    // differs or is missing.
    Handle<YieldTermStructure> curve{FlatForward::with_rate(Date(10, Month::January, 2024), 0.03,
                                                            Actual365Fixed::make(), Compounding::Continuous,
                                                            Frequency::Annual)};

    explicit Market(std::optional<Date> today = Date(10, Month::January, 2024)) {
        // With std::nullopt the Settings are left without an evaluation date, which is how the
        // tests reach the errors about a missing reference date.
        if (today) settings->set_evaluation_date(*today);
    }
    // Apart from the name, each index gets the same tenor, calendar, day counter and curve.
    // Differences in start date between two families can therefore come from the name alone.
    [[nodiscard]] std::shared_ptr<OvernightIndex> family(const std::string& name) const {
        return OvernightIndex::make(IborIndex::make(name, Period(1, TimeUnit::Days), 0, Currency::gbp(),
                                                    Target::make(), BusinessDayConvention::Following, false,
                                                    Actual365Fixed::make(), curve, settings));
    }
    // Passing std::nullopt as the rate asks for the par rate, which makes build() price a swap.
    // The default of 0.03 avoids that, so tests on dates and errors don't depend on pricing.
    [[nodiscard]] MakeOis builder(const std::string& name = "SONIA", std::optional<Real> rate = 0.03,
                                  Period forward = spot) const {
        return MakeOis(five_years, family(name), rate, forward, settings);
    }
};

// Reads the start from the floating schedule, the first date after lag, forward period and rolling
// have been applied.
Date start_of(const OvernightIndexedSwap& swap) { return swap.float_schedule().start_date(); }

TEST(MakeOis, StartFollowsTheFamilySettlementLag) {
    const Market m;
    struct Case {
        const char* family;
        Date start;
    };
    // From Wednesday 10 January, a lag of 0, 1 or 2 business days gives the 10th, 11th or 12th.
    // Letter case is ignored, but the whole name has to match: SONIAX and SOFRX get the general
    // two days and not the lag of the name they begin with.
    const Case cases[] = {
        {"SONIA", Date(10, Month::January, 2024)},  {"sonia", Date(10, Month::January, 2024)},
        {"SoNiA", Date(10, Month::January, 2024)},  {"CORRA", Date(11, Month::January, 2024)},
        {"corra", Date(11, Month::January, 2024)},  {"SOFRX", Date(12, Month::January, 2024)},
        {"SONIAX", Date(12, Month::January, 2024)}, {"ESTR", Date(12, Month::January, 2024)},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const Case& c = cases[row];
        // The row number identifies the failing case.
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(start_of(*m.builder(c.family).build()), c.start) << c.family;
    }

    // A weekend evaluation date rolls to Monday first; a forward start is
    // added by plain arithmetic and then rolled.
    const Market weekend(Date(13, Month::January, 2024));
    // Saturday 13 January rolls to Monday the 15th, and the zero lag of SONIA adds nothing to it.
    EXPECT_EQ(start_of(*weekend.builder("SONIA").build()), Date(15, Month::January, 2024));
    // The sign of the forward period picks the direction of the roll. A positive one goes forward:
    // 10 January plus a month is Saturday 10 February, which becomes Monday the 12th.
    EXPECT_EQ(start_of(*m.builder("SONIA", 0.03, Period(1, TimeUnit::Months)).build()),
              Date(12, Month::February, 2024));  // 10 February is a Saturday
    // A negative forward period rolls backward, from Sunday 10 December to Friday the 8th, so the
    // start doesn't drift back towards the spot date.
    EXPECT_EQ(start_of(*m.builder("SONIA", 0.03, Period(-1, TimeUnit::Months)).build()),
              Date(8, Month::December, 2023));  // 10 December is a Sunday, rolled back
    // The lookup behind the start dates is also checked directly, again with mixed letter case.
    EXPECT_EQ(ois_default_settlement_days("sonia"), 0u);
    EXPECT_EQ(ois_default_settlement_days("Corra"), 1u);
    EXPECT_EQ(ois_default_settlement_days("SOFR"), 2u);
}

TEST(MakeOis, ExplicitSettlementDaysAndEffectiveDateWin) {
    const Market m;
    const auto estr = OvernightIndex::make(Estr::make(m.curve, m.settings));
    const auto spot_start = MakeOis(five_years, estr, 0.03, spot, m.settings).build();
    EXPECT_EQ(start_of(*spot_start), Date(12, Month::January, 2024));
    // An explicit zero overrides the two-day default of the family, so zero has to be told apart
    // from a lag that was not set.
    const auto same_day = MakeOis(five_years, estr, 0.03, spot, m.settings).with_settlement_days(0).build();
    EXPECT_EQ(start_of(*same_day), Date(10, Month::January, 2024));
    // Both options may be set together here, and the effective date takes precedence.
    // MakeVanillaSwap refuses the same combination.
    const auto explicit_start = MakeOis(five_years, estr, 0.03, spot, m.settings)
                                    .with_settlement_days(0)
                                    .with_effective_date(Date(17, Month::January, 2024))
                                    .build();
    EXPECT_EQ(start_of(*explicit_start), Date(17, Month::January, 2024));
    EXPECT_EQ(explicit_start->float_schedule().end_date(), Date(17, Month::January, 2029));
}

TEST(MakeOis, ParSwapIsWorthNothing) {
    const Market m;
    // No rate is given, so the builder has to find the one that makes the swap worth nothing.
    const auto par = m.builder("SONIA", std::nullopt).build();
    const auto at_zero = m.builder("SONIA", 0.0).build();
    // Compared without a tolerance: the par rate must be the very number that a swap with a zero
    // fixed rate reports as its fair rate. Solving it by another route could differ in the last
    // digits and fail here.
    EXPECT_EQ(par->fixed_rate(), at_zero->fair_rate());
    EXPECT_NEAR(par->npv(), 0.0, 1e-12);
    EXPECT_NEAR(par->fair_rate(), par->fixed_rate(), 1e-15);
    // Defaults: a payer swap on one annual schedule, fixed leg on the index's day counter.
    EXPECT_EQ(par->swap_type(), SwapType::Payer);
    EXPECT_EQ(par->fixed_leg().size(), 5u);
    EXPECT_EQ(par->overnight_leg().size(), 5u);
    // Both legs run on the same dates, so five annual periods on one side match five on the other.
    EXPECT_EQ(par->fixed_schedule().dates(), par->float_schedule().dates());
    EXPECT_EQ(par->fixed_day_count().name(), "Actual/365 (Fixed)");
    EXPECT_EQ(par->nominal(), 1.0);
    EXPECT_FALSE(par->vanilla_ibor());
    // A separate discount curve prices the same off-market swap differently.
    const Handle<YieldTermStructure> other(FlatForward::with_rate(Date(10, Month::January, 2024), 0.06,
                                                                  Actual365Fixed::make(), Compounding::Continuous,
                                                                  Frequency::Annual));
    // A fixed rate of 5% against a curve at 3% gives a value well away from zero. At par both
    // values would be close to zero and the ratio below would mean nothing. Without a discount
    // curve of its own, the swap is discounted on the index's curve.
    const Real own = m.builder("SONIA", 0.05).build()->npv();
    const Real discounted = m.builder("SONIA", 0.05).with_discounting_term_structure(other).build()->npv();
    EXPECT_GT(std::abs(discounted / own - 1.0), 0.01);
    // A receiver at par reverses the signs of the legs.
    const auto receiver = m.builder("SONIA", 0.05).with_swap_type(SwapType::Receiver).with_nominal(100.0).build();
    const auto payer = m.builder("SONIA", 0.05).with_nominal(100.0).build();
    EXPECT_NEAR(receiver->npv(), -payer->npv(), 1e-12);
    // The receiver takes in 5% and pays a floating leg forecast at about 3%, so its value must be
    // positive. This fixes the sign, which the symmetry check above would not.
    EXPECT_GT(receiver->npv(), 0.0);
}

TEST(MakeOis, EndOfMonthFollowsAMonthEndStart) {
    const Market m;
    const Date month_end(29, Month::February, 2024);
    // Returns a new builder on each call, so an option set in one case can't leak into the next.
    const auto builder = [&] {
        return m.builder().with_swap_tenor(Period(2, TimeUnit::Months)).with_effective_date(month_end);
    };
    // Thursday 29 February is the last day of its month, and no flag was set, so the start alone
    // switches on the month-end rule. The end moves from 29 to 30 April.
    EXPECT_EQ(builder().build()->float_schedule().end_date(), Date(30, Month::April, 2024));
    EXPECT_EQ(builder().with_end_of_month(false).build()->float_schedule().end_date(), Date(29, Month::April, 2024));
    // A start inside the month keeps the plain end.
    EXPECT_EQ(m.builder()
                  .with_swap_tenor(Period(2, TimeUnit::Months))
                  .with_effective_date(Date(28, Month::February, 2024))
                  .build()
                  ->float_schedule()
                  .end_date(),
              Date(29, Month::April, 2024));
    // An explicit termination date is taken as it is.
    EXPECT_EQ(builder().with_termination_date(Date(3, Month::May, 2024)).build()->float_schedule().end_date(),
              Date(3, Month::May, 2024));
}

// A one-day swap from the last business day of a month followed by a
// weekend of that month (Friday 30 July 2021) was refused: the end, a
// Saturday, rolled modified-following back onto the start. It now runs to
// the next business day; every other end keeps its roll.
TEST(MakeOis, ATenorUnderAMonthEndsAfterItsStart) {
    const Market m;
    struct Case {
        Period tenor;
        Date start;
        Date end;
    };
    // In the second row, Friday 29 March 2019 plus a day is Saturday the 30th. The next business
    // day, Monday 1 April, lies in another month, so modified following would go back to the 29th,
    // the start itself. The end goes to 1 April instead.
    const Case cases[] = {
        {Period(1, TimeUnit::Days), Date(30, Month::July, 2021), Date(2, Month::August, 2021)},
        {Period(1, TimeUnit::Days), Date(29, Month::March, 2019), Date(1, Month::April, 2019)},
        // rolled back into the month, yet after the start: kept
        {Period(2, TimeUnit::Days), Date(29, Month::July, 2021), Date(30, Month::July, 2021)},
        // a weekend inside the month rolls forward as before
        {Period(1, TimeUnit::Days), Date(16, Month::July, 2021), Date(19, Month::July, 2021)},
        {Period(1, TimeUnit::Weeks), Date(30, Month::July, 2021), Date(6, Month::August, 2021)},
    };
    for (const Case& c : cases) {
        const auto swap = m.builder().with_swap_tenor(c.tenor).with_effective_date(c.start).build();
        // The whole list of dates is compared, which also rules out an extra date between start
        // and end.
        EXPECT_EQ(swap->float_schedule().dates(), (std::vector<Date>{c.start, c.end})) << fmt("{} {}", c.tenor, c.start);
        // The fixed schedule must receive the same corrected end, or the legs would cover
        // different periods.
        EXPECT_EQ(swap->fixed_schedule().dates(), swap->float_schedule().dates());
    }
}

TEST(MakeOis, PaymentLagOnAnExplicitCalendarAppliesToBothLegs) {
    const Market m;
    // The calendar has to differ from TARGET to be noticed: 4 July is a holiday here but not
    // there.
    const Calendar us = UnitedStates::make(unitedstates::Market::Settlement);
    // One annual period ending Wednesday 2 July 2025; two US days later skips Independence Day.
    const auto swap = m.builder()
                          .with_swap_tenor(Period(1, TimeUnit::Years))
                          .with_effective_date(Date(2, Month::July, 2024))
                          .with_payment_calendar(us)
                          .with_payment_lag(2)
                          .build();
    // Fatal, because the next line reads the first coupon of this leg.
    ASSERT_EQ(swap->fixed_leg().size(), 1u);
    // Counting from Wednesday 2 July, the first US business day is Thursday the 3rd. Friday the
    // 4th and the weekend don't count, so the second is Monday the 7th.
    EXPECT_EQ(swap->fixed_leg()[0]->date(), Date(7, Month::July, 2025));
    EXPECT_EQ(swap->overnight_leg()[0]->date(), Date(7, Month::July, 2025));
    EXPECT_EQ(swap->payment_lag(), 2u);
    EXPECT_EQ(swap->payment_calendar().name(), us.name());

    // The overnight leg rolls its payments with the payment adjustment, the
    // fixed leg with the schedule convention: an unadjusted end on Saturday
    // 31 May 2025 pays Monday 2 June and Friday 30 May.
    const auto split = m.builder()
                           .with_effective_date(Date(29, Month::May, 2024))
                           .with_termination_date(Date(31, Month::May, 2025))
                           .with_termination_date_convention(BusinessDayConvention::Unadjusted)
                           .build();
    EXPECT_EQ(split->overnight_leg().back()->date(), Date(2, Month::June, 2025));
    // Monday 2 June lies in the next month, so modified following turns back to Friday 30 May. The
    // overnight leg rolls plainly forward and may cross into June.
    EXPECT_EQ(split->fixed_leg().back()->date(), Date(30, Month::May, 2025));
}

TEST(MakeOis, RefusedOptionsFailFirstInOrder) {
    // A market without an evaluation date adds one more error to each build. As the option errors
    // still come first, the options must be checked before a start date is derived.
    const Market no_date(std::nullopt);
    // Sets all four refused options at once, so the message that appears shows which check runs
    // first.
    const auto all = [&] {
        return no_date.builder()
            .with_telescopic_value_dates(true)
            .with_lookback_days(2)
            .with_lockout_days(1)
            .with_observation_shift(true);
    };
    EXPECT_CORE_ERROR((void)all().build(),
                      "MakeOIS: telescopic value dates are not supported by this builder; only the default false is "
                      "accepted");
    // Putting the telescopic flag back to its default clears the first refusal and uncovers the
    // next. The cases after this one start from a fresh builder with the lookback left unset.
    EXPECT_CORE_ERROR((void)all().with_telescopic_value_dates(false).build(),
                      "MakeOIS: lookback days are not supported by this builder; only the unset default is accepted");
    EXPECT_CORE_ERROR(
        (void)no_date.builder().with_lockout_days(1).with_observation_shift(true).build(),
        "MakeOIS: lockout days are not supported by this builder; only the default 0 is accepted");
    EXPECT_CORE_ERROR(
        (void)no_date.builder().with_observation_shift(true).build(),
        "MakeOIS: observation shift is not supported by this builder; only the default false is accepted");
    // A lookback of zero days is still a lookback.
    EXPECT_CORE_ERROR((void)no_date.builder().with_lookback_days(0).build(),
                      "MakeOIS: lookback days are not supported by this builder; only the unset default is accepted");
    // With no refused option left, the missing date is what stops the build.
    EXPECT_CORE_ERROR((void)no_date.builder().build(),
                      "no evaluation date set: MakeOIS needs a reference date to derive the start date");
    // An explicit start needs no evaluation date to build.
    EXPECT_NO_THROW((void)no_date.builder().with_effective_date(Date(10, Month::January, 2024)).build());
}

TEST(MakeOis, ScheduleInputsGenerationCannotTakeAreErrors) {
    const Market m;
    EXPECT_CORE_ERROR((void)m.builder().with_effective_date(Date(10, Month::January, 2024))
                          .with_termination_date(Date(9, Month::January, 2024))
                          .build(),
                      "invalid schedule date range");
    // A negative tenor puts the end before the start, so it meets the same check as the explicit
    // dates above.
    EXPECT_CORE_ERROR((void)m.builder().with_swap_tenor(Period(-1, TimeUnit::Years)).build(),
                      "invalid schedule date range");
    EXPECT_CORE_ERROR((void)m.builder().with_payment_frequency(Frequency::OtherFrequency).build(),
                      "cannot build a Period from an unknown frequency");
    // 31 January is a month end, so the month-end rule switches itself on and then clashes with
    // ThirdWednesday. The caller didn't ask for that rule by name.
    EXPECT_CORE_ERROR((void)m.builder()
                          .with_effective_date(Date(31, Month::January, 2024))
                          .with_rule(DateGeneration::ThirdWednesday)
                          .build(),
                      "endOfMonth convention incompatible with ThirdWednesday date generation rule");
    // Saturday to Sunday: both ends roll onto the same Monday.
    try {
        (void)m.builder()
            .with_effective_date(Date(13, Month::January, 2024))
            .with_termination_date(Date(14, Month::January, 2024))
            .build();
        ADD_FAILURE() << "expected CoreError";
    } catch (const CoreError& e) {
        // rfind with position 0 tests whether the message begins with this text, leaving whatever
        // follows it open.
        EXPECT_EQ(e.message().rfind("MakeOIS: invalid schedule: degenerate single date", 0), 0u) << e.message();
    }
    // A null start, and an end stepped past the supported date range.
    EXPECT_CORE_ERROR((void)m.builder().with_effective_date(Date()).build(), "invalid schedule date range");
    // The start lies in 2024, and 300 years on gives 2324, beyond the supported range. The builder
    // puts its own prefix in front of the date error.
    try {
        (void)m.builder().with_swap_tenor(Period(300, TimeUnit::Years)).build();
        ADD_FAILURE() << "expected CoreError";
    } catch (const CoreError& e) {
        EXPECT_EQ(e.message().rfind("MakeOIS: invalid schedule: year 2324 out of bounds", 0), 0u) << e.message();
    }
    // Once pays a single period.
    const auto once = m.builder().with_payment_frequency(Frequency::Once).build();
    // Five years become one period, where the default annual frequency gives five.
    EXPECT_EQ(once->fixed_leg().size(), 1u);
    EXPECT_EQ(once->overnight_leg().size(), 1u);
}

TEST(MakeOis, ErrorsOfThePricingReachTheCaller) {
    const Market m;
    // The index is complete except for an empty curve handle, so construction succeeds and the
    // failure has to come from pricing.
    const auto unforecast =
        OvernightIndex::make(IborIndex::make("SONIA", Period(1, TimeUnit::Days), 0, Currency::gbp(), Target::make(),
                                             BusinessDayConvention::Following, false, Actual365Fixed::make(),
                                             Handle<YieldTermStructure>(), m.settings));
    // The missing rate forces pricing inside build(). No discount curve was set, so the index's
    // empty handle is used for discounting and is the first thing to fail.
    EXPECT_CORE_ERROR((void)MakeOis(five_years, unforecast, std::nullopt, spot, m.settings).build(),
                      "discounting term structure handle is empty");
}

TEST(MakeOis, AnIndexOnAnotherSettingsIsRefusedByTheBuilderAndByTheSwap) {
    const Market m;
    const Market other;  // equal dates, another object
    // Refused by the constructor already, as there is no build() call here.
    EXPECT_CORE_ERROR((void)MakeOis(five_years, other.family("SONIA"), 0.03, spot, m.settings),
                      "swap and index must share settings");
    // Builder and index agreed at construction and were parted by with_settings(), so the check
    // has to be repeated at build().
    EXPECT_CORE_ERROR((void)m.builder().with_settings(other.settings).build(), "swap and index must share settings");
}

TEST(MakeOis, ADiscountCurveOnAnotherSettingsIsRefusedWhereItIsGivenAndAgainAtBuild) {
    const Market m;
    const Market other;  // equal dates, another object
    // Builds a curve whose reference date follows the evaluation date of the given Settings.
    // Unlike the fixed curve of Market it is tied to that object, which gives the builder
    // something to compare.
    const auto moving_on = [](const std::shared_ptr<Settings>& settings) {
        return FlatForward::moving_with_rate(0, Target::make(), Actual365Fixed::make(), Compounding::Continuous,
                                             Frequency::Annual, settings, 0.03);
    };
    // The setter refuses by itself, since build() isn't called. The mistake is reported where the
    // curve is handed over.
    EXPECT_CORE_ERROR((void)m.builder().with_discounting_term_structure(Handle<YieldTermStructure>(moving_on(
                          other.settings))),
                      "swap and discount curve must share settings");
    // a curve moving on the builder's own Settings, or on none, is taken
    (void)m.builder().with_discounting_term_structure(Handle<YieldTermStructure>(moving_on(m.settings))).build();
    (void)m.builder().with_discounting_term_structure(other.curve).build();

    // the two ways a taken curve can part from the builder's Settings later
    const Handle<YieldTermStructure> own(moving_on(m.settings));
    // The index is replaced along with the settings, so the index check passes and the discount
    // curve is the one part left behind.
    EXPECT_CORE_ERROR((void)m.builder()
                          .with_discounting_term_structure(own)
                          .with_settings(other.settings)
                          .with_overnight_index(other.family("SONIA"))
                          .build(),
                      "swap and discount curve must share settings");
    // A relinkable handle lets the curve change after the builder has accepted it.
    const RelinkableHandle<YieldTermStructure> relinked(moving_on(m.settings));
    // Kept in a named variable because the relinking must happen after the setter has run its
    // check and before build().
    MakeOis builder = m.builder().with_discounting_term_structure(relinked);
    relinked.link_to(moving_on(other.settings));
    // std::move hands the named builder over as an rvalue, as the temporaries in the other cases
    // are. It shouldn't be used afterwards.
    EXPECT_CORE_ERROR((void)std::move(builder).build(), "swap and discount curve must share settings");
}

}  // namespace make_ois_test
}  // namespace orvane
