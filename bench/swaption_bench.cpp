// ns per NPV of a 5-year-into-10-year European payer swaption after a
// volatility-quote change (Black engine on a flat quote, and on an 8 x 8
// at-the-money matrix after one of its quotes moved), beside the valuation of
// the underlying swap alone; and ns per at-the-money matrix volatility query,
// with GSL's bilinear gsl_interp2d_eval on the same nodes and points beside
// it when GSL is found.
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "bench/bench_support.hpp"
#include "core/indexes/currency.hpp"
#include "core/indexes/ibor/euribor.hpp"
#include "core/indexes/swap_index.hpp"
#include "core/instruments/make_swaption.hpp"
#include "core/instruments/swaption.hpp"
#include "core/patterns/handle.hpp"
#include "core/pricingengines/swap/discounting_swap_engine.hpp"
#include "core/pricingengines/swaption/black_swaption_engine.hpp"
#include "core/quotes/simple_quote.hpp"
#include "core/settings.hpp"
#include "core/termstructures/volatility/swaption/swaption_volatility_matrix.hpp"
#include "core/time/calendars/target.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "core/time/daycounters/thirty360.hpp"

#ifdef ORVANE_HAVE_GSL
#include <gsl/gsl_errno.h>
#include <gsl/gsl_interp2d.h>
#endif

using namespace orvane;

namespace {

// One volatility query. t is an option time and length a swap length, both in years;
// volatility_time takes them in this order, while the GSL call takes length as x and t as y.
struct Point {
    double t;
    double length;
};

// Pseudo-random points inside the grid, so that no branch predictor learns the cell.
std::vector<Point> points(double t_max, double l_min, double l_max, std::size_t n) {
    // The constant seed gives the same points on each run, so timings and printed values can be
    // compared between runs.
    std::vector<Point> out(n);
    unsigned state = 12345u;
    const auto next = [&state] {
        // The unsigned arithmetic wraps around on overflow, which the generator relies on; a
        // signed state would make that undefined.
        state = state * 1664525u + 1013904223u;
        // Dropping the low 8 bits, the least random ones in such a generator, leaves a 24-bit
        // integer. Dividing by 2^24 = 16777216 gives a value in [0, 1), so 1 is never reached.
        return static_cast<double>(state >> 8) / 16777216.0;
    };
    for (auto& p : out) {
        // Times start at 0 rather than at the first option time, so some points lie before the
        // first row of the grid.
        p.t = t_max * next();
        p.length = l_min + (l_max - l_min) * next();
    }
    return out;
}

// A smooth surface that falls slowly with both arguments from 0.25 at (0, 0). At t = 5 and length
// = 10 it gives 0.25 - 0.0299 - 0.0206 = 0.1996; at the far corner (10, 30) it is still about
// 0.181, so each quote is positive.
double atm_vol(double t, double length) { return 0.25 - 0.05 * std::log1p(t) / 3.0 - 0.03 * std::log1p(length) / 3.5; }

}  // namespace

