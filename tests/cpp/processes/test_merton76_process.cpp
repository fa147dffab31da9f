/*
 * Exercises a jump-diffusion process through market data that can still be changed while the
 * process is alive. Market owns the quotes and curve handles and builds processes on those same
 * objects, so a test moves an input through the fixture and reads the effect from the process. The
 * tests pin the numbers derived from the jump quotes, the point at which bad input is refused (at
 * construction or at the next reading), and how many notifications a change causes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "core/processes/merton76_process.hpp"
#include "core/quotes/simple_quote.hpp"
#include "core/termstructures/volatility/black_constant_vol.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "tests/cpp/processes/process_test_helpers.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace merton76_process_test {

using process_testing::flat_handle;
using process_testing::Spot;
using process_testing::Watch;

constexpr Real kNaN = std::numeric_limits<Real>::quiet_NaN();
constexpr Real kInf = std::numeric_limits<Real>::infinity();

// The members are handles and shared pointers that a process built from this fixture also uses, so
// changing a quote or relinking a curve here reaches a process that already exists. A const Market
// still allows set_value, because const covers the pointer and not the quote behind it.
struct Market {
    // The defaults form a valid market, so a test passes arguments only up to the one it wants to
    // spoil. Bad values are accepted here and must fail later, in process().
    Market(Real spot_value = 100.0, Real vol = 0.2, Real lambda = 1.0, Real m = -0.1, Real delta = 0.15)
        : risk_free(flat_handle(0.05)),
          dividend(flat_handle(0.02)),
          spot(spot_value),
          volatility(BlackConstantVol::make(process_testing::kToday, std::nullopt, vol, Actual365Fixed::make())),
          intensity(SimpleQuote::make(lambda)),
          mean(SimpleQuote::make(m)),
          jump_vol(SimpleQuote::make(delta)) {}
    // The dividend handle goes before the risk-free one. Both have the same type, so swapping them
    // would still compile. Building is kept apart from the fixture's constructor so that a test
    // can catch construction errors from this call alone.
    std::shared_ptr<Merton76Process> process() const {
        return Merton76Process::make(spot.handle, dividend, risk_free, volatility, Handle<Quote>(intensity),
                                     Handle<Quote>(mean), Handle<Quote>(jump_vol));
    }
    RelinkableHandle<YieldTermStructure> risk_free;
    RelinkableHandle<YieldTermStructure> dividend;
    Spot spot;
    RelinkableHandle<BlackVolTermStructure> volatility;
    std::shared_ptr<SimpleQuote> intensity;
    std::shared_ptr<SimpleQuote> mean;
    std::shared_ptr<SimpleQuote> jump_vol;
};

TEST(Merton76Process, JumpParametersAreDerivedFromTheCurrentQuotes) {
    const Market market(100.0, 0.2, 1.0, -0.1, 0.15);
    const auto process = market.process();
    const JumpParameters p = process->jump_parameters();
    // Mean plus half the variance: -0.1 + 0.5 * 0.15^2 = -0.08875. The compensation is then
    // exp(-0.08875) - 1, about -0.0849, and the adjusted intensity is the intensity times
    // exp(-0.08875), about 0.9151.
    const Real g = -0.1 + 0.5 * 0.0225;
    EXPECT_EQ(p.intensity, 1.0);
    EXPECT_DOUBLE_EQ(p.jump_variance, 0.0225);
    EXPECT_DOUBLE_EQ(p.mean_plus_half_variance, g);
    EXPECT_DOUBLE_EQ(p.compensation, std::exp(g) - 1.0);
    EXPECT_DOUBLE_EQ(p.adjusted_intensity, std::exp(g));
    EXPECT_EQ(process->x0(), 100.0);
    EXPECT_NEAR(process->time(Date(1, Month::January, 2027)), 1.0, 1e-15);

    struct Case {
        Real lambda, m, delta;
        Real compensation, adjusted_intensity;
    };
    // In the first row the mean and variance alone would give exp(3.125) - 1, about 21.8, yet a
    // zero intensity must bring the compensation to exactly 0. In the last row a plain exp(g) - 1
    // would round to steps of about 2e-16 and lose the trailing digits of 1.0000000000005e-12.
    const Case cases[] = {
        {0.0, 3.0, 0.5, 0.0, 0.0},       // no jumps: nothing to compensate
        {2.5, 0.0, 0.0, 0.0, 2.5},       // sure zero-size jumps
        {2.5, 0.0, -0.0, 0.0, 2.5},      // -0 is a valid volatility
        {1.0, 1e-12, 0.0, 1.0000000000005e-12, 1.000000000001},  // expm1 keeps the digits near zero
    };
    // The process is not rebuilt between rows, so a jump value cached from an earlier reading
    // would fail here.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "lambda " << c.lambda << ", m " << c.m << ", delta " << c.delta);
        market.intensity->set_value(c.lambda);
        market.mean->set_value(c.m);
        market.jump_vol->set_value(c.delta);
        const JumpParameters q = process->jump_parameters();
        EXPECT_DOUBLE_EQ(q.compensation, c.compensation);
        EXPECT_DOUBLE_EQ(q.adjusted_intensity, c.adjusted_intensity);
    }
}

TEST(Merton76Process, InvalidJumpQuotesFailTheirNextReadingOnly) {
    const Market market;
    const auto process = market.process();
    struct Case {
        // A pointer to member lets each row name the quote it spoils, so one loop serves all
        // three.
        std::shared_ptr<SimpleQuote> Market::*quote;
        Real value;
        const char* error;
    };
    // The last three rows hold finite inputs whose result leaves the range of a double: exp
    // overflows above about 709.8, it underflows to zero near -800, and 1e200 squared is already
    // infinite.
    const Case cases[] = {
        {&Market::intensity, -0.5, "jump intensity must be finite and non-negative"},
        {&Market::intensity, kInf, "jump intensity must be finite and non-negative"},
        {&Market::mean, kNaN, "log-jump mean must be finite"},
        {&Market::jump_vol, -0.1, "log-jump volatility must be finite and non-negative"},
        {&Market::mean, 800.0, "jump compensation is not representable"},
        {&Market::mean, -800.0, "jump compensation is not representable"},
        {&Market::jump_vol, 1e200, "jump compensation is not representable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        // The old value is put back after the failure, so each row starts from a valid market and
        // the second reading shows that an error leaves no lasting mark on the process.
        const Real before = (market.*c.quote)->value();
        (market.*c.quote)->set_value(c.value);
        EXPECT_CORE_ERROR((void)process->jump_parameters(), c.error);
        (market.*c.quote)->set_value(before);
        EXPECT_NO_THROW((void)process->jump_parameters());
    }
    // the intensity is checked before the mean and the volatility
    market.intensity->set_value(-1.0);
    market.mean->set_value(kNaN);
    market.jump_vol->set_value(-1.0);
    // With all three quotes invalid at once, the message that comes out reveals which check runs
    // first.
    EXPECT_CORE_ERROR((void)process->jump_parameters(), "jump intensity must be finite and non-negative");
}

TEST(Merton76Process, ConstructionValidatesSpotCurvesVolatilityAndJumps) {
    {
        const Market market(0.0);
        EXPECT_CORE_ERROR((void)market.process(), "Merton76 spot must be finite and positive");
    }
    {
        const Market market(kNaN);
        EXPECT_CORE_ERROR((void)market.process(), "Merton76 spot must be finite and positive");
    }
    {
        Market market;
        market.dividend.link_to(nullptr);
        EXPECT_CORE_ERROR((void)market.process(), "empty Handle cannot be dereferenced");
    }
    {
        // The volatility structure itself accepts -0.1, since the fixture is built outside the
        // expectation. The refusal comes from making the process.
        const Market market(100.0, -0.1);
        EXPECT_CORE_ERROR((void)market.process(), "Black volatility must be finite and non-negative");
    }
    // Negative zero is not less than zero in IEEE comparison, so it passes as a zero volatility.
    EXPECT_NO_THROW((void)Market(100.0, -0.0).process());
    {
        // Jump parameters are evaluated during construction as well, so an overflowing mean is
        // refused before a process exists.
        const Market market(100.0, 0.2, 1.0, 800.0, 0.1);
        EXPECT_CORE_ERROR((void)market.process(), "jump compensation is not representable");
    }
    // after construction the spot is checked at each reading
    const Market market;
    const auto process = market.process();
    market.spot.quote->set_value(0.0);
    EXPECT_CORE_ERROR((void)process->x0(), "Merton76 spot must be finite and positive");
}

TEST(Merton76Process, ForwardsDiffusionAndJumpChanges) {
    const Market market;
    const auto diffusion = GeneralizedBlackScholesProcess::make(market.spot.handle, market.dividend,
                                                                market.risk_free, market.volatility);
    const auto process =
        Merton76Process::from_black_scholes(diffusion, Handle<Quote>(market.intensity), Handle<Quote>(market.mean),
                                            Handle<Quote>(market.jump_vol));
    // The process keeps the very diffusion object it was given, as the pointer comparison shows,
    // rather than an equal copy.
    EXPECT_EQ(process->black_scholes_process(), diffusion);
    EXPECT_TRUE(process->risk_free_rate().same_link(market.risk_free));
    EXPECT_TRUE(process->dividend_yield().same_link(market.dividend));
    // Counting starts after construction, and the exact totals would expose a change that is
    // reported twice as well as one that is lost.
    const Watch watch(process->observable());
    market.spot.quote->set_value(101.0);
    EXPECT_EQ(watch.count(), 1);
    market.risk_free.link_to(process_testing::flat_curve(0.01));
    EXPECT_EQ(watch.count(), 2);
    // Each new value differs from the fixture's default of 1.0, -0.1 and 0.15. That matters
    // because a SimpleQuote stays silent when it is set to the value it already holds.
    market.intensity->set_value(0.5);
    market.mean->set_value(0.0);
    market.jump_vol->set_value(0.3);
    EXPECT_EQ(watch.count(), 5);
}

}  // namespace merton76_process_test
}  // namespace orvane
