/*
 * Builds a grid of total variance from a matrix of volatilities and answers queries by bilinear
 * interpolation in time and strike. The factory does the checks and the conversion once, after
 * which the grid is only read. A query first settles the strike by the rule for its end of the
 * grid, then the time, so holding volatility flat past the last expiry uses the adjusted strike.
 * Volatility is always recovered from variance.
 */
#include "core/termstructures/volatility/black_variance_surface.hpp"

#include <cmath>
#include <utility>
#include <vector>

#include "core/error.hpp"

namespace orvane {

std::shared_ptr<BlackVarianceSurface> BlackVarianceSurface::with_strike_extrapolation(
    Date reference_date, std::optional<Calendar> calendar, std::span<const Date> dates, std::span<const Real> strikes,
    const Matrix& black_vol_matrix, DayCounter day_counter, StrikeExtrapolation lower_extrapolation,
    StrikeExtrapolation upper_extrapolation) {
    // Columns are dates and rows are strikes; these two checks keep the matrix reads in the loop
    // below within bounds.
    ORV_REQUIRE(dates.size() == black_vol_matrix.columns(), "mismatch between date vector and vol matrix columns");
    ORV_REQUIRE(strikes.size() == black_vol_matrix.rows(),
                "mismatch between money-strike vector and vol matrix rows");
    // Must precede the reads of dates[0] and dates.back().
    ORV_REQUIRE(!dates.empty(), "no dates given");
    ORV_REQUIRE(dates[0] >= reference_date, "cannot have dates[0] < referenceDate");

    // The calendar is moved but day_counter is not, because the loop below still calls it.
    TermStructureBase base =
        TermStructureBase::with_reference_date(reference_date, std::move(calendar), day_counter);
    // Refuses a null reference date, which no year fraction could start from.
    const Date reference = base.reference_date();

    // Column 0 is the reference date, where every variance is 0.
    std::vector<Real> times(dates.size() + 1);
    // One row per strike, filled with zeros. The loop starts at j = 1, so column 0 keeps its
    // zeros, and matrix column j - 1 lands in grid column j.
    std::vector<std::vector<Real>> variances(strikes.size(), std::vector<Real>(dates.size() + 1, 0.0));
    times[0] = 0.0;
    for (std::size_t j = 1; j <= dates.size(); ++j) {
        const Real t = day_counter.year_fraction(reference, dates[j - 1]);
        // times[0] is 0, so a first date equal to the reference date passes the earlier check but
        // fails here.
        ORV_REQUIRE(!std::isnan(t) && t > times[j - 1], "dates must be sorted unique!");
        times[j] = t;
        for (std::size_t k = 0; k < strikes.size(); ++k) {
            const Real vol = black_vol_matrix(k, j - 1);
            // A volatility of 0.25 at t = 2 is stored as 0.25 * 0.5 = 0.125.
            variances[k][j] = vol * (vol * t);
        }
    }
    // The grid's own checks: two strikes at least, increasing and finite, and
    // finite variances. The interpolation never extrapolates by itself.
    BilinearInterpolation interpolation(std::move(times), std::vector<Real>(strikes.begin(), strikes.end()),
                                        variances);
    return std::make_shared<BlackVarianceSurface>(Key(), std::move(base), std::move(interpolation), dates.back(),
                                                  lower_extrapolation, upper_extrapolation);
}

std::shared_ptr<BlackVarianceSurface> BlackVarianceSurface::make(Date reference_date,
                                                                 std::optional<Calendar> calendar,
                                                                 std::span<const Date> dates,
                                                                 std::span<const Real> strikes,
                                                                 const Matrix& black_vol_matrix,
                                                                 DayCounter day_counter) {
    return with_strike_extrapolation(reference_date, std::move(calendar), dates, strikes, black_vol_matrix,
                                     std::move(day_counter), StrikeExtrapolation::Interpolator,
                                     StrikeExtrapolation::Interpolator);
}

BlackVarianceSurface::BlackVarianceSurface(Key, TermStructureBase base, BilinearInterpolation interpolation,
                                           Date max_date, StrikeExtrapolation lower_extrapolation,
                                           StrikeExtrapolation upper_extrapolation)
    : base_(std::move(base)),
      interpolation_(std::move(interpolation)),
      max_date_(max_date),
      lower_extrapolation_(lower_extrapolation),
      upper_extrapolation_(upper_extrapolation) {}

Real BlackVarianceSurface::black_variance_impl(Real t, Real strike) const {
    // Returns before the strike is looked at, so even a strike the interpolation would refuse gets
    // 0 here.
    if (t == 0.0) return 0.0;
    // With strikes from 90 to 110, a strike of 80 is read at 90 under Flat and stays 80 under
    // Interpolator. A NaN strike fails both comparisons and reaches the interpolation unchanged.
    if (strike < interpolation_.y_min() && lower_extrapolation_ == StrikeExtrapolation::Flat)
        strike = interpolation_.y_min();
    else if (strike > interpolation_.y_max() && upper_extrapolation_ == StrikeExtrapolation::Flat)
        strike = interpolation_.y_max();
    const Real last = interpolation_.x_max();
    // The last time itself belongs to the grid. Past it variance scales with time: 0.08 at a last
    // time of 2 becomes 3 * 0.08 / 2 = 0.12 at t = 3.
    if (t <= last) return interpolation_.value(t, strike);
    // The volatility of the last expiry held flat.
    return (t * interpolation_.value(last, strike)) / last;
}

Real BlackVarianceSurface::black_vol_impl(Real t, Real strike) const {
    // At t = 0 the variance is 0 and the quotient would be 0 / 0. The small step stays in the
    // first time strip, where variance is proportional to time, so the result is the first
    // expiry's volatility at that strike.
    const Real time = t == 0.0 ? SMALL_TIME : t;
    return std::sqrt(black_variance_impl(time, strike) / time);
}

}  // namespace orvane
