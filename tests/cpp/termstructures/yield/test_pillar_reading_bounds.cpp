#include "core/termstructures/yield/pillar_reading_bounds.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/cashflows/coupon.hpp"
#include "core/indexes/ibor/estr.hpp"
#include "core/indexes/ibor/euribor.hpp"
#include "core/indexes/overnight_index.hpp"
#include "core/instruments/overnight_indexed_swap.hpp"
#include "core/settings.hpp"
#include "core/termstructures/local_bootstrap.hpp"
#include "core/termstructures/yield/deposit_rate_helper.hpp"
#include "core/termstructures/yield/ois_rate_helper.hpp"
#include "core/termstructures/yield/piecewise_yield_curve.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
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

    [[nodiscard]] std::shared_ptr<OISRateHelper> ois(Period tenor, const std::shared_ptr<Quote>& quote) const {
        const auto estr = OvernightIndex::make(Estr::make(Handle<YieldTermStructure>(), settings));
        return OISRateHelper::try_new(2, tenor, Handle<Quote>(quote), estr, std::nullopt, 0,
                                      BusinessDayConvention::Following, Frequency::Annual, Period(0, TimeUnit::Days),
                                      Handle<Quote>(), Pillar::LastRelevantDate, Date(), RateAveraging::Compound,
                                      settings);
    }
    [[nodiscard]] std::shared_ptr<DepositRateHelper> deposit(int months, Real rate) const {
        const auto index = months == 3 ? Euribor::three_months(Handle<YieldTermStructure>(), settings)
                                       : Euribor::six_months(Handle<YieldTermStructure>(), settings);
        return DepositRateHelper::from_rate(index, rate);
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
    EXPECT_NEAR(deposit->implied_quote(),
                (curve->discount_date(start) / curve->discount_date(end) - 1.0) /
                    index.day_counter().year_fraction(start, end),
                1e-13);
    for (const auto& swap : swaps) {
        Real floating = 0.0;
        Real annuity = 0.0;
        for (const auto& flow : swap->swap()->leg(0))
            annuity += flow->as_coupon()->accrual_period() * curve->discount_date(flow->date());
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

}  // namespace orvane::pillar_reading_bounds_test
