/*
 * Checks Period as a length with a unit: its text, comparison, normalization, conversion to and
 * from Frequency, and addition. Months and years have no fixed number of days, so less answers
 * with an optional, and the operators express the same doubt as an unordered result. Since
 * equality treats 12 months and 1 year as the same, tests that care about the exact result compare
 * length and unit separately. Units finer than days are fatal in most conversions and comparisons,
 * while impossible sums and an unknown frequency raise a core error.
 */
#include <gtest/gtest.h>

#include <compare>
#include <optional>

#include "core/time/period.hpp"
#include "support/format.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace {

using U = TimeUnit;
using F = Frequency;

namespace period_test {
constexpr std::optional<bool> Yes = true;
constexpr std::optional<bool> No = false;
// An empty optional is not equal to one holding false, so a table row can tell an undecided
// comparison from a definite No.
constexpr std::optional<bool> Undecided = std::nullopt;
}  // namespace period_test

TEST(Period, Display) {
    EXPECT_EQ(to_display(Period(6, U::Months)), "6M");
    EXPECT_EQ(to_display(Period(-2, U::Weeks)), "-2W");
    EXPECT_EQ(to_display(Period(0, U::Days)), "0D");
    EXPECT_EQ(to_display(Period(1, U::Years)), "1Y");
    EXPECT_EQ(to_display(Period(3, U::Hours)), "3h");
    // Case alone separates minutes from months: 3m here against 6M above.
    EXPECT_EQ(to_display(Period(3, U::Minutes)), "3m");
    EXPECT_EQ(to_display(Period(3, U::Seconds)), "3s");
    EXPECT_EQ(to_display(Period(3, U::Milliseconds)), "3ms");
    EXPECT_EQ(to_display(Period(3, U::Microseconds)), "3us");
    EXPECT_EQ(to_display(Period()), "0D");
}

TEST(Period, ThreeValuedLess) {
    using namespace period_test;
    // Mixed units compare by the range of days they can span, 28 to 31 for a month and 365 to 366
    // for a year. One month is below 32 days because 31 < 32, but against 30 days the ranges
    // overlap and the answer is undecided. Negative lengths turn the range round: -1 month spans
    // -31 to -28 days, so it is below -27 but undecided against -29. Months with years, and days
    // with weeks, convert exactly.
    struct Case {
        Period p1, p2;
        std::optional<bool> less;
    } cases[] = {
        {{1, U::Months}, {32, U::Days}, Yes},
        {{32, U::Days}, {1, U::Months}, No},
        {{1, U::Months}, {30, U::Days}, Undecided},
        {{30, U::Days}, {1, U::Months}, Undecided},
        {{4, U::Weeks}, {1, U::Months}, Undecided},
        {{12, U::Months}, {365, U::Days}, Undecided},
        {{1, U::Years}, {367, U::Days}, Yes},
        {{1, U::Years}, {364, U::Days}, No},
        {{11, U::Months}, {1, U::Years}, Yes},
        {{1, U::Years}, {11, U::Months}, No},
        {{12, U::Months}, {1, U::Years}, No},
        {{1, U::Years}, {12, U::Months}, No},
        {{13, U::Days}, {2, U::Weeks}, Yes},
        {{2, U::Weeks}, {15, U::Days}, Yes},
        {{-1, U::Years}, {1, U::Days}, Yes},
        {{-1, U::Months}, {-27, U::Days}, Yes},
        {{-1, U::Months}, {-29, U::Days}, Undecided},
        {{-2, U::Years}, {-23, U::Months}, Yes},
        {{0, U::Days}, {1, U::Years}, Yes},
        {{0, U::Days}, {0, U::Years}, No},
        {{0, U::Hours}, {1, U::Years}, Yes},  // a zero length decides before any unit check
        {{1, U::Hours}, {2, U::Hours}, Yes},
        {{5, U::Weeks}, {1, U::Months}, No},
        {{6, U::Weeks}, {1, U::Months}, No},
        {{1, U::Months}, {5, U::Weeks}, Yes},
        {{1000000000, U::Years}, {2000000000, U::Months}, No},  // 12a needs more than 32 bits
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt("less({}, {})", c.p1, c.p2));
        EXPECT_EQ(less(c.p1, c.p2), c.less);
    }
}

