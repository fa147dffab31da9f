/*
 * Covers European swaptions from two sides: the instrument, with its settlement checks, expiry and
 * engine arguments, and the builder that derives a swaption from a swap index. A recording engine
 * stands in for a pricing model and returns the number of fixed coupons, so a result of 5.0 shows
 * that the arguments of a five-year swap arrived. In the builder, the option tenor or the fixing
 * date sets the exercise, and the underlying swap starts two index business days after the fixing.
 * Market, index, swap and swaption must share one settings object, since it supplies the
 * evaluation date.
 */
#include <gtest/gtest.h>

#include <memory>

#include "core/indexes/swap_index.hpp"
#include "core/instruments/exercise.hpp"
#include "core/instruments/instrument_results.hpp"
#include "core/instruments/make_swaption.hpp"
#include "core/instruments/make_vanilla_swap.hpp"
#include "core/instruments/swaption.hpp"
#include "core/instruments/vanilla_swap.hpp"
#include "core/pricingengines/generic_engine.hpp"
#include "core/time/calendars/united_kingdom.hpp"
#include "tests/cpp/indexes/swap_index_market.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace swaption_test {

using swap_index_test::SwapMarket;

// Keeps what it was given; values the swaption at the swap's fixed-coupon count.
class RecordingSwaptionEngine final : public GenericEngine<SwaptionArguments, InstrumentResults> {
public:
    // Stays at zero when pricing is refused or the option has expired, which the tests use to show
    // that the engine was bypassed.
    int runs = 0;
    SwaptionArguments seen;
    void calculate() override {
        ++runs;
        seen = arguments_;
        // Depends on the nested swap record being filled; an empty one would give 0.0.
        results_.npv = static_cast<Real>(arguments_.swap_arguments.fixed_coupons.size());
    }
};

// Builds a swap paying 3% fixed, without a forward start. It uses the market's settings, as
// Swaption::make requires.
std::shared_ptr<VanillaSwap> five_year_swap(const SwapMarket& m) {
    return MakeVanillaSwap(Period(5, TimeUnit::Years), m.euribor, 0.03, Period(0, TimeUnit::Days), m.settings)
        .build();
}

TEST(Swaption, EngineReceivesTheSwapRecordExercisesAndSettlement) {
    const SwapMarket m;
    const auto swap = five_year_swap(m);
    const auto exercise = std::make_shared<EuropeanExercise>(Date(10, Month::January, 2025));
    const auto swaption =
        Swaption::make(swap, exercise, SettlementType::Cash, SettlementMethod::ParYieldCurve, m.settings);
    auto engine = std::make_shared<RecordingSwaptionEngine>();
    swaption->set_pricing_engine(engine);
    // Annual fixed coupons over five years give five entries.
    EXPECT_EQ(swaption->npv(), 5.0);
    const SwaptionArguments& a = engine->seen;
    // Compares pointers: the engine sees the same swap and exercise objects, not copies.
    EXPECT_EQ(a.swap, swap);
    EXPECT_EQ(a.exercise, exercise);
    EXPECT_EQ(a.settlement_type, SettlementType::Cash);
    EXPECT_EQ(a.settlement_method, SettlementMethod::ParYieldCurve);
    // The side and the nominal were not set in five_year_swap, so these are the swap builder's
    // defaults: pay fixed, on a nominal of 1.0.
    EXPECT_EQ(a.swap_arguments.swap_type, SwapType::Payer);
    EXPECT_EQ(a.swap_arguments.nominal, 1.0);
    // The floating leg pays twice a year, hence ten fixings against five fixed coupons.
    EXPECT_EQ(a.swap_arguments.floating_fixing_dates.size(), 10u);
    EXPECT_EQ(a.swap_arguments.legs.size(), 2u);
    // the swap's own pricing is untouched and its changes reach the swaption
    EXPECT_GT(swap->npv(), -1.0);
    // A change in the underlying swap must clear the swaption's cached value, or it would go on
    // reporting a price for the old swap.
    swap->deep_update();
    EXPECT_FALSE(swaption->is_calculated());
}

