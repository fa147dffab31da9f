#include "core/termstructures/yield/pillar_reading_bounds.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "core/cashflows/coupon.hpp"
#include "core/cashflows/ibor_coupon.hpp"
#include "core/indexes/ibor/estr.hpp"
#include "core/indexes/ibor/euribor.hpp"
#include "core/indexes/overnight_index.hpp"
#include "core/instruments/overnight_indexed_swap.hpp"
#include "core/instruments/vanilla_swap.hpp"
#include "core/settings.hpp"
#include "core/termstructures/local_bootstrap.hpp"
#include "core/termstructures/yield/deposit_rate_helper.hpp"
#include "core/termstructures/yield/fra_rate_helper.hpp"
#include "core/termstructures/yield/futures_rate_helper.hpp"
#include "core/termstructures/yield/ois_rate_helper.hpp"
#include "core/termstructures/yield/piecewise_yield_curve.hpp"
#include "core/termstructures/yield/swap_rate_helper.hpp"
#include "core/time/calendars/target.hpp"
#include "core/time/imm.hpp"
#include "core/time/daycounters/actual360.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "core/time/daycounters/thirty360.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane::pillar_reading_bounds_test {

using Curve = PiecewiseYieldCurve<ForwardRate, ConvexMonotone, LocalBootstrap>;
using Helpers = std::vector<std::shared_ptr<RateHelper>>;

// A quote that counts its reads: every pricing of its helper reads it once.
class CountingQuote final : public Quote {
public:
    explicit CountingQuote(Real rate) : rate_(rate) {}
    [[nodiscard]] const Observable& observable() const override { return observable_; }
    [[nodiscard]] Real value() const override {
        ++reads;
        return rate_;
    }
    [[nodiscard]] bool is_valid() const override { return true; }
    mutable std::size_t reads = 0;

private:
    Real rate_;
    Observable observable_;
};

struct Market {
    Date today;
    std::shared_ptr<Settings> settings = Settings::make();
    explicit Market(Date d) : today(d) { settings->set_evaluation_date(d); }

    // From spot (`settlement` days), or `forward` months after it.
    [[nodiscard]] std::shared_ptr<OISRateHelper> ois(Period tenor, const std::shared_ptr<Quote>& quote,
                                                     std::uint32_t settlement = 2, int forward = 0) const {
        const auto estr = OvernightIndex::make(Estr::make(Handle<YieldTermStructure>(), settings));
        return OISRateHelper::try_new(settlement, tenor, Handle<Quote>(quote), estr, std::nullopt, 0,
                                      BusinessDayConvention::Following, Frequency::Annual,
                                      Period(forward, TimeUnit::Months), Handle<Quote>(), Pillar::LastRelevantDate,
                                      Date(), RateAveraging::Compound, settings);
    }
    [[nodiscard]] std::shared_ptr<DepositRateHelper> deposit(int months, Real rate) const {
        return DepositRateHelper::from_rate(euribor(months), rate);
    }
    [[nodiscard]] std::shared_ptr<IborIndex> euribor(int months) const {
        return months == 3 ? Euribor::three_months(Handle<YieldTermStructure>(), settings)
                           : Euribor::six_months(Handle<YieldTermStructure>(), settings);
    }
    [[nodiscard]] std::shared_ptr<FraRateHelper> fra(int start, int months, const std::shared_ptr<Quote>& quote) const {
        return FraRateHelper::try_new(Handle<Quote>(quote), Period(start, TimeUnit::Months), euribor(months));
    }
    [[nodiscard]] std::shared_ptr<SwapRateHelper> swap(int years, Frequency fixed, int months,
                                                       const std::shared_ptr<Quote>& quote) const {
        return SwapRateHelper::try_with_details(Handle<Quote>(quote), Period(years, TimeUnit::Years), Target::make(),
                                                fixed, BusinessDayConvention::ModifiedFollowing,
                                                Thirty360::with_convention(Thirty360::Convention::BondBasis),
                                                euribor(months));
    }
    [[nodiscard]] std::shared_ptr<FuturesRateHelper> future(Date start, const std::shared_ptr<Quote>& price,
                                                            Real convexity) const {
        return FuturesRateHelper::from_index(Handle<Quote>(price), start, euribor(3),
                                             Handle<Quote>(std::make_shared<CountingQuote>(convexity)),
                                             FuturesType::Imm);
    }
    // A future over [start, end], no convexity adjustment.
    [[nodiscard]] std::shared_ptr<FuturesRateHelper> future_to(Date start, Date end,
                                                               const std::shared_ptr<Quote>& price) const {
        return FuturesRateHelper::from_end_date(Handle<Quote>(price), start, end, Actual360::make(), Handle<Quote>(),
                                                FuturesType::Imm);
    }
    [[nodiscard]] std::shared_ptr<Curve> curve(Helpers helpers) const {
        return Curve::with_bootstrap(today, std::move(helpers), Actual365Fixed::make(), LocalBootstrap(),
                                     ConvexMonotone{0.3, 0.7, true});
    }
};