TEST(Period, EqualityAndPartialOrder) {
    struct Case {
        Period p1, p2;
        std::partial_ordering order;
    } cases[] = {
        {{1, U::Years}, {12, U::Months}, std::partial_ordering::equivalent},
        {{2, U::Weeks}, {14, U::Days}, std::partial_ordering::equivalent},
        {{0, U::Days}, {0, U::Months}, std::partial_ordering::equivalent},
        {{1, U::Months}, {4, U::Weeks}, std::partial_ordering::unordered},
        {{1, U::Months}, {30, U::Days}, std::partial_ordering::unordered},
        {{1, U::Months}, {32, U::Days}, std::partial_ordering::less},
        {{32, U::Days}, {1, U::Months}, std::partial_ordering::greater},
        {{6, U::Months}, {3, U::Months}, std::partial_ordering::greater},
        {{-6, U::Months}, {3, U::Months}, std::partial_ordering::less},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt("{} vs {}", c.p1, c.p2));
        EXPECT_EQ(c.p1 <=> c.p2, c.order);
        // An unordered pair such as 1 month and 30 days is neither equal nor less, and != is true
        // for it. Code must therefore not read a false < as greater or equal.
        EXPECT_EQ(c.p1 == c.p2, c.order == std::partial_ordering::equivalent);
        EXPECT_EQ(c.p1 != c.p2, c.order != std::partial_ordering::equivalent);
        EXPECT_EQ(c.p1 < c.p2, c.order == std::partial_ordering::less);
    }
}

TEST(Period, Normalized) {
    // Days become weeks when divisible by 7, and months become years when divisible by 12. Other
    // lengths keep their unit, so 8 weeks and 13 months are unchanged. A zero length becomes 0
    // days whatever its unit was, giving one form for zero.
    struct Case {
        Period p, expected;
    } cases[] = {
        {{14, U::Days}, {2, U::Weeks}},     {{-21, U::Days}, {-3, U::Weeks}}, {{24, U::Months}, {2, U::Years}},
        {{10, U::Days}, {10, U::Days}},     {{0, U::Years}, {0, U::Days}},   {{0, U::Weeks}, {0, U::Days}},
        {{13, U::Months}, {13, U::Months}}, {{8, U::Weeks}, {8, U::Weeks}},  {{3, U::Years}, {3, U::Years}},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        const Period n = c.p.normalized();
        // Comparing the periods with == would prove nothing, since 14 days already equals 2 weeks
        // before normalization.
        EXPECT_EQ(n.length(), c.expected.length()) << to_display(c.p);
        EXPECT_EQ(n.unit(), c.expected.unit()) << to_display(c.p);
    }
}

TEST(Period, Frequency) {
    // The sign is ignored, so -6 months is Semiannual. No normalization happens first: 7 days is
    // OtherFrequency although 1 week is Weekly. Zero depends on the unit, with 0 years giving Once
    // and the other zero rows giving NoFrequency.
    struct Case {
        Period p;
        Frequency f;
    } cases[] = {
        {{-6, U::Months}, F::Semiannual}, {{5, U::Months}, F::OtherFrequency}, {{0, U::Years}, F::Once},
        {{0, U::Months}, F::NoFrequency}, {{3, U::Weeks}, F::OtherFrequency}, {{1, U::Years}, F::Annual},
        {{2, U::Years}, F::OtherFrequency}, {{12, U::Months}, F::Annual},      {{4, U::Months}, F::EveryFourthMonth},
        {{3, U::Months}, F::Quarterly},     {{2, U::Months}, F::Bimonthly},    {{1, U::Months}, F::Monthly},
        {{24, U::Months}, F::OtherFrequency}, {{1, U::Weeks}, F::Weekly},       {{2, U::Weeks}, F::Biweekly},
        {{4, U::Weeks}, F::EveryFourthWeek}, {{0, U::Weeks}, F::NoFrequency},  {{1, U::Days}, F::Daily},
        {{-1, U::Days}, F::Daily},          {{7, U::Days}, F::OtherFrequency}, {{0, U::Days}, F::NoFrequency},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(c.p.frequency(), c.f) << to_display(c.p);
    }
}

TEST(Period, FromFrequency) {
    struct Case {
        Frequency f;
        Period p;
    } cases[] = {
        {F::NoFrequency, {0, U::Days}},   {F::Once, {0, U::Years}},          {F::Annual, {1, U::Years}},
        {F::Semiannual, {6, U::Months}},  {F::EveryFourthMonth, {4, U::Months}}, {F::Quarterly, {3, U::Months}},
        {F::Bimonthly, {2, U::Months}},   {F::Monthly, {1, U::Months}},      {F::EveryFourthWeek, {4, U::Weeks}},
        {F::Biweekly, {2, U::Weeks}},     {F::Weekly, {1, U::Weeks}},        {F::Daily, {1, U::Days}},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        const Period p(c.f);
        // Length and unit are checked apart because 0 years and 0 days would compare equal, yet
        // the first stands for Once and the second for NoFrequency.
        EXPECT_EQ(p.length(), c.p.length()) << to_display(c.f);
        EXPECT_EQ(p.unit(), c.p.unit()) << to_display(c.f);
        // every frequency but Once and NoFrequency is its period's frequency
        if (p.length() != 0) {
            // Zero lengths are left out here; the table of the previous test covers 0 years and 0
            // days.
            EXPECT_EQ(p.frequency(), c.f);
        }
    }
    // OtherFrequency stands for many periods, 5 months and 3 weeks among them, so there is no
    // single period to build from it.
    EXPECT_CORE_ERROR(Period{F::OtherFrequency}, "cannot build a Period from an unknown frequency");
}

