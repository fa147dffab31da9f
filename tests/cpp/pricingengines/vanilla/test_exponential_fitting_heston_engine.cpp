/*
 * Checks the Heston engine that integrates with tabulated exponentially fitted rules. A row of the
 * table is chosen by u = |ln(F/K)| times a scaling, and its points and weights are then stretched
 * by a scaling s. The tests repeat that sum independently through ApHelper, check the choice of
 * row by itself, and compare the resulting prices with the analytic engine for the different
 * control variates. The others cover which settings are refused at construction and which only at
 * pricing, when the expiry is known.
 */
#include "core/pricingengines/vanilla/exponential_fitting_heston_engine.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <optional>

#include "core/pricingengines/vanilla/analytic_heston_engine.hpp"
#include "core/pricingengines/vanilla/fitting_table.hpp"
#include "tests/cpp/pricingengines/vanilla/heston_engine_test_helpers.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane::vanilla_testing {
namespace {

using EFCV = ExponentialFittingControlVariate;
using CV = ApHelper::ControlVariate;
constexpr Real kEfInf = std::numeric_limits<Real>::infinity();
constexpr Real kEfNaN = std::numeric_limits<Real>::quiet_NaN();
// Parameters for which the optimal rule picks the asymptotic control variate at one year.
const HestonParams kAsymptotic{1.0, 0.04, 1.5, 0.0, 0.04};

// The engine's sum written out for one row and one scaling.
Real price_through_row(std::size_t row, Real s, CV cv, const HestonParams& p, Real t, Real forward, Real strike,
                       Real discount) {
    // Alpha is fixed at -0.5, so an engine compared with this sum has to use that value as well.
    const ApHelper helper(cv, p.chf(), t, forward, strike, -0.5);
    const FittingRule& rule = FITTING_TABLE[row];
    // Negative zero is the exact neutral start of a floating-point sum: adding -0.0 leaves any
    // term unchanged, even a term that is itself -0.0.
    Real sum = -0.0;
    // The substitution x = s * y: points move to s * abscissa and the weights pick up the same
    // factor s, so the integral keeps its value and the points reach further out.
    for (std::size_t j = 0; j < FITTING_RULE_POINTS; ++j)
        sum += s * rule.weights[j] * helper.evaluate(s * rule.abscissae[j]);
    // The integral covers what remains after the control variate is taken out, so the variate's
    // own value is added back before discounting.
    return discount * (forward * sum / std::numbers::pi + helper.control_variate_value());
}

TEST(ExponentialFittingHestonEngine, ReferencePrices) {
    // At the money the Gauss-Laguerre row serves; K = 125 over two years has
    // |ln(F/K)| = 0.163 and the default scaling 1.25, which lands on key 0.20.
    const Real forward = 100.0 * std::exp(0.06);
    const Real freq = std::log(forward) - std::log(125.0);
    // Here u = 0.1631 * 1.25 = 0.2039, and the nearest key is 0.20.
    const std::size_t row = ExponentialFittingHestonEngine::fitting_row(std::abs(freq * 1.25));
    EXPECT_EQ(FITTING_TABLE[row].key, 0.2);

    expect_heston_reference_calls(
        [](const HestonTestMarket& m) {
            return ExponentialFittingHestonEngine::make(m.heston_model(), EFCV::Optimal, std::nullopt, -0.5);
        },
        1e-12, 0.0);
}

TEST(ExponentialFittingHestonEngine, ConstructionChecks) {
    const HestonTestMarket m;
    const auto model = m.heston_model();
    for (const Real s : {0.0, -1.0, kEfInf, kEfNaN}) {
        SCOPED_TRACE(::testing::Message() << "scaling " << s);
        // Alpha is NaN as well, so the scaling message shows that the scaling is tested first.
        EXPECT_CORE_ERROR((void)ExponentialFittingHestonEngine::make(model, EFCV::Optimal, s, kEfNaN),
                          "positive finite integration scaling required");
    }
    for (const Real alpha : {kEfNaN, kEfInf, -kEfInf}) {
        SCOPED_TRACE(::testing::Message() << "alpha " << alpha);
        // The asymptotic variate would refuse these alphas anyway; getting this message shows that
        // finiteness is tested before the demand for -0.5.
        EXPECT_CORE_ERROR((void)ExponentialFittingHestonEngine::make(model, EFCV::AsymptoticChF, 1.0, alpha),
                          "finite alpha required");
    }
    EXPECT_CORE_ERROR((void)ExponentialFittingHestonEngine::make(model, EFCV::AsymptoticChF, std::nullopt, -0.4),
                      "asymptotic control variate requires alpha = -0.5");
    // The angled contour accepts an alpha other than -0.5, and the inspectors must return the
    // three settings unchanged.
    const auto engine = ExponentialFittingHestonEngine::make(model, EFCV::AngledContour, 2.5, -0.4);
    EXPECT_EQ(engine->control_variate(), EFCV::AngledContour);
    EXPECT_EQ(engine->scaling(), 2.5);
    EXPECT_EQ(engine->alpha(), -0.4);
}

TEST(ExponentialFittingHestonEngine, OptimalResolvingToAsymptoticNeedsTheStandardAlpha) {
    const HestonTestMarket m;
    // Guards the premise of the test. The arguments are the time, v0, kappa, theta, sigma and rho,
    // not the order of HestonParams.
    ASSERT_EQ(AnalyticHestonEngine::optimal_control_variate(1.0, kAsymptotic.v0, kAsymptotic.kappa, kAsymptotic.theta,
                                                            kAsymptotic.sigma, kAsymptotic.rho),
              CV::AsymptoticChF);
    // Construction succeeds with alpha -0.4 because the optimal variate depends on the expiry and
    // is not yet resolved.
    const auto engine = ExponentialFittingHestonEngine::make(m.heston_model(kAsymptotic), EFCV::Optimal, std::nullopt,
                                                             -0.4);
    // At one year the rule resolves to the asymptotic variate, and the refusal that construction
    // could not give comes now.
    EXPECT_CORE_ERROR((void)european_npv(*engine), "alpha must be equal to -0.5");
    EXPECT_FALSE(results_of(*engine).npv.has_value());
    // The same engine prices where the rule picks the angled contour.
    EXPECT_TRUE(std::isfinite(european_npv(*engine, OptionType::Call, 100.0, kToday + 30)));
}

TEST(ExponentialFittingHestonEngine, RowChoice) {
    const Real last = FITTING_TABLE[146].key;
    const Real before_last = FITTING_TABLE[145].key;
    struct Case {
        const char* name;
        Real u;
        std::size_t expected;
    };
    // The nearest key wins. The values 0.074 and 0.076 lie on either side of 0.075, the midpoint
    // between rows 1 and 2, while 0.025 is halfway between rows 0 and 1 and goes up. Values past
    // the last key stay at row 146, so the index cannot leave the table.
    const Case cases[] = {
        {"an exact key", FITTING_TABLE[40].key, 40},
        {"just above a key", std::nextafter(FITTING_TABLE[40].key, kEfInf), 40},
        {"just below a key", std::nextafter(FITTING_TABLE[41].key, 0.0), 41},
        {"a tie keeps the upper row", 0.025, 1},
        {"nearer the lower key", 0.074, 1},
        {"nearer the upper key", 0.076, 2},
        {"the last key", last, 146},
        {"beyond the last key", std::nextafter(last, kEfInf), 146},
        {"far beyond", 1e300, 146},
        {"between the last two, nearer row 145", before_last + 0.4 * (last - before_last), 145},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ExponentialFittingHestonEngine::fitting_row(c.u), c.expected);
    }
}

