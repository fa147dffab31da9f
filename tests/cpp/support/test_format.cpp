/*
 * Fixes the exact text produced for numbers, strings and placeholder templates. Plain display, the
 * debug, three-decimal and short number forms, and quoting are each compared with literal expected
 * strings. Messages built from these pieces change whenever one of the strings does, so the tables
 * serve as the definition of the format.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <string>
#include <vector>

#include "support/fatal.hpp"
#include "support/format.hpp"

namespace orvane {
namespace {

TEST(Format, RealsUseShortestPositionalDigits) {
    const double inf = std::numeric_limits<double>::infinity();
    // The text carries just enough digits to read back as the same double. That is why 0.1 + 0.2
    // shows its 17 digits, and why large values are filled up with zeros after the significant
    // ones.
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {1.0, "1"},
        {0.5, "0.5"},
        {-2.25, "-2.25"},
        {1e-7, "0.0000001"},
        {0.1 + 0.2, "0.30000000000000004"},
        {123456.789, "123456.789"},
        {1e21, "1000000000000000000000"},
        {3.4028234663852886e38, "340282346638528860000000000000000000000"},
        {0.0, "0"},
        {-0.0, "-0"},
        {std::nan(""), "NaN"},
        {inf, "inf"},
        {-inf, "-inf"},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(to_display(c.value), c.text) << c.text;
    }
    EXPECT_EQ(to_display(1e300), "1" + std::string(300, '0'));
    // The smallest positive double: the 5 stands in the 324th decimal place, after 323 zeros.
    EXPECT_EQ(to_display(5e-324), "0." + std::string(323, '0') + "5");
}

TEST(Format, IntegersAndTextFillPlaceholdersInOrder) {
    EXPECT_EQ(fmt("leg #{}: {}", 3, "bad"), "leg #3: bad");
    EXPECT_EQ(fmt("{} {} {}", -7LL, 18446744073709551615ULL, std::string("s")), "-7 18446744073709551615 s");
    EXPECT_EQ(fmt("x = {}", 1e-7), "x = 0.0000001");
    // Doubled braces collapse to single ones only when arguments are given; the call without
    // arguments below leaves braces alone.
    EXPECT_EQ(fmt("{{}} {}", 1), "{} 1");
    // without arguments the text is taken as it is
    EXPECT_EQ(fmt("Array { data: [] }"), "Array { data: [] }");
}

TEST(Format, MismatchedPlaceholdersAreInternalFaults) {
    // Too few arguments, too many, and a placeholder with a name inside each raise FatalError
    // instead of yielding partly filled text.
    EXPECT_THROW((void)fmt("{} {}", 1), FatalError);
    EXPECT_THROW((void)fmt("{}", 1, 2), FatalError);
    EXPECT_THROW((void)fmt("{x}", 1), FatalError);
}

TEST(Format, DebugRealsKeepPointAndSwitchToExponent) {
    // The values sit on both edges of the positional range. 0.0001 stays positional and 1e-5 does
    // not; 9999999999999998 is the last double below 1e16, where the exponent form begins.
    const std::vector<double> values = {1.0, 2.5, 1e-5, 1.5e16, 1e16, 0.0001, 9999999999999998.0, -0.0, 0.0, 1e-7};
    EXPECT_EQ(to_display(debug_reals(values)),
              "[1.0, 2.5, 1e-5, 1.5e16, 1e16, 0.0001, 9999999999999998.0, -0.0, 0.0, 1e-7]");
}

TEST(Format, ThreeDecimalExponentForm) {
    // The mantissa is rounded to three decimals, so 1.23456e5 becomes 1.235e5, and the exponent
    // has neither a plus sign nor padding.
    struct Case {
        double value;
        const char* text;
    } cases[] = {{0.5, "5.000e-1"}, {0.0, "0.000e0"}, {123456.0, "1.235e5"}, {-2.5e-10, "-2.500e-10"}, {1.0, "1.000e0"}};
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(to_display(sci3(c.value)), c.text);
    }
}

TEST(Format, ShortRealsSwitchToExponentOnlyWhenPositionalPadsWithZeros) {
    const double inf = std::numeric_limits<double>::infinity();
    // The switch points match those of the debug form, but whole numbers get no trailing ".0".
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {1e300, "1e300"},          {-1e300, "-1e300"}, {1.5e16, "1.5e16"},   {1e16, "1e16"},
        {9999999999999998.0, "9999999999999998"},     {5999000.0, "5999000"}, {0.0001, "0.0001"},
        {-2.5e-7, "-2.5e-7"},      {5e-324, "5e-324"}, {0.0, "0"},           {-0.0, "-0"},
        {std::nan(""), "NaN"},     {-inf, "-inf"},     {0.30000000000000004, "0.30000000000000004"},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(to_display(short_form(c.value)), c.text);
    }
}

TEST(Format, QuotedStringsEscapeControlCharacters) {
    EXPECT_EQ(to_display(quote("a\"b\\c\nd\te")), R"("a\"b\\c\nd\te")");
    // Controls without a short escape appear as lowercase hex in braces, without leading zeros.
    EXPECT_EQ(to_display(quote(std::string("\x01\x1b", 2))), R"("\u{1}\u{1b}")");
    EXPECT_EQ(to_display(quote("é")), "\"é\"");
    // C1 controls are escaped too; other non-ASCII text is kept
    EXPECT_EQ(to_display(quote("a\u0085b\u009f\u00a0")), "\"a\\u{85}b\\u{9f}\u00a0\"");
}

TEST(Format, ComplexNumbers) {
    EXPECT_EQ(to_display(std::complex<double>(710.0, 0.0)), "710+0i");
    EXPECT_EQ(to_display(std::complex<double>(-1.0, -2.5)), "-1-2.5i");
    // The sign in front of the imaginary part must come from the sign bit, since -0.0 < 0 is false
    // and a comparison would print a plus.
    EXPECT_EQ(to_display(std::complex<double>(710.0, -0.0)), "710-0i");
}

}  // namespace
}  // namespace orvane
