// Optionlet stripping: a 15-tenor (1Y to 30Y) by 12-strike (1% to 6.5%) cap
// term-volatility surface stripped quarterly (119 optionlet rows) on the
// 30-node log-linear curve, cold (a new stripper) and after one quote change
// (the previous strip's answers seed the implied-volatility searches), with
// a 2% displacement since the curve's long forwards dip below zero; then
// ns per StrippedOptionletAdapter volatility query once calculated. When GSL
// is found, the same query through GSL's linear gsl_interp_eval: one
// interpolation per row with its accelerator, then one across the fixing
// times, initialised per query as the adapter rebuilds its own. Values are
// printed beside times; heap allocations per call are counted too.
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "core/indexes/ibor/euribor.hpp"
#include "core/math/matrix.hpp"
#include "core/quotes/simple_quote.hpp"
#include "core/settings.hpp"
#include "core/termstructures/volatility/capfloor/cap_floor_term_vol_surface.hpp"
#include "core/termstructures/volatility/optionlet/optionlet_stripper1.hpp"
#include "core/termstructures/volatility/optionlet/stripped_optionlet_adapter.hpp"
#include "core/time/calendars/target.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "bench/bench_support.hpp"

#ifdef ORVANE_HAVE_GSL
#include <gsl/gsl_errno.h>
#include <gsl/gsl_interp.h>
#endif

namespace {

using namespace orvane::bench;

void report(const char* what, Timing t, double value) {
    std::printf("  %-58s %12.1f ns  %9.2f allocations/call   value %.12g\n", what, t.ns, t.allocations, value);
}

}  // namespace

