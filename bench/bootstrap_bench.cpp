// Bootstraps of a 25-node strip (1, 2, 3, 6, 9 months, 1 to 20 years) of
// helpers quoting the simple rate to their pillar, by the iterative, the
// global (Levenberg-Marquardt over all nodes) and the local (windows of two
// helpers) strategies: microseconds, helper pricings and heap allocations per
// fresh bootstrap (a new curve, then its first calculation) and per
// re-bootstrap after one quote change (a warm start from the previous nodes,
// except for the local strategy, which always starts afresh).
//
// Then the main road of a rates desk: 3 deposits and 15 par swaps (1 to 10,
// 12, 15, 20, 25 and 30 years; annual 30/360 against a 3-month index without
// spot lag, par coupons) on a log-linear discount curve: the helpers' build,
// a fresh bootstrap (helpers, curve, solve) and a re-bootstrap after the
// 10-year quote moves 1bp. `--swaps` runs these rows alone; `--swap-helpers`
// and `--swap-rebootstrap` repeat the helpers' build or the re-bootstrap
// alone, `--swap-fresh` a fresh curve and solve over one set of helpers, for
// a profiler.
//
// Then the joint solve of two Euribor forwarding curves (three and six
// months), each from a 15-instrument strip (a deposit and 14 annual swaps
// to 30 years against the index, discounted on an exogenous curve), coupled
// by 5 basis-swap quotes between the swap pillars: one Levenberg-Marquardt
// solve over both members, fresh and after one quote change, beside one
// member's strip solved alone.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

#include "core/indexes/ibor/euribor.hpp"
#include "core/quotes/simple_quote.hpp"
#include "core/settings.hpp"
#include "core/termstructures/yield/deposit_rate_helper.hpp"
#include "core/termstructures/yield/flat_forward.hpp"
#include "core/termstructures/yield/joint_yield_curves.hpp"
#include "core/termstructures/yield/piecewise_yield_curve.hpp"
#include "core/termstructures/yield/swap_rate_helper.hpp"
#include "core/time/calendars/target.hpp"
#include "core/time/daycounters/actual360.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "core/time/daycounters/thirty360.hpp"
#include "core/time/period.hpp"
#include "bench/bench_support.hpp"


namespace {

using namespace orvane;

const Date REFERENCE(15, Month::January, 2025);

class SimpleRateHelper final : public RateHelper {
public:
    SimpleRateHelper(Handle<Quote> quote, Date pillar) : base_(std::move(quote)), pillar_(pillar) {
        base_.set_pillar_date(pillar);
    }
    [[nodiscard]] const RateHelperBase& base() const override { return base_; }
    [[nodiscard]] Real implied_quote() const override {
        const auto curve = base_.term_structure();
        ++pricings;
        return (1.0 / curve->discount_date(pillar_) - 1.0) / curve->time_from_reference(pillar_);
    }
    static inline std::size_t pricings = 0;

private:
    RateHelperBase base_;
    Date pillar_;
};

struct Strip {
    std::vector<std::shared_ptr<SimpleQuote>> quotes;
    std::vector<std::shared_ptr<RateHelper>> helpers;
    Strip() {
        std::vector<Period> tenors;
        for (int m : {1, 2, 3, 6, 9}) tenors.emplace_back(m, TimeUnit::Months);
        for (int y = 1; y <= 20; ++y) tenors.emplace_back(y, TimeUnit::Years);
        for (std::size_t k = 0; k < tenors.size(); ++k) {
            quotes.push_back(SimpleQuote::make(0.02 + 0.001 * static_cast<Real>(k)));
            helpers.push_back(std::make_shared<SimpleRateHelper>(Handle<Quote>(std::shared_ptr<Quote>(quotes.back())),
                                                                 REFERENCE + tenors[k]));
        }
    }
};

struct Figures {
    double us;
    double pricings;
    double allocations;
};

// Best of five batches of `rounds` runs of `op`, with its pricings and allocations per run.
template <class Op>
Figures measure(Op op, int rounds) {
    Figures best{1e300, 0, 0};
    for (int batch = 0; batch < 5; ++batch) {
        const std::size_t p0 = SimpleRateHelper::pricings;
        const long a0 = orvane::bench::allocations.load();
        const auto start = std::chrono::steady_clock::now();
        for (int r = 0; r < rounds; ++r) op(r);
        const auto stop = std::chrono::steady_clock::now();
        const double us = std::chrono::duration<double, std::micro>(stop - start).count() / rounds;
        if (us < best.us)
            best = {us, static_cast<double>(SimpleRateHelper::pricings - p0) / rounds,
                    static_cast<double>(orvane::bench::allocations.load() - a0) / rounds};
    }
    return best;
}

template <class T, class I, class B = IterativeBootstrap>
void row(const char* name, I interpolator = I()) {
    Strip strip;
    using Curve = PiecewiseYieldCurve<T, I, B>;
    auto make = [&] { return Curve::make(REFERENCE, strip.helpers, Actual365Fixed::make(), interpolator); };
    const Figures fresh = measure([&](int) { make()->calculate(); }, 200);
    const auto curve = make();
    curve->calculate();
    const Figures again = measure(
        [&](int r) {
            strip.quotes[12]->set_value(r % 2 == 0 ? 0.0325 : 0.0320);
            curve->calculate();
        },
        200);
    std::printf("| %-36s | %9.1f | %8.0f | %6.0f | %9.1f | %8.0f | %6.0f |\n", name, fresh.us, fresh.pricings,
                fresh.allocations, again.us, again.pricings, again.allocations);
}

// Two Euribor strips and five basis quotes on a flat 2.5% discount curve.
struct JointMarket {
    std::shared_ptr<Settings> settings = Settings::make();
    Handle<YieldTermStructure> discount{FlatForward::with_rate(REFERENCE, 0.025, Actual365Fixed::make(),
                                                               Compounding::Continuous, Frequency::Annual)};
    std::shared_ptr<IborIndex> euribor3m;
    std::shared_ptr<IborIndex> euribor6m;
    std::vector<std::shared_ptr<SimpleQuote>> quotes;