std::string refusal(const Curve& curve) {
    try {
        (void)curve.discount(0.25);
    } catch (const CoreError& e) {
        return e.message();
    }
    return {};
}

constexpr const char* BEYOND_FLOOR = "no curve with non-negative forwards reprices its quote";

using CountedQuotes = std::vector<std::shared_ptr<CountingQuote>>;

// A quote at `value` whose reads are counted, kept in `quotes`.
std::shared_ptr<CountingQuote> counted(CountedQuotes& quotes, Real value) {
    quotes.push_back(std::make_shared<CountingQuote>(value));
    return quotes.back();
}

// A 6M deposit at 5%, then annual swaps on 6M Euribor at (years, rate), every quote counted.
Helpers deposit_and_swaps(const Market& market, CountedQuotes& quotes, std::vector<std::pair<int, Real>> rates) {
    Helpers helpers{DepositRateHelper::make(Handle<Quote>(counted(quotes, 0.05)), market.euribor(6))};
    for (const auto& [years, rate] : rates)
        helpers.push_back(market.swap(years, Frequency::Annual, 6, counted(quotes, rate)));
    return helpers;
}

// A swap helper's fixed-leg annuity, sum tau_k D(p_k), on `curve`.
template <class SwapHelper, class Curve>
Real annuity_on(const SwapHelper& helper, const Curve& curve) {
    Real annuity = 0.0;
    for (const auto& flow : helper.swap()->leg(0))
        annuity += flow->as_coupon()->accrual_period() * curve.discount_date(flow->date());
    return annuity;
}

TEST(PillarReadingBounds, TheHelpersItReadsPriceAsItsFormulasSay) {
    // The proof reads a deposit as (D(s)/D(e) - 1)/tau and an OIS as sum (D(s_k) - D(e_k)) / sum tau_k D(p_k):
    // on a built curve the helpers' own pricing must agree.
    const Market market(Date(17, Month::February, 2025));
    const auto deposit = market.deposit(3, 0.031);
    std::vector<std::shared_ptr<OISRateHelper>> swaps;
    Helpers helpers{deposit};
    for (const int years : {1, 2, 3, 5, 7}) {
        swaps.push_back(market.ois(Period(years, TimeUnit::Years),
                                   std::make_shared<CountingQuote>(0.032 + 0.001 * years)));
        helpers.push_back(swaps.back());
    }
    const auto curve = market.curve(helpers);
    const IborIndex& index = *deposit->index();
    const Date start = index.value_date(deposit->fixing_date());
    const Date end = index.maturity_date(start);
    // read first: building the curve sets the helpers' term structure (an argument's turn is the compiler's)
    const Real read = (curve->discount_date(start) / curve->discount_date(end) - 1.0) /
                      index.day_counter().year_fraction(start, end);
    EXPECT_NEAR(deposit->implied_quote(), read, 1e-13);
    for (const auto& swap : swaps) {
        Real floating = 0.0;
        const Real annuity = annuity_on(*swap, *curve);
        for (const auto& flow : swap->swap()->leg(1)) {
            const Coupon& coupon = *flow->as_coupon();
            floating += curve->discount_date(coupon.accrual_start_date()) -
                        curve->discount_date(coupon.accrual_end_date());
        }
        EXPECT_NEAR(swap->implied_quote(), floating / annuity, 1e-13) << fmt("{}", swap->maturity_date());
    }
}

TEST(PillarReadingBounds, FallingOvernightStripsAreRefusedBeforeAnySolve) {
    // Monthly OIS on 17 Feb 2025 falling linearly from 5% to 0.5%: from about seven years on (150 quotes) the
    // discount factor would have to rise. The full solves price each helper thousands of times before they refuse
    // such a strip; the proof reads each quote once.
    const Market market(Date(17, Month::February, 2025));
    struct Case {
        std::size_t count;
        const char* section;
    };
    for (const Case c : {Case{150, "2031-11-19"}, Case{300, "2037-10-19"}}) {
        SCOPED_TRACE(c.count);
        std::vector<std::shared_ptr<CountingQuote>> quotes;
        Helpers helpers;
        for (std::size_t k = 0; k < c.count; ++k) {
            const Real value = 0.05 + (0.005 - 0.05) * static_cast<Real>(k) / static_cast<Real>(c.count - 1);
            quotes.push_back(std::make_shared<CountingQuote>(value));
            helpers.push_back(market.ois(Period(static_cast<int>(k) + 1, TimeUnit::Months), quotes.back()));
        }
        const std::string message = refusal(*market.curve(helpers));
        EXPECT_NE(message.find(fmt("bootstrap failed at pillar {} (maturity {}): {}", c.section, c.section,
                                   BEYOND_FLOOR)),
                  std::string::npos)
            << message;
        EXPECT_NE(message.find(fmt("the convex-monotone section ending {} needs a negative average forward", c.section)),
                  std::string::npos)
            << message;
        // the set-up's finiteness check, the proof, then the diagnosis that names the cause: under a hundred reads
        // a quote, where the solves read each several thousand times
        for (const auto& quote : quotes) EXPECT_LE(quote->reads, 100U);
    }
}