TEST(Period, FinerUnitsAreRefusedOutsideSameUnitComparison) {
    // The message names the unit that cannot be compared, whichever side it is on: the left one
    // here, the right one in the next check. Two periods in hours do compare, as the table for
    // less shows.
    EXPECT_FATAL((void)less(Period(1, U::Hours), Period(1, U::Days)), "cannot compare a period in Hours");
    EXPECT_FATAL((void)less(Period(1, U::Months), Period(1, U::Microseconds)),
                 "cannot compare a period in Microseconds");
    // Equality goes through the same unit check, so even == between periods can be fatal.
    EXPECT_FATAL((void)(Period(1, U::Days) == Period(1, U::Seconds)), "cannot compare a period in Seconds");
    EXPECT_FATAL((void)Period(60, U::Minutes).normalized(), "cannot normalize a period in Minutes");
    EXPECT_FATAL((void)Period(1, U::Milliseconds).frequency(),
                 "cannot compute the frequency of a period in Milliseconds");
}

TEST(Period, AdditionAndSubtraction) {
    struct Case {
        Period a, b, sum, difference;
    };
    // Years meet months in months and weeks meet days in days, so 1 year plus 6 months is 18
    // months and 2 weeks less 3 days is 11 days. Equal units are kept even when the result is
    // zero: 1 year less 1 year is 0 years.
    const Case cases[] = {
        {Period(3, U::Months), Period(1, U::Months), Period(4, U::Months), Period(2, U::Months)},
        {Period(1, U::Years), Period(6, U::Months), Period(18, U::Months), Period(6, U::Months)},
        {Period(6, U::Months), Period(1, U::Years), Period(18, U::Months), Period(-6, U::Months)},
        {Period(2, U::Weeks), Period(3, U::Days), Period(17, U::Days), Period(11, U::Days)},
        {Period(3, U::Days), Period(1, U::Weeks), Period(10, U::Days), Period(-4, U::Days)},
        {Period(1, U::Years), Period(1, U::Years), Period(2, U::Years), Period(0, U::Years)},
        // a zero length takes the other side's unit
        {Period(0, U::Days), Period(2, U::Months), Period(2, U::Months), Period(-2, U::Months)},
        {Period(5, U::Hours), Period(0, U::Years), Period(5, U::Hours), Period(5, U::Hours)},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const Case& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        const Period sum = c.a + c.b;
        const Period difference = c.a - c.b;
        // Separate checks catch a sum in the wrong unit, such as 2 years where 24 months is meant,
        // which == would accept.
        EXPECT_EQ(sum.length(), c.sum.length()) << to_display(c.a) << " + " << to_display(c.b);
        EXPECT_EQ(sum.unit(), c.sum.unit()) << to_display(c.a) << " + " << to_display(c.b);
        EXPECT_EQ(difference.length(), c.difference.length()) << to_display(c.a) << " - " << to_display(c.b);
        EXPECT_EQ(difference.unit(), c.difference.unit()) << to_display(c.a) << " - " << to_display(c.b);
    }
    // A month has no fixed number of days, so there is no exact sum to return.
    EXPECT_CORE_ERROR((void)(Period(90, U::Days) + Period(1, U::Months)), "impossible addition between 90D and 1M");
    // Subtraction reports itself as adding the negated right side, hence the -1M in the text.
    EXPECT_CORE_ERROR((void)(Period(90, U::Days) - Period(1, U::Months)), "impossible addition between 90D and -1M");
    EXPECT_CORE_ERROR((void)(Period(1, U::Years) + Period(2, U::Weeks)), "impossible addition between 1Y and 2W");
    EXPECT_CORE_ERROR((void)(Period(1, U::Hours) + Period(1, U::Days)), "impossible addition between 1h and 1D");
    // The sum would be one more than a 32-bit length can hold. It is refused with the same message
    // as mismatched units, not wrapped to a negative length.
    EXPECT_CORE_ERROR((void)(Period(INT32_MAX, U::Days) + Period(1, U::Days)),
                      "impossible addition between 2147483647D and 1D");
    // INT32_MIN has no positive counterpart in 32 bits, so negating the right side at that width
    // would overflow. The true result, -1 + 2147483648 = 2147483647, fits, and the subtraction
    // must deliver it.
    const Period most_negative(INT32_MIN, U::Months);
    EXPECT_EQ((Period(-1, U::Months) - most_negative).length(), INT32_MAX);
}

}  // namespace
}  // namespace orvane