    JointMarket() {
        settings->set_evaluation_date(REFERENCE);
        euribor3m = Euribor::three_months(Handle<YieldTermStructure>(), settings);
        euribor6m = Euribor::six_months(Handle<YieldTermStructure>(), settings);
    }
    Handle<Quote> quote(Real value) {
        quotes.push_back(SimpleQuote::make(value));
        return Handle<Quote>(std::shared_ptr<Quote>(quotes.back()));
    }
    // A deposit and swaps of 1 to 8, 10, 12, 15, 20, 25 and 30 years on `index`.
    std::vector<std::shared_ptr<RateHelper>> strip(const std::shared_ptr<IborIndex>& index, Real level) {
        std::vector<std::shared_ptr<RateHelper>> helpers;
        helpers.push_back(DepositRateHelper::make(quote(level), index));
        for (const int years : {1, 2, 3, 4, 5, 6, 7, 8, 10, 12, 15, 20, 25, 30})
            helpers.push_back(SwapRateHelper::try_with_details(
                quote(level + 0.0005 * years), Period(years, TimeUnit::Years), Target::make(), Frequency::Annual,
                BusinessDayConvention::ModifiedFollowing, Thirty360::with_convention(Thirty360::Convention::BondBasis),
                index, Handle<Quote>(), Period(0, TimeUnit::Days), discount));
        return helpers;
    }
    // 11, 17 and 27 years fit the three-month curve, 13 and 22 the six-month
    // one: each adds a node between two swap pillars of its member.
    std::vector<BasisSwapHelperConfig> basis() {
        std::vector<BasisSwapHelperConfig> templates;
        for (const auto& [years, base_side] : {std::pair{11, true}, std::pair{13, false}, std::pair{17, true},
                                               std::pair{22, false}, std::pair{27, true}})
            templates.push_back(BasisSwapHelperConfig{quote(-0.0010 - 0.00002 * years), Period(years, TimeUnit::Years),
                                                      2, Target::make(), BusinessDayConvention::ModifiedFollowing,
                                                      false, euribor3m, euribor6m, discount, base_side});
        return templates;
    }
};

Figures timed(const std::function<void()>& op, int rounds) {
    return measure([&](int) { op(); }, rounds);
}

void joint_rows() {
    JointMarket market;
    const auto first = market.strip(market.euribor3m, 0.030);
    const auto second = market.strip(market.euribor6m, 0.032);
    const auto templates = market.basis();
    const auto build = [&] {
        return JointYieldCurves::make(REFERENCE, first, second, templates, Actual365Fixed::make(), 1e-10);
    };
    const Figures fresh = timed([&] { (void)build().curve(0).current_link()->discount(1.0); }, 3);
    const JointYieldCurves joint = build();
    (void)joint.curve(0).current_link()->discount(1.0);
    int round = 0;
    const Figures again = timed(
        [&] {
            market.quotes[20]->set_value(++round % 2 == 0 ? 0.0347 : 0.0345);
            (void)joint.curve(1).current_link()->discount(1.0);
        },
        3);
    std::printf("\ntwo 15-instrument strips (deposit and 14 swaps each) and 5 basis quotes, accuracy 1e-10\n\n");
    std::printf("| %-36s | %9s | %9s | %9s | %9s |\n", "solve", "fresh ms", "allocs", "again ms", "allocs");
    std::printf("|--------------------------------------|-----------|-----------|-----------|-----------|\n");
    std::printf("| %-36s | %9.1f | %9.0f | %9.1f | %9.0f |\n", "joint, both members (35 nodes)", fresh.us / 1000,
                fresh.allocations, again.us / 1000, again.allocations);

    // one member's strip alone, for scale: the same helpers in a global curve
    JointMarket alone;
    const auto strip = alone.strip(alone.euribor3m, 0.030);
    using Curve = PiecewiseYieldCurve<Discount, LogLinear, GlobalBootstrap>;
    const auto make = [&] {
        return Curve::with_bootstrap(REFERENCE, strip, Actual365Fixed::make(),
                                     GlobalBootstrap::with_fallible_penalties({}, {}, 1e-10, std::nullopt, {}, {}));
    };
    const Figures single = timed([&] { make()->calculate(); }, 3);
    const auto curve = make();
    curve->calculate();
    const Figures single_again = timed(
        [&] {
            alone.quotes[10]->set_value(++round % 2 == 0 ? 0.0352 : 0.0350);
            curve->calculate();
        },
        3);
    std::printf("| %-36s | %9.1f | %9.0f | %9.1f | %9.0f |\n", "one strip alone, global (15 nodes)",
                single.us / 1000, single.allocations, single_again.us / 1000, single_again.allocations);
}

// The 3 deposits and 15 swaps of the main road, on one Settings and index.
struct SwapCurveMarket {
    const Date today{15, Month::January, 2024};
    std::shared_ptr<Settings> settings = Settings::make();
    std::shared_ptr<IborIndex> index;
    std::vector<std::shared_ptr<IborIndex>> deposit_indexes;
    std::vector<std::shared_ptr<SimpleQuote>> quotes;

