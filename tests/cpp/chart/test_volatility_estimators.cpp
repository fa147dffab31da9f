/*
 * Checks volatility estimates taken from price bars, from closes alone, from bars combined with
 * the overnight gap, and from a trailing window over an earlier volatility series. Expected values
 * come from closed forms or from long double reference terms, divided by the square root of the
 * year fraction where one applies. Other cases fix the order in which bad input is reported, which
 * indices hold 0.0 because no estimate exists, and how results survive when squares or quotients
 * leave the double range.
 */
#include "core/chart/volatility_estimators.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "tests/cpp/test_support.hpp"

namespace orvane::chart {
namespace volatility_estimators_test {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();

// Arguments run open, high, low, close. Bars with zero or negative prices can be built this way,
// which the price checks below depend on.
IntervalPrice bar(double o, double h, double l, double c) { return IntervalPrice::make(o, h, l, c); }

// The Garman-Klass terms written from their textbook forms, in long double.
struct Terms {
    // Squared-log quantities, before the root and before the division by the year fraction. The
    // order matters, because textbook_terms fills them by position.
    long double simple, parkinson, sigma4, sigma5;
};
// u, d and k are the logs of high, low and close over the open, so d <= 0 <= u for a well-formed
// bar. Casting the numerator first makes the quotient and the log long double. With the high at
// twice the open and the rest equal to it, u = ln 2 and d = k = 0, so the Parkinson term is
// ln(2)^2 / (4 ln 2) = ln(2) / 4.
Terms textbook_terms(double o, double h, double l, double c) {
    const long double u = std::log(static_cast<long double>(h) / o);
    const long double d = std::log(static_cast<long double>(l) / o);
    const long double k = std::log(static_cast<long double>(c) / o);
    const long double ln2 = std::log(2.0L);
    return {k * k, (u - d) * (u - d) / (4.0L * ln2),
            0.511L * (u - d) * (u - d) - 0.019L * (k * (u + d) - 2.0L * u * d) - 0.383L * k * k,
            0.5L * (u - d) * (u - d) - (2.0L * ln2 - 1.0L) * k * k};
}

// The flat bar has all logs equal to zero and must give exact zeros, not merely small values. The
// second bar closes at its open, so the simple estimate is zero while the range-based ones are
// not: Parkinson gives sqrt(ln(2) / 4) * sqrt(252), about 6.61.
TEST(OhlcPointVolatility, FlatBarGivesZerosAndAHighOfTwiceTheOpenGivesTheParkinsonClosedForm) {
    const std::vector<IntervalPrice> bars{bar(5.0, 5.0, 5.0, 5.0), bar(3.0, 6.0, 3.0, 3.0)};
    const double tau = 1.0 / 252.0;
    const OhlcPointEstimates e = ohlc_point_volatility(bars, std::vector<double>{tau, tau});
    for (const ChartSeries* s : {&e.simple_sigma, &e.parkinson_sigma, &e.garman_klass_sigma4, &e.garman_klass_sigma5}) {
        ASSERT_EQ(s->values.size(), 2u);
        EXPECT_EQ(s->first_valid, 0u);
        EXPECT_EQ(s->values[0], 0.0);
    }
    EXPECT_NEAR(e.parkinson_sigma.values[1], std::sqrt(std::log(2.0) / 4.0) / std::sqrt(tau), 1e-13);
    EXPECT_EQ(e.simple_sigma.values[1], 0.0);
    // u = ln 2, d = c = 0: Sigma4 = 0.511 ln(2)^2, Sigma5 = 0.5 ln(2)^2
    EXPECT_NEAR(e.garman_klass_sigma4.values[1], std::sqrt(0.511) * std::log(2.0) / std::sqrt(tau), 1e-13);
    EXPECT_NEAR(e.garman_klass_sigma5.values[1], std::sqrt(0.5) * std::log(2.0) / std::sqrt(tau), 1e-13);
}

TEST(OhlcPointVolatility, MatchesTheTextbookTermsPerBarAndWithOneFraction) {
    struct Row {
        double o, h, l, c, tau;
    };
    // The third bar closes at its high. The last has prices near 1e-200, whose squares would
    // underflow to zero, so it only works when prices enter as ratios.
    const Row rows[] = {{100.0, 104.0, 97.0, 102.5, 1.0 / 252}, {50.0, 50.5, 47.0, 47.2, 2.0 / 252},
                        {8.0, 9.0, 7.5, 9.0, 1.0 / 12}, {1e-200, 3e-200, 1e-200, 2e-200, 0.5}};
    std::vector<IntervalPrice> bars;
    std::vector<double> fractions;
    for (const Row& r : rows) {
        bars.push_back(bar(r.o, r.h, r.l, r.c));
        fractions.push_back(r.tau);
    }
    const OhlcPointEstimates e = ohlc_point_volatility(bars, fractions);
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const Row& r = rows[i];
        const Terms t = textbook_terms(r.o, r.h, r.l, r.c);
        // The absolute value keeps the root defined should a term come out below zero.
        const auto expected = [&](long double term) {
            return static_cast<double>(std::sqrt(std::fabs(term)) / std::sqrt(static_cast<long double>(r.tau)));
        };
        // The simple term rests on one log of a ratio near 1, where rounding leaves an absolute
        // error rather than a relative one; the added 1 allows for that.
        EXPECT_NEAR(e.simple_sigma.values[i], expected(t.simple), 1e-12 * (1 + expected(t.simple))) << i;
        EXPECT_NEAR(e.parkinson_sigma.values[i], expected(t.parkinson), 1e-12 * expected(t.parkinson)) << i;
        EXPECT_NEAR(e.garman_klass_sigma4.values[i], expected(t.sigma4), 1e-12 * expected(t.sigma4)) << i;
        EXPECT_NEAR(e.garman_klass_sigma5.values[i], expected(t.sigma5), 1e-12 * expected(t.sigma5)) << i;
    }
    // Exact equality is required: one shared fraction must give the same doubles as a vector that
    // repeats it.
    const OhlcPointEstimates one = ohlc_point_volatility_constant_fraction(bars, 0.25);
    const OhlcPointEstimates each = ohlc_point_volatility(bars, std::vector<double>(bars.size(), 0.25));
    EXPECT_EQ(one.simple_sigma.values, each.simple_sigma.values);
    EXPECT_EQ(one.parkinson_sigma.values, each.parkinson_sigma.values);
    EXPECT_EQ(one.garman_klass_sigma4.values, each.garman_klass_sigma4.values);
    EXPECT_EQ(one.garman_klass_sigma5.values, each.garman_klass_sigma5.values);
    EXPECT_TRUE(ohlc_point_volatility({}, {}).simple_sigma.values.empty());
}

// Each case that breaks two rules shows which is reported first. Fractions are all checked before
// the prices of any bar, since a logarithm needs prices above zero but a bar itself may hold
// others.
TEST(OhlcPointVolatility, ChecksLengthsThenEveryFractionThenEachBarsPrices) {
    const std::vector<IntervalPrice> good{bar(1.0, 1.0, 1.0, 1.0), bar(1.0, 1.0, 1.0, 1.0)};
    // valid IntervalPrice bars whose prices are not all positive
    const std::vector<IntervalPrice> zero_low{bar(1.0, 2.0, 0.0, 1.0)};
    const std::vector<IntervalPrice> negative_second{bar(1.0, 1.0, 1.0, 1.0), bar(-1.0, -1.0, -2.0, -2.0)};
    EXPECT_CORE_ERROR((void)ohlc_point_volatility(good, std::vector<double>{1.0}),
                      "OHLC and year-fraction lengths differ");
    EXPECT_CORE_ERROR((void)ohlc_point_volatility(good, std::vector<double>{0.0, 1.0}),
                      "invalid year fraction at index 0");
    EXPECT_CORE_ERROR((void)ohlc_point_volatility(good, std::vector<double>{1.0, INF}),
                      "invalid year fraction at index 1");
    EXPECT_CORE_ERROR((void)ohlc_point_volatility(zero_low, std::vector<double>{1.0}), "invalid OHLC price at index 0");
    // Bar 1 has negative prices and a NaN fraction, and the fraction wins. The next call repeats
    // the bars with a valid fraction, and the price error appears.
    EXPECT_CORE_ERROR((void)ohlc_point_volatility(negative_second, std::vector<double>{1.0, NaN}),
                      "invalid year fraction at index 1");
    EXPECT_CORE_ERROR((void)ohlc_point_volatility_constant_fraction(negative_second, 1.0),
                      "invalid OHLC price at index 1");
    // The shared fraction has its own message without an index, and it is reported ahead of the
    // zero low.
    for (const double f : {0.0, -1.0, NaN, INF})
        EXPECT_CORE_ERROR((void)ohlc_point_volatility_constant_fraction(zero_low, f),
                          "year fraction must be positive and finite");
}

// Element i is |ln(close[i] / close[i - 1])| / sqrt(fraction[i]), so index 0 has no estimate. A
// single close gives first_valid 1, its own length, and its NaN fraction does no harm; an empty
// series gives 0.
TEST(SimpleLocalVolatility, AbsoluteLogReturnsOverTheRootOfEachIntervalsFraction) {
    const ChartSeries one = simple_local_volatility(std::vector<double>{42.0}, std::vector<double>{NaN});
    EXPECT_EQ(one.values, std::vector<double>{0.0});
    EXPECT_EQ(one.first_valid, 1u);
    const ChartSeries none = simple_local_volatility_constant_fraction({}, 1.0);
    EXPECT_TRUE(none.values.empty());
    EXPECT_EQ(none.first_valid, 0u);

    // the fraction at index 0 is never read, even when invalid
    const std::vector<double> close{100.0, 110.0, 99.0};
    const ChartSeries s = simple_local_volatility(close, std::vector<double>{0.0, 0.25, 0.04});
    EXPECT_EQ(s.first_valid, 1u);
    EXPECT_EQ(s.values[0], 0.0);
    // Index 1 divides ln(1.1) by sqrt(0.25) = 0.5, about 0.191. Index 2 is a fall from 110 to 99,
    // so the sign is dropped: 0.1054 / 0.2, about 0.527.
    EXPECT_NEAR(s.values[1], std::log(1.1) / 0.5, 1e-15);
    EXPECT_NEAR(s.values[2], std::log(110.0 / 99.0) / 0.2, 1e-14);
    const ChartSeries c = simple_local_volatility_constant_fraction(close, 0.25);
    EXPECT_EQ(c.values[1], s.values[1]);

    // quotients that overflow or underflow fall back to ln x - ln y
    const ChartSeries extreme =
        simple_local_volatility_constant_fraction(std::vector<double>{1e-300, 1e300, 1e-300}, 1.0);
    // The direct quotients would be 1e600 and 1e-600, neither a nonzero finite double. The
    // difference of logs is 600 ln 10, about 1381.6, and is the same in both directions because of
    // the absolute value.
    const double span = std::log(1e300) - std::log(1e-300);
    EXPECT_NEAR(extreme.values[1], span, 1e-12 * span);
    EXPECT_NEAR(extreme.values[2], span, 1e-12 * span);
}

TEST(SimpleLocalVolatility, ChecksLengthsThenFractionsThenCloses) {
    const std::vector<double> bad_close{1.0, 0.0, 1.0};
    EXPECT_CORE_ERROR((void)simple_local_volatility(bad_close, std::vector<double>{1.0}),
                      "close and year-fraction lengths differ");
    // The bad fraction sits at index 2 and the bad close at index 1, so the order follows the kind
    // of check and not the index.
    EXPECT_CORE_ERROR((void)simple_local_volatility(bad_close, std::vector<double>{1.0, 1.0, -1.0}),
                      "invalid year fraction at index 2");
    EXPECT_CORE_ERROR((void)simple_local_volatility(bad_close, std::vector<double>{1.0, 1.0, 1.0}),
                      "invalid close at index 1");
    // A lone close produces no return, but it is still validated.
    EXPECT_CORE_ERROR((void)simple_local_volatility_constant_fraction(std::vector<double>{INF}, 1.0),
                      "invalid close at index 0");
    EXPECT_CORE_ERROR((void)simple_local_volatility_constant_fraction(bad_close, 0.0),
                      "year fraction must be positive and finite");
}

// The variance is g^2 a / f + term (1 - a) / (1 - f), where g is the log of the open over the
// previous close, f the overnight fraction and a the weight of the overnight part. For bar 1 and
// the simple term, g is about 0.00990 and k about 0.00491, so the variance is near 1.806e-4 and
// the result is sqrt(1.806e-4 * 252), about 0.213.
TEST(OhlcOvernightVolatility, CombinesTheOvernightReturnWithEachIntradayTerm) {
    const std::vector<IntervalPrice> bars{bar(100.0, 101.0, 99.0, 100.5), bar(101.5, 103.0, 100.8, 102.0),
                                          bar(101.0, 101.5, 98.0, 99.0)};
    const double f = 0.3, tau = 1.0 / 252;
    // the fraction at index 0 is never read
    const OhlcOvernightEstimates e = ohlc_overnight_volatility(bars, std::vector<double>{-5.0, tau, tau}, f);
    const OhlcOvernightEstimates c = ohlc_overnight_volatility_constant_fraction(bars, tau, f);
    for (const ChartSeries* s : {&e.garman_klass_sigma1, &e.garman_klass_sigma3, &e.garman_klass_sigma6}) {
        EXPECT_EQ(s->first_valid, 1u);
        EXPECT_EQ(s->values[0], 0.0);
    }
    EXPECT_EQ(e.garman_klass_sigma1.values, c.garman_klass_sigma1.values);
    EXPECT_EQ(e.garman_klass_sigma6.values, c.garman_klass_sigma6.values);
    for (std::size_t i = 1; i < bars.size(); ++i) {
        const IntervalPrice& b = bars[i];
        const long double g = std::log(static_cast<long double>(b.open()) / bars[i - 1].close());
        const Terms t = textbook_terms(b.open(), b.high(), b.low(), b.close());
        const auto expected = [&](long double term, long double a) {
            return static_cast<double>(std::sqrt(g * g * a / f + term * (1 - a) / (1 - f)) /
                                       std::sqrt(static_cast<long double>(tau)));
        };
        // Each estimate pairs its own intraday term with its own weight: 0.5 with the simple term,
        // 0.17 with Parkinson and 0.012 with sigma4. Swapping a weight would change the result.
        const double s1 = expected(t.simple, 0.5L), s3 = expected(t.parkinson, 0.17L), s6 = expected(t.sigma4, 0.012L);
        EXPECT_NEAR(e.garman_klass_sigma1.values[i], s1, 1e-12 * s1) << i;
        EXPECT_NEAR(e.garman_klass_sigma3.values[i], s3, 1e-12 * s3) << i;
        EXPECT_NEAR(e.garman_klass_sigma6.values[i], s6, 1e-12 * s6) << i;
    }
    const OhlcOvernightEstimates empty = ohlc_overnight_volatility({}, {}, 0.5);
    EXPECT_TRUE(empty.garman_klass_sigma1.values.empty());
    EXPECT_EQ(empty.garman_klass_sigma1.first_valid, 0u);
}

TEST(OhlcOvernightVolatility, ChecksLengthsThenFractionsThenTheOvernightFractionThenEachBar) {
    // Bar 0 has a zero open and low, so each error below that is not about prices also shows that
    // its check runs before the price check.
    const std::vector<IntervalPrice> bars{bar(0.0, 1.0, 0.0, 1.0), bar(1.0, 1.0, 1.0, 1.0)};
    const std::vector<double> fractions{1.0, 1.0};
    for (const double f : {0.0, 1.0, -0.5, 1.5, NaN, INF}) {
        EXPECT_CORE_ERROR((void)ohlc_overnight_volatility(bars, fractions, f),
                          "overnight fraction must be finite and between zero and one");
        EXPECT_CORE_ERROR((void)ohlc_overnight_volatility_constant_fraction(bars, 1.0, f),
                          "overnight fraction must be finite and between zero and one");
    }
    // The overnight fraction is 0.0 in this call and the next two, which is invalid too; lengths
    // and year fractions are reported ahead of it.
    EXPECT_CORE_ERROR((void)ohlc_overnight_volatility(bars, std::vector<double>{1.0}, 0.0),
                      "OHLC and year-fraction lengths differ");
    EXPECT_CORE_ERROR((void)ohlc_overnight_volatility(bars, std::vector<double>{1.0, 0.0}, 0.0),
                      "invalid year fraction at index 1");
    EXPECT_CORE_ERROR((void)ohlc_overnight_volatility_constant_fraction(bars, NaN, 0.0),
                      "year fraction must be positive and finite");
    // bar 0 has no estimate, but its prices are still checked
    EXPECT_CORE_ERROR((void)ohlc_overnight_volatility(bars, fractions, 0.5), "invalid OHLC price at index 0");
}

TEST(OvernightVolatility, AnOverflowingVarianceIsAssembledFromSquareRoots) {
    // g^2 a / f overflows for a subnormal overnight fraction; the estimate is
    // representable all the same.
    const double g = 2.0, b = 0.5, f = 1e-310, tau = 1.0;
    // Confirms the premise: 2 / 1e-310 is 2e310, past the double range, although its root is only
    // about 1.41e155.
    ASSERT_FALSE(std::isfinite((g * (g * 0.5)) / f));
    const double v = detail::overnight_volatility(3, g, b, 0.5, f, tau);
    // The intraday weight is divided by 1 - f, which rounds to 1 here and is left out. The
    // reference relies on long double having a wider range than double, since 2e310 must stay
    // finite.
    const long double expected = std::sqrt(static_cast<long double>(g) * g * 0.5L / f + b * 0.5L);
    EXPECT_NEAR(v, static_cast<double>(expected), 1e-12 * v);

    // through the public estimator: prices far apart and a subnormal fraction
    const std::vector<IntervalPrice> bars{bar(1e-300, 1e-300, 1e-300, 1e-300), bar(1e300, 1e300, 1e300, 1e300)};
    const OhlcOvernightEstimates e = ohlc_overnight_volatility_constant_fraction(bars, 1.0, 1e-303);
    const double span = std::log(1e300) - std::log(1e-300);
    // Separate roots keep this reference in range; dividing the squared span by 1e-303 first would
    // give infinity.
    const double sigma1 = span * std::sqrt(0.5) / std::sqrt(1e-303);
    EXPECT_TRUE(std::isfinite(e.garman_klass_sigma1.values[1]));
    EXPECT_NEAR(e.garman_klass_sigma1.values[1], sigma1, 1e-12 * sigma1);

    // a negative intraday term larger than the overnight part has no root
    EXPECT_CORE_ERROR((void)detail::overnight_volatility(7, 0.0, -1.0, 0.012, 0.5, 1.0),
                      "negative overnight variance at index 7");
    // The overnight part reaches 1.2e298 but the intraday part is about -9.9e307, so the sum is
    // still negative.
    EXPECT_CORE_ERROR((void)detail::overnight_volatility(8, 1.0, -1e308, 0.012, 1e-300, 1.0),
                      "negative overnight variance at index 8");
    // overflow with a negative term that the overnight part outweighs
    const double net = detail::overnight_volatility(9, 1e200, -1.0, 0.5, 0.5, 1.0);
    EXPECT_NEAR(net, 1e200, 1e-12 * 1e200);
    // a representable sigma that the year fraction pushes past the range
    EXPECT_CORE_ERROR((void)detail::overnight_volatility(2, 1e200, 0.0, 0.5, 1e-300, 1e-300),
                      "nonfinite overnight volatility at index 2");
}

// The first output index is first_valid + window = 1 + 3 = 4. Its window is indices 1 to 3, so the
// value at 4 itself is not used: with 0.2, 0.3 and 0.1 the result is sqrt(0.14 / 3 - 0.36 / 12),
// about 0.129.
TEST(ConstantVolatility, UsesThePrecedingWindowFromTheFirstValidValue) {
    ChartSeries input{{0.0, 0.2, 0.3, 0.1, 0.5, 0.4, -0.2}, 1};
    const ChartSeries out = constant_volatility(input, 3);
    EXPECT_EQ(out.first_valid, 4u);
    ASSERT_EQ(out.values.size(), 7u);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(out.values[i], 0.0);
    // sqrt(sum x^2 / w - (sum x)^2 / (w (w + 1))) over the window before i
    for (std::size_t i = 4; i < 7; ++i) {
        double s = 0.0, s2 = 0.0;
        for (std::size_t j = i - 3; j < i; ++j) {
            s += input.values[j];
            s2 += input.values[j] * input.values[j];
        }
        EXPECT_NEAR(out.values[i], std::sqrt(s2 / 3.0 - s * s / 12.0), 1e-15) << i;
    }

    // w equal values v give |v| / sqrt(w + 1)
    for (const double v : {0.25, -3.0, 1e300, 1e-300}) {
        const ChartSeries flat = constant_volatility(ChartSeries{chart::ChartValues(6, v), 0}, 5);
        EXPECT_EQ(flat.first_valid, 5u);
        EXPECT_NEAR(flat.values[5], std::fabs(v) / std::sqrt(6.0), 1e-15 * std::fabs(v)) << v;
    }
    // a zero window stays 0.0; values before first_valid are never read
    const ChartSeries zeros = constant_volatility(ChartSeries{{NaN, 0.0, 0.0, 1.0}, 1}, 2);
    EXPECT_EQ(zeros.values, (std::vector<double>{0.0, 0.0, 0.0, 0.0}));
    EXPECT_EQ(zeros.first_valid, 3u);
    // a window beyond the data: nothing is valid, and the start saturates
    const ChartSeries wide = constant_volatility(input, SIZE_MAX);
    EXPECT_EQ(wide.first_valid, 7u);
    EXPECT_EQ(wide.values, std::vector<double>(7, 0.0));
    EXPECT_EQ(input.values.size(), 7u);
}

// Values from first_valid onward are checked even where no window uses them: the infinity sits in
// a series too short for a window of 5, and the NaN is the last value, which a preceding window
// never reaches.
TEST(ConstantVolatility, ChecksTheWindowTheFirstValidIndexAndTheValues) {
    EXPECT_CORE_ERROR((void)constant_volatility(ChartSeries{{0.1}, 0}, 0), "volatility window must be positive");
    EXPECT_CORE_ERROR((void)constant_volatility(ChartSeries{{0.1}, 2}, 1), "invalid first-valid index");
    EXPECT_CORE_ERROR((void)constant_volatility(ChartSeries{{0.1, 0.2, INF}, 1}, 5), "invalid volatility at index 2");
    EXPECT_CORE_ERROR((void)constant_volatility(ChartSeries{{0.1, NaN}, 0}, 1), "invalid volatility at index 1");
    // Negative inputs are accepted because they enter squared: with a window of 1 the result is
    // sqrt(0.01 - 0.01 / 2) = 0.1 / sqrt(2).
    const ChartSeries negative = constant_volatility(ChartSeries{{-0.1, -0.1}, 0}, 1);
    EXPECT_NEAR(negative.values[1], 0.1 / std::sqrt(2.0), 1e-16);
}

}  // namespace volatility_estimators_test
}  // namespace orvane::chart
