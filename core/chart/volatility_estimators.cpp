/*
 * Turns closes and OHLC bars into annualized volatility series by taking log price ratios and
 * dividing their magnitude by the square root of a year fraction. The public functions check
 * lengths and fractions first, then hand a small fraction functor to one of three templates, so
 * the per-bar and constant variants share one loop. The templates validate prices themselves and
 * rely on the detail helpers for logs, single-bar variance terms and the overnight blend. The
 * rolling estimate stands apart: it works on an already computed series and applies no year
 * fraction of its own.
 */
#include "core/chart/volatility_estimators.hpp"

#include <cmath>
#include <cstdint>

#include "core/error.hpp"

namespace orvane::chart {

namespace volatility_detail {

constexpr double FOUR_LN_2 = 2.772588722239781;
constexpr double SIGMA5_C = -0.3862943611198906;  // -(2 ln 2 - 1)

// NaN fails the first comparison and infinity the second, so both are rejected along with zero and
// negatives.
bool positive_finite(double x) noexcept { return x > 0.0 && std::isfinite(x); }

void check_year_fraction(double year_fraction) {
    ORV_REQUIRE(positive_finite(year_fraction), "year fraction must be positive and finite");
}

// Checks year_fractions[from ..] one by one.
void check_year_fractions(std::span<const double> year_fractions, std::size_t from) {
    // Entries before `from` are not looked at: estimators that need a preceding close pass 1, so
    // their slot 0 may hold anything, even NaN.
    for (std::size_t i = from; i < year_fractions.size(); ++i)
        ORV_REQUIRE(positive_finite(year_fractions[i]), "invalid year fraction at index {}", i);
}

void check_overnight_fraction(double f) {
    ORV_REQUIRE(std::isfinite(f) && f > 0.0 && f < 1.0, "overnight fraction must be finite and between zero and one");
}

// The fraction of bar i: one per bar, or one for all.
struct PerBar {
    // A view of the caller's array, indexed without a bounds check; the callers compare lengths
    // before building it.
    std::span<const double> fractions;
    double operator()(std::size_t i) const noexcept { return fractions[i]; }
};
struct Constant {
    double fraction;
    double operator()(std::size_t) const noexcept { return fraction; }
};

template <class Fraction>
ChartSeries local_volatility(std::span<const double> close, Fraction fraction) {
    // All closes are checked before the first ratio, so a bad close late in the series is reported
    // ahead of a nonfinite result at an earlier index.
    for (std::size_t i = 0; i < close.size(); ++i)
        ORV_REQUIRE(positive_finite(close[i]), "invalid close at index {}", i);
    const std::size_t n = close.size();
    ChartSeries out = ChartSeries::zeroed(n, 1);
    for (std::size_t j = 1; j < n; ++j) {
        // Closes 100 then 110 with a fraction of 0.25 give |ln 1.1| / 0.5 = 0.0953 / 0.5, about
        // 0.191.
        const double v = std::fabs(detail::log_ratio(close[j], close[j - 1])) / std::sqrt(fraction(j));
        ORV_REQUIRE(std::isfinite(v), "nonfinite local volatility at index {}", j);
        out.values[j] = v;
    }
    return out;
}

template <class Fraction>
OhlcPointEstimates point_volatility(std::span<const IntervalPrice> bars, Fraction fraction) {
    const std::size_t n = bars.size();
    OhlcPointEstimates out{ChartSeries::zeroed(n, 0), ChartSeries::zeroed(n, 0), ChartSeries::zeroed(n, 0),
                           ChartSeries::zeroed(n, 0)};
    for (std::size_t i = 0; i < n; ++i) {
        // Validation happens bar by bar here, so the first failing bar is reported whether its
        // prices or its estimate are at fault.
        const detail::OhlcPointTerms t = detail::ohlc_point_terms(bars[i], i);
        const double root_tau = std::sqrt(fraction(i));
        // Terms and destination series are paired by position, so the two arrays must keep the
        // same order.
        const double terms[4] = {t.simple, t.parkinson, t.sigma4, t.sigma5};
        ChartSeries* series[4] = {&out.simple_sigma, &out.parkinson_sigma, &out.garman_klass_sigma4,
                                  &out.garman_klass_sigma5};
        for (int k = 0; k < 4; ++k) {
            // Sigma4 and Sigma5 may be negative for one bar: the estimate uses
            // the magnitude.
            const double sigma = std::sqrt(std::fabs(terms[k])) / root_tau;
            ORV_REQUIRE(std::isfinite(sigma), "nonfinite OHLC point volatility at index {}", i);
            series[k]->values[i] = sigma;
        }
    }
    return out;
}

template <class Fraction>
OhlcOvernightEstimates overnight_estimates(std::span<const IntervalPrice> bars, Fraction fraction, double f) {
    const std::size_t n = bars.size();
    OhlcOvernightEstimates out{ChartSeries::zeroed(n, 1), ChartSeries::zeroed(n, 1), ChartSeries::zeroed(n, 1)};
    // Returns before bars[0] is touched on empty input.
    if (n == 0) return out;
    (void)detail::ohlc_point_terms(bars[0], 0);  // bar 0 is validated but has no estimate
    for (std::size_t i = 1; i < n; ++i) {
        const detail::OhlcPointTerms t = detail::ohlc_point_terms(bars[i], i);
        // The preceding close was validated by the previous iteration, or by the bar 0 check for i
        // = 1, so both arguments are positive and finite.
        const double g = detail::log_ratio(bars[i].open(), bars[i - 1].close());
        const double tau = fraction(i);
        // The fourth argument is the weight of the overnight part; the intraday term gets the
        // remainder, so 0.17 leaves 0.83 for the Parkinson term.
        out.garman_klass_sigma1.values[i] = detail::overnight_volatility(i, g, t.simple, 0.5, f, tau);
        out.garman_klass_sigma3.values[i] = detail::overnight_volatility(i, g, t.parkinson, 0.17, f, tau);
        out.garman_klass_sigma6.values[i] = detail::overnight_volatility(i, g, t.sigma4, 0.012, f, tau);
    }
    return out;
}

}  // namespace volatility_detail

namespace detail {

double log_ratio(double x, double y) noexcept {
    const double q = x / y;
    // One log of the quotient avoids cancellation between two nearly equal logs. For 1e300 and
    // 1e-300 the quotient overflows, and the difference of logs still gives about 1381.6.
    if (q > 0.0 && std::isfinite(q)) return std::log(q);
    return std::log(x) - std::log(y);
}

OhlcPointTerms ohlc_point_terms(const IntervalPrice& bar, std::size_t index) {
    using volatility_detail::positive_finite;
    const double o = bar.open(), h = bar.high(), l = bar.low(), c = bar.close();
    ORV_REQUIRE(positive_finite(o) && positive_finite(h) && positive_finite(l) && positive_finite(c),
                "invalid OHLC price at index {}", index);
    // High, low and close are measured as logs relative to the open, so u - d equals ln(high/low).
    // Open 100, high 110, low 95 and close 105 give u = 0.0953, d = -0.0513, k = 0.0488 and range
    // = 0.1466, hence a Parkinson term of about 0.00775.
    const double u = log_ratio(h, o);
    const double d = log_ratio(l, o);
    const double k = log_ratio(c, o);
    const double range = u - d;
    OhlcPointTerms t;
    t.simple = k * k;
    t.parkinson = range * range / volatility_detail::FOUR_LN_2;
    t.sigma4 = (range * 0.511) * range - ((u + d) * k - (u + u) * d) * 0.019 + (-0.383 * k) * k;
    t.sigma5 = (0.5 * range) * range + (volatility_detail::SIGMA5_C * k) * k;
    return t;
}

double overnight_volatility(std::size_t index, double g, double b, double a, double f, double tau) {
    // With g = 0.02, b = 0.0004, a = 0.5 and f = 0.25 this is 0.0008 + 0.000267; at tau = 0.25 the
    // result is about 0.0653.
    const double variance = (g * (g * a)) / f + (b * (1.0 - a)) / (1.0 - f);
    double sigma;
    if (std::isfinite(variance)) {
        ORV_REQUIRE(!(variance < 0.0), "negative overnight variance at index {}", index);
        sigma = std::sqrt(variance);
    } else {
        // The variance overflowed: assemble the estimate from square roots,
        // which stay representable when the annualized result is.
        const double sigma_o = (std::fabs(g) * std::sqrt(a)) / std::sqrt(f);
        const double sigma_b = (std::sqrt(std::fabs(b)) * std::sqrt(1.0 - a)) / std::sqrt(1.0 - f);
        if (b < 0.0) {
            // The square roots are compared in place of the variances, giving the same sign test
            // as the finite branch. Passing it keeps the ratio at or below one, so the root below
            // has no negative argument.
            ORV_REQUIRE(!(sigma_o < sigma_b), "negative overnight variance at index {}", index);
            const double ratio = sigma_b / sigma_o;
            // Equals sqrt(sigma_o^2 - sigma_b^2) with sigma_o factored out, so neither large value
            // is squared.
            sigma = sigma_o * std::sqrt(1.0 - ratio * ratio);
        } else {
            // hypot adds the two parts in quadrature without overflowing in the intermediate
            // squares.
            sigma = std::hypot(sigma_o, sigma_b);
        }
    }
    const double v = sigma / std::sqrt(tau);
    ORV_REQUIRE(std::isfinite(v), "nonfinite overnight volatility at index {}", index);
    return v;
}

}  // namespace detail

ChartSeries simple_local_volatility(std::span<const double> close, std::span<const double> year_fractions) {
    ORV_REQUIRE(close.size() == year_fractions.size(), "close and year-fraction lengths differ");
    // Starts at 1 because fraction j covers the interval ending at close j, and the first close
    // ends none.
    volatility_detail::check_year_fractions(year_fractions, 1);
    return volatility_detail::local_volatility(close, volatility_detail::PerBar{year_fractions});
}

ChartSeries simple_local_volatility_constant_fraction(std::span<const double> close, double year_fraction) {
    volatility_detail::check_year_fraction(year_fraction);
    return volatility_detail::local_volatility(close, volatility_detail::Constant{year_fraction});
}

OhlcPointEstimates ohlc_point_volatility(std::span<const IntervalPrice> bars, std::span<const double> year_fractions) {
    ORV_REQUIRE(bars.size() == year_fractions.size(), "OHLC and year-fraction lengths differ");
    // Starts at 0 because a range estimate uses only its own bar, so the first fraction is read
    // too.
    volatility_detail::check_year_fractions(year_fractions, 0);
    return volatility_detail::point_volatility(bars, volatility_detail::PerBar{year_fractions});
}

OhlcPointEstimates ohlc_point_volatility_constant_fraction(std::span<const IntervalPrice> bars,
                                                           double year_fraction) {
    volatility_detail::check_year_fraction(year_fraction);
    return volatility_detail::point_volatility(bars, volatility_detail::Constant{year_fraction});
}

OhlcOvernightEstimates ohlc_overnight_volatility(std::span<const IntervalPrice> bars,
                                                 std::span<const double> year_fractions, double overnight_fraction) {
    ORV_REQUIRE(bars.size() == year_fractions.size(), "OHLC and year-fraction lengths differ");
    volatility_detail::check_year_fractions(year_fractions, 1);
    volatility_detail::check_overnight_fraction(overnight_fraction);
    return volatility_detail::overnight_estimates(bars, volatility_detail::PerBar{year_fractions},
                                                  overnight_fraction);
}

OhlcOvernightEstimates ohlc_overnight_volatility_constant_fraction(std::span<const IntervalPrice> bars,
                                                                   double year_fraction, double overnight_fraction) {
    volatility_detail::check_year_fraction(year_fraction);
    volatility_detail::check_overnight_fraction(overnight_fraction);
    return volatility_detail::overnight_estimates(bars, volatility_detail::Constant{year_fraction},
                                                  overnight_fraction);
}

ChartSeries constant_volatility(const ChartSeries& input, std::size_t window) {
    ORV_REQUIRE(window > 0, "volatility window must be positive");
    const std::span<const double> u = input.values;
    const std::size_t n = u.size();
    const std::size_t s = input.first_valid;
    ORV_REQUIRE(s <= n, "invalid first-valid index");
    // Slots before first_valid are neither checked nor used by any window.
    for (std::size_t i = s; i < n; ++i) ORV_REQUIRE(std::isfinite(u[i]), "invalid volatility at index {}", i);

    // Saturates because a wrapped sum could give a small start, and i - window would then
    // underflow. With s = 1 and window = 3 the first output is index 4, built from values 1 to 3.
    const std::size_t start = window > SIZE_MAX - s ? SIZE_MAX : s + window;
    ChartSeries out = ChartSeries::zeroed(n, start);
    const double w = static_cast<double>(window);
    for (std::size_t i = start; i < n; ++i) {
        const std::span<const double> values = u.subspan(i - window, window);
        double k = 0.0;
        for (const double x : values) k = std::fmax(k, std::fabs(x));
        // An all-zero window keeps the 0.0 already stored and avoids dividing by zero in the
        // scaling.
        if (k == 0.0) continue;
        // Welford over values scaled by the largest magnitude: no square of a
        // raw value can overflow.
        double mean = 0.0, m2 = 0.0, count = 0.0;
        for (const double x : values) {
            const double y = x / k;
            count += 1.0;
            const double delta = y - mean;
            mean = mean + delta / count;
            m2 = m2 + delta * (y - mean);
        }
        // Combines the squared mean over w + 1 with the population variance, then undoes the
        // scaling. Values 0.1 and 0.3 scale to 1/3 and 1, so mean = 2/3 and m2 = 2/9; the root of
        // 0.1481 + 0.1111 times 0.3 is about 0.153.
        const double sigma = k * std::sqrt(mean * mean / (w + 1.0) + std::fmax(m2 / w, 0.0));
        ORV_REQUIRE(std::isfinite(sigma), "nonfinite constant volatility at index {}", i);
        out.values[i] = sigma;
    }
    return out;
}

}  // namespace orvane::chart
