#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "core/math/matrix.hpp"
#include "core/processes/black_scholes_process.hpp"
#include "core/quotes/simple_quote.hpp"
#include "core/termstructures/volatility/black_constant_vol.hpp"
#include "core/termstructures/volatility/black_variance_curve.hpp"
#include "core/termstructures/volatility/black_variance_surface.hpp"
#include "core/termstructures/volatility/local_constant_vol.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "tests/cpp/processes/process_test_helpers.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace black_scholes_process_test {

using process_testing::flat_handle;
using process_testing::Spot;
using process_testing::Watch;

constexpr Real kNaN = std::numeric_limits<Real>::quiet_NaN();

std::shared_ptr<BlackVarianceCurve> variance_curve() {
    const Date today = process_testing::kToday;
    const std::vector<Date> dates{today + 182, today + 365, today + 730};
    const std::vector<Real> vols{0.25, 0.22, 0.2};
    return BlackVarianceCurve::with_interpolator(today, dates, vols, Actual365Fixed::make(), false,
                                                 BlackVolTimeExtrapolation::FlatVolatility);
}

std::shared_ptr<BlackVarianceSurface> variance_surface() {
    const Date today = process_testing::kToday;
    const std::vector<Date> dates{today + 182, today + 365};
    const std::vector<Real> strikes{80.0, 120.0};
    Matrix vols = Matrix::with_size(2, 2);
    vols(0, 0) = 0.25, vols(0, 1) = 0.24, vols(1, 0) = 0.2, vols(1, 1) = 0.21;
    return BlackVarianceSurface::make(today, std::nullopt, dates, strikes, vols, Actual365Fixed::make());
}

// Spot 100, flat continuous r = 5% and q = 2%, the Black volatility behind a relinkable handle.
struct Market {
    explicit Market(std::shared_ptr<BlackVolTermStructure> black = nullptr)
        : risk_free(flat_handle(0.05)), dividend(flat_handle(0.02)), spot(100.0), vol_quote(SimpleQuote::make(0.2)) {
        volatility.link_to(black ? std::move(black)
                                 : BlackConstantVol::with_quote(process_testing::kToday, std::nullopt,
                                                                Handle<Quote>(vol_quote), Actual365Fixed::make()));
    }
    std::shared_ptr<GeneralizedBlackScholesProcess> process() const {
        return GeneralizedBlackScholesProcess::make(spot.handle, dividend, risk_free, volatility);
    }
    RelinkableHandle<YieldTermStructure> risk_free;
    RelinkableHandle<YieldTermStructure> dividend;
    Spot spot;
    std::shared_ptr<SimpleQuote> vol_quote;
    RelinkableHandle<BlackVolTermStructure> volatility;
};

TEST(GeneralizedBlackScholesProcess, ConstantVolatilityStepIsExactLognormal) {
    const Market market;
    const auto process = market.process();
    EXPECT_NEAR(process->evolve(0.0, 100.0, 0.25, 0.3), 103.30338931439726, 1e-12 * 103.3);
    EXPECT_NEAR(process->expectation(0.0, 100.0, 0.25), 100.75281954445339, 1e-12 * 100.75);
    // the same closed forms later in time and over other steps
    for (const Real t0 : {0.0, 1.0, 7.5}) {
        for (const Real dw : {-2.0, 0.0, 1.1}) {
            SCOPED_TRACE(::testing::Message() << "t0 " << t0 << ", dw " << dw);
            const Real dt = 0.5;
            const Real expected = 90.0 * std::exp(dw * 0.2 * std::sqrt(dt) + (0.05 - 0.02 - 0.5 * 0.04) * dt);
            EXPECT_NEAR(process->evolve(t0, 90.0, dt, dw), expected, 1e-12 * expected);
            EXPECT_NEAR(process->variance(t0, 90.0, dt), 0.04 * dt, 1e-15);
            EXPECT_NEAR(process->std_deviation(t0, 90.0, dt), 0.2 * std::sqrt(dt), 1e-15);
        }
    }
    // the carry is read as a forward over 1e-4 from rounded discount factors
    EXPECT_NEAR(process->drift(0.3, 100.0), 0.05 - 0.02 - 0.5 * 0.04, 1e-10);
    EXPECT_DOUBLE_EQ(process->diffusion(0.3, 250.0), 0.2);
    EXPECT_EQ(process->x0(), 100.0);
    EXPECT_EQ(process->apply(100.0, std::log(1.5)), 100.0 * std::exp(std::log(1.5)));
    EXPECT_NEAR(process->time(Date(1, Month::January, 2027)), 1.0, 1e-15);
    // an empty step moves nothing
    EXPECT_EQ(process->variance(2.0, 100.0, 0.0), 0.0);
    EXPECT_EQ(process->std_deviation(2.0, 100.0, -0.0), 0.0);
    EXPECT_EQ(process->expectation(2.0, 100.0, 0.0), 100.0);
}