TEST(PillarReadingBounds, ASectionBelowZeroWithinTheToleranceIsLeftToTheSolves) {
    // Euribor 3M and 6M deposits from one value date: at r6 = r3 tau3 / tau6 the forward between their maturities
    // is zero. Lower r6 by less than the tolerance and a curve may still reprice both within it: the proof must
    // not refuse: the solves build it. Lowered by ten tolerances, no curve of non-negative forwards does.
    const Market market(Date(17, Month::February, 2025));
    const auto three = market.deposit(3, 0.03);
    const IborIndex& i3 = *three->index();
    const auto tau = [](const DepositRateHelper& d) {
        const IborIndex& index = *d.index();
        const Date start = index.value_date(d.fixing_date());
        return index.day_counter().year_fraction(start, index.maturity_date(start));
    };
    const Real flat = 0.03 * tau(*three) / tau(*market.deposit(6, 0.03));
    const Date pillar = market.deposit(6, flat)->pillar_date();
    ASSERT_EQ(i3.value_date(three->fixing_date()), market.deposit(6, flat)->earliest_date());
    for (const Real below : {0.0, 0.5, 10.0}) {
        SCOPED_TRACE(below);
        const auto six = market.deposit(6, flat - below * REPRICING_TOLERANCE);
        const std::string message = refusal(*market.curve({three, six}));
        if (below < 1.0) {
            EXPECT_EQ(message, "");
        } else {
            EXPECT_NE(message.find(fmt("bootstrap failed at pillar {} (maturity {}): {}", pillar, pillar,
                                       BEYOND_FLOOR)),
                      std::string::npos)
                << message;
        }
    }
}

TEST(PillarReadingBounds, FrasFuturesAndSwapsPriceAsTheProofReadsThem) {
    // The proof reads an FRA and a future as the simple forward (D(s)/D(e) - 1)/tau of their windows, a future's
    // price as 100 (1 - F - c), and a fixed-versus-Euribor swap as sum (N a / tau)(D(v) - D(w)) over its annuity,
    // each coupon paid at its window's end: on a built curve the helpers' own pricing must agree.
    const Market market(Date(17, Month::February, 2025));
    const auto fra = market.fra(3, 3, std::make_shared<CountingQuote>(0.031));
    const auto future = market.future(Date(18, Month::June, 2025), std::make_shared<CountingQuote>(96.8), 0.0005);
    std::vector<std::shared_ptr<SwapRateHelper>> swaps;
    Helpers helpers{market.deposit(3, 0.03), fra, future};
    for (const int years : {2, 3, 5}) {
        const auto quote = std::make_shared<CountingQuote>(0.03 + 0.001 * years);
        swaps.push_back(market.swap(years, Frequency::Annual, 6, quote));
        helpers.push_back(swaps.back());
    }
    const auto curve = market.curve(helpers);
    const auto forward = [&](Date s, Date e, Real tau) {
        return (curve->discount_date(s) / curve->discount_date(e) - 1.0) / tau;
    };
    const IborIndex& index = *fra->index();
    const Date start = index.value_date(fra->fixing_date());
    const Date end = index.maturity_date(start);
    // read first: building the curve sets the helpers' term structure (an argument's turn is the compiler's)
    const Real read = forward(start, end, index.day_counter().year_fraction(start, end));
    EXPECT_NEAR(fra->implied_quote(), read, 1e-13);
    EXPECT_NEAR(future->implied_quote(),
                100.0 * (1.0 - forward(future->earliest_date(), future->maturity_date(), future->year_fraction()) -
                         0.0005),
                1e-11);
    for (const auto& swap : swaps) {
        Real floating = 0.0;
        const Real annuity = annuity_on(*swap, *curve);
        for (const auto& flow : swap->swap()->leg(1)) {
            const auto& coupon = dynamic_cast<const IborCoupon&>(*flow);
            const IborCoupon::ForecastWindow window = coupon.forecast_fixing_dates();
            ASSERT_EQ(coupon.date(), window.end_date);
            floating += coupon.accrual_period() / window.spanning_time *
                        (curve->discount_date(window.value_date) - curve->discount_date(window.end_date));
        }
        EXPECT_NEAR(swap->implied_quote(), floating / annuity, 1e-13) << fmt("{}", swap->maturity_date());
    }
}

