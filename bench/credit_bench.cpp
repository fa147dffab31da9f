// ns per survival_probability(t) through the DefaultProbabilityTermStructure
// interface (range check, jump walk, then the curve's own function) on a
// 10-node backward-flat hazard-rate curve and on FlatHazardRate, over queries
// spread across the curve; the bare node function and exp(-h t) are timed
// alongside for comparison.
//
// The ISDA model: ns per npv of a 5-year CDS (a forced recalculation: engine
// reset, arguments, both legs, results) on flat curves and on an 8-pillar
// hazard-rate curve bootstrapped from ISDA spread helpers, with the mid-point
// engine alongside; us per bootstrap of that curve from its 8 helpers, both
// again after a quote move (starting from the previous nodes) and on a new
// curve (contracts rebuilt, nodes from scratch).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "core/instruments/make_credit_default_swap.hpp"
#include "core/pricingengines/credit/isda_cds_engine.hpp"
#include "core/pricingengines/credit/mid_point_cds_engine.hpp"
#include "core/quotes/simple_quote.hpp"
#include "core/settings.hpp"
#include "core/termstructures/credit/cds_helper.hpp"
#include "core/termstructures/credit/piecewise_default_curve.hpp"
#include "core/termstructures/credit/flat_hazard_rate.hpp"
#include "core/termstructures/credit/interpolated_hazard_rate_curve.hpp"
#include "core/termstructures/yield/flat_forward.hpp"
#include "core/time/calendars/weekends_only.hpp"
#include "core/time/daycounters/actual360.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"

namespace {

// Times rounds passes over all queries, five times, and keeps the fastest. Each result is added to
// acc, so f must return a number. Both rounds and the query list must be non-empty, since their
// product is the divisor.
template <class F>
double ns_per_call(const F& f, const std::vector<double>& queries, int rounds) {
    // The volatile total keeps the compiler from removing the loop; it is updated after the clock
    // has stopped.
    volatile double sink = 0.0;
    double best = 1e300;
    for (int r = 0; r < 5; ++r) {
        const auto start = std::chrono::steady_clock::now();
        double acc = 0.0;
        for (int k = 0; k < rounds; ++k)
            for (double q : queries) acc += f(q);
        const auto stop = std::chrono::steady_clock::now();
        sink = sink + acc;
        const double ns = std::chrono::duration<double, std::nano>(stop - start).count();
        // Both factors are converted before multiplying, so a large product can't overflow an
        // integer. Here 2000 * 4096 gives 8,192,000 calls per timing.
        best = std::min(best, ns / (static_cast<double>(rounds) * static_cast<double>(queries.size())));
    }
    return best;
}

// Gives 4,096 times in a fixed pseudo-random order, so neighbouring queries tend to fall in
// different curve segments and repeated runs see the same sequence.
std::vector<double> spread_queries(double last) {
    std::vector<double> queries(4096);
    unsigned state = 12345u;
    for (auto& q : queries) {
        state = state * 1664525u + 1013904223u;
        // The shift leaves 24 bits and 16777216 is 2^24, so the fraction lies in [0, 1). A query
        // can therefore be 0 but never reaches last, which keeps it inside the curve's range.
        q = last * (static_cast<double>(state >> 8) / 16777216.0);
    }
    return queries;
}

// Best-of-5 ns per call of f(), `calls` calls per round.
template <class F>
double ns_per_run(const F& f, int calls) {
    // Unlike ns_per_call, this discards what f returns, so f must have an effect of its own that
    // the compiler has to keep. It passes the call number, which lets f alternate its input.
    double best = 1e300;
    for (int r = 0; r < 5; ++r) {
        const auto start = std::chrono::steady_clock::now();
        for (int k = 0; k < calls; ++k) f(k);
        const auto stop = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::nano>(stop - start).count() / calls);
    }
    return best;
}

