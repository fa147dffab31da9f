// Bootstraps of a 25-node strip (1, 2, 3, 6, 9 months, 1 to 20 years) of
// helpers quoting the simple rate to their pillar, by the iterative, the
// global (Levenberg-Marquardt over all nodes) and the local (windows of two
// helpers) strategies: microseconds, helper pricings and heap allocations per
// fresh bootstrap (a new curve, then its first calculation) and per
// re-bootstrap after one quote change (a warm start from the previous nodes,
// except for the local strategy, which always starts afresh).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "core/quotes/simple_quote.hpp"
#include "core/termstructures/yield/piecewise_yield_curve.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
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

}  // namespace

// Counts every allocation of this program. The replacements pair malloc with
// free, which GCC cannot see through once both are inlined into one unit.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#pragma GCC diagnostic pop

int main() {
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
    return 0;
}