TEST(PillarReadingBounds, FraFuturesAndSwapStripsBelowZeroAreRefusedBeforeAnySolve) {
    // Each strip holds a section no returned curve carries, shown by its first helpers alone, every date they read
    // at the base or at a pillar:
    //   FRAs: a 0x3 at 5% and a 0x6 at 0.5%: D(3M) = D(0)/1.0125 lies below D(6M) = D(0)/1.0025;
    //   futures, each ending where the next starts: 5% from March to June, then -0.5% from June to September;
    //   swaps on 6M Euribor: 5% to two years, then 3% to three, below what the first two years already pay;
    //   an FRA quoted below zero, starting at the pillar before its own: only a zero discount factor meets it.
    // The proof reads each quote once and refuses before any solve (its message says so); the diagnosis then
    // reads the refused one's some hundred and fifty times, and the quotes near it up to the search's budget each
    // while it solves the strip without one of them, to tell which removals let the others fit.
    const Market market(Date(17, Month::February, 2025));
    const Date march(19, Month::March, 2025);
    const Date june = imm::next_date(march, true);
    struct Case {
        const char* name;
        std::function<Helpers(CountedQuotes&)> strip;
        std::size_t refused;  // the helper whose section is refused
    };
    const std::vector<Case> cases{
        {"FRAs",
         [&](auto& q) {
             return Helpers{market.fra(0, 3, counted(q, 0.05)), market.fra(0, 6, counted(q, 0.005)),
                            market.fra(6, 6, counted(q, 0.04))};
         },
         1},
        {"futures",
         [&](auto& q) {
             return Helpers{market.future_to(march, june, counted(q, 95.0)),
                            market.future_to(june, imm::next_date(june, true), counted(q, 100.5))};
         },
         1},
        {"swaps", [&](auto& q) { return deposit_and_swaps(market, q, {{1, 0.05}, {2, 0.05}, {3, 0.03}, {5, 0.03}}); },
         3},
        {"an FRA below zero",
         [&](auto& q) {
             return Helpers{market.fra(0, 3, counted(q, 0.03)), market.fra(3, 3, counted(q, -0.005)),
                            market.fra(6, 3, counted(q, 0.03)), market.fra(9, 3, counted(q, 0.03))};
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CountedQuotes quotes;
        const Helpers helpers = c.strip(quotes);
        const Date pillar = helpers[c.refused]->pillar_date();
        const std::string message = refusal(*market.curve(helpers));
        EXPECT_NE(message.find(fmt("bootstrap failed at pillar {} (maturity {}): {}", pillar,
                                   helpers[c.refused]->maturity_date(), BEYOND_FLOOR)),
                  std::string::npos)
            << message;
        // with its average where the quotes fix it
        EXPECT_NE(message.find(fmt("the convex-monotone section ending {} needs a", pillar)), std::string::npos)
            << message;
        EXPECT_NE(message.find("average forward"), std::string::npos) << message;
        // the search's budget (no solve ran before the refusal), and the proof's and the diagnosis's reads
        const std::size_t budget = local_bootstrap_detail::LocalRemovalSearch<Curve>::most_pricings(
            helpers.size() - 1, LocalBootstrap().local_size(), 0, helpers.size());
        for (const auto& q : quotes) EXPECT_LE(q->reads, budget + 200U);
    }
}

// Every pricing reads its helper's quote once: the pricings of a strip are its quotes' reads.
std::size_t pricings(const CountedQuotes& quotes) {
    std::size_t reads = 0;
    for (const auto& q : quotes) reads += q->reads;
    return reads;
}

// A 6M deposit at 3% and annual swaps on 6M Euribor at (years, rate), the swap `wrong` typed as `typed` (none for
// -1), every quote counted.
Helpers euribor_swaps(const Market& market, CountedQuotes& quotes, const std::vector<std::pair<int, Real>>& swaps,
                      int wrong, Real typed) {
    Helpers helpers{DepositRateHelper::make(Handle<Quote>(counted(quotes, 0.03)), market.euribor(6))};
    for (std::size_t k = 0; k < swaps.size(); ++k)
        helpers.push_back(market.swap(swaps[k].first, Frequency::Annual, 6,
                                      counted(quotes, static_cast<int>(k) == wrong ? typed : swaps[k].second)));
    return helpers;
}

TEST(PillarReadingBounds, ARefusalOfALongEuriborStripCostsAFewBuildsOfItsCorrectedStrip) {
    // 1Y to 50Y at 3% + 0.02% a year with the 25Y typed as 0.1%: the proof refuses the strip, and the search
    // behind the report solves the strip without each quote near the cause that the proof does not refuse (the
    // 25Y's alone), resumed past the windows the strips share. The whole refusal prices the helpers at most five
    // times as often as the build of the corrected strip (solving each strip from the start took 35 times), and
    // points at the wrong quote.
    const Market market(Date(17, Month::January, 2025));
    std::vector<std::pair<int, Real>> swaps;
    for (int y = 1; y <= 50; ++y) swaps.emplace_back(y, 0.03 + 0.0002 * y);
    CountedQuotes right;
    EXPECT_EQ(refusal(*market.curve(euribor_swaps(market, right, swaps, -1, 0.0))), "");
    CountedQuotes wrong;
    const Helpers helpers = euribor_swaps(market, wrong, swaps, 24, 0.001);
    const std::string message = refusal(*market.curve(helpers));
    EXPECT_NE(message.find(fmt("; without the quote of the 25Y swap, annual, quoted 0.001 (maturity {}, pillar {}), "
                               "the other helpers fit",
                               helpers[25]->maturity_date(), helpers[25]->pillar_date())),
              std::string::npos)
        << message;
    EXPECT_LE(pricings(wrong), 5 * pricings(right)) << pricings(wrong) << " against " << pricings(right);
}

TEST(PillarReadingBounds, AnInterruptedSearchReachesTheCallerAndTheNextReadRefusesAlike) {
    // The 50Y strip with the 25Y typed as 0.1%: the proof refuses it before any solve, so nearly every poll is the
    // search's. An interrupt at any of them ends the read, the search's node store is put back, and the next read
    // refuses with the very message of a read never interrupted.
    const Market market(Date(17, Month::January, 2025));
    std::vector<std::pair<int, Real>> swaps;
    for (int y = 1; y <= 50; ++y) swaps.emplace_back(y, 0.03 + 0.0002 * y);
    CountedQuotes quotes;
    const Helpers helpers = euribor_swaps(market, quotes, swaps, 24, 0.001);
    testing::InterruptingHook hook;
    const std::string expected = refusal(*market.curve(helpers));
    const std::size_t polls = hook.polls;
    ASSERT_GT(polls, 100U);
    ASSERT_NE(expected.find("; without the quote of the 25Y swap"), std::string::npos) << expected;
    for (const std::size_t at : {std::size_t{1}, polls / 3, polls / 2, polls - 1}) {
        SCOPED_TRACE(at);
        const auto curve = market.curve(helpers);
        hook.restart(at);
        EXPECT_THROW((void)curve->discount(0.25), testing::InterruptingHook::Interrupted);
        hook.restart(0);
        EXPECT_EQ(refusal(*curve), expected);
    }
}

TEST(PillarReadingBounds, TheSearchAfterARefusalBySolvesPointsAtTheWrongQuote) {
    // 35 swaps to 59 years (yearly to 22, then every third year) at 2.5% + 0.03% a year with the 29Y typed as 0.3%:
    // the solves refuse it. The search that follows walks each strip's windows past those they share, then solves
    // on the strip whose windows missed least (the one without the 29Y) first: the others fit without the 29Y.
    const Market market(Date(17, Month::January, 2025));
    std::vector<std::pair<int, Real>> swaps;
    for (int y = 1; y <= 59; ++y)
        if (y <= 22 || y % 3 == 2) swaps.emplace_back(y, 0.025 + 0.0003 * y);
    CountedQuotes quotes;
    const Helpers helpers = euribor_swaps(market, quotes, swaps, 24, 0.003);
    const auto curve = market.curve(helpers);
    const std::string message = refusal(*curve);
    EXPECT_NE(message.find(fmt("; without the quote of the 29Y swap, annual, quoted 0.003 (maturity {}, pillar {}), "
                               "the other helpers fit",
                               helpers[25]->maturity_date(), helpers[25]->pillar_date())),
              std::string::npos)
        << message;
}

TEST(PillarReadingBounds, StripsThatReadInsideASectionAreLeftToTheSolves) {
    // A returned curve's discount factor may rise or fall past its values at a section's ends inside the section
    // (a forward floored at zero at one end can dip below zero), by more than anything read up to the pillar
    // bounds: the proof claims nothing there, and leaves to the solves (which refuse them all) strips whose first
    // helpers show a section below zero only through such a date:
    //   FRAs: a 3x6 at 5% and a 1x7 at 0.5%, whose window holds the 3x6's, starting inside the first section;
    //   a future inside a 6M deposit: 5% from March to June, 0.1% over the deposit's six months;
    //   an FRA quoted below zero whose window starts inside its own section;
    //   swaps at 5% to two and ten years, then 4% to twelve, the twelve-year one paying inside its own section.
    const Market market(Date(17, Month::February, 2025));
    const std::vector<std::pair<const char*, std::function<Helpers(CountedQuotes&)>>> cases{
        {"FRAs",
         [&](auto& q) {
             return Helpers{market.fra(0, 3, counted(q, 0.05)), market.fra(3, 3, counted(q, 0.05)),
                            market.fra(1, 6, counted(q, 0.005)), market.fra(6, 6, counted(q, 0.04))};
         }},
        {"futures",
         [&](auto& q) {
             return Helpers{market.future(Date(19, Month::March, 2025), counted(q, 95.2), 0.002),
                            market.deposit(6, 0.001),
                            market.future(Date(18, Month::June, 2025), counted(q, 95.0), 0.0)};
         }},
        {"an FRA below zero",
         [&](auto& q) {
             return Helpers{market.fra(0, 3, counted(q, 0.03)), market.fra(4, 3, counted(q, -0.005)),
                            market.fra(6, 3, counted(q, 0.03)), market.fra(9, 3, counted(q, 0.03))};
         }},
        {"sparse swaps",
         [&](auto& q) { return deposit_and_swaps(market, q, {{2, 0.05}, {10, 0.05}, {12, 0.04}, {15, 0.04}}); }},
    };
    for (const auto& [name, strip] : cases) {
        SCOPED_TRACE(name);
        CountedQuotes quotes;
        const std::string message = refusal(*market.curve(strip(quotes)));
        EXPECT_FALSE(message.empty());
        EXPECT_EQ(message.find(BEYOND_FLOOR), std::string::npos) << message;
    }
}

TEST(PillarReadingBounds, StripsThatSomeCurveCarriesAreLeftToTheSolves) {
    // High-rate, zero and near-zero strips of deposits, FRAs, futures and swaps that the local bootstrap builds:
    // the proof must never refuse them, however close to a zero forward they come. The first is the 3M Euribor
    // strip of 12 June 2024 at 120% to 80%.
    struct Case {
        const char* name;
        Date today;
        std::function<Helpers(const Market&)> strip;
    };
    const auto q = [](Real value) { return std::make_shared<CountingQuote>(value); };
    const auto swaps = [&](const Market& m, Helpers helpers, int months,
                           std::initializer_list<std::pair<int, Real>> quotes) {
        for (const auto& [years, rate] : quotes) helpers.push_back(m.swap(years, Frequency::Annual, months, q(rate)));
        return helpers;
    };
    const std::vector<Case> cases{
        {"Euribor 3M at 120% to 80%", Date(12, Month::June, 2024),
         [&](const Market& m) {
             return swaps(m, {m.deposit(3, 1.2)}, 3, {{2, 1.0}, {3, 0.9}, {5, 0.8}});
         }},
        {"FRAs at 150% to 40%", Date(15, Month::January, 2024),
         [&](const Market& m) {
             return Helpers{m.deposit(3, 1.5), m.fra(3, 3, q(1.2)), m.fra(6, 3, q(0.9)), m.fra(9, 3, q(0.6)),
                            m.fra(12, 3, q(0.4))};
         }},
        {"futures at 60 to 97", Date(15, Month::January, 2024),
         [&](const Market& m) {
             return Helpers{m.deposit(3, 0.4), m.future(Date(20, Month::March, 2024), q(60.0), 0.0),
                            m.future(Date(19, Month::June, 2024), q(80.0), 0.01),
                            m.future(Date(18, Month::September, 2024), q(97.0), 0.0)};
         }},
        {"zero FRA after a deposit", Date(17, Month::February, 2025),
         [&](const Market& m) { return Helpers{m.deposit(3, 0.03), m.fra(3, 3, q(0.0)), m.fra(6, 3, q(0.0))}; }},
        {"zero futures", Date(15, Month::January, 2024),
         [&](const Market& m) {
             return Helpers{m.deposit(3, 0.0), m.future(Date(20, Month::March, 2024), q(100.0), 0.0),
                            m.future(Date(19, Month::June, 2024), q(100.0), 0.0)};
         }},
        {"near-zero Euribor 6M", Date(17, Month::February, 2021),
         [&](const Market& m) {
             return swaps(m, {m.deposit(6, 0.0001), m.fra(6, 6, q(0.0002))}, 6,
                          {{2, 0.0001}, {3, 0.0001}, {5, 0.0002}, {10, 0.001}, {30, 0.0008}});
         }},
        {"steep inversion", Date(3, Month::October, 2023),
         [&](const Market& m) {
             return swaps(m, {m.deposit(6, 0.123), m.fra(6, 6, q(0.08))}, 6,
                          {{2, 0.07}, {3, 0.05}, {5, 0.035}, {10, 0.025}, {30, 0.016}});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Market market(c.today);
        const Helpers helpers = c.strip(market);
        const auto curve = market.curve(helpers);
        EXPECT_EQ(refusal(*curve), "");
        for (const auto& helper : helpers) EXPECT_LE(std::fabs(helper->quote_error()), REPRICING_TOLERANCE);
    }
}

TEST(PillarReadingBounds, StopsAtAHelperItCannotRead) {
    // An OIS discounted on another curve reads discount factors the proof does not bound: the falling strip is
    // then left to the solves, which still refuse it.
    const Market market(Date(17, Month::February, 2025));
    const auto other = Handle<YieldTermStructure>(market.curve({market.deposit(3, 0.03), market.deposit(6, 0.031)}));
    const auto estr = OvernightIndex::make(Estr::make(Handle<YieldTermStructure>(), market.settings));
    Helpers helpers{OISRateHelper::try_new(2, Period(1, TimeUnit::Months), Handle<Quote>(std::make_shared<CountingQuote>(0.05)),
                                           estr, other, 0, BusinessDayConvention::Following, Frequency::Annual,
                                           Period(0, TimeUnit::Days), Handle<Quote>(), Pillar::LastRelevantDate,
                                           Date(), RateAveraging::Compound, market.settings)};
    for (int k = 2; k <= 40; ++k)
        helpers.push_back(market.ois(Period(k, TimeUnit::Months), std::make_shared<CountingQuote>(0.05 - 0.001 * k)));
    const std::string message = refusal(*market.curve(helpers));
    EXPECT_FALSE(message.empty());
    EXPECT_EQ(message.find(BEYOND_FLOOR), std::string::npos) << message;
}


// Draws for the sweep below, the same on every platform.
class Draws {
public:
    explicit Draws(std::uint64_t seed) : state_(seed) {}
    Real uniform(Real low, Real high) {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return low + (high - low) * static_cast<Real>(state_ >> 11) * 0x1.0p-53;
    }
    int between(int low, int high) { return std::min(high, low + static_cast<int>(uniform(0.0, high - low + 1))); }

private:
    std::uint64_t state_;
};

// A strip at the zero boundary: positive quotes around `level`, then one quote in [-2e-6, 1e-7] (a few exactly
// zero), the window of its helper starting inside a section, and now and then a positive helper after it, so that
// the section it closes ends on a floored or a free end forward.
Helpers zero_boundary_strip(const Market& m, Draws& draw, int kind) {
    const Real level = std::pow(10.0, draw.uniform(-7.0, -2.0));
    const auto positive = [&] { return std::make_shared<CountingQuote>(level * draw.uniform(0.5, 1.5)); };
    const Real pick = draw.uniform(0.0, 1.0);
    const auto zero = std::make_shared<CountingQuote>(pick < 0.05 ? 0.0 : draw.uniform(-2e-6, 1e-7));
    const bool after = draw.uniform(0.0, 1.0) < 0.3;
    switch (kind) {
        case 0: {  // a deposit, FRAs, the last starting inside a section
            const int months = draw.between(0, 1) == 0 ? 3 : 6;
            const int first = draw.between(1, 11);
            const int last = first + draw.between(1, 10);
            Helpers h{DepositRateHelper::make(Handle<Quote>(positive()), m.euribor(months)),
                      m.fra(first, months, positive()), m.fra(last, months, zero)};
            if (after) h.push_back(m.fra(last + months, months, positive()));
            return h;
        }
        case 1: {  // an overnight OIS from today, then an OIS from spot, inside the second section
            const int weeks = draw.between(1, 12);
            Helpers h{m.ois(Period(1, TimeUnit::Days), positive(), 0), m.ois(Period(weeks, TimeUnit::Weeks), zero)};
            if (after) h.push_back(m.ois(Period(6, TimeUnit::Months), positive()));
            return h;
        }
        case 2: {  // a deposit and futures starting inside sections
            Date start = imm::next_date(m.today, true);
            Helpers h{DepositRateHelper::make(Handle<Quote>(positive()), m.euribor(3))};
            for (int k = draw.between(0, 3); k > 0; --k, start = imm::next_date(start, true))
                h.push_back(m.future(start, std::make_shared<CountingQuote>(100.0 * (1.0 - positive()->value())), 0.0));
            h.push_back(m.future(start, std::make_shared<CountingQuote>(100.0 * (1.0 - zero->value())), 0.0));
            if (after)
                h.push_back(m.future(imm::next_date(start, true),
                                     std::make_shared<CountingQuote>(100.0 * (1.0 - positive()->value())), 0.0));
            return h;
        }
        case 3: {  // OIS from spot, then one starting months later, inside a section
            const int spot = draw.between(1, 4);
            Helpers h;
            for (int k = 1; k <= spot; ++k) h.push_back(m.ois(Period(3 * k - 2, TimeUnit::Months), positive()));
            h.push_back(m.ois(Period(draw.between(1, 3), TimeUnit::Months), zero, 2, draw.between(1, 9)));
            if (after) h.push_back(m.ois(Period(2, TimeUnit::Years), positive()));
            return h;
        }
        case 4: {  // a deposit, annual swaps, coupons inside sections
            const int first = draw.between(1, 3);
            const int last = first + draw.between(1, 7);
            Helpers h{DepositRateHelper::make(Handle<Quote>(positive()), m.euribor(6)),
                      m.swap(first, Frequency::Annual, 6, positive()), m.swap(last, Frequency::Annual, 6, zero)};
            if (after) h.push_back(m.swap(last + 5, Frequency::Annual, 6, positive()));
            return h;
        }
        default: {  // monthly OIS
            const int count = draw.between(2, 8);
            Helpers h;
            for (int k = 1; k <= count; ++k) h.push_back(m.ois(Period(k, TimeUnit::Months), positive()));
            h.push_back(m.ois(Period(count + 1, TimeUnit::Months), zero));
            if (after) h.push_back(m.ois(Period(count + 2, TimeUnit::Months), positive()));
            return h;
        }
    }
}

// Whether the discount factor at some helper's start, strictly inside a section, lies outside the discount factors
// at the section's ends: the curve's forward dips below zero there.
bool dips_at_a_start(const Curve& curve, const Helpers& sorted) {
    const std::vector<Date> nodes = curve.dates();
    for (const auto& helper : sorted) {
        const Date start = helper->earliest_date();
        const auto after = std::upper_bound(nodes.begin(), nodes.end(), start);
        if (after == nodes.begin() || after == nodes.end() || *(after - 1) == start) continue;
        const Real d = curve.discount_date(start);
        if (d > curve.discount_date(*(after - 1)) || d < curve.discount_date(*after)) return true;
    }
    return false;
}

TEST(PillarReadingBounds, EveryCurveTheLocalSolveReturnsKeepsTheWalksClaims) {
    // The proof's premise, run over the curves the local solve returns at the zero boundary: every node positive,
    // and every claim the walk makes of such a curve (the bounds of each discount factor it reads, given the one at
    // the helper's pillar, and each pillar's interval) met by the curve's own discount factors. Among them are
    // curves whose forward dips below zero inside a section (the discount factor rising from a helper's start),
    // which a proof that took D to be non-increasing everywhere would refuse.
    std::size_t built = 0;
    std::size_t dipping = 0;
    const auto check = [&](const Market& market, Helpers helpers, const std::string& name) {
        const auto curve = market.curve(helpers);
        std::vector<Real> nodes;
        try {
            nodes = curve->data();
        } catch (const CoreError&) {
            return;
        }
        ++built;
        std::stable_sort(helpers.begin(), helpers.end(),
                         [](const auto& a, const auto& b) { return a->pillar_date() < b->pillar_date(); });
        EXPECT_GT(*std::min_element(nodes.begin(), nodes.end()), 0.0) << name;
        const auto broken = pillar_reading_bounds::first_broken_claim(helpers, *curve, market.today);
        EXPECT_EQ(broken, std::nullopt) << name << ": " << broken.value_or("");
        if (dips_at_a_start(*curve, helpers)) ++dipping;
    };
    const auto q = [](Real value) { return std::make_shared<CountingQuote>(value); };
    // the two strips of 17 Feb 2025 and 31 Jan 2025 that such a proof refused
    const Market february(Date(17, Month::February, 2025));
    check(february,
          {DepositRateHelper::make(Handle<Quote>(q(0.0001051754535835545)), february.euribor(3)),
           february.fra(11, 3, q(-5.00000000183704e-07))},
          "3M deposit and 11x14 FRA");
    const Market january(Date(31, Month::January, 2025));
    check(january,
          {january.ois(Period(1, TimeUnit::Days), q(0.030055697642744798), 0),
           january.ois(Period(1, TimeUnit::Months), q(-4.000026417771681e-07))},
          "1D and 1M OIS");
    EXPECT_EQ(built, 2U);
    Draws draw(121);
    const std::vector<Date> todays{Date(17, Month::February, 2025), Date(31, Month::January, 2025),
                                   Date(12, Month::June, 2024), Date(3, Month::January, 2022)};
    for (int k = 0; k < 360; ++k) {
        const Market market(todays[static_cast<std::size_t>(k) % todays.size()]);
        check(market, zero_boundary_strip(market, draw, k % 6), fmt("strip {}", k));
    }
    EXPECT_GE(built, 40U);
    EXPECT_GE(dipping, 2U);
}

}  // namespace orvane::pillar_reading_bounds_test