int main() {
    const Date today(10, Month::January, 2024);
    const auto settings = Settings::make();
    // Set before anything is built from settings, because the index, the swaption and the engines
    // all share this one object.
    settings->set_evaluation_date(today);
    const Handle<YieldTermStructure> curve(bench::log_linear_curve_30(today, 0.0));
    // The same curve handle forecasts the index and discounts in the engines below, so this is a
    // single-curve valuation.
    const auto euribor = Euribor::six_months(curve, settings);
    const auto index = SwapIndex::make("EuriborSwapIsdaFixA", Period(10, TimeUnit::Years), 2, Currency::eur(),
                                       Target::make(), Period(1, TimeUnit::Years),
                                       BusinessDayConvention::ModifiedFollowing,
                                       Thirty360::with_convention(Thirty360::Convention::BondBasis), euribor, settings);
    const auto swaption = MakeSwaption(index, Period(5, TimeUnit::Years), 0.03).build();
    // The swap belongs to the swaption; it is kept at hand to be given its own engine and timed
    // alone further down.
    const auto& swap = swaption->underlying_swap();

    // ---- flat volatility quote ----
    const auto flat_quote = SimpleQuote::make(0.20);
    // The engine reads the volatility through a handle on flat_quote, so set_value reaches it
    // without building a new engine.
    swaption->set_pricing_engine(BlackSwaptionEngine::with_flat_vol(curve, Handle<Quote>(flat_quote),
                                                                    Actual365Fixed::make(), CashAnnuityModel::SwapRate,
                                                                    settings));
    const long calls = 20000;
    std::printf("5y-into-10y payer swaption, strike 3%%, on a 30-node log-linear curve; best of 5\n");
    const auto flat = bench::time_calls(
        [&](long k) {
            // Alternating 0.21 and 0.20 makes consecutive calls see a changed quote. Setting one
            // constant value could leave the earlier result valid and time only its lookup.
            flat_quote->set_value(k % 2 == 0 ? 0.21 : 0.20);
            return swaption->npv();
        },
        calls);
    // Put back so that the printed NPV belongs to 20% whichever value the last timed call used.
    flat_quote->set_value(0.20);
    std::printf("  Black, flat vol: quote change + npv()    %9.1f ns  %6.1f alloc/call  npv %.12f\n", flat.ns,
                flat.allocations, swaption->npv());

    // ---- 8 x 8 at-the-money matrix over quotes ----
    const std::vector<Period> option_tenors{Period(1, TimeUnit::Months), Period(3, TimeUnit::Months),
                                            Period(6, TimeUnit::Months), Period(1, TimeUnit::Years),
                                            Period(2, TimeUnit::Years),  Period(5, TimeUnit::Years),
                                            Period(7, TimeUnit::Years),  Period(10, TimeUnit::Years)};
    const std::vector<Period> swap_tenors{Period(1, TimeUnit::Years),  Period(2, TimeUnit::Years),
                                          Period(5, TimeUnit::Years),  Period(7, TimeUnit::Years),
                                          Period(10, TimeUnit::Years), Period(15, TimeUnit::Years),
                                          Period(20, TimeUnit::Years), Period(30, TimeUnit::Years)};
    // These times only feed atm_vol to produce plausible quotes. The matrix works from
    // option_tenors and today, and its own times are read back later from discrete_grid().
    std::vector<double> option_times_guess{1.0 / 12, 0.25, 0.5, 1, 2, 5, 7, 10};
    // Entry j must match swap_tenors[j], as the loop below uses one index for both.
    std::vector<double> lengths{1, 2, 5, 7, 10, 15, 20, 30};
    SwaptionVolatilityMatrix::QuoteRows rows(option_tenors.size());
    // A flat, row-major list of the quotes that rows also holds through handles: option i and swap
    // j sit at i * 8 + j. Changing an entry here therefore changes what the matrix reads.
    std::vector<std::shared_ptr<SimpleQuote>> quotes;
    for (std::size_t i = 0; i < option_tenors.size(); ++i)
        for (std::size_t j = 0; j < swap_tenors.size(); ++j) {
            quotes.push_back(SimpleQuote::make(atm_vol(option_times_guess[i], lengths[j])));
            rows[i].emplace_back(quotes.back());
        }
    const auto matrix = SwaptionVolatilityMatrix::fixed_quotes(today, Target::make(), BusinessDayConvention::Following,
                                                               option_tenors, swap_tenors, rows,
                                                               Actual365Fixed::make(),
                                                               VolatilityType::ShiftedLognormal, {}, false);
    // Replaces the flat-volatility engine on the same swaption, so from here on npv() prices from
    // the matrix.
    swaption->set_pricing_engine(BlackSwaptionEngine::make(curve, Handle<SwaptionVolatilityStructure>(matrix),
                                                           CashAnnuityModel::SwapRate, settings));
    // Index 5 * 8 + 4 = 44 is row 5 (5 years) and column 4 (10 years), the node that matches the
    // swaption's own tenors. Moving a distant node might not change the volatility used at all.
    const auto& bumped = quotes[5 * 8 + 4];  // 5y x 10y
    const double base_vol = bumped->value();
    const auto on_matrix = bench::time_calls(
        [&](long k) {
            bumped->set_value(k % 2 == 0 ? base_vol + 0.01 : base_vol);
            return swaption->npv();
        },
        calls);
    // Restoring the quote matters beyond the printed NPV: the matrix queries and the GSL copy of
    // the nodes below both expect the original surface.
    bumped->set_value(base_vol);
    std::printf("  Black, 8x8 matrix: quote change + npv()  %9.1f ns  %6.1f alloc/call  npv %.12f\n", on_matrix.ns,
                on_matrix.allocations, swaption->npv());

    // ---- the underlying swap alone ----
    swap->set_pricing_engine(DiscountingSwapEngine::make(curve, false, std::nullopt, std::nullopt, settings));
    const auto swap_only = bench::time_calls(
        [&](long) {
            // No quote moves in this section, so recalculate() forces the work; fair_rate() alone
            // could return the stored result.
            swap->recalculate();
            return swap->fair_rate();
        },
        calls);
    std::printf("  (underlying swap alone: recalculate + fair_rate %7.1f ns  %6.1f alloc/call)\n", swap_only.ns,
                swap_only.allocations);

    // ---- matrix queries ----
    const SwaptionVolatilityGrid grid = matrix->discrete_grid();
    // Lengths stay between the first and last grid lengths, but times run from 0 up to the last
    // option time.
    const std::vector<Point> pts = points(grid.option_times.back(), grid.swap_lengths.front(),
                                          grid.swap_lengths.back(), 4096);
    const long rounds = 500;
    std::printf("\nATM matrix %zu x %zu, %zu random (time, length) points x %ld rounds, best of 5\n",
                grid.option_times.size(), grid.swap_lengths.size(), pts.size(), rounds);
    (void)matrix->volatility_time(1.0, 1.0, 0.0);
    const auto ours = bench::time_each(pts, rounds,
                                       [&](const Point& p) { return matrix->volatility_time(p.t, p.length, 0.03); });
    // Calls the implementation directly; the gap to the timing above is the cost of the public
    // entry point around it.
    const auto raw = bench::time_each(pts, rounds,
                                      [&](const Point& p) { return matrix->volatility_impl(p.t, p.length, 0.03); });
    // The cast truncates to whole days: p.t = 0.5 gives 182.5, hence 182 days, or 0.4986 years
    // under Actual/365. The points are thus up to a day earlier than in the other timings, and the
    // conversion from date to time is included.
    const auto by_date = bench::time_each(pts, rounds, [&](const Point& p) {
        return matrix->volatility(today + static_cast<int>(p.t * 365.0), p.length, 0.03);
    });
    std::printf("  orvane volatility_time(t, L, K)    %7.2f ns  %.2f alloc/call\n", ours.ns, ours.allocations);
    std::printf("  orvane volatility(date, L, K)      %7.2f ns  %.2f alloc/call\n", by_date.ns, by_date.allocations);
    std::printf("  orvane volatility_impl(t, L, K)    %7.2f ns  (no checks)\n", raw.ns);

#ifdef ORVANE_HAVE_GSL
    // GSL's default handler aborts the program on an error; with it off, the functions report
    // through their return values.
    gsl_set_error_handler_off();
    const std::size_t nx = grid.swap_lengths.size();
    const std::size_t ny = grid.option_times.size();
    // z[j * nx + i] at (swap_lengths[i], option_times[j])
    std::vector<double> z(nx * ny);
    // The index equals the one used to fill quotes, since nx is also the number of swap tenors, so
    // swap length varies fastest in both.
    for (std::size_t j = 0; j < ny; ++j)
        for (std::size_t i = 0; i < nx; ++i) z[j * nx + i] = quotes[j * nx + i]->value();
    gsl_interp2d* bilinear = gsl_interp2d_alloc(gsl_interp2d_bilinear, nx, ny);
    // GSL does not keep the three arrays, so each evaluation receives them again, and they must
    // stay unchanged while bilinear is in use.
    gsl_interp2d_init(bilinear, grid.swap_lengths.data(), grid.option_times.data(), z.data(), nx, ny);
    // One accelerator per axis remembers the last interval found there. They are mutable state
    // shared by each call to gsl_value.
    gsl_interp_accel* xacc = gsl_interp_accel_alloc();
    gsl_interp_accel* yacc = gsl_interp_accel_alloc();
    const auto gsl_value = [&](const Point& p) {
        // The extrapolating variant is needed for points before the first option time, which the
        // plain evaluation rejects as out of range.
        return gsl_interp2d_eval_extrap(bilinear, grid.swap_lengths.data(), grid.option_times.data(), z.data(),
                                        p.length, p.t, xacc, yacc);
    };
    const auto gsl = bench::time_each(pts, rounds, gsl_value);
    std::printf("  GSL gsl_interp2d_eval_extrap        %7.2f ns  (below the first option time: linear extension)\n",
                gsl.ns);
    // Points before the first option time count too, so the maximum also reflects how each side
    // extends the grid there.
    double max_diff = 0.0;
    for (const Point& p : pts) max_diff = std::max(max_diff, std::fabs(matrix->volatility_time(p.t, p.length, 0.03) -
                                                                      gsl_value(p)));
    std::printf("  values ((t, L): orvane | GSL):\n");
    for (std::size_t n = 0; n < 4; ++n) {
        // The largest index is 3 * 997 = 2991, within the 4096 points; the stride just spreads the
        // samples.
        const Point& p = pts[n * 997];
        std::printf("    (%.6f, %.6f): %.17g | %.17g\n", p.t, p.length, matrix->volatility_time(p.t, p.length, 0.03),
                    gsl_value(p));
    }
    std::printf("  max |difference| over all points: %.3g\n", max_diff);
    gsl_interp_accel_free(yacc);
    gsl_interp_accel_free(xacc);
    gsl_interp2d_free(bilinear);
#else
    std::printf("  (GSL not found: comparison skipped)\n");
#endif
    return 0;
}