// Builds the market and the bootstrapped curve first, then times npv under four engine and curve
// pairings, and finally the bootstrap itself. The order matters: the npv rows see the curve at its
// original quotes, before the last part starts moving one.
void isda_bench() {
    using namespace orvane;
    const Date today(15, Month::February, 2024);
    const auto settings = Settings::make();
    settings->set_evaluation_date(today);
    const Handle<YieldTermStructure> discount(
        FlatForward::with_rate(today, 0.03, Actual365Fixed::make(), Compounding::Continuous, Frequency::Annual));
    const Handle<DefaultProbabilityTermStructure> flat(FlatHazardRate::with_rate(today, Actual365Fixed::make(), 0.02));

    // Runs parallel to spreads below: entry k of one belongs to entry k of the other. Entry 5 is
    // the five-year tenor at 0.0100, the one moved later.
    const Period tenors[] = {Period(6, TimeUnit::Months), Period(1, TimeUnit::Years), Period(2, TimeUnit::Years),
                             Period(3, TimeUnit::Years),  Period(4, TimeUnit::Years), Period(5, TimeUnit::Years),
                             Period(7, TimeUnit::Years),  Period(10, TimeUnit::Years)};
    const double spreads[] = {0.0040, 0.0050, 0.0065, 0.0080, 0.0092, 0.0100, 0.0115, 0.0130};
    // Kept separately from the helpers so that a quote can be changed after the helper holding its
    // handle has been built.
    std::vector<std::shared_ptr<SimpleQuote>> quotes;
    std::vector<std::shared_ptr<DefaultProbabilityHelper>> helpers;
    CdsHelperTerms terms;
    // Puts the helpers on the ISDA model, the same model as the ISDA engines timed below.
    terms.model = PricingModel::Isda;
    for (int k = 0; k < 8; ++k) {
        quotes.push_back(SimpleQuote::make(spreads[k]));
        // The recovery rate 0.4 is repeated in each engine below; the two have to agree for the
        // curve and the pricing to rest on the same loss assumption.
        helpers.push_back(SpreadCdsHelper::with_terms(Handle<Quote>(quotes.back()), tenors[k], 1, WeekendsOnly::make(),
                                                      Frequency::Quarterly, BusinessDayConvention::Following,
                                                      DateGeneration::CDS, 0.4, Actual360::make(), discount, settings,
                                                      terms));
    }
    using Curve = PiecewiseDefaultCurve<HazardRate, BackwardFlat>;
    const auto curve = Curve::make(today, helpers, Actual365Fixed::make());
    // Bootstraps now, so that the cost doesn't land in the first npv timing that uses this curve.
    curve->calculate();
    const Handle<DefaultProbabilityTermStructure> bootstrapped(curve);

    // One swap serves all four rows, so they differ only in the engine and its curves.
    const auto cds = MakeCreditDefaultSwap::from_tenor(Period(5, TimeUnit::Years), 0.01, settings)
                         .with_nominal(1e7)
                         .build();
    // Installs the engine on the shared swap, replacing the previous one, then times 20,000 calls
    // in each of five rounds. Installing it is outside the measured time.
    auto npv_ns = [&](std::shared_ptr<PricingEngine> engine) {
        cds->set_pricing_engine(std::move(engine));
        volatile double sink = 0.0;
        const double ns = ns_per_run(
            [&](int) {
                // Forces a new calculation; npv() on its own could return the stored result and
                // the row would time a read. The volatile sum gives ns_per_run the lasting effect
                // it needs.
                cds->recalculate();
                sink = sink + cds->npv();
            },
            20000);
        return ns;
    };
    std::printf("5Y CDS npv (forced recalculation, %zu premium coupons)\n", cds->leg().size());
    std::printf("  ISDA, flat curves                 %8.0f ns\n",
                npv_ns(IsdaCdsEngine::make(flat, discount, std::nullopt, settings, 0.4)));
    std::printf("  ISDA, 8-pillar bootstrapped curve %8.0f ns\n",
                npv_ns(IsdaCdsEngine::make(bootstrapped, discount, std::nullopt, settings, 0.4)));
    std::printf("  mid-point, flat curves            %8.0f ns\n",
                npv_ns(MidPointCdsEngine::make(flat, discount, std::nullopt, settings, 0.4)));
    std::printf("  mid-point, 8-pillar bootstrapped  %8.0f ns\n",
                npv_ns(MidPointCdsEngine::make(bootstrapped, discount, std::nullopt, settings, 0.4)));

    const double again = ns_per_run(
        [&](int k) {
            // Each call makes a real change: the quote starts at 0.0100, even calls set 0.0101 and
            // odd calls set it back. The count of 400 is even, so a round ends on 0.0100 and the
            // next one starts with a change; an odd count would set 0.0101 twice running.
            quotes[5]->set_value(k % 2 == 0 ? 0.0101 : 0.0100);
            curve->calculate();
        },
        400);
    // Constructs, bootstraps and destroys a curve in every call, from the same eight helpers. The
    // quotes are back at their original values by then.
    const double fresh = ns_per_run([&](int) { Curve::make(today, helpers, Actual365Fixed::make())->calculate(); },
                                    200);
    std::printf("bootstrap of the 8-pillar hazard curve from 8 ISDA spread helpers\n");
    // The timer returns nanoseconds, so dividing by 1000 gives microseconds.
    std::printf("  after a quote move                %8.1f us\n", again / 1000.0);
    std::printf("  on a new curve                    %8.1f us\n", fresh / 1000.0);
}

}  // namespace