    SwapCurveMarket() {
        settings->set_evaluation_date(today);
        settings->set_using_at_par_coupons(true);
        for (const int months : {1, 3, 6})
            deposit_indexes.push_back(IborIndex::make("Euribor", Period(months, TimeUnit::Months), 0, Currency::eur(),
                                                      Target::make(), BusinessDayConvention::ModifiedFollowing, false,
                                                      Actual360::make(), Handle<YieldTermStructure>(), settings));
        index = deposit_indexes[1];
    }
    std::vector<std::shared_ptr<RateHelper>> helpers() {
        static constexpr Real DEPOSITS[] = {0.0385, 0.0390, 0.0385};
        static constexpr std::pair<int, Real> SWAPS[] = {
            {1, 0.0360},  {2, 0.0330},  {3, 0.0315},  {4, 0.0305},  {5, 0.0300},
            {6, 0.0298},  {7, 0.0297},  {8, 0.0297},  {9, 0.0298},  {10, 0.0300},
            {12, 0.0303}, {15, 0.0306}, {20, 0.0305}, {25, 0.0300}, {30, 0.0295}};
        quotes.clear();
        std::vector<std::shared_ptr<RateHelper>> out;
        for (std::size_t k = 0; k < 3; ++k) {
            quotes.push_back(SimpleQuote::make(DEPOSITS[k]));
            out.push_back(DepositRateHelper::make(Handle<Quote>(std::shared_ptr<Quote>(quotes.back())),
                                                  deposit_indexes[k]));
        }
        for (const auto& [years, rate] : SWAPS) {
            quotes.push_back(SimpleQuote::make(rate));
            out.push_back(SwapRateHelper::try_with_details(
                Handle<Quote>(std::shared_ptr<Quote>(quotes.back())), Period(years, TimeUnit::Years), Target::make(),
                Frequency::Annual, BusinessDayConvention::ModifiedFollowing,
                Thirty360::with_convention(Thirty360::Convention::BondBasis), index));
        }
        return out;
    }
};

void swap_curve_rows() {
    using Curve = PiecewiseYieldCurve<Discount, LogLinear>;
    SwapCurveMarket market;
    const Figures build = measure([&](int) { (void)market.helpers(); }, 100);
    const Figures fresh = measure(
        [&](int) { Curve::make(market.today, market.helpers(), Actual365Fixed::make())->calculate(); }, 100);
    const auto curve = Curve::make(market.today, market.helpers(), Actual365Fixed::make());
    curve->calculate();
    const Figures again = measure(
        [&](int r) {
            market.quotes[12]->set_value(r % 2 == 0 ? 0.0301 : 0.0300);
            curve->calculate();
        },
        100);
    std::printf("\n3 deposits and 15 par swaps (1Y-30Y), log-linear discount, accuracy 1e-12\n\n");
    std::printf("| %-36s | %9s | %9s |\n", "step", "us", "allocs");
    std::printf("|--------------------------------------|-----------|-----------|\n");
    std::printf("| %-36s | %9.1f | %9.0f |\n", "helpers built", build.us, build.allocations);
    std::printf("| %-36s | %9.1f | %9.0f |\n", "helpers, curve and solve", fresh.us, fresh.allocations);
    std::printf("| %-36s | %9.1f | %9.0f |\n", "re-bootstrap after a 1bp move", again.us, again.allocations);
    std::printf("discount factors: ");
    for (const Real df : curve->data()) std::printf("%.17g ", df);
    std::printf("\n");
}

}  // namespace

