/*
 * Tests the queries that the default-curve base class builds on top of a curve's own survival and
 * density functions: range checks, probabilities between two times or dates, hazard rates and
 * jumps. A stub curve with simple formulas counts the calls of its functions, which shows whether
 * a bad request was refused before the curve was consulted. Flat curves serve for the jump tests,
 * where survival is the product of the jumps already passed and the curve's own value. Jump values
 * are read from quotes at query time, whereas the jump dates are settled at construction.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "core/patterns/handle.hpp"
#include "core/quotes/simple_quote.hpp"
#include "core/settings.hpp"
#include "core/termstructures/credit/default_probability_term_structure.hpp"
#include "core/termstructures/credit/flat_hazard_rate.hpp"
#include "core/time/calendars/null_calendar.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "tests/cpp/termstructures/term_structure_test_helpers.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace default_probability_term_structure_test {
namespace {

using termstructure_testing::Watch;

const Date REF(1, Month::January, 2024);

// A curve with survival exp(-0.1 t) that reaches exactly 0 from t = 5 on,
// counting the calls of its own functions; its day counter and jumps are
// chosen by the test.
class StubCurve final : public DefaultProbabilityTermStructure {
public:
    // Passing std::nullopt builds a curve without a day counter, which the jump-time test needs.
    explicit StubCurve(std::optional<DayCounter> day_counter = Actual365Fixed::make())
        : base_(TermStructureBase::with_reference_date(REF, std::nullopt, std::move(day_counter))) {}

    [[nodiscard]] const TermStructureBase& base() const override { return base_; }
    [[nodiscard]] Date max_date() const override { return Date(1, Month::January, 2034); }
    // The drop to exactly 0 from t = 5 creates a point where a hazard rate computed as density
    // over survival would divide by zero.
    [[nodiscard]] Real survival_probability_impl(Real t) const override {
        ++calls;
        return t >= 5.0 ? 0.0 : std::exp(-0.1 * t);
    }
    // The density does not follow the drop of survival at t = 5: it stays positive, at about 0.055
    // for t = 6.
    [[nodiscard]] Real default_density_impl(Real t) const override {
        ++calls;
        return 0.1 * std::exp(-0.1 * t);
    }
    [[nodiscard]] const DefaultProbabilityTermStructure* as_any() const noexcept override { return this; }
    // Returns null until set_jumps() has run, so a plain stub behaves as a curve without jumps.
    [[nodiscard]] const DefaultProbabilityJumps* jumps() const noexcept override {
        return jumps_ ? &*jumps_ : nullptr;
    }

    // The jumps are built against base_, which provides the reference date and the optional day
    // counter. Calling this again replaces the earlier set.
    void set_jumps(std::vector<Handle<Quote>> quotes, std::vector<Date> dates) {
        jumps_ = DefaultProbabilityJumps::make(base_, std::move(quotes), std::move(dates));
    }

    // Mutable because the curve functions that count themselves are const.
    mutable int calls = 0;

private:
    TermStructureBase base_;
    std::optional<DefaultProbabilityJumps> jumps_;
};

Handle<Quote> quote(Real v) { return make_quote_handle(v); }

TEST(DefaultProbabilityTermStructure, ProvidedOperationsReadTheCurveFunctions) {
    const StubCurve c;
    const Real t = 2.5;
    const Real s = std::exp(-0.1 * t);
    EXPECT_EQ(c.survival_probability(t), s);
    EXPECT_EQ(c.default_probability(t), 1.0 - s);
    EXPECT_EQ(c.default_density(t), 0.1 * s);
    // The rate is a quotient, 0.1 * s / s, which may differ from 0.1 in the last bits, so this
    // comparison allows a small rounding error where the others are exact.
    EXPECT_DOUBLE_EQ(c.hazard_rate(t), 0.1);
    // 2024 is a leap year, so the two years hold 366 + 365 = 731 days.
    const Date d(1, Month::January, 2026);  // 731 days
    const Real td = 731.0 / 365.0;
    EXPECT_EQ(c.survival_probability_date(d), std::exp(-0.1 * td));
    EXPECT_EQ(c.default_probability_date(d), 1.0 - std::exp(-0.1 * td));
    EXPECT_EQ(c.default_density_date(d), 0.1 * std::exp(-0.1 * td));
    EXPECT_DOUBLE_EQ(c.hazard_rate_date(d), 0.1);
    EXPECT_EQ(c.survival_probability(0.0), 1.0);
    EXPECT_TRUE(c.jump_dates().empty());
    EXPECT_TRUE(c.jump_times().empty());
}

TEST(DefaultProbabilityTermStructure, ProvidedHazardRateIsZeroWhereSurvivalIsZero) {
    const StubCurve c;
    EXPECT_EQ(c.survival_probability(6.0), 0.0);
    // The density at 6 is positive, so the plain quotient would be infinite; the provided
    // operation answers 0 instead.
    EXPECT_EQ(c.hazard_rate(6.0), 0.0);
    EXPECT_EQ(c.default_probability(6.0), 1.0);
}

TEST(DefaultProbabilityTermStructure, RangeIsCheckedBeforeTheCurveFunctions) {
    const StubCurve c;
    // The curve runs from 1 January 2024 to 1 January 2034, which is 3653 days with the leap days
    // of 2024, 2028 and 2032, or about 10.008 years.
    const Real max_time = 3653.0 / 365.0;
    EXPECT_CORE_ERROR((void)c.survival_probability(-0.5), "negative time (-0.5) given");
    // NaN is refused under the same message as a negative time, as is infinity below, even though
    // extrapolation is allowed in that call.
    EXPECT_CORE_ERROR((void)c.default_density(std::nan("")), "negative time (NaN) given");
    EXPECT_CORE_ERROR((void)c.hazard_rate(11.0), fmt("time (11) is past max curve time ({})", max_time));
    EXPECT_CORE_ERROR((void)c.default_probability(std::numeric_limits<Real>::infinity(), true),
                      "negative time (inf) given");
    // A date before the reference date is a negative time.
    EXPECT_CORE_ERROR((void)c.survival_probability_date(Date(31, Month::December, 2023)),
                      fmt("negative time ({}) given", -1.0 / 365.0));
    // This must come before the successful queries that follow, because those do raise the count.
    EXPECT_EQ(c.calls, 0);
    EXPECT_EQ(c.hazard_rate(11.0, true), 0.0);  // survival is 0 there
    // The flag on the curve has the same effect as the per-call argument used above, so 11 is
    // accepted without passing true.
    c.enable_extrapolation();
    EXPECT_EQ(c.survival_probability(11.0), 0.0);
    // Negative zero compares equal to zero, so it is not a negative time.
    EXPECT_EQ(c.survival_probability(-0.0), 1.0);
}

TEST(DefaultProbabilityTermStructure, DefaultProbabilityBetweenTimes) {
    const StubCurve c;
    EXPECT_CORE_ERROR((void)c.default_probability_between(2.0, 1.0), "initial time (2) later than final time (1)");
    // A NaN at either end makes the order check fail, so it is reported as an ordering error and
    // not as a bad time.
    EXPECT_CORE_ERROR((void)c.default_probability_between(std::nan(""), 1.0),
                      "initial time (NaN) later than final time (1)");
    EXPECT_CORE_ERROR((void)c.default_probability_between(1.0, std::nan("")),
                      "initial time (1) later than final time (NaN)");
    EXPECT_EQ(c.calls, 0);  // refused before any curve function ran
    // A start before time zero contributes a default probability of 0, so the result is that of
    // the end time alone. The start of -1e300 in the next check shows that no lower limit applies
    // to it.
    EXPECT_EQ(c.default_probability_between(-1.0, 2.0), c.default_probability(2.0));
    EXPECT_EQ(c.default_probability_between(-1e300, 0.0), 0.0);
    EXPECT_EQ(c.default_probability_between(1.5, 1.5), 0.0);
    // The expected value repeats the order of the subtraction, P(3) - P(1), because the comparison
    // is exact and exp(-0.1) - exp(-0.3) could round differently. It is about 0.164.
    EXPECT_EQ(c.default_probability_between(1.0, 3.0), (1.0 - std::exp(-0.3)) - (1.0 - std::exp(-0.1)));
    // Both ends pass the range check.
    EXPECT_CORE_ERROR((void)c.default_probability_between(1.0, 20.0),
                      fmt("time (20) is past max curve time ({})", 3653.0 / 365.0));
    // Survival at 20 is 0, so the end probability is exactly 1 and the result is what had survived
    // at t = 1, about 0.905.
    EXPECT_EQ(c.default_probability_between(1.0, 20.0, true), 1.0 - (1.0 - std::exp(-0.1)));
}

TEST(DefaultProbabilityTermStructure, DefaultProbabilityBetweenDates) {
    const StubCurve c;
    const Date d1(1, Month::January, 2025);
    const Date d2(1, Month::January, 2026);
    EXPECT_CORE_ERROR((void)c.default_probability_between_dates(d2, d1),
                      "initial date (2026-01-01) later than final date (2025-01-01)");
    // The order of the dates is checked before either is turned into a probability.
    EXPECT_EQ(c.calls, 0);
    EXPECT_EQ(c.default_probability_between_dates(d1, d1), 0.0);
    EXPECT_EQ(c.default_probability_between_dates(d1, d2),
              c.default_probability_date(d2) - c.default_probability_date(d1));
    // A first date before the reference date counts from the reference date.
    EXPECT_EQ(c.default_probability_between_dates(Date(1, Month::June, 2020), d2), c.default_probability_date(d2));
    // The reference date itself is time zero, where the default probability is 0, so the
    // difference leaves the end value.
    EXPECT_EQ(c.default_probability_between_dates(REF, d2), c.default_probability_date(d2));
}

TEST(DefaultProbabilityTermStructure, JumpsApplyStrictlyAfterTheirDate) {
    auto c = FlatHazardRate::with_jumps(REF, quote(0.02), Actual365Fixed::make(), {quote(0.9)},
                                        {Date(1, Month::January, 2025)});
    const Date on(1, Month::January, 2025);
    const Date after(2, Month::January, 2025);
    // 1 January 2025 is 366 days after the reference date. A query at exactly this time does not
    // include the jump, and one a day later does.
    const Real t_on = 366.0 / 365.0;
    const Real t_after = 367.0 / 365.0;
    EXPECT_EQ(c->survival_probability_date(on), std::exp(-0.02 * t_on));
    EXPECT_EQ(c->survival_probability(t_on), std::exp(-0.02 * t_on));
    EXPECT_EQ(c->survival_probability_date(after), 0.9 * std::exp(-0.02 * t_after));
    EXPECT_EQ(c->default_probability(t_after), 1.0 - 0.9 * std::exp(-0.02 * t_after));
    EXPECT_EQ(c->default_probability_date(after), 1.0 - 0.9 * std::exp(-0.02 * t_after));
    // The interval from the jump date to the next day contains the jump, so the difference
    // includes the loss of a tenth of survival besides one day of hazard.
    EXPECT_EQ(c->default_probability_between(t_on, t_after),
              (1.0 - 0.9 * std::exp(-0.02 * t_after)) - (1.0 - std::exp(-0.02 * t_on)));
    // Density and hazard rate ignore the jumps.
    EXPECT_EQ(c->hazard_rate(t_after), 0.02);
    EXPECT_EQ(c->default_density(t_after), 0.02 * std::exp(-0.02 * t_after));
    EXPECT_EQ(c->survival_probability(0.0), 1.0);
}

// A jump is a survival factor that must lie in (0, 1]. The constructor takes a bad one without
// complaint, and queries before its date work normally.
TEST(DefaultProbabilityTermStructure, JumpValuesAreCheckedWhenAQueryReachesThem) {
    const Date jump_date(1, Month::January, 2025);
    const struct {
        Real value;
        const char* message;
    } cases[] = {
        {1.5, "invalid jump value: 1.5"},
        {0.0, "invalid jump value: 0"},
        {-0.25, "invalid jump value: -0.25"},
        {std::nan(""), "invalid jump value: NaN"},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& k = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        auto c = FlatHazardRate::with_jumps(REF, quote(0.02), Actual365Fixed::make(), {quote(k.value)}, {jump_date});
        // The jump sits at 366 / 365, just after t = 1, so the walk stops before reading its
        // value.
        EXPECT_EQ(c->survival_probability(1.0), std::exp(-0.02));  // before the jump
        EXPECT_CORE_ERROR((void)c->survival_probability(2.0), k.message);
        EXPECT_CORE_ERROR((void)c->default_probability_date(Date(1, Month::June, 2025)), k.message);
        // Hazard rates do not read the jumps, so even an invalid one past its date does not
        // disturb them.
        EXPECT_EQ(c->hazard_rate(2.0), 0.02);
    }
    // A factor of exactly 1 is the upper edge of the range: it is accepted and leaves survival
    // unchanged.
    auto one = FlatHazardRate::with_jumps(REF, quote(0.02), Actual365Fixed::make(), {quote(1.0)}, {jump_date});
    EXPECT_EQ(one->survival_probability(2.0), std::exp(-0.04));

    // A quote without a value and an empty handle follow the same rule: construction succeeds, and
    // the error comes at the first query past the jump date.
    auto invalid = FlatHazardRate::with_jumps(REF, quote(0.02), Actual365Fixed::make(),
                                              {Handle<Quote>(SimpleQuote::make())}, {jump_date});
    EXPECT_EQ(invalid->survival_probability(1.0), std::exp(-0.02));
    EXPECT_CORE_ERROR((void)invalid->survival_probability(2.0), "invalid jump quote");
    auto empty =
        FlatHazardRate::with_jumps(REF, quote(0.02), Actual365Fixed::make(), {Handle<Quote>::empty()}, {jump_date});
    EXPECT_CORE_ERROR((void)empty->survival_probability(2.0), "empty Handle cannot be dereferenced");
}

TEST(DefaultProbabilityTermStructure, TheJumpFactorComesBeforeTheCurveFunction) {
    StubCurve c;
    c.set_jumps({quote(2.0)}, {Date(1, Month::January, 2025)});
    EXPECT_CORE_ERROR((void)c.survival_probability(3.0), "invalid jump value: 2");
    // The invalid factor is detected first, so the stub's survival function never ran.
    EXPECT_EQ(c.calls, 0);
}

TEST(DefaultProbabilityTermStructure, OutOfOrderJumpDatesStopTheWalk) {
    // The walk ends at the first jump not before t, whatever follows it.
    auto c = FlatHazardRate::with_jumps(REF, quote(0.0), Actual365Fixed::make(), {quote(0.5), quote(0.8)},
                                        {Date(1, Month::January, 2026), Date(1, Month::January, 2025)});
    // The zero hazard rate makes survival equal to the product of the applied jumps. In June 2025
    // the walk meets the 2026 jump first and stops, so the 0.8 of January 2025 is not applied
    // although its date has passed.
    EXPECT_EQ(c->survival_probability_date(Date(1, Month::June, 2025)), 1.0);
    // By June 2026 both dates are in the past, so both factors count, giving 0.4.
    EXPECT_EQ(c->survival_probability_date(Date(1, Month::June, 2026)), 0.5 * 0.8);
    EXPECT_EQ(c->jump_dates().size(), 2u);
    EXPECT_EQ(c->jump_dates()[0], Date(1, Month::January, 2026));  // never sorted
}

TEST(DefaultProbabilityTermStructure, JumpQuotesMoveTheCurve) {
    auto jump = SimpleQuote::make(0.9);
    auto c = FlatHazardRate::with_jumps(REF, quote(0.0), Actual365Fixed::make(), {Handle<Quote>(jump)},
                                        {Date(1, Month::January, 2025)});
    // The watch counts notifications of the curve, which shows that it passes on changes of a jump
    // quote.
    Watch watch(c->observable());
    EXPECT_EQ(c->survival_probability(2.0), 0.9);
    jump->set_value(0.7);
    EXPECT_EQ(watch.count(), 1);
    EXPECT_EQ(c->survival_probability(2.0), 0.7);
}

TEST(DefaultProbabilityTermStructure, AutomaticJumpDatesAreYearEnds) {
    const Date ref(15, Month::June, 2024);
    // An empty date list together with three quotes asks for generated dates: one year end per
    // jump, starting with the year of the reference date.
    auto c = FlatHazardRate::with_jumps(ref, quote(0.01), Actual365Fixed::make(), {quote(0.9), quote(0.9), quote(0.9)},
                                        {});
    const std::vector<Date> expected = {Date(31, Month::December, 2024), Date(31, Month::December, 2025),
                                        Date(31, Month::December, 2026)};
    EXPECT_EQ(std::vector<Date>(c->jump_dates().begin(), c->jump_dates().end()), expected);
    std::vector<Real> times;
    for (const Date d : expected) times.push_back(Actual365Fixed::make().year_fraction(ref, d));
    EXPECT_EQ(c->jump_times(), times);

    // In the last supported year there is room for a single year end; a second jump would need 31
    // December 2200.
    const Date last_year(1, Month::March, 2199);
    auto one = FlatHazardRate::with_jumps(last_year, quote(0.01), Actual365Fixed::make(), {quote(0.9)}, {});
    EXPECT_EQ(one->jump_dates()[0], Date(31, Month::December, 2199));
    EXPECT_CORE_ERROR((void)FlatHazardRate::with_jumps(last_year, quote(0.01), Actual365Fixed::make(),
                                                       {quote(0.9), quote(0.9)}, {}),
                      "automatic jump dates exceed the maximum supported date");
}

TEST(DefaultProbabilityTermStructure, JumpConstructionErrors) {
    const Date d1(1, Month::January, 2025);
    const Date d2(1, Month::January, 2026);
    auto jump = SimpleQuote::make(0.9);
    const Handle<Quote> observed(jump);
    EXPECT_CORE_ERROR(
        (void)FlatHazardRate::with_jumps(REF, quote(0.01), Actual365Fixed::make(), {observed, quote(0.9)}, {d1}),
        "mismatch between number of jumps (2) and jump dates (1)");
    EXPECT_CORE_ERROR((void)FlatHazardRate::with_jumps(REF, quote(0.01), Actual365Fixed::make(), {}, {d1, d2}),
                      "mismatch between number of jumps (0) and jump dates (2)");
    EXPECT_CORE_ERROR(
        (void)FlatHazardRate::with_jumps(REF, quote(0.01), Actual365Fixed::make(), {observed, quote(0.9)}, {d1, Date()}),
        "null jump date");
    // A failed construction registered nothing.
    EXPECT_EQ(observed.observable()->registration_count(), 0u);

    auto none = FlatHazardRate::with_jumps(REF, quote(0.01), Actual365Fixed::make(), {}, {});
    // With no quotes and no dates the curve still holds a jump object, merely an empty one; this
    // differs from a curve built without jumps, whose jumps() is null.
    EXPECT_NE(none->jumps(), nullptr);
    EXPECT_TRUE(none->jump_dates().empty());
    EXPECT_TRUE(none->jump_times().empty());
    EXPECT_EQ(none->survival_probability(1.0), std::exp(-0.01));
}

TEST(DefaultProbabilityTermStructure, JumpTimesFollowAMovingReferenceDate) {
    auto settings = Settings::make();
    settings->set_evaluation_date(Date(1, Month::January, 2024));
    const Date jump_date(1, Month::January, 2025);
    // Zero settlement days on a null calendar put the reference date on the evaluation date
    // itself.
    auto c = FlatHazardRate::moving_with_jumps(0, NullCalendar::make(), quote(0.01), Actual365Fixed::make(), settings,
                                               {quote(0.9)}, {jump_date});
    // Times are measured from the current reference date: 366 days from 1 January 2024, then 184
    // days once it moves to 1 July. The date of the jump does not move.
    EXPECT_EQ(c->jump_times(), std::vector<Real>{366.0 / 365.0});
    settings->set_evaluation_date(Date(1, Month::July, 2024));
    EXPECT_EQ(c->jump_times(), std::vector<Real>{184.0 / 365.0});
    EXPECT_EQ(c->jump_dates()[0], jump_date);
    // Automatic dates are fixed at construction.
    auto automatic = FlatHazardRate::moving_with_jumps(0, NullCalendar::make(), quote(0.01), Actual365Fixed::make(),
                                                       settings, {quote(0.9)}, {});
    // The generated date belongs to 2024, the year of construction. Two years later it is in the
    // past, so its time is negative and no new year end is chosen.
    settings->set_evaluation_date(Date(1, Month::July, 2026));
    EXPECT_EQ(automatic->jump_dates()[0], Date(31, Month::December, 2024));
    EXPECT_LT(automatic->jump_times()[0], 0.0);

    // Generated dates need a reference date at construction, so a missing evaluation date is
    // reported here at once and not at the first query.
    auto no_date = Settings::make();
    EXPECT_CORE_ERROR((void)FlatHazardRate::moving_with_jumps(0, NullCalendar::make(), quote(0.01),
                                                              Actual365Fixed::make(), no_date, {quote(0.9)}, {}),
                      "no evaluation date set: a moving term structure needs one");
}

TEST(DefaultProbabilityTermStructure, JumpTimesNeedADayCounter) {
    StubCurve c(std::nullopt);
    // Setting the jumps succeeds without a day counter, because the dates need none; turning them
    // into times is the step that fails.
    c.set_jumps({quote(0.9)}, {Date(1, Month::January, 2025)});
    EXPECT_CORE_ERROR((void)c.jump_times(), "no day counter provided for this term structure");
    EXPECT_EQ(c.jump_dates().size(), 1u);
}

TEST(DefaultProbabilityTermStructure, AsAnyRecognisesTheCurveKind) {
    // Holding the curve by its base type makes the cast through as_any() recover the concrete
    // class, as a caller with a general handle would.
    const std::shared_ptr<const DefaultProbabilityTermStructure> flat =
        FlatHazardRate::with_rate(REF, Actual365Fixed::make(), 0.01);
    EXPECT_NE(dynamic_cast<const FlatHazardRate*>(flat->as_any()), nullptr);
    const StubCurve stub;
    EXPECT_EQ(dynamic_cast<const FlatHazardRate*>(stub.as_any()), nullptr);
}

}  // namespace
}  // namespace default_probability_term_structure_test
}  // namespace orvane
