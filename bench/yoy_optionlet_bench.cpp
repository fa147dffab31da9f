// Year-on-year optionlet volatilities: stripping a 10-maturity by 8-strike
// cap/floor price surface, a volatility query on a cached slice, and the NPV
// of a 10-optionlet year-on-year cap on the stripped surface. The cached
// query is compared, like for like, with GSL's linear interpolation over the
// same slice and strikes (when CMake found GSL).
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "bench/bench_support.hpp"
#include "core/indexes/inflation_index.hpp"
#include "core/instruments/make_yoy_inflation_cap_floor.hpp"
#include "core/instruments/yoy_inflation_cap_floor.hpp"
#include "core/pricingengines/inflation/yoy_inflation_cap_floor_engine.hpp"
#include "core/settings.hpp"
#include "core/termstructures/inflation/interpolated_yoy_cap_floor_term_price_surface.hpp"
#include "core/termstructures/inflation/interpolated_yoy_inflation_curve.hpp"
#include "core/termstructures/volatility/inflation/k_interpolated_yoy_optionlet_volatility_surface.hpp"
#include "core/termstructures/yield/flat_forward.hpp"
#include "core/time/calendars/target.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"

#ifdef ORVANE_HAVE_GSL
#include <gsl/gsl_errno.h>
#include <gsl/gsl_interp.h>
#endif

using namespace orvane;

namespace {

const Date TODAY(15, Month::March, 2024);
const Period LAG(3, TimeUnit::Months);

// The normal price of a call (w = 1) or put (w = -1).
double bachelier(double w, double forward, double strike, double std_dev) {
    // std_dev must be positive, since it divides here. The sign w turns the call's moneyness into
    // the put's, so one formula serves both.
    const double d = w * (forward - strike) / std_dev;
    // The normal distribution function written with erfc, which keeps its precision in the lower
    // tail, where 1 + erf would cancel.
    const double cdf = 0.5 * std::erfc(-d / std::sqrt(2.0));
    const double pdf = std::exp(-0.5 * d * d) / std::sqrt(2.0 * M_PI);
    // At the money the first term vanishes and the price is std_dev / sqrt(2 pi): 0.01 gives about
    // 0.00399.
    return w * (forward - strike) * cdf + std_dev * pdf;
}

// Builds a consistent market once: a flat inflation curve, a flat nominal curve and cap and floor
// prices computed from them at a known volatility. strip() then turns those prices into a
// volatility surface, as often as it is called.
struct Market {
    std::shared_ptr<Settings> settings = Settings::make();
    std::shared_ptr<YoYInflationIndex> index;
    Handle<YieldTermStructure> nominal;
    std::shared_ptr<InterpolatedYoYCapFloorTermPriceSurface> prices;