int main() {
    using namespace orvane;
    // Also the first node, since months[0] is 0; the flat curve below uses it as its reference
    // date.
    const Date reference(20, Month::March, 2024);
    // CDS-like pillars: 6M, 1Y, 2Y, 3Y, 4Y, 5Y, 7Y, 10Y, 15Y after the reference node.
    const int months[] = {0, 6, 12, 24, 36, 48, 60, 84, 120, 180};
    std::vector<Date> dates;
    std::vector<double> rates;
    for (int i = 0; i < 10; ++i) {
        // Month index from January: March is 2.
        const int index = 2 + months[i];
        // Turns a month count into a date: 6 gives index 8, so September 2024; 12 gives index 14,
        // where 14 % 12 + 1 = 3 and 14 / 12 = 1, so March 2025. The last, 180, lands on 20 March
        // 2039.
        dates.push_back(Date(20, static_cast<Month>(index % 12 + 1), 2024 + index / 12));
        // Hazard rates rise from 1% at the first node to 2.8% at the tenth.
        rates.push_back(0.01 + 0.002 * i);
    }
    const auto curve =
        InterpolatedHazardRateCurve<BackwardFlat>::with_calendar(dates, rates, Actual365Fixed::make(), std::nullopt);
    // Held through the base class, so the timed calls go through the common interface and not the
    // concrete type.
    const std::shared_ptr<const DefaultProbabilityTermStructure> node_curve = curve;
    const std::shared_ptr<const DefaultProbabilityTermStructure> flat =
        FlatHazardRate::with_rate(reference, Actual365Fixed::make(), 0.015);

    // Queries stay below the last node time, about 15.01 years, so no lookup runs past the curve.
    // The flat curve has no nodes and gets a similar span of 15 years.
    const std::vector<double> node_queries = spread_queries(curve->max_time());
    const std::vector<double> flat_queries = spread_queries(15.0);
    // Built from the curve's own times and the same rates, so the bare row evaluates the same
    // function without the interface's checks and jump walk.
    const BackwardFlatInterpolation bare(std::vector<double>(curve->times().begin(), curve->times().end()), rates);
    const int rounds = 2000;

    std::printf("%zu random queries x %d rounds (best of 5)\n", node_queries.size(), rounds);
    std::printf("10-node backward-flat hazard-rate curve\n");
    std::printf("  survival_probability(t)          %6.2f ns\n",
                ns_per_call([&](double t) { return node_curve->survival_probability(t); }, node_queries, rounds));
    std::printf("  survival_probability(t, true)    %6.2f ns\n",
                ns_per_call([&](double t) { return node_curve->survival_probability(t, true); }, node_queries,
                            rounds));
    std::printf("  default_density(t)               %6.2f ns\n",
                ns_per_call([&](double t) { return node_curve->default_density(t); }, node_queries, rounds));
    std::printf("  bare survival_probability_from_nodes %6.2f ns\n",
                ns_per_call([&](double t) { return survival_probability_from_nodes(bare, t); }, node_queries,
                            rounds));
    std::printf("FlatHazardRate (quote read per call)\n");
    std::printf("  survival_probability(t)          %6.2f ns\n",
                ns_per_call([&](double t) { return flat->survival_probability(t); }, flat_queries, rounds));
    std::printf("  survival_probability(t, true)    %6.2f ns\n",
                ns_per_call([&](double t) { return flat->survival_probability(t, true); }, flat_queries, rounds));
    // The literal 0.015 repeats the rate given to the flat curve above; change both together, or
    // the two rows no longer compute the same thing.
    std::printf("  bare exp(-h t)                   %6.2f ns\n",
                ns_per_call([&](double t) { return std::exp(-0.015 * t); }, flat_queries, rounds));
    // Runs last and sets up its own date, settings and curves, sharing nothing with the timings
    // above.
    isda_bench();
    return 0;
}