TEST(ExponentialFittingHestonEngine, IntegratesWithTheChosenRowAndScaling) {
    const Real r = 0.05, q = 0.02;
    const HestonTestMarket m(r, q);
    const Real d = std::exp(-2.0 * r);
    const Real forward = 100.0 * std::exp(-2.0 * q) / d;
    // Negative here: ln(106.18 / 125) = -0.1631, hence the absolute values below.
    const Real freq = std::log(forward) - std::log(125.0);
    struct Case {
        const char* name;
        std::optional<Real> scaling;
        std::size_t row;
        Real s;
    };
    // Once a row is chosen the given scaling is replaced by key / |freq|, so that |freq| * s meets
    // the key the row was fitted for. For key 0.20 that would be 0.2 / 0.1631 = 1.226. With 1000
    // the product is 163, far past the table, and the same replacement brings s back down.
    const Case cases[] = {
        // a scaling this large puts u beyond the last key: row 146, rescaled onto its key
        {"beyond the last key", 1000.0, 146, FITTING_TABLE[146].key / std::abs(freq)},
        {"given scaling, fitted row", 2.0, ExponentialFittingHestonEngine::fitting_row(std::abs(freq) * 2.0),
         FITTING_TABLE[ExponentialFittingHestonEngine::fitting_row(std::abs(freq) * 2.0)].key / std::abs(freq)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto engine = ExponentialFittingHestonEngine::make(m.heston_model(), EFCV::AngledContour, c.scaling);
        // Compared to within 4 units in the last place, tight enough that a neighbouring row or
        // the unreplaced scaling would show.
        EXPECT_DOUBLE_EQ(european_npv(*engine, OptionType::Call, 125.0, kTwoYearExpiry),
                         price_through_row(c.row, c.s, CV::AngledContour, {}, 2.0, forward, 125.0, d));
    }
    // Near the money a given scaling is kept and row 0 used.
    const auto engine = ExponentialFittingHestonEngine::make(m.heston_model(), EFCV::AngledContour, 3.0);
    // At K = 105, |ln(F/K)| is 0.0112 and u = 0.0336, which the nearest-key rule alone would send
    // to row 1. The near-the-money case therefore has to be decided before the row search, and it
    // leaves s at 3.
    EXPECT_DOUBLE_EQ(european_npv(*engine, OptionType::Call, 105.0, kTwoYearExpiry),
                     price_through_row(0, 3.0, CV::AngledContour, {}, 2.0, forward, 105.0, d));
}

TEST(ExponentialFittingHestonEngine, EveryControlVariateAgreesWithTheAnalyticEngine) {
    // Against the 192-point analytic price, two years out. With a control
    // variate the 64 fitted points leave about 1e-6 relative; the asymptotic
    // variate (fixed scaling 1) about 2e-5; without any control variate the
    // slowly decaying integrand costs about 3e-4.
    struct Case {
        const char* name;
        EFCV cv;
        HestonParams p;
        // Added together as relative * price + absolute. The last two cases set the relative part
        // to zero and allow a fixed error instead.
        Real relative, absolute;
    };
    const Case cases[] = {
        {"optimal", EFCV::Optimal, {}, 1e-6, 1e-9},
        {"Andersen-Piterbarg", EFCV::AndersenPiterbarg, {}, 1e-6, 1e-9},
        {"Andersen-Piterbarg, optimal variance", EFCV::AndersenPiterbargOptCV, {}, 1e-6, 1e-9},
        {"angled contour", EFCV::AngledContour, {}, 1e-6, 1e-9},
        {"angled contour, no control variate", EFCV::AngledContourNoCV, {}, 0.0, 5e-4},
        {"asymptotic", EFCV::AsymptoticChF, kAsymptotic, 0.0, 5e-5},
    };
    const HestonTestMarket m(0.03, 0.01);
    for (const Case& c : cases) {
        // Rebuilt per case because the asymptotic variate is tested with its own parameter set;
        // reference and engine then share the model.
        const auto model = m.heston_model(c.p);
        const auto reference = AnalyticHestonEngine::make(model, 192);
        const auto engine = ExponentialFittingHestonEngine::make(model, c.cv);
        // The two-year forward is 100 exp(0.04) = 104.08, so the strikes cover both signs of
        // ln(F/K) as well as the region near the money.
        for (const Real strike : {70.0, 95.0, 100.0, 120.0, 160.0}) {
            SCOPED_TRACE(::testing::Message() << c.name << " K " << strike);
            const Real expected =
                run(*reference, vanilla(OptionType::Call, strike), european(kTwoYearExpiry)).npv.value();
            EXPECT_NEAR(european_npv(*engine, OptionType::Call, strike, kTwoYearExpiry), expected,
                        c.relative * expected + c.absolute);
        }
    }
}

TEST(ExponentialFittingHestonEngine, PutAndCallDifferByTheDiscountedForward) {
    expect_heston_put_call_parity(
        [](const HestonTestMarket& m) { return ExponentialFittingHestonEngine::make(m.heston_model()); });
}

TEST(ExponentialFittingHestonEngine, RefusesBadMarketsAndWritesNothing) {
    const HestonTestMarket m;
    const auto engine = ExponentialFittingHestonEngine::make(m.heston_model());
    EXPECT_CORE_ERROR((void)run(*engine, vanilla(OptionType::Call, 100.0), nullptr), "no exercise given");
    // Strike and exercise are valid, so the refusal must come from the payoff type.
    EXPECT_CORE_ERROR((void)run(*engine, std::make_shared<const CashOrNothingPayoff>(OptionType::Call, 100.0, 1.0),
                                european()),
                      "non plain vanilla payoff given");
    // Looked at after both refusals: neither may have written a value.
    EXPECT_FALSE(results_of(*engine).npv.has_value());
}

}  // namespace
}  // namespace orvane::vanilla_testing
