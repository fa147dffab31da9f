// ns per Black variance query on a 10-date by 15-strike variance surface and
// per local volatility on a local-volatility curve, with GSL's bilinear
// gsl_interp2d_eval and a forward difference of two linear gsl_interp_eval
// calls beside them when GSL is found: the same variance nodes (the zero
// column at the reference date included), the same query points, the same
// timing harness.
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "bench/bench_support.hpp"
#include "core/math/matrix.hpp"
#include "core/patterns/handle.hpp"
#include "core/termstructures/volatility/black_variance_curve.hpp"
#include "core/termstructures/volatility/black_variance_surface.hpp"
#include "core/termstructures/volatility/local_vol_curve.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"

#ifdef ORVANE_HAVE_GSL
#include <gsl/gsl_errno.h>
#include <gsl/gsl_interp.h>
#include <gsl/gsl_interp2d.h>
#endif

using namespace orvane;

namespace {

// Samples one analytic smile on a grid, builds a variance surface from it and then a variance
// curve from its slice at strike 1, and times point queries on each through bench::time_each.
// queries() supplies the points for both halves; the curve half pins the strike at 1. When GSL is
// compiled in, it interpolates copies of the nodes that the orvane objects report, and the values
// of the two sides are compared after the timing. The GSL objects of both halves are freed
// together at the end.
struct Query {
    double t;
    double strike;
};

// Pseudo-random points so that no branch predictor learns the cell.
std::vector<Query> queries(double t_max, double k_min, double k_max, std::size_t n) {
    std::vector<Query> out(n);
    // The fixed seed gives the same points in every run, so figures from different runs stay
    // comparable.
    unsigned state = 12345u;
    const auto next = [&state] {
        // The wrap of unsigned arithmetic serves as the modulus of this linear congruential
        // generator; a signed state would overflow with undefined behaviour.
        state = state * 1664525u + 1013904223u;
        // Dropping the low 8 bits, the least random ones of such a generator, leaves 24 bits (for
        // a 32-bit unsigned). Divided by 2^24 = 16777216 they give a value from 0 up to but not
        // including 1, so t stays short of t_max.
        return static_cast<double>(state >> 8) / 16777216.0;
    };
    for (auto& q : out) {
        // Each point takes two draws, time first; swapping the two statements would change the
        // whole sample.
        q.t = t_max * next();
        q.strike = k_min + (k_max - k_min) * next();
    }
    return out;
}

// Lowest at k = 1: there t = 1 gives 0.18 + 0.0074 = 0.1874, and k = 0.6 adds 0.25 * 0.16 = 0.04.
// The time term decays slowly enough that the total variance vol^2 * t still rises with t at every
// strike, which keeps the difference under the square root in gsl_local positive.
double smile_vol(double t, double k) { return 0.18 + 0.25 * (k - 1.0) * (k - 1.0) + 0.02 * std::exp(-t); }

}  // namespace