TEST(Swaption, MismatchedSettlementIsBuiltAndRefusedAtPricing) {
    const SwapMarket m;
    struct Case {
        SettlementType type;
        SettlementMethod method;
        const char* message;
    } cases[] = {
        {SettlementType::Cash, SettlementMethod::PhysicalCleared, "invalid settlement method for cash settlement"},
        {SettlementType::Cash, SettlementMethod::PhysicalOTC, "invalid settlement method for cash settlement"},
        {SettlementType::Physical, SettlementMethod::CollateralizedCashPrice,
         "invalid settlement method for physical settlement"},
        {SettlementType::Physical, SettlementMethod::ParYieldCurve,
         "invalid settlement method for physical settlement"},
    };
    // The swaption is made outside the error check on purpose: an exception from construction
    // would fail the test, so the mismatch has to surface at npv().
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const auto swaption = Swaption::make(five_year_swap(m),
                                             std::make_shared<EuropeanExercise>(Date(10, Month::January, 2025)),
                                             c.type, c.method, m.settings);
        auto engine = std::make_shared<RecordingSwaptionEngine>();
        swaption->set_pricing_engine(engine);
        EXPECT_CORE_ERROR((void)swaption->npv(), c.message);
        // The pair is refused while the arguments are being prepared, before the engine runs.
        EXPECT_EQ(engine->runs, 0);
    }
    // Valid pairs must return quietly; an exception here would fail the test.
    check_type_and_method_consistency(SettlementType::Physical, SettlementMethod::PhysicalCleared);
    check_type_and_method_consistency(SettlementType::Cash, SettlementMethod::CollateralizedCashPrice);
}

TEST(Swaption, ArgumentsValidation) {
    SwaptionArguments a;
    EXPECT_CORE_ERROR(a.validate(), "swap not set");
    // One nominal against no payment dates makes the swap part inconsistent. Its error now comes
    // up although the swap pointer is still null, which shows that the swap part is checked before
    // the pointer.
    a.swap_arguments.fixed_nominals = {1.0};
    EXPECT_CORE_ERROR(a.validate(), "number of fixed nominals different from number of fixed payment dates");
    const SwapMarket m;
    SwaptionArguments b;
    // With the swap in place the check moves on to the next requirement, the exercise.
    b.swap = five_year_swap(m);
    EXPECT_CORE_ERROR(b.validate(), "exercise not set");
}

TEST(Swaption, ExpiresOnTheExerciseDateUnlessReferenceDateEventsCount) {
    SwapMarket m;
    const Date expiry(10, Month::July, 2024);
    const auto swaption = Swaption::make(five_year_swap(m), std::make_shared<EuropeanExercise>(expiry),
                                         SettlementType::Physical, SettlementMethod::PhysicalOTC, m.settings);
    auto engine = std::make_shared<RecordingSwaptionEngine>();
    swaption->set_pricing_engine(engine);
    // Both fixing dates lie before the evaluation date set below, so their rates are recorded as
    // past values instead of being left to the forecast curve.
    m.euribor->add_fixing(Date(10, Month::January, 2024), 0.035);
    m.euribor->add_fixing(Date(8, Month::July, 2024), 0.035);
    m.settings->set_evaluation_date(expiry);
    // By default an event on the evaluation date has already occurred, so an option expiring that
    // day is worth zero and the engine is not consulted.
    EXPECT_EQ(swaption->npv(), 0.0);
    EXPECT_EQ(engine->runs, 0);
    // With this flag an event on the reference date still counts as pending, which brings the
    // option back to life on its last day.
    m.settings->set_include_reference_date_events(true);
    // Forces a new calculation, so the check does not depend on the flag change itself discarding
    // the stored zero.
    swaption->recalculate();
    EXPECT_EQ(swaption->npv(), 5.0);
}

TEST(MakeSwaption, OptionTenorRunsFromTheAdjustedEvaluationDate) {
    // Saturday 13 January 2024: the reference date is Monday the 15th
    const SwapMarket m(Date(13, Month::January, 2024));
    const auto index = m.swap_index();
    const auto swaption = MakeSwaption(index, Period(1, TimeUnit::Years), 0.03).build();
    // One year is added to Monday the 15th. Counting from the Saturday would have given 13 January
    // 2025, itself a Monday and a possible exercise date, so the two readings differ here.
    EXPECT_EQ(swaption->exercise()->last_date(), Date(15, Month::January, 2025));
    const auto& swap = swaption->underlying_swap();
    // Two business days after the exercise on Wednesday the 15th is Friday the 17th.
    EXPECT_EQ(swap->float_schedule().start_date(), Date(17, Month::January, 2025));
    // The index is requested without a tenor and defaults to ten years, which fixes the length of
    // the underlying swap.
    EXPECT_EQ(swap->float_schedule().end_date(), Date(17, Month::January, 2035));
    EXPECT_EQ(swap->fixed_rate(), 0.03);
    EXPECT_EQ(swap->swap_type(), SwapType::Payer);
    // Physical over-the-counter settlement and a payer swap are what the builder chooses when
    // nothing is specified.
    EXPECT_EQ(swaption->settlement_type(), SettlementType::Physical);
    EXPECT_EQ(swaption->settlement_method(), SettlementMethod::PhysicalOTC);
    // No engine was given, so one must be set before the swaption can be priced.
    EXPECT_EQ(swaption->pricing_engine(), nullptr);
}

