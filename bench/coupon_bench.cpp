// ns per call of the Black and Bachelier formulas (price, implied std dev,
// implied normal vol) and of coupon rate(): a 3M Euribor coupon forecast at
// par on a 30-node log-linear discount curve, and a one-year compounded SOFR
// coupon fully forecast and half fixed (about 125 daily fixings from the
// history). Heap allocations per call are counted too.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "core/cashflows/black_ibor_coupon_pricer.hpp"
#include "core/cashflows/ibor_coupon.hpp"
#include "core/cashflows/overnight_indexed_coupon.hpp"
#include "core/indexes/ibor/euribor.hpp"
#include "core/indexes/ibor/sofr.hpp"
#include "core/pricingengines/black_formula.hpp"
#include "core/settings.hpp"
#include "core/termstructures/yield/discount_curve.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "bench/bench_support.hpp"


namespace {

using namespace orvane::bench;

// Prints the time and allocation count only; unlike a price, a mean over many different inputs has
// no single value worth showing.
void report(const char* what, Timing t) { std::printf("  %-52s %9.1f ns  %5.2f allocations/call\n", what, t.ns, t.allocations); }

}  // namespace

int main() {
    using namespace orvane;

    // ---- formulas: 1000 strikes around a forward of 100 ----
    struct Quote {
        // Each entry keeps its inputs together with both prices computed from them, so the
        // implied-volatility runs can invert prices whose answer is known to exist.
        OptionType type;
        Real strike, forward, std_dev, price, normal_price;
    };
    std::vector<Quote> quotes;
    for (int i = 0; i < 1000; ++i) {
        // Strikes run from 60 to 139.92 in steps of 0.08. Puts below the forward and calls from it
        // upwards keep the options out of the money, so the prices are pure time value.
        const Real strike = 60.0 + 0.08 * i;
        const OptionType type = strike >= 100.0 ? OptionType::Call : OptionType::Put;
        // Cycles through seven values from 0.1 to 0.4 in steps of 0.05; i = 3 gives 0.1 + 0.9 / 6
        // = 0.25.
        const Real std_dev = 0.1 + 0.3 * (i % 7) / 6.0;
        // The Bachelier price needs a deviation in price units, hence the factor 20: 0.1 to 0.4
        // becomes 2 to 8 on a forward of 100.
        quotes.push_back({type, strike, 100.0, std_dev, black_formula(type, strike, 100.0, std_dev, 0.97, 0.0),
                          bachelier_black_formula(type, strike, 100.0, 20.0 * std_dev, 0.97)});
    }
    std::printf("Black and Bachelier formulas, 1000 strikes 60..140 around F = 100 (best of 5)\n");
    report("black_formula", time_each(quotes, 2000, [](const Quote& q) {
               return black_formula(q.type, q.strike, q.forward, q.std_dev, 0.97, 0.0);
           }));
    // The discount 0.97 and the displacement 0.0 must equal those used to build q.price, or the
    // solver would look for a different deviation from the one stored.
    report("black_formula_implied_std_dev (guess 0.2, 1e-10)", time_each(quotes, 50, [](const Quote& q) {
               return black_formula_implied_std_dev(q.type, q.strike, q.forward, q.price, 0.97, 0.0, 0.2, 1e-10,
                                                    100);
           }));
    report("bachelier_black_formula", time_each(quotes, 2000, [](const Quote& q) {
               return bachelier_black_formula(q.type, q.strike, q.forward, 20.0 * q.std_dev, 0.97);
           }));
    // With T = 4 the root time is 2, so the volatility to recover is 20 * std_dev / 2, that is 1
    // to 4.
    report("bachelier_black_formula_implied_vol (T = 4)", time_each(quotes, 50, [](const Quote& q) {
               return bachelier_black_formula_implied_vol(q.type, q.strike, q.forward, 4.0, q.normal_price, 0.97);
           }));

    // ---- curves ----
    const Date today(15, Month::March, 2024);
    std::vector<Date> dates;
    std::vector<double> discounts;
    for (int i = 0; i < 30; ++i) {
        // Squaring i / 29 packs nodes at the short end: days 0, 17 and 69 come first and the last
        // is 14,600, or 40 years of 365 days. The max with i would keep the dates rising if the
        // rounded days ever grew too small; with these numbers it doesn't act.
        const int days = i == 0 ? 0 : static_cast<int>(std::lround(14600.0 * std::pow(i / 29.0, 2.0)));
        dates.push_back(today + std::max(days, i));
        // Dividing by 365 matches the Actual365Fixed day counter handed to the curve, so these
        // times agree with the curve's own.
        const double t = (dates.back() - today) / 365.0;
        // Continuously compounded zero rates that wave between 2% and 4%, so the curve isn't flat.
        discounts.push_back(std::exp(-(0.03 + 0.01 * std::sin(t / 7.0)) * t));
    }
    // The time at node 0 is zero, so the loop already gives exp(0) = 1; this states the
    // reference-date discount outright.
    discounts[0] = 1.0;
    const auto curve =
        InterpolatedDiscountCurve<LogLinear>::make(dates, discounts, Actual365Fixed::make(), std::nullopt);
    const auto settings = Settings::make();
    // The same day as the curve's first node, so forecasts start where the curve does.
    settings->set_evaluation_date(today);

    // ---- 3M Euribor coupons, fixings from 1 to 30 years ahead ----
    const auto euribor = Euribor::three_months(Handle<YieldTermStructure>(curve), settings);
    const Calendar target = euribor->fixing_calendar();
    std::vector<std::shared_ptr<IborCoupon>> ibor;
    for (int i = 1; i <= 100; ++i) {
        // Starts lie from 110 to 11,000 days ahead before adjustment. All are in the future, and
        // the last period ends well inside the 14,600-day curve.
        const Date start = target.adjust(today + 110 * i, BusinessDayConvention::Following);
        const Date end = target.advance(start, 3, TimeUnit::Months, BusinessDayConvention::ModifiedFollowing, false);
        auto c = IborCoupon::make(end, 1e6, start, end, std::nullopt, euribor);
        // The pricer is attached during set-up, so the timed rate() calls don't include creating
        // it.
        c->set_pricer(BlackIborCouponPricer::make());
        ibor.push_back(std::move(c));
    }
    std::printf("\nCoupon rate(), 30-node log-linear discount curve (best of 5)\n");
    report("3M Euribor IborCoupon::rate() (forecast at par)",
           time_each(ibor, 2000, [](const std::shared_ptr<IborCoupon>& c) { return c->rate(); }));
    // Runs over the same coupons as the row above, so the gap between the two rows is what the
    // coupon and its pricer add to the bare forecast.
    report("  for scale: Euribor forecast_fixing(fixing date)",
           time_each(ibor, 2000, [&](const std::shared_ptr<IborCoupon>& c) {
               return euribor->forecast_fixing(c->fixing_date());
           }));

    // ---- one-year compounded SOFR coupons ----
    const auto sofr = OvernightIndex::make(Sofr::make(Handle<YieldTermStructure>(curve), settings));
    const Calendar us = sofr->fixing_calendar();
    std::vector<std::shared_ptr<OvernightIndexedCoupon>> forecast;
    for (int i = 0; i < 20; ++i) {
        // Unadjusted starts run from 30 to 790 days after today and Following moves them only
        // forwards, so none of these coupons reaches back into past fixings.
        const Date start = us.adjust(today + 30 + 40 * i, BusinessDayConvention::Following);
        const Date end = us.adjust(start + Period(1, TimeUnit::Years), BusinessDayConvention::Following);
        forecast.push_back(OvernightIndexedCoupon::make(end, start, end, sofr));
    }
    // Half fixed: started six months ago; fixings stored up to yesterday.
    const Date half_start = us.adjust(today - 182, BusinessDayConvention::Following);
    const Date half_end = us.adjust(half_start + Period(1, TimeUnit::Years), BusinessDayConvention::Following);
    std::vector<std::pair<Date, Real>> history;
    // Stops before today, so no fixing is stored for today itself, and skips non-business days.
    // Rates climb by 0.00001 a calendar day, from 0.05118 at 182 days back to 0.05299 yesterday.
    for (Date d = half_start; d < today; d = d + 1)
        if (us.is_business_day(d)) history.emplace_back(d, 0.053 - 1e-5 * (today - d));
    // Has to come before the half-fixed coupon is priced, since its past part is compounded from
    // these values.
    sofr->add_fixings(history);
    // One coupon in a vector, because time_each takes a collection.
    std::vector<std::shared_ptr<OvernightIndexedCoupon>> half{OvernightIndexedCoupon::make(half_end, half_start,
                                                                                           half_end, sofr)};
    report("1Y compounded SOFR rate(), fully forecast",
           time_each(forecast, 2000, [](const std::shared_ptr<OvernightIndexedCoupon>& c) { return c->rate(); }));
    char label[96];
    // snprintf cuts the text to fit the buffer and always terminates it, so a longer label would
    // be shortened, not overrun.
    std::snprintf(label, sizeof label, "1Y compounded SOFR rate(), half fixed (%zu fixings)", history.size());
    report(label,
           time_each(half, 20000, [](const std::shared_ptr<OvernightIndexedCoupon>& c) { return c->rate(); }));
    // The element passed in is ignored; the list only drives the loop. Each call creates and
    // destroys a coupon, and nominal() supplies a number to return.
    report("  for scale: OvernightIndexedCoupon::make (1Y, schedule built once)",
           time_each(half, 2000, [&](const std::shared_ptr<OvernightIndexedCoupon>&) {
               return OvernightIndexedCoupon::make(half_end, half_start, half_end, sofr)->nominal();
           }));
    return 0;
}