    Market() {
        // settings already exists here through its member initializer; the date is set before the
        // index and the price surface receive the object.
        settings->set_evaluation_date(TODAY);
        // Both nodes carry 2.5%, so the curve is flat at the same rate that the price lambda below
        // passes to bachelier as the forward.
        const auto curve = InterpolatedYoYInflationCurve<Linear>::make(
            TODAY, {Date(1, Month::January, 2024), Date(1, Month::January, 2040)}, {0.025, 0.025},
            Frequency::Monthly, Actual365Fixed::make());
        index = YoYInflationIndex::with_term_structure(
            YoYInflationIndex::make("CPI", Region("Generic", "GENERIC"), false, Frequency::Monthly,
                                    Period(1, TimeUnit::Months), Currency::eur(), settings),
            Handle<YoYInflationTermStructure>(curve));
        // flat is kept as a local besides the handle because the price lambda discounts with it
        // directly.
        const auto flat = FlatForward::with_rate(TODAY, 0.03, Actual365Fixed::make(), Compounding::Continuous,
                                                 Frequency::Annual);
        nominal = Handle<YieldTermStructure>(flat);

        // 1% normal volatility on a 2.5% swap rate, yearly optionlets, basis points of notional
        const std::vector<double> floor_strikes{-0.01, 0.0, 0.01, 0.02};
        // The 2% strike is in both lists, so 4 floor strikes and 5 cap strikes make 8 distinct
        // ones, the number the report quotes.
        const std::vector<double> cap_strikes{0.02, 0.03, 0.04, 0.05, 0.06};
        std::vector<Period> maturities;
        for (int n = 1; n <= 10; ++n) maturities.emplace_back(n, TimeUnit::Years);
        // One row per strike and one column per maturity, in the order of the vectors passed along
        // with them to the surface.
        Matrix caps = Matrix::with_size(cap_strikes.size(), maturities.size());
        Matrix floors = Matrix::with_size(floor_strikes.size(), maturities.size());
        for (std::size_t j = 0; j < maturities.size(); ++j) {
            auto price = [&](double w, double strike) {
                double sum = 0.0;
                // Column j is the maturity of j + 1 years, so its price sums the optionlets paid
                // at years 1 to j + 1. Each has standard deviation 0.01 * sqrt(k), for example
                // 0.02 at k = 4.
                for (std::size_t k = 1; k <= j + 1; ++k)
                    sum += flat->discount(static_cast<double>(k)) *
                           bachelier(w, 0.025, strike, 0.01 * std::sqrt(static_cast<double>(k)));
                // Turns a price per unit notional into basis points: 0.00399 becomes 39.9.
                return 10000.0 * sum;
            };
            for (std::size_t i = 0; i < cap_strikes.size(); ++i) caps(i, j) = price(1.0, cap_strikes[i]);
            for (std::size_t i = 0; i < floor_strikes.size(); ++i) floors(i, j) = price(-1.0, floor_strikes[i]);
        }
        prices = InterpolatedYoYCapFloorTermPriceSurface::make(
            0, LAG, index, false, nominal, Actual365Fixed::make(), Target::make(),
            BusinessDayConvention::ModifiedFollowing, cap_strikes, floor_strikes, maturities, caps, floors,
            settings);
    }

    // Makes a new surface on each call and stores nothing in Market, so repeated timings do not
    // reuse an earlier result.
    std::shared_ptr<KInterpolatedYoYOptionletVolatilitySurface> strip() const {
        return KInterpolatedYoYOptionletVolatilitySurface::make(0, Target::make(),
                                                                BusinessDayConvention::ModifiedFollowing,
                                                                Actual365Fixed::make(), LAG, prices, 0.0, index,
                                                                nominal, settings);
    }
};

}  // namespace