TEST(MakeSwaption, AtTheMoneyStrikeIsTheIndexFixing) {
    const SwapMarket m;
    const auto index = m.swap_index(Period(5, TimeUnit::Years));
    const Date fixing(10, Month::January, 2025);
    auto engine = std::make_shared<RecordingSwaptionEngine>();
    const auto swaption =
        MakeSwaption(index, fixing).with_nominal(1e6).with_pricing_engine(engine).build();
    EXPECT_DOUBLE_EQ(swaption->underlying_swap()->fixed_rate(), index->fixing(fixing));
    // At the fair rate both legs are worth the same. The tolerance of 1e-6 on a nominal of 1e6 is
    // one part in 1e12, which leaves room for rounding alone.
    EXPECT_NEAR(swaption->underlying_swap()->npv(), 0.0, 1e-6);
    EXPECT_EQ(swaption->underlying_swap()->nominal(), 1e6);
    // The recording engine counts coupons, so the larger nominal does not change its answer.
    EXPECT_EQ(swaption->npv(), 5.0);
    // the fixing date wins over an option tenor
    const auto both = MakeSwaption(index, fixing, 0.02).with_option_tenor(Period(3, TimeUnit::Years)).build();
    // The three-year tenor is ignored, since it would have moved the exercise to 2027.
    EXPECT_EQ(both->exercise()->last_date(), fixing);
}

TEST(MakeSwaption, ExerciseDateNotAfterTheFixingDate) {
    const SwapMarket m;
    const auto index = m.swap_index();
    const Date fixing(10, Month::January, 2025);
    // An exercise on the fixing date itself is the latest one allowed.
    const auto on = MakeSwaption(index, fixing, 0.03).with_exercise_date(fixing).build();
    EXPECT_EQ(on->exercise()->last_date(), fixing);
    const auto before = MakeSwaption(index, fixing, 0.03).with_exercise_date(fixing - 7).build();
    EXPECT_EQ(before->exercise()->last_date(), fixing - 7);
    // The swap start still follows the fixing date: two business days after Friday the 10th is
    // Tuesday the 14th, although the exercise is on the 3rd.
    EXPECT_EQ(before->underlying_swap()->float_schedule().start_date(), Date(14, Month::January, 2025));
    // Serial number 45668 is 11 January 2025, one day after the fixing date 45667.
    EXPECT_CORE_ERROR((void)MakeSwaption(index, fixing, 0.03).with_exercise_date(fixing + 1).build(),
                      "exercise date (Date { serial_number: 45668 }) must be less than or equal to fixing date "
                      "(Date { serial_number: 45667 })");
}

TEST(MakeSwaption, ExerciseCalendarMovesTheFixingDateOnly) {
    const Calendar london = UnitedKingdom::make(unitedkingdom::Market::Settlement);
    {
        // two months after 5 March 2025: Monday 5 May, a London bank holiday but a TARGET day
        const SwapMarket m(Date(5, Month::March, 2025));
        const auto index = m.swap_index();
        // Without an exercise calendar the index's own calendar applies, and 5 May is a business
        // day there.
        EXPECT_EQ(MakeSwaption(index, Period(2, TimeUnit::Months), 0.03).build()->exercise()->last_date(),
                  Date(5, Month::May, 2025));
        // The London calendar rolls the holiday Monday forward to Tuesday the 6th.
        EXPECT_EQ(MakeSwaption(index, Period(2, TimeUnit::Months), 0.03)
                      .with_exercise_calendar(london)
                      .build()
                      ->exercise()
                      ->last_date(),
                  Date(6, Month::May, 2025));
    }
    {
        // fixing Thursday 22 May 2025: two TARGET days later is Monday 26 May, a London holiday
        const SwapMarket m(Date(22, Month::April, 2025));
        const auto swaption = MakeSwaption(m.swap_index(), Period(1, TimeUnit::Months), 0.03)
                                  .with_exercise_calendar(london)
                                  .build();
        // 22 May is a business day in London too, so the exercise calendar changes nothing in this
        // case.
        EXPECT_EQ(swaption->exercise()->last_date(), Date(22, Month::May, 2025));
        // The start is counted on the index calendar. Had the London calendar been used, the
        // holiday would have pushed it to Tuesday the 27th.
        EXPECT_EQ(swaption->underlying_swap()->float_schedule().start_date(), Date(26, Month::May, 2025));
    }
}