TEST(GeneralizedBlackScholesProcess, InputsAreCheckedByName) {
    const Market market;
    const auto process = market.process();
    using Call = std::function<Real()>;
    struct Case {
        const char* name;
        Call call;
        const char* error;
    };
    const Real inf = std::numeric_limits<Real>::infinity();
    const Case cases[] = {
        {"drift t", [&] { return process->drift(kNaN, 100.0); }, "t (NaN) must be finite"},
        {"diffusion x", [&] { return process->diffusion(0.0, -inf); }, "x (-inf) must be finite"},
        {"variance dt", [&] { return process->variance(0.0, 100.0, -1.0); }, "dt (-1) must be non-negative"},
        {"std_deviation dt inf", [&] { return process->std_deviation(0.0, 100.0, inf); },
         "dt (inf) must be non-negative"},
        {"expectation dt NaN", [&] { return process->expectation(0.0, 100.0, kNaN); },
         "dt (NaN) must be non-negative"},
        {"expectation t0", [&] { return process->expectation(inf, 100.0, 1.0); }, "t0 (inf) must be finite"},
        {"evolve x0 before dt", [&] { return process->evolve(0.0, kNaN, -1.0, 0.0); }, "x0 (NaN) must be finite"},
        {"evolve dw", [&] { return process->evolve(0.0, 100.0, 0.1, inf); }, "dw (inf) must be finite"},
        {"evolve dt before dw", [&] { return process->evolve(0.0, 100.0, -0.5, kNaN); },
         "dt (-0.5) must be non-negative"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_CORE_ERROR((void)c.call(), c.error);
    }
}

TEST(GeneralizedBlackScholesProcess, StrikeDependentBlackSurfaceIsRefusedEverywhere) {
    const Market market(variance_surface());
    const auto process = market.process();
    const char* refused =
        "only constant Black volatilities and linear Black variance curves are supported; a strike-dependent "
        "local-volatility surface is not provided";
    using Call = std::function<Real()>;
    const std::pair<const char*, Call> calls[] = {
        {"drift", [&] { return process->drift(0.0, 100.0); }},
        {"diffusion", [&] { return process->diffusion(0.0, 100.0); }},
        {"variance", [&] { return process->variance(0.0, 100.0, 0.25); }},
        {"std_deviation", [&] { return process->std_deviation(0.0, 100.0, 0.25); }},
        {"expectation", [&] { return process->expectation(0.0, 100.0, 0.25); }},
        {"evolve", [&] { return process->evolve(0.0, 100.0, 0.25, 0.3); }},
    };
    for (const auto& [name, call] : calls) {
        SCOPED_TRACE(name);
        EXPECT_CORE_ERROR((void)call(), refused);
    }
    EXPECT_CORE_ERROR((void)process->local_volatility(), refused);
    // relinking to a supported shape makes the process usable
    market.volatility.link_to(variance_curve());
    EXPECT_NO_THROW((void)process->evolve(0.0, 100.0, 0.25, 0.3));
}

TEST(GeneralizedBlackScholesProcess, VarianceCurveGivesTheAccruedBlackVarianceAndItsLocalVolatility) {
    const auto curve = variance_curve();
    const Market market(curve);
    const auto process = market.process();
    const Real t0 = 0.2, dt = 0.6;
    const Real accrued = curve->black_variance(t0 + dt, 100.0) - curve->black_variance(t0, 100.0);
    EXPECT_DOUBLE_EQ(process->variance(t0, 100.0, dt), accrued);
    EXPECT_DOUBLE_EQ(process->std_deviation(t0, 100.0, dt), std::sqrt(accrued));
    const Real expected = 100.0 * std::exp(0.5 * std::sqrt(accrued) + (dt * 0.03 - 0.5 * accrued));
    EXPECT_NEAR(process->evolve(t0, 100.0, dt, 0.5), expected, 1e-12 * expected);
    // inside the first segment the local volatility is the first node's
    EXPECT_NEAR(process->diffusion(0.1, 55.0), 0.25, 1e-12);
    // a later segment: the forward variance rate between the nodes
    const Real t1 = 182.0 / 365.0, t2 = 1.0;
    const Real forward_vol = std::sqrt((0.22 * 0.22 * t2 - 0.25 * 0.25 * t1) / (t2 - t1));
    EXPECT_NEAR(process->diffusion(0.7, 55.0), forward_vol, 1e-12);
}

TEST(GeneralizedBlackScholesProcess, LocalVolatilityIsDerivedOnceAndAgainAfterEachChange) {
    const Market market;
    const auto process = market.process();
    const Watch watch(process->observable());
    const auto first = process->local_volatility().current_link();
    EXPECT_NE(std::dynamic_pointer_cast<LocalConstantVol>(first), nullptr);
    // an unchanged process keeps its structure
    (void)process->evolve(0.0, 100.0, 0.25, 0.3);
    EXPECT_EQ(process->local_volatility().current_link(), first);

    // a spot change reaches the observers once and makes the next call derive again
    market.spot.quote->set_value(105.0);
    EXPECT_EQ(watch.count(), 1);
    const auto second = process->local_volatility().current_link();
    EXPECT_NE(second, first);
    EXPECT_EQ(process->local_volatility().current_link(), second);

    // a volatility change is seen by the derived structure
    market.vol_quote->set_value(0.3);
    EXPECT_EQ(watch.count(), 2);
    EXPECT_DOUBLE_EQ(process->diffusion(0.5, 100.0), 0.3);
    EXPECT_NEAR(process->variance(0.0, 100.0, 2.0), 0.09 * 2.0, 1e-15);

    market.risk_free.link_to(process_testing::flat_curve(0.03));
    EXPECT_EQ(watch.count(), 3);
    market.dividend.link_to(process_testing::flat_curve(0.0));
    EXPECT_EQ(watch.count(), 4);
    EXPECT_NEAR(process->expectation(0.0, 100.0, 1.0), 100.0 * std::exp(0.03), 1e-12);
}

TEST(GeneralizedBlackScholesProcess, FailedDerivationIsRetriedOnTheNextCall) {
    const Market market;
    const auto process = market.process();
    market.spot.handle.link_to(SimpleQuote::make());
    EXPECT_CORE_ERROR((void)process->diffusion(0.0, 100.0), "invalid SimpleQuote");
    market.spot.handle.link_to(market.spot.quote);
    EXPECT_DOUBLE_EQ(process->diffusion(0.0, 100.0), 0.2);

    market.volatility.link_to(nullptr);
    EXPECT_CORE_ERROR((void)process->evolve(0.0, 100.0, 0.1, 0.0), "empty Handle cannot be dereferenced");
    market.volatility.link_to(variance_curve());
    EXPECT_NO_THROW((void)process->evolve(0.0, 100.0, 0.1, 0.0));
}

TEST(GeneralizedBlackScholesProcess, ExternalLocalVolatilityTakesTheEulerStep) {
    const Market market;
    const RelinkableHandle<LocalVolTermStructure> local(
        LocalConstantVol::make(process_testing::kToday, 0.3, Actual365Fixed::make()));
    const auto process =
        GeneralizedBlackScholesProcess::assemble(market.spot.handle, market.dividend, market.risk_free,
                                                 market.volatility, Handle<LocalVolTermStructure>(local));
    EXPECT_TRUE(process->local_volatility().same_link(local));
    EXPECT_DOUBLE_EQ(process->diffusion(0.5, 100.0), 0.3);
    const Real dt = 0.25;
    EXPECT_DOUBLE_EQ(process->variance(0.0, 100.0, dt), dt * 0.09);
    EXPECT_DOUBLE_EQ(process->std_deviation(0.0, 100.0, dt), 0.3 * std::sqrt(dt));
    EXPECT_CORE_ERROR((void)process->expectation(0.0, 100.0, dt), "not implemented");
    const Real drift = process->drift(0.0, 100.0);
    EXPECT_NEAR(drift, 0.03 - 0.045, 1e-12);
    EXPECT_DOUBLE_EQ(process->evolve(0.0, 100.0, dt, 0.7), 100.0 * std::exp(drift * dt + 0.3 * std::sqrt(dt) * 0.7));

    const Watch watch(process->observable());
    local.link_to(LocalConstantVol::make(process_testing::kToday, 0.1, Actual365Fixed::make()));
    EXPECT_EQ(watch.count(), 1);
    EXPECT_DOUBLE_EQ(process->diffusion(0.5, 100.0), 0.1);
}

}  // namespace black_scholes_process_test
}  // namespace orvane
