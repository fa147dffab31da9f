/*
 * Checks an engine that prices European options under Merton's jump diffusion as a series of
 * Black-Scholes values weighted by Poisson probabilities. A MertonMarket joins a Black-Scholes
 * market and three jump quotes into one process, and the engine reads that process with a limit on
 * terms and a relative accuracy. The results are compared with the analytic engine at zero
 * intensity, with a known series value, with parity and with bumped prices. The remaining tests
 * cover refusals at construction and at pricing, and the clearing of results when a quote moves.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "core/instruments/payoffs.hpp"
#include "core/pricingengines/vanilla/analytic_european_engine.hpp"
#include "core/pricingengines/vanilla/jump_diffusion_engine.hpp"
#include "core/processes/merton76_process.hpp"
#include "core/quotes/simple_quote.hpp"
#include "tests/cpp/pricingengines/vanilla/vanilla_engine_test_helpers.hpp"
#include "tests/cpp/processes/process_test_helpers.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace jump_diffusion_engine_test {

using vanilla_testing::BlackScholesMarket;
using vanilla_testing::european;
using vanilla_testing::flat_curve;
using vanilla_testing::flat_vol;
using vanilla_testing::kExpiry;
using vanilla_testing::kToday;
using vanilla_testing::results_of;
using vanilla_testing::run;
using vanilla_testing::vanilla;

constexpr Real kNaN = std::numeric_limits<Real>::quiet_NaN();

// The Black-Scholes market of the analytic tests plus live jump quotes.
struct MertonMarket {
    // The defaults give one jump a year on average, with a mean log-jump of -0.1 and a log-jump
    // volatility of 0.15. The spot is fixed at 100 and is changed through bs.spot.
    explicit MertonMarket(Real lambda = 1.0, Real m = -0.1, Real delta = 0.15, Real r = 0.05, Real q = 0.0,
                          Real sigma = 0.2)
        : bs(100.0, r, q, sigma),
          intensity(SimpleQuote::make(lambda)),
          mean(SimpleQuote::make(m)),
          jump_vol(SimpleQuote::make(delta)),
          process(Merton76Process::from_black_scholes(bs.process, Handle<Quote>(intensity), Handle<Quote>(mean),
                                                      Handle<Quote>(jump_vol))) {}
    // Members are initialised in the order they are declared, and process is built from the four
    // above it, so it has to stay last.
    BlackScholesMarket bs;
    // The process holds handles to this quote and the two below, so setting a value here changes
    // what an engine already built will read.
    std::shared_ptr<SimpleQuote> intensity;
    std::shared_ptr<SimpleQuote> mean;
    std::shared_ptr<SimpleQuote> jump_vol;
    std::shared_ptr<Merton76Process> process;
};

// A striked payoff that is not a plain vanilla one.
class OtherPayoff final : public StrikedTypePayoff {
public:
    [[nodiscard]] std::string name() const override { return "Other"; }
    [[nodiscard]] std::string description() const override { return "Other"; }
    [[nodiscard]] Real value(Real) const override { return 0.0; }
    // The type and strike are ordinary, which leaves the class of the payoff as the one reason to
    // refuse it.
    [[nodiscard]] OptionType option_type() const override { return OptionType::Call; }
    [[nodiscard]] Real strike() const override { return 100.0; }
};

// Reads how many series terms the run summed. A missing entry or one of another type throws, which
// fails the test instead of passing as zero.
std::size_t evaluations(const OneAssetOptionResults& r) {
    return std::get<std::size_t>(*r.additional_results.at("evaluations"));
}

// A fresh engine for each call keeps one price from affecting the next. The result is copied out
// as a plain number before the engine is destroyed.
Real price(const MertonMarket& market, OptionType type, Real strike, Date expiry = kExpiry) {
    JumpDiffusionEngine engine(market.process, 1000, 1e-12);
    return *run(engine, vanilla(type, strike), european(expiry)).npv;
}

// At zero intensity the Poisson weight of no jumps is 1 and the others are 0, so the first term is
// the whole price and the jump mean and volatility have no effect.
TEST(JumpDiffusionEngine, WithoutJumpsItIsBlackScholesInOneTerm) {
    const MertonMarket market(0.0, -0.1, 0.15);
    JumpDiffusionEngine engine(market.process, 100, 1e-12);
    AnalyticEuropeanEngine black(market.bs.process);
    for (const OptionType type : {OptionType::Call, OptionType::Put}) {
        SCOPED_TRACE(static_cast<int>(type));
        const OneAssetOptionResults r = run(engine, vanilla(type, 100.0), european());
        const OneAssetOptionResults b = run(black, vanilla(type, 100.0), european());
        // More than one term would mean that the series went on after its weight was used up.
        EXPECT_EQ(evaluations(r), 1u);
        EXPECT_NEAR(*r.npv, *b.npv, 1e-12);
        EXPECT_NEAR(*r.delta, *b.delta, 1e-14);
        EXPECT_NEAR(*r.gamma, *b.gamma, 1e-14);
        EXPECT_NEAR(*r.vega, *b.vega, 1e-11);
        EXPECT_NEAR(*r.rho, *b.rho, 1e-11);
        EXPECT_NEAR(*r.dividend_rho, *b.dividend_rho, 1e-11);
        EXPECT_NEAR(*r.theta, *b.theta, 1e-11);
        // Exact, because the daily figure is the annual one divided by 365 and nothing else.
        EXPECT_EQ(*r.theta_per_day, *r.theta / 365.0);
        // These are left empty by this engine, and one that is filled would make the condition
        // true.
        EXPECT_FALSE(r.itm_cash_probability || r.delta_forward || r.elasticity || r.strike_sensitivity);
    }
    // The loop ends with the put, so the engine still holds the put's value.
    EXPECT_NEAR(*results_of(engine).npv, 5.573526022256968, 1e-12);
}

TEST(JumpDiffusionEngine, MatchesMertonsSeries) {
    const MertonMarket market(1.0, -0.1, 0.15);
    JumpDiffusionEngine engine(market.process, 1000, 1e-12);
    const OneAssetOptionResults call = run(engine, vanilla(OptionType::Call, 100.0), european());
    // The tolerance is relative to the price, ten times the accuracy of 1e-12 asked of the engine.
    EXPECT_NEAR(*call.npv, 12.761288593628755, 12.761288593628755 * 1e-11);
    // The jump-weighted intensity is exp(-0.1 + 0.15^2 / 2), about 0.915, so the weights die out
    // quickly. The range rules out both stopping too early and running on towards the limit of
    // 1000.
    EXPECT_GT(evaluations(call), 2u);
    EXPECT_LT(evaluations(call), 40u);
    // The compensated jumps keep the forward: C - P = S Dq - K Dr.
    const Real put = *run(engine, vanilla(OptionType::Put, 100.0), european()).npv;
    EXPECT_NEAR(*call.npv - put, 100.0 - 100.0 * std::exp(-0.05), 1e-11);
}

TEST(JumpDiffusionEngine, GreeksMatchBumpedPrices) {
    // q = 3% so that dividend rho and the dividend clock are exercised too.
    const Real h_spot = 0.01, h_rate = 1e-5, h_vol = 1e-5;
    // The strike of 95 used below is off the money.
    const MertonMarket base(1.0, -0.1, 0.15, 0.05, 0.03, 0.2);
    JumpDiffusionEngine engine(base.process, 1000, 1e-13);
    const OneAssetOptionResults r = run(engine, vanilla(OptionType::Call, 95.0), european());

    // Builds a whole market for each bump, so no earlier bump remains in a quote. The spot goes in
    // through its quote because the MertonMarket constructor does not take one.
    auto priced = [&](Real spot, Real rate, Real dividend, Real sigma, Date expiry) {
        MertonMarket m(1.0, -0.1, 0.15, rate, dividend, sigma);
        m.bs.spot->set_value(spot);
        return price(m, OptionType::Call, 95.0, expiry);
    };
    const Real v0 = priced(100.0, 0.05, 0.03, 0.2, kExpiry);
    const Real up = priced(100.0 + h_spot, 0.05, 0.03, 0.2, kExpiry);
    const Real down = priced(100.0 - h_spot, 0.05, 0.03, 0.2, kExpiry);
    // The same market priced at accuracies 1e-13 and 1e-12 must agree before differences of such
    // prices can be trusted as a reference.
    EXPECT_NEAR(*r.npv, v0, 1e-12);
    EXPECT_NEAR(*r.delta, (up - down) / (2 * h_spot), 1e-8);
    // Dividing by h_spot^2 = 1e-4 magnifies rounding in the prices ten thousandfold, so gamma gets
    // a wider tolerance than delta, whose divisor is 0.02.
    EXPECT_NEAR(*r.gamma, (up - 2 * v0 + down) / (h_spot * h_spot), 1e-5);
    EXPECT_NEAR(*r.vega,
                (priced(100.0, 0.05, 0.03, 0.2 + h_vol, kExpiry) - priced(100.0, 0.05, 0.03, 0.2 - h_vol, kExpiry)) /
                    (2 * h_vol),
                1e-5);
    EXPECT_NEAR(*r.rho,
                (priced(100.0, 0.05 + h_rate, 0.03, 0.2, kExpiry) - priced(100.0, 0.05 - h_rate, 0.03, 0.2, kExpiry)) /
                    (2 * h_rate),
                1e-5);
    EXPECT_NEAR(*r.dividend_rho,
                (priced(100.0, 0.05, 0.03 + h_rate, 0.2, kExpiry) - priced(100.0, 0.05, 0.03 - h_rate, 0.2, kExpiry)) /
                    (2 * h_rate),
                1e-5);
    // Theta: minus the change in value as the expiry moves one day either way.
    const Real day = 1.0 / 365.0;
    // Moving the expiry out by a day equals moving today back by one, hence the minus sign. Dates
    // are whole days, so the step cannot be made smaller, and the bound of 2e-4 allows for it.
    const Real theta_fd =
        -(priced(100.0, 0.05, 0.03, 0.2, kExpiry + 1) - priced(100.0, 0.05, 0.03, 0.2, kExpiry - 1)) / (2 * day);
    EXPECT_NEAR(*r.theta, theta_fd, 2e-4);
}

// A call struck at zero is paid in every outcome, so its value is linear in the spot and does not
// depend on volatility. Gamma and vega must be exactly zero, not the NaN that the logarithm of a
// zero strike could bring in.
TEST(JumpDiffusionEngine, AZeroStrikeHasNoGammaOrVega) {
    const MertonMarket market(1.0, -0.1, 0.15, 0.05, 0.02);
    JumpDiffusionEngine engine(market.process, 1000, 1e-12);
    const OneAssetOptionResults r = run(engine, vanilla(OptionType::Call, 0.0), european());
    EXPECT_EQ(*r.gamma, 0.0);
    EXPECT_EQ(*r.vega, 0.0);
    EXPECT_NEAR(*r.npv, 100.0 * std::exp(-0.02), 1e-10);  // the forward, discounted
}

TEST(JumpDiffusionEngine, RunsAtLeastToThePoissonMode) {
    // A loose accuracy would stop at once but for the mode.
    const MertonMarket market(20.0, 0.0, 0.01);
    // An accuracy of 0.5 is met while the terms are still growing towards their peak, where the
    // partial sum says little about the total.
    JumpDiffusionEngine engine(market.process, 1000, 0.5);
    const OneAssetOptionResults r = run(engine, vanilla(OptionType::Call, 100.0), european());
    const Real mode = 20.0 * std::exp(0.5 * 0.0001);  // lambda' t
    // The mode is about 20.001, which rounds up to 21. Terms 0 to 21 make at least 22 evaluations.
    EXPECT_GE(evaluations(r), static_cast<std::size_t>(std::ceil(mode)) + 1);
}

// Construction checks the engine's own parameters and also the process's current spot and jump
// volatility, so a bad engine is refused before it can be run.
TEST(JumpDiffusionEngine, RefusesBadParametersAtConstruction) {
    struct Case {
        std::uint32_t iterations;
        Real accuracy;
        const char* message;
    };
    const Case cases[] = {
        {100, 0.0, "relative accuracy must be finite and positive"},
        {100, -1e-6, "relative accuracy must be finite and positive"},
        {100, kNaN, "relative accuracy must be finite and positive"},
        {100, std::numeric_limits<Real>::infinity(), "relative accuracy must be finite and positive"},
        {0, 1e-6, "max iterations must be between 1 and 100000"},
        {100001, 1e-6, "max iterations must be between 1 and 100000"},
        // The accuracy is checked first.
        {0, 0.0, "relative accuracy must be finite and positive"},
    };
    const MertonMarket market;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.iterations << " iterations, accuracy " << c.accuracy);
        EXPECT_CORE_ERROR(JumpDiffusionEngine(market.process, c.iterations, c.accuracy), c.message);
    }
    // Both ends of the allowed range, 1 and 100000, are accepted.
    EXPECT_NO_THROW(JumpDiffusionEngine(market.process, 1, 1e-6));
    EXPECT_NO_THROW(JumpDiffusionEngine(market.process, 100000, 1e-6));

    market.bs.spot->set_value(0.0);
    EXPECT_CORE_ERROR(JumpDiffusionEngine(market.process, 100, 1e-6), "Merton76 spot must be finite and positive");
    // The spot is restored first, so that the next refusal can come only from the jump volatility.
    market.bs.spot->set_value(100.0);
    market.jump_vol->set_value(-0.1);
    EXPECT_CORE_ERROR(JumpDiffusionEngine(market.process, 100, 1e-6),
                      "log-jump volatility must be finite and non-negative");
}

// The rows differ in a single input or limit where they can. The Bermudan row also has no payoff,
// which shows that the exercise style is checked before the payoff.
TEST(JumpDiffusionEngine, RefusesWhatItCannotPrice) {
    struct Case {
        const char* label;
        Real lambda, m;
        std::uint32_t iterations;
        std::shared_ptr<const StrikedTypePayoff> payoff;
        std::shared_ptr<const Exercise> exercise;
        const char* message;
    };
    const auto bermudan = std::make_shared<const BermudanExercise>(std::vector<Date>{kToday + 10, kExpiry}, false);
    const auto call = vanilla(OptionType::Call, 100.0);
    // In the strike-side row the spot-side mode is below 2 and passes a limit of 4, while the
    // strike side has mode 5 and does not. The last row passes both mode checks but runs out of
    // terms after 3.
    const Case cases[] = {
        {"no exercise", 1.0, -0.1, 100, call, nullptr, "no exercise given"},
        {"bermudan", 1.0, -0.1, 100, nullptr, bermudan, "JumpDiffusionEngine requires European exercise"},
        {"no payoff", 1.0, -0.1, 100, nullptr, european(), "no payoff given"},
        {"other payoff", 1.0, -0.1, 100, std::make_shared<const OtherPayoff>(), european(),
         "JumpDiffusionEngine requires plain-vanilla payoff"},
        {"expiry today", 1.0, -0.1, 100, call, european(kToday),
         "volatility time to maturity must be finite and positive"},
        // lambda' t = 10 with m = delta = 0.
        {"mode at the limit", 10.0, 0.0, 10, call, european(), "Poisson mode exceeds max iterations"},
        // lambda' t = 5 / e, the strike side 5.
        {"strike mode past the limit", 5.0, -1.0, 4, call, european(),
         "strike-weighted Poisson mode exceeds max iterations"},
        {"too few terms", 1.0, -0.1, 3, call, european(),
         "max iterations (3) exhausted before reaching relative accuracy 0.000000000001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // With m = 0 the jump volatility is also zero, so a jump leaves the price unchanged and
        // lambda' is exactly lambda. The mode then equals the limit of 10, which shows that
        // equality is already refused.
        const MertonMarket market(c.lambda, c.m, c.m == 0.0 ? 0.0 : 0.15);
        JumpDiffusionEngine engine(market.process, c.iterations, 1e-12);
        EXPECT_CORE_ERROR(run(engine, c.payoff, c.exercise), c.message);
        // A run that fails must leave neither a value nor an evaluation count behind.
        EXPECT_FALSE(results_of(engine).npv.has_value());
        EXPECT_TRUE(results_of(engine).additional_results.empty());
    }

    // The same market with room past the mode prices.
    const MertonMarket market(10.0, 0.0, 0.0);
    JumpDiffusionEngine engine(market.process, 100, 1e-12);
    EXPECT_NE(run(engine, call, european()).npv, std::nullopt);
}

TEST(JumpDiffusionEngine, RefusesMarketsItCannotRead) {
    const auto call = vanilla(OptionType::Call, 100.0);
    {
        // The risk-free clock starts at the expiry: no time to discount over.
        MertonMarket market;
        market.bs.risk_free.link_to(flat_curve(0.05, kExpiry));
        // The engine is built without error, since the discount clock matters only when a run
        // knows the expiry.
        JumpDiffusionEngine engine(market.process, 100, 1e-12);
        EXPECT_CORE_ERROR(run(engine, call, european()), "conditional pricing clocks must be finite and positive");
    }
    {
        // A spot that went bad after construction fails the next valuation.
        MertonMarket market;
        JumpDiffusionEngine engine(market.process, 100, 1e-12);
        market.bs.spot->set_value(kNaN);
        EXPECT_CORE_ERROR(run(engine, call, european()), "Merton76 spot must be finite and positive");
    }
}

// A notification must reach the engine through the process once per change, whether a quote is set
// or a handle is relinked, and the results must be gone by then.
TEST(JumpDiffusionEngine, JumpQuoteChangesClearTheResultsOnce) {
    const MertonMarket market;
    JumpDiffusionEngine engine(market.process, 1000, 1e-12);
    // Starts counting before the first run, so the count of 1 below also shows that pricing sends
    // no notification.
    const process_testing::Watch watch(engine.observable());
    const Real before = *run(engine, vanilla(OptionType::Call, 100.0), european()).npv;
    market.intensity->set_value(2.0);
    EXPECT_EQ(watch.count(), 1);
    EXPECT_FALSE(results_of(engine).npv.has_value());
    market.bs.volatility.link_to(flat_vol(0.25));
    // The results were already empty at this point, yet the second change is still passed on.
    EXPECT_EQ(watch.count(), 2);
    const Real after = *run(engine, vanilla(OptionType::Call, 100.0), european()).npv;
    // Doubling the intensity and raising volatility from 0.2 to 0.25 both add variance, and more
    // variance makes the call dearer.
    EXPECT_GT(after, before);
}

}  // namespace jump_diffusion_engine_test
}  // namespace orvane