int main() {
    using namespace orvane;

    const Date today(15, Month::March, 2024);
    const auto settings = Settings::make();
    settings->set_evaluation_date(today);
    const Handle<YieldTermStructure> curve(log_linear_curve_30(today, 0.0));
    const auto index = Euribor::three_months(curve, settings);

    std::vector<Period> tenors;
    for (int y = 1; y <= 10; ++y) tenors.emplace_back(y, TimeUnit::Years);
    for (int y : {12, 15, 20, 25, 30}) tenors.emplace_back(y, TimeUnit::Years);
    std::vector<Real> strikes;
    for (int j = 0; j < 12; ++j) strikes.push_back(0.01 + 0.005 * j);
    // A smile around 3.5% that flattens and falls with the cap length.
    std::vector<std::vector<std::shared_ptr<SimpleQuote>>> quotes(tenors.size());
    CapFloorTermVolSurface::QuoteMatrix handles(tenors.size());
    for (std::size_t i = 0; i < tenors.size(); ++i) {
        const Real years = tenors[i].length();
        for (const Real k : strikes) {
            const Real m = (k - 0.035) / 0.035;
            quotes[i].push_back(SimpleQuote::make(0.18 + 0.08 / std::sqrt(years) + 0.05 * m * m / years));
            handles[i].emplace_back(quotes[i].back());
        }
    }
    const auto surface = CapFloorTermVolSurface::moving(0, Target::make(), BusinessDayConvention::Following, tenors,
                                                        strikes, handles, Actual365Fixed::make(), settings);
    const auto make = [&] {
        return OptionletStripper1::make_with_options(surface, index, Handle<YieldTermStructure>(), 100,
                                                     VolatilityType::ShiftedLognormal, std::nullopt, {std::nullopt, true},
                                                     1e-6, 0.02);
    };

    const auto stripper = make();
    const std::size_t rows = stripper->optionlet_maturities();
    Real total = 0.0;
    std::size_t zeros = 0;
    for (std::size_t i = 0; i < rows; ++i)
        for (const Real v : stripper->optionlet_volatilities(i)) {
            total += v;
            if (v == 0.0) ++zeros;
        }
    std::printf("quarterly strip: %zu tenors x %zu strikes, %zu optionlet rows, %zu optionlets priced per strip\n",
                tenors.size(), strikes.size(), rows, rows * (rows + 1) / 2 * strikes.size());
    std::printf("  (sum of stripped volatilities %.12g; %zu points without implied volatility, set to 0)\n", total,
                zeros);

    report("strip, cold (new stripper)", time_calls([&](long) {
               const auto s = make();
               return s->optionlet_volatilities(rows - 1)[5];
           }, 1), stripper->optionlet_volatilities(rows - 1)[5]);
    const Real base = quotes[7][5]->value();
    long changes = 0;
    const Timing changed = time_calls([&](long) {
        quotes[7][5]->set_value(++changes % 2 == 1 ? base + 0.001 : base);
        return stripper->optionlet_volatilities(rows - 1)[5];
    }, 1);
    // Five rounds: the quote ends moved by 10bp.
    report("strip after one quote change (8Y, 3.5%, +10bp)", changed, stripper->optionlet_volatilities(rows - 1)[5]);
    quotes[7][5]->set_value(base);

    // Query points spread over the fixing times and row 0's strike range.
    const auto adapter = StrippedOptionletAdapter::make(stripper, settings);
    const std::vector<Real> times = stripper->optionlet_fixing_times();
    struct Point {
        Real t, k;
    };
    std::vector<Point> points;
    for (int i = 0; i < 997; ++i)
        points.push_back({0.3 + (times.back() - 0.3) * ((i * 37) % 997) / 997.0, 0.01 + 0.055 * ((i * 91) % 997) / 997.0});
    Real adapter_sum = 0.0;
    for (const Point& p : points) adapter_sum += adapter->volatility(p.t, p.k);
    std::printf("adapter volatility query, %zu rows (linear in strike per row, then in time)\n", rows);
    report("StrippedOptionletAdapter::volatility", time_each(points, 200, [&](const Point& p) {
               return adapter->volatility(p.t, p.k);
           }), adapter_sum);

#ifdef ORVANE_HAVE_GSL
    gsl_set_error_handler_off();
    struct Row {
        std::vector<Real> k, v;
        gsl_interp* interp;
        gsl_interp_accel* accel;
    };
    std::vector<Row> grid(rows);
    for (std::size_t i = 0; i < rows; ++i) {
        grid[i].k = stripper->optionlet_strikes(i);
        grid[i].v = stripper->optionlet_volatilities(i);
        grid[i].interp = gsl_interp_alloc(gsl_interp_linear, grid[i].k.size());
        gsl_interp_init(grid[i].interp, grid[i].k.data(), grid[i].v.data(), grid[i].k.size());
        grid[i].accel = gsl_interp_accel_alloc();
    }
    std::vector<Real> values(rows);
    gsl_interp* across = gsl_interp_alloc(gsl_interp_linear, rows);
    gsl_interp_accel* across_accel = gsl_interp_accel_alloc();
    const auto gsl_query = [&](const Point& p) {
        // gsl_interp_eval refuses points outside the nodes; the queries
        // stay inside row 0's strikes and the fixing times.
        for (std::size_t i = 0; i < rows; ++i)
            values[i] = gsl_interp_eval(grid[i].interp, grid[i].k.data(), grid[i].v.data(), p.k, grid[i].accel);
        gsl_interp_init(across, times.data(), values.data(), rows);
        return gsl_interp_eval(across, times.data(), values.data(), p.t, across_accel);
    };
    Real gsl_sum = 0.0;
    for (const Point& p : points) gsl_sum += gsl_query(p);
    report("GSL gsl_interp_eval (linear), per row then across", time_each(points, 200, gsl_query), gsl_sum);
    for (Row& r : grid) {
        gsl_interp_free(r.interp);
        gsl_interp_accel_free(r.accel);
    }
    gsl_interp_free(across);
    gsl_interp_accel_free(across_accel);
#else
    std::printf("  GSL not found: comparison skipped\n");
#endif
    return 0;
}