int main() {
    const Market m;
    std::printf("year-on-year optionlet volatilities: 10 maturities x 8 strikes, monthly index, 3-month lag\n\n");

    // Three calls are enough here because one strip is reported in milliseconds, against
    // nanoseconds for a query.
    const bench::Timing strip = bench::time_calls([&](long) { return m.strip()->max_strike(); }, 3);
    std::printf("| %-44s | %12s | %10s |\n", "operation", "time", "allocs");
    std::printf("|----------------------------------------------|--------------|------------|\n");
    std::printf("| %-44s | %9.2f ms | %10.0f |\n", "strip the price surface (8 strike curves)", strip.ns / 1e6,
                strip.allocations);

    const auto surface = m.strip();
    // Three and a half years after TODAY, between two of the yearly maturities rather than on one.
    const Date query(15, Month::September, 2027);
    std::vector<double> strikes(256);
    // 97 is odd, so k * 97 modulo 256 visits each of 0 to 255 once, in scattered order. Adding 0.5
    // keeps the strikes strictly between -1% and 6%: k = 0 gives about -0.00986 and k = 1 about
    // 0.01666.
    for (std::size_t k = 0; k < strikes.size(); ++k)
        strikes[k] = -0.01 + 0.07 * (static_cast<double>((k * 97) % strikes.size()) + 0.5) / strikes.size();
    (void)surface->volatility(query, strikes[0]);  // fills the slice cache
    // Each call uses the same date, so the slice filled above is reused and only the strike
    // changes.
    const bench::Timing cached = bench::time_each(strikes, 4000, [&](double k) { return surface->volatility(query, k); });
    std::printf("| %-44s | %9.2f ns | %10.3f |\n", "cached volatility(date, strike)", cached.ns, cached.allocations);

    const auto cap = MakeYoYInflationCapFloor(CapFloorType::Cap, m.index, 10, Target::make(), LAG,
                                              CpiInterpolationType::Flat, m.settings)
                         .with_strike(0.03)
                         .with_nominal(10000.0)
                         .with_pricing_engine(YoYInflationCapFloorEngine::unit_displaced(
                             m.index, Handle<YoYOptionletVolatilitySurface>(surface), m.nominal))
                         .build();
    // Without recalculate(), npv() could return its stored result, as no input changes between
    // calls.
    const bench::Timing npv = bench::time_calls([&](long) {
        cap->recalculate();
        return cap->npv();
    }, 2000);
    std::printf("| %-44s | %9.2f us | %10.1f |\n", "NPV of a 10-optionlet cap (recalculated)", npv.ns / 1e3,
                npv.allocations);
    std::printf("\ncap NPV %.10f (10000 notional, 3%% strike)\n", cap->npv());

    // ---- like for like: the same slice and strikes through GSL ----
    (void)surface->volatility(query, strikes[0]);  // the NPV left another slice in the cache
    // The cached date is optional and is dereferenced unchecked; the query just above ensures that
    // a slice is present. Taking the date from the surface gives GSL the nodes that the cached
    // query itself interpolates, with xs as strikes and ys as volatilities.
    const auto [xs, ys] = surface->d_slice(*surface->cached_slice_date());
    std::printf("\ncached query vs GSL linear gsl_interp_eval with accelerator, %zu strikes on the %zu-strike slice\n",
                strikes.size(), xs.size());
    std::printf("| %-10s | %-22s | %-22s |\n", "strike", "orvane", "GSL");
    std::printf("|------------|------------------------|------------------------|\n");
#ifdef ORVANE_HAVE_GSL
    // Otherwise GSL's default handler would abort the program on any error.
    gsl_set_error_handler_off();
    gsl_interp* interp = gsl_interp_alloc(gsl_interp_linear, xs.size());
    // Only the size and range are kept, not the arrays, so xs and ys are passed again to each
    // evaluation.
    gsl_interp_init(interp, xs.data(), ys.data(), xs.size());
    // Remembers the last interval found, which helps less here because consecutive strikes are
    // scattered.
    gsl_interp_accel* accel = gsl_interp_accel_alloc();
    for (std::size_t k = 0; k < 4; ++k) {
        // The indices are 0, 61, 122 and 183, all within the 256 strikes.
        const double s = strikes[k * 61];
        std::printf("| %10.6f | %22.17f | %22.17f |\n", s, surface->volatility(query, s),
                    gsl_interp_eval(interp, xs.data(), ys.data(), s, accel));
    }
    const bench::Timing gsl = bench::time_each(strikes, 4000, [&](double k) {
        return gsl_interp_eval(interp, xs.data(), ys.data(), k, accel);
    });
    // Interpolates the same nodes without the surface around it, so the gap between this timing
    // and the cached query shows what the date handling and cache lookup cost.
    const LinearInterpolation bare(xs, ys);
    const bench::Timing slice_only = bench::time_each(strikes, 4000, [&](double k) { return bare.value(k); });
    // Repeats the figure measured earlier, before the cap was priced; the query is not timed
    // again.
    std::printf("\n| %-44s | %9.2f ns | %10.3f |\n", "orvane cached volatility(date, strike)", cached.ns,
                cached.allocations);
    std::printf("| %-44s | %9.2f ns | %10.3f |\n", "orvane slice interpolation alone (value)", slice_only.ns,
                slice_only.allocations);
    std::printf("| %-44s | %9.2f ns | %10.3f |\n", "GSL gsl_interp_eval (linear, accelerator)", gsl.ns,
                gsl.allocations);
    // Released only now because the timing lambda above uses both objects.
    gsl_interp_accel_free(accel);
    gsl_interp_free(interp);
#else
    std::printf("GSL not found by CMake: comparison skipped\n");
#endif
    return 0;
}