TEST(MakeSwaption, BuildFailures) {
    const SwapMarket m;
    const auto index = m.swap_index();
    // A strike alone does not say when the option expires, so the builder refuses.
    EXPECT_CORE_ERROR((void)MakeSwaption(index).with_strike(0.03).build(),
                      "a MakeSwaption carries an option tenor or a fixing date");
    // Settings on which no evaluation date is set, used for the undated index below.
    const auto no_date = std::make_shared<Settings>();
    // This index has a valid date but an empty forecast curve, so it cannot produce a fixing.
    const auto blind_index = SwapIndex::make(
        "EuriborSwapIsdaFixA", Period(10, TimeUnit::Years), 2, Currency::eur(), Target::make(),
        Period(1, TimeUnit::Years), BusinessDayConvention::ModifiedFollowing,
        Thirty360::with_convention(Thirty360::Convention::BondBasis),
        Euribor::six_months(Handle<YieldTermStructure>(), m.settings), m.settings);
    // No strike is given, so the builder has to ask the index for the at-the-money rate and meets
    // the empty curve.
    EXPECT_CORE_ERROR((void)MakeSwaption(blind_index, Period(1, TimeUnit::Years)).build(),
                      "null term structure set to this instance of EuriborSwapIsdaFixA10Y 30/360 (Bond Basis)");
    // The reverse case: the curve is present and a strike is passed, so the missing evaluation
    // date is what stops the build, as the tenor has no day to run from.
    const auto undated = SwapIndex::make("EuriborSwapIsdaFixA", Period(10, TimeUnit::Years), 2, Currency::eur(),
                                         Target::make(), Period(1, TimeUnit::Years),
                                         BusinessDayConvention::ModifiedFollowing,
                                         Thirty360::with_convention(Thirty360::Convention::BondBasis),
                                         Euribor::six_months(m.curve, no_date), no_date);
    EXPECT_CORE_ERROR((void)MakeSwaption(undated, Period(1, TimeUnit::Years), 0.03).build(),
                      "no evaluation date set: MakeSwaption needs a reference date");
    // New Year's Day is a holiday on the index calendar, so an explicitly given fixing date is
    // rejected rather than rolled.
    EXPECT_CORE_ERROR((void)MakeSwaption(index, Date(1, Month::January, 2025), 0.03).build(),
                      "Date { serial_number: 45658 } is not a valid fixing date");
    // A null date counts as given and gets its own message, distinct from the one for a missing
    // date.
    EXPECT_CORE_ERROR((void)MakeSwaption(index, Date(), 0.03).build(), "null fixing date");
    // the option would expire in 2197, its ten-year swap end in 2207
    EXPECT_CORE_ERROR((void)MakeSwaption(index, Period(173, TimeUnit::Years), 0.03).build(),
                      "MakeSwaption: invalid underlying swap: year 2207 out of bounds. It must be in [1901,2199]");
    // the option itself would expire past 2199
    EXPECT_CORE_ERROR((void)MakeSwaption(index, Period(180, TimeUnit::Years), 0.03).build(),
                      "MakeSwaption: invalid option tenor 180Y: year 2204 out of bounds. It must be in [1901,2199]");
}

TEST(Swaption, RefusesASwapOnAnotherSettings) {
    const SwapMarket m;
    const SwapMarket other;  // equal dates, another object
    const auto exercise = std::make_shared<EuropeanExercise>(Date(10, Month::January, 2025));
    // The check compares the settings objects themselves and not their contents. With two objects,
    // a date change in one would leave the option and its swap valued on different days.
    EXPECT_CORE_ERROR((void)Swaption::make(five_year_swap(other), exercise, SettlementType::Physical,
                                           SettlementMethod::PhysicalOTC, m.settings),
                      "swaption and swap must share settings");
}

}  // namespace swaption_test
}  // namespace orvane