// Counts every allocation of this program. The replacements pair malloc with
// free, which GCC cannot see through once both are inlined into one unit.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#pragma GCC diagnostic pop

int main(int argc, char** argv) {
    // --swaps: the main-road rows alone
    if (argc > 1 && std::string_view(argv[1]) == "--swaps") {
        swap_curve_rows();
        return 0;
    }
    // --swap-helpers: the helpers' build alone, repeated; --swap-rebootstrap:
    // the re-bootstrap alone, repeated (for a profiler)
    if (argc > 1 && std::string_view(argv[1]) == "--swap-helpers") {
        SwapCurveMarket market;
        for (int r = 0; r < 2000; ++r) (void)market.helpers();
        return 0;
    }
    // --swap-fresh: a fresh curve and solve over one set of helpers, repeated
    if (argc > 1 && std::string_view(argv[1]) == "--swap-fresh") {
        SwapCurveMarket market;
        const auto helpers = market.helpers();
        for (int r = 0; r < 2000; ++r)
            PiecewiseYieldCurve<Discount, LogLinear>::make(market.today, helpers, Actual365Fixed::make())->calculate();
        return 0;
    }
    if (argc > 1 && std::string_view(argv[1]) == "--swap-rebootstrap") {
        SwapCurveMarket market;
        const auto curve = PiecewiseYieldCurve<Discount, LogLinear>::make(market.today, market.helpers(),
                                                                           Actual365Fixed::make());
        for (int r = 0; r < 5000; ++r) {
            market.quotes[12]->set_value(r % 2 == 0 ? 0.0301 : 0.0300);
            curve->calculate();
        }
        return 0;
    }
    std::printf("25-node strip, accuracy 1e-12\n\n");
    std::printf("| %-36s | %9s | %8s | %6s | %9s | %8s | %6s |\n", "curve", "fresh us", "pricings", "allocs",
                "again us", "pricings", "allocs");
    std::printf("|--------------------------------------|-----------|----------|--------|-----------"
                "|----------|--------|\n");
    row<Discount, LogLinear>("Discount / LogLinear");
    row<Discount, Linear>("Discount / Linear");
    row<Discount, Cubic>("Discount / Cubic");
    row<ZeroYield, Linear>("ZeroYield / Linear");
    row<ZeroYield, Cubic>("ZeroYield / Cubic");
    row<ForwardRate, BackwardFlat>("ForwardRate / BackwardFlat");
    row<ForwardRate, ConvexMonotone>("ForwardRate / ConvexMonotone", ConvexMonotone{0.3, 0.7, true});
    row<Discount, LogLinear, GlobalBootstrap>("Discount / LogLinear, global");
    row<Discount, Linear, GlobalBootstrap>("Discount / Linear, global");
    row<ForwardRate, ConvexMonotone, LocalBootstrap>("ForwardRate / ConvexMonotone, local",
                                                     ConvexMonotone{0.3, 0.7, true});

    // What the quote change itself costs: the notification quote -> helper -> curve.
    Strip strip;
    const auto curve = PiecewiseYieldCurve<Discount, LogLinear>::with_bootstrap(
        REFERENCE, strip.helpers, Actual365Fixed::make(), IterativeBootstrap());
    curve->calculate();
    const Figures notify =
        measure([&](int r) { strip.quotes[12]->set_value(r % 2 == 0 ? 0.0325 : 0.0320); }, 200);
    std::printf("\nquote change alone (notification only): %.2f us, %.0f allocations\n", notify.us,
                notify.allocations);

    swap_curve_rows();
    joint_rows();
    return 0;
}