int main() {
    const Date today(15, Month::June, 2024);
    const DayCounter dc = Actual365Fixed::make();
    const std::vector<int> days{30, 61, 91, 182, 273, 365, 547, 730, 1095, 1825};
    std::vector<Date> dates;
    for (int d : days) dates.push_back(today + d);
    std::vector<double> strikes;
    // Runs from 0.6 to 1.3, with 1.0 at k = 8.
    for (int k = 0; k < 15; ++k) strikes.push_back(0.6 + 0.05 * k);

    // Rows are strikes and columns are dates, without a column for the reference date.
    Matrix vols = Matrix::with_size(strikes.size(), dates.size());
    for (std::size_t k = 0; k < strikes.size(); ++k)
        for (std::size_t j = 0; j < dates.size(); ++j) vols(k, j) = smile_vol(days[j] / 365.0, strikes[k]);
    const auto surface = BlackVarianceSurface::make(today, std::nullopt, dates, strikes, vols, dc);

    // The surface's times start with the zero of the reference date, so nt is 11 for 10 dates. GSL
    // reads plain arrays, hence the copy into a vector.
    const std::vector<double> times(surface->times().begin(), surface->times().end());
    const std::size_t nt = times.size();
    const std::size_t nk = strikes.size();
    const std::vector<Query> points = queries(times.back(), strikes.front(), strikes.back(), 4096);
    const long rounds = 500;

    std::printf("Black variance surface, %zu dates x %zu strikes (+ zero column), %zu random points x %ld rounds, "
                "best of 5\n",
                dates.size(), nk, points.size(), rounds);
    const auto ours = bench::time_each(points, rounds,
                                       [&](const Query& q) { return surface->black_variance(q.t, q.strike); });
    // Runs the same points through the inner call, so the gap to the row above is the cost of the
    // checks.
    const auto raw = bench::time_each(points, rounds,
                                      [&](const Query& q) { return surface->black_variance_impl(q.t, q.strike); });
    std::printf("  orvane black_variance(t, K)        %7.2f ns  %.2f alloc/call\n", ours.ns, ours.allocations);
    std::printf("  orvane black_variance_impl(t, K)   %7.2f ns  (no range/strike/answer checks)\n", raw.ns);

#ifdef ORVANE_HAVE_GSL
    // GSL's default handler aborts the program on an error; with it off, errors come back through
    // return values.
    gsl_set_error_handler_off();
    // The same grid: z[j * nt + i] at (times[i], strikes[j]).
    std::vector<double> z(nt * nk, 0.0);
    // Starting at i = 1 leaves column 0 at the 0.0 it was filled with, the variance at time zero.
    // The vols have no such column, hence i - 1: times[6] = 1 pairs with vols(j, 5), the 365-day
    // vol, and at strike 1 gives 0.1874^2 * 1 = 0.0351.
    for (std::size_t j = 0; j < nk; ++j)
        for (std::size_t i = 1; i < nt; ++i) {
            const double v = vols(j, i - 1);
            z[j * nt + i] = v * (v * times[i]);
        }
    // The interpolation object does not keep the data arrays, so each evaluation passes them
    // again; they must stay alive and unchanged until the last one.
    gsl_interp2d* bilinear = gsl_interp2d_alloc(gsl_interp2d_bilinear, nt, nk);
    gsl_interp2d_init(bilinear, times.data(), strikes.data(), z.data(), nt, nk);
    // An accelerator remembers the last interval found on its axis, so time and strike need one
    // each. Random points often miss the remembered interval and pay for a search.
    gsl_interp_accel* xacc = gsl_interp_accel_alloc();
    gsl_interp_accel* yacc = gsl_interp_accel_alloc();
    const auto gsl = bench::time_each(points, rounds, [&](const Query& q) {
        return gsl_interp2d_eval(bilinear, times.data(), strikes.data(), z.data(), q.t, q.strike, xacc, yacc);
    });
    std::printf("  GSL gsl_interp2d_eval (bilinear)   %7.2f ns\n", gsl.ns);
    double max_diff = 0.0;
    for (const Query& q : points) {
        const double a = surface->black_variance(q.t, q.strike);
        const double b = gsl_interp2d_eval(bilinear, times.data(), strikes.data(), z.data(), q.t, q.strike, xacc,
                                           yacc);
        max_diff = std::max(max_diff, std::fabs(a - b));
    }
    std::printf("  values (t, K: orvane | GSL):\n");
    // The stride spreads the samples over the set; the last index is 3 * 997 = 2991, inside the
    // 4096 points.
    for (std::size_t n = 0; n < 4; ++n) {
        const Query& q = points[n * 997];
        std::printf("    (%.6f, %.6f): %.17g | %.17g\n", q.t, q.strike, surface->black_variance(q.t, q.strike),
                    gsl_interp2d_eval(bilinear, times.data(), strikes.data(), z.data(), q.t, q.strike, xacc, yacc));
    }
    std::printf("  max |difference| over all points: %.3g\n", max_diff);
#else
    std::printf("  (GSL not found: comparison skipped)\n");
#endif

    // Local volatility on a variance curve over the same dates (the at-the-money vols).
    std::vector<double> curve_vols;
    for (int d : days) curve_vols.push_back(smile_vol(d / 365.0, 1.0));
    const auto curve = BlackVarianceCurve::with_interpolator(today, dates, curve_vols, dc, true,
                                                             BlackVolTimeExtrapolation::FlatVolatility);
    const auto local = LocalVolCurve::make(Handle<BlackVarianceCurve>(curve));
    const std::vector<double> nodes_t(curve->times().begin(), curve->times().end());
    const std::vector<double> nodes_v(curve->variances().begin(), curve->variances().end());
    // Both steps stay on the nodes, so GSL never leaves its domain.
    const std::vector<Query> lv_points = queries(nodes_t.back() - LocalVolCurve::DT, 1.0, 1.0, 4096);

    std::printf("\nLocal volatility on a %zu-date variance curve, %zu random times x %ld rounds, best of 5\n",
                dates.size(), lv_points.size(), rounds);
    const auto lv = bench::time_each(lv_points, rounds,
                                     [&](const Query& q) { return local->local_vol(q.t, q.strike); });
    std::printf("  orvane local_vol(t, S)             %7.2f ns  %.2f alloc/call\n", lv.ns, lv.allocations);
    const auto one = bench::time_each(lv_points, rounds,
                                      [&](const Query& q) { return curve->black_variance(q.t, q.strike, true); });
    std::printf("  (one curve black_variance(t, K)    %7.2f ns, of which local_vol makes two)\n", one.ns);
#ifdef ORVANE_HAVE_GSL
    gsl_interp* linear = gsl_interp_alloc(gsl_interp_linear, nodes_t.size());
    gsl_interp_init(linear, nodes_t.data(), nodes_v.data(), nodes_t.size());
    gsl_interp_accel* acc = gsl_interp_accel_alloc();
    // Takes the square root of the slope of total variance, which is the local volatility when
    // variance does not depend on strike. Linear interpolation makes that slope constant between
    // nodes: variance goes from 0.0668 at 2 years to 0.0983 at 3, so both reads inside that
    // stretch give sqrt(0.0315) = 0.1775.
    const auto gsl_local = [&](double t) {
        const double dt = LocalVolCurve::DT;
        const double v1 = gsl_interp_eval(linear, nodes_t.data(), nodes_v.data(), t, acc);
        const double v2 = gsl_interp_eval(linear, nodes_t.data(), nodes_v.data(), t + dt, acc);
        return std::sqrt((v2 - v1) / dt);
    };
    const auto lv_gsl = bench::time_each(lv_points, rounds, [&](const Query& q) { return gsl_local(q.t); });
    std::printf("  GSL 2 x gsl_interp_eval (linear)   %7.2f ns\n", lv_gsl.ns);
    double lv_diff = 0.0;
    for (const Query& q : lv_points) lv_diff = std::max(lv_diff, std::fabs(local->local_vol(q.t, 1.0) - gsl_local(q.t)));
    std::printf("  values (t: orvane | GSL):\n");
    for (std::size_t n = 0; n < 4; ++n) {
        const double t = lv_points[n * 997].t;
        std::printf("    %.6f: %.17g | %.17g\n", t, local->local_vol(t, 1.0), gsl_local(t));
    }
    std::printf("  max |difference| over all times: %.3g\n", lv_diff);
    // xacc, yacc and bilinear come from the first GSL block; both blocks sit in the scope of main
    // under the same macro, so neither can be enabled without the other.
    gsl_interp_accel_free(acc);
    gsl_interp_free(linear);
    gsl_interp_accel_free(yacc);
    gsl_interp_accel_free(xacc);
    gsl_interp2d_free(bilinear);
#endif
    return 0;
}
