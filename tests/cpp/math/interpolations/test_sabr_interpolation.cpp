/*
 * Tests the calibration of SABR parameters to a strip of volatilities, from the coordinate
 * transformation and the cost function up to whole fits. Most fits start from one generated smile,
 * so the true parameters are known. A method that records its starts and does not move replaces
 * the real optimiser wherever the test is about which starts are tried, how many, and what is
 * stored afterwards. The real Levenberg-Marquardt method is used only where a fit has to converge
 * or run to its end. Parameters and flags are ordered alpha, beta, nu, rho throughout.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "core/interrupt.hpp"
#include "core/math/interpolations/sabr_interpolation.hpp"
#include "core/math/optimization/levenberg_marquardt.hpp"
#include "core/math/optimization/problem.hpp"
#include "core/pricingengines/black_formula.hpp"
#include "core/termstructures/volatility/sabr.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace sabr_interpolation_test {

constexpr Real NaN = std::numeric_limits<Real>::quiet_NaN();
constexpr VolatilityType LOGNORMAL = VolatilityType::ShiftedLognormal;

// The smile every fit below is measured against.
constexpr Real F = 0.03;
constexpr Real T = 2.0;
constexpr Real ALPHA = 0.02;
constexpr Real BETA = 0.5;
constexpr Real NU = 0.4;
constexpr Real RHO = -0.3;
// The fourth strike equals the forward F, which the weight test relies on when it expects index 3
// to weigh most.
const std::vector<Real> STRIKES{0.015, 0.02, 0.025, 0.03, 0.035, 0.04, 0.05};

// The quotes come from the formula that the fit itself evaluates, so a fit that reaches the true
// parameters leaves no error but rounding.
std::vector<Real> smile(const std::vector<Real>& strikes) {
    std::vector<Real> vols;
    for (const Real k : strikes) vols.push_back(unsafe_sabr_volatility(LOGNORMAL, k, F, T, ALPHA, BETA, NU, RHO));
    return vols;
}

EndCriteria end_criteria() { return EndCriteria(60000, 100, 1e-8, 1e-8, 1e-8); }

// Holds the constructor arguments with usable defaults, so a test states only what it changes. The
// volatilities are computed once from STRIKES and do not follow a later change to strikes; a test
// that changes the number of strikes has to replace both.
struct Fit {
    std::vector<Real> strikes = STRIKES;
    std::vector<Real> vols = smile(STRIKES);
    Real alpha = 0.01, beta = BETA, nu = 0.2, rho = 0.0;
    // True holds a parameter at its given value. By default only beta is held, and the other three
    // start away from the smile's parameters.
    std::array<bool, 4> fixed{false, true, false, false};
    bool vega_weighted = false;
    Real error_accept = 1e-3;
    std::size_t max_guesses = 1;

    [[nodiscard]] SABRInterpolation build() const {
        return SABRInterpolation(strikes, vols, T, F, alpha, beta, nu, rho, fixed, vega_weighted, end_criteria(),
                                 error_accept, max_guesses, LOGNORMAL);
    }
};

// Records every start and leaves the problem where it began.
class RecordingMethod final : public OptimizationMethod {
public:
    EndCriteriaType minimize(Problem& problem, const EndCriteria&) override {
        starts.push_back(problem.current_value());
        // Read before anything is evaluated, so this shows whether the problem came in fresh or
        // still carried a value from an earlier try.
        function_values.push_back(problem.function_value());
        // Tests look for this result in end_criteria_type() to see that the method's answer was
        // stored.
        return EndCriteriaType::StationaryPoint;
    }
    std::vector<Array> starts;
    std::vector<Real> function_values;
};

class FailingMethod final : public OptimizationMethod {
public:
    // Throws CoreError from inside a try, so that the tests can see what a fit holds after its
    // update was cut short.
    EndCriteriaType minimize(Problem&, const EndCriteria&) override { ORV_FAIL("the method gave up"); }
};

// The method's own error reaches the caller unchanged.
void expect_method_error(SABRInterpolation& fit, OptimizationMethod& method) {
    try {
        fit.update(method);
        ADD_FAILURE() << "expected CoreError";
    } catch (const CoreError& e) {
        EXPECT_EQ(e.message(), "the method gave up");
    }
}

Array round_trip(Real alpha, Real beta, Real nu, Real rho) {
    return SABRInterpolation::sabr_direct(SABRInterpolation::sabr_inverse(Array{alpha, beta, nu, rho}));
}

// The free coordinates a try starting from these parameters hands to the method.
Array free_start(const std::array<bool, 4>& fixed, Real alpha, Real beta, Real nu, Real rho) {
    // All four parameters are transformed before the fixed ones are dropped, so the result has one
    // entry per free parameter, still in the order alpha, beta, nu, rho.
    const Array x = SABRInterpolation::sabr_inverse(Array{alpha, beta, nu, rho});
    std::vector<Real> free;
    for (std::size_t i = 0; i < 4; ++i)
        if (!fixed[i]) free.push_back(x[i]);
    return Array(free);
}

void expect_same_state(const SABRInterpolation& fit, const std::array<Real, 7>& state) {
    EXPECT_EQ(fit.alpha(), state[0]);
    EXPECT_EQ(fit.beta(), state[1]);
    EXPECT_EQ(fit.nu(), state[2]);
    EXPECT_EQ(fit.rho(), state[3]);
    EXPECT_EQ(static_cast<Real>(fit.end_criteria_type()), state[4]);
    // NaN never equals NaN, so the unfitted state needs isnan. Both errors are unset together,
    // which is why state[5] alone decides the branch.
    if (std::isnan(state[5])) {
        EXPECT_TRUE(std::isnan(fit.rms_error()));
        EXPECT_TRUE(std::isnan(fit.max_error()));
    } else {
        EXPECT_EQ(fit.rms_error(), state[5]);
        EXPECT_EQ(fit.max_error(), state[6]);
    }
}

// The order of the entries has to match the indices read in expect_same_state. The end criteria
// type is stored as a number so that one array can hold the whole state.
std::array<Real, 7> state_of(const SABRInterpolation& fit) {
    return {fit.alpha(), fit.beta(), fit.nu(), fit.rho(), static_cast<Real>(fit.end_criteria_type()),
            fit.rms_error(), fit.max_error()};
}

TEST(SabrDirect, MapsCoordinatesIntoTheAdmissibleRegion) {
    // Alpha and nu follow x * x + 1e-7 up to |x| = 5, so 2 gives 4.0000001, and a straight line
    // beyond, so 6 gives 35.0000001 and not 36.0000001. Beta follows exp(-x * x) with a floor of
    // 1e-7, which 5 already reaches. Rho follows 0.9999 * sin(x) near zero, but at 8 it is held at
    // the bound, where the sine would give about 0.989.
    const struct {
        Array x;
        Array expected;
    } cases[] = {
        {{0.0, 0.0, 0.0, 0.0}, {1e-7, 1.0, 1e-7, 0.0}},
        {{6.0, 5.0, -6.0, 8.0}, {35.0000001, 1e-7, 35.0000001, 0.9999}},
        {{-6.0, -5.0, 6.0, -8.0}, {35.0000001, 1e-7, 35.0000001, -0.9999}},
        // the linear branches join the quadratic ones at |x| = 5
        {{5.0, 0.0, -5.0, 0.0}, {25.0000001, 1.0, 25.0000001, 0.0}},
        {{1.0, 1.0, 2.0, std::numbers::pi / 2.0}, {1.0000001, std::exp(-1.0), 4.0000001, 0.9999}},
        // a NaN rho coordinate sticks to the lower bound
        {{0.0, 0.0, 0.0, NaN}, {1e-7, 1.0, 1e-7, -0.9999}},
        // extra coordinates are ignored
        {{0.0, 0.0, 0.0, 0.0, 7.0}, {1e-7, 1.0, 1e-7, 0.0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.x.values()));
        const Array p = SABRInterpolation::sabr_direct(c.x);
        ASSERT_EQ(p.size(), 4u);
        for (std::size_t i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(p[i], c.expected[i]) << i;
    }
    // The loop above allows a few units in the last place; this one asks for the exact sum.
    EXPECT_EQ(SABRInterpolation::sabr_direct(Array{6.0, 5.0, -6.0, 8.0})[0], 35.0 + 1e-7);
}

TEST(SabrDirect, UndoesTheInverseUpToRounding) {
    // Alpha 30 and nu 40 lie above 25, so the second row goes through the linear branch in both
    // directions, while the first stays on the quadratic one.
    const struct {
        Array parameters;
        Array expected;
    } cases[] = {
        {{0.02, 0.5, 0.4, -0.3}, {0.02, 0.5, 0.4, -0.3}},
        {{30.0, 1.0, 40.0, 0.9}, {30.0, 1.0, 40.0, 0.9}},
        // beta 0 leaves the region and comes back at its floor
        {{0.02, 0.0, 0.4, -0.3}, {0.02, 1e-7, 0.4, -0.3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.parameters.values()));
        const Array back = round_trip(c.parameters[0], c.parameters[1], c.parameters[2], c.parameters[3]);
        // The tolerance grows with the expected value, to 4.1e-13 for 40. It stays positive for a
        // negative rho because rho is greater than -1.
        for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(back[i], c.expected[i], 1e-14 * (1.0 + c.expected[i])) << i;
    }
    EXPECT_EQ(round_trip(0.02, 0.0, 0.4, -0.3)[1], 1e-7);
}

TEST(SabrCostFunction, ResidualsAreWeightedVolatilityDifferences) {
    const std::vector<Real> strikes{0.02, 0.03, 0.045};
    const std::vector<Real> vols{0.2, 0.15, 0.1};
    const std::vector<Real> weights{0.5, 0.3, 0.2};
    const SabrCostFunction cost(strikes, vols, weights, F, T, LOGNORMAL);
    const Array x = SABRInterpolation::sabr_inverse(Array{ALPHA, BETA, NU, RHO});
    // The expected values use the parameters after the round trip, not the constants, because the
    // comparisons below are exact and the transformation may change the last bits.
    const Array p = SABRInterpolation::sabr_direct(x);
    const Array residuals = cost.values(x);
    ASSERT_EQ(residuals.size(), 3u);
    Real sum = 0.0;
    for (std::size_t i = 0; i < 3; ++i) {
        const Real diff = unsafe_sabr_volatility(LOGNORMAL, strikes[i], F, T, p[0], p[1], p[2], p[3]) - vols[i];
        // The weight enters as its square root, so that the squared residuals add up to the
        // weighted sum of squares. A difference of 0.01 with weight 0.25 gives a residual of 0.005
        // and adds 0.000025 to the sum.
        EXPECT_EQ(residuals[i], diff * std::sqrt(weights[i])) << i;
        sum += weights[i] * (diff * diff);
    }
    EXPECT_EQ(cost.value(x), sum);
}

TEST(SABRInterpolation, RefusesBadMarketDataInCheckingOrder) {
    const std::array<bool, 4> free{};
    // Each row leaves the later inputs wrong where it can, so the messages prove the order:
    // emptiness, lengths, expiry, forward, then volatility type. The first row breaks four rules
    // and must report only the empty strikes.
    const struct {
        const char* label;
        std::vector<Real> strikes, vols;
        Real expiry, forward;
        VolatilityType type;
        const char* message;
    } cases[] = {
        {"empty", {}, {}, 0.0, -1.0, VolatilityType::Normal, "strikes must not be empty"},
        {"lengths", {0.02, 0.03}, {0.2}, 0.0, -1.0, VolatilityType::Normal,
         "strikes and volatilities must have the same length"},
        {"zero expiry", {0.02}, {0.2}, 0.0, -0.01, VolatilityType::Normal,
         "expiry time must be positive: 0 not allowed"},
        {"NaN expiry", {0.02}, {0.2}, NaN, F, LOGNORMAL, "expiry time must be positive: NaN not allowed"},
        {"forward", {0.02}, {0.2}, T, -0.01, VolatilityType::Normal, "forward must be positive: -0.01 not allowed"},
        {"NaN forward", {0.02}, {0.2}, T, NaN, LOGNORMAL, "forward must be positive: NaN not allowed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_CORE_ERROR((void)SABRInterpolation(c.strikes, c.vols, c.expiry, c.forward, ALPHA, BETA, NU, RHO, free,
                                                  false, end_criteria(), 1e-3, 1, c.type),
                          c.message);
    }
    try {
        (void)SABRInterpolation(STRIKES, smile(STRIKES), T, F, ALPHA, BETA, NU, RHO, free, false, end_criteria(),
                                1e-3, 1, VolatilityType::Normal);
        ADD_FAILURE() << "expected CoreError";
    } catch (const CoreError& e) {
        // Searching backwards from position 0 can match only at the very start, so this compares
        // the beginning of the message and leaves the rest open.
        EXPECT_EQ(e.message().rfind("normal (Bachelier) SABR calibration", 0), 0u) << e.message();
    }
    // The guesses are not validated; nothing is fitted yet.
    const SABRInterpolation unfit(STRIKES, smile(STRIKES), T, F, -1.0, 2.0, -1.0, 3.0, free, false, end_criteria(),
                                  1e-3, 1, LOGNORMAL);
    EXPECT_EQ(unfit.alpha(), -1.0);
    EXPECT_TRUE(std::isnan(unfit.rms_error()));
    EXPECT_TRUE(std::isnan(unfit.max_error()));
    EXPECT_EQ(unfit.end_criteria_type(), EndCriteriaType::None);
    // Construction stores the guesses only. Weights and errors appear with the first successful
    // update.
    EXPECT_TRUE(unfit.weights().empty());
}

TEST(SABRInterpolation, WeightsAreEqualOrNormalisedVegas) {
    Fit spec;
    // With everything fixed there is nothing to search, so update computes the weights without
    // calling the method, which the last line of this test confirms.
    spec.fixed = {true, true, true, true};
    RecordingMethod method;

    SABRInterpolation equal = spec.build();
    equal.update(method);
    ASSERT_EQ(equal.weights().size(), STRIKES.size());
    for (const Real w : equal.weights()) EXPECT_EQ(w, 1.0 / 7.0);

    spec.vega_weighted = true;
    SABRInterpolation vega = spec.build();
    vega.update(method);
    const std::vector<Real>& w = vega.weights();
    ASSERT_EQ(w.size(), STRIKES.size());
    Real sum = 0.0;
    for (const Real x : w) sum += x;
    EXPECT_NEAR(sum, 1.0, 1e-15);
    // Proportional to the Black vega of each quote; the money strike weighs most.
    const std::vector<Real> vols = smile(STRIKES);
    // This is the derivative by total standard deviation, volatility times the square root of T.
    // The vega by volatility differs from it by that same square root for each strike, so the
    // factor cancels in the ratios below.
    const auto vega_at = [&](std::size_t i) {
        return black_formula_std_dev_derivative(STRIKES[i], F, std::sqrt(vols[i] * vols[i] * T), 1.0, 0.0);
    };
    // Dividing by the first weight removes the normalising sum, which leaves a direct comparison
    // with the ratios of the vegas.
    for (std::size_t i = 1; i < w.size(); ++i) EXPECT_NEAR(w[i] / w[0], vega_at(i) / vega_at(0), 1e-13) << i;
    EXPECT_GT(w[3], w[0]);
    EXPECT_GT(w[3], w[6]);
    EXPECT_TRUE(method.starts.empty());
}

TEST(SABRInterpolation, AllFixedOnlyMeasuresTheGivenParameters) {
    Fit spec;
    spec.fixed = {true, true, true, true};
    spec.alpha = 0.021;
    spec.beta = 0.0;  // not even moved through the transformation
    spec.nu = 0.4;
    spec.rho = -0.3;
    SABRInterpolation fit = spec.build();
    RecordingMethod method;
    fit.update(method);
    EXPECT_TRUE(method.starts.empty());
    EXPECT_EQ(fit.end_criteria_type(), EndCriteriaType::None);
    EXPECT_EQ(fit.alpha(), 0.021);
    EXPECT_EQ(fit.beta(), 0.0);
    EXPECT_EQ(fit.nu(), 0.4);
    EXPECT_EQ(fit.rho(), -0.3);

    Real sum = 0.0;
    Real max = 0.0;
    for (std::size_t i = 0; i < STRIKES.size(); ++i) {
        const Real d = unsafe_sabr_volatility(LOGNORMAL, STRIKES[i], F, T, 0.021, 0.0, 0.4, -0.3) - spec.vols[i];
        sum += d * d;
        max = std::max(max, std::fabs(d));
    }
    // The seven equally weighted squares are divided by 6, the number of quotes less one. The
    // tolerance covers rounding only, since the library may add the terms up in another way.
    EXPECT_NEAR(fit.rms_error(), std::sqrt(sum / 6.0), 1e-15);
    EXPECT_EQ(fit.max_error(), max);
    // Shows that the given parameters really miss the smile, so the checks above do not merely
    // compare zeros.
    EXPECT_GT(max, 0.01);
}

TEST(SABRInterpolation, OneStrikeDividesByOne) {
    Fit spec;
    spec.strikes = {0.02};
    spec.vols = {0.25};
    spec.fixed = {true, true, true, true};
    spec.alpha = ALPHA;
    SABRInterpolation fit = spec.build();
    RecordingMethod method;
    fit.update(method);
    // The number of quotes less one would be 0 here, so the divisor is held at 1 and both errors
    // reduce to this single difference. Nu 0.2 and rho 0 are the defaults of Fit.
    const Real d = unsafe_sabr_volatility(LOGNORMAL, 0.02, F, T, ALPHA, BETA, 0.2, 0.0) - 0.25;
    EXPECT_EQ(fit.weights(), std::vector<Real>{1.0});
    EXPECT_NEAR(fit.rms_error(), std::fabs(d), 1e-16);
    EXPECT_EQ(fit.max_error(), std::fabs(d));
}

TEST(SABRInterpolation, GuessBudgetAndAcceptedErrorDecideTheTries) {
    // The recording method never moves, so the error of a try is simply the error of its start. An
    // accepted error of -1 can never be met, as an error is not negative, and so forces the whole
    // budget.
    const struct {
        const char* label;
        std::size_t max_guesses;
        Real error_accept;
        bool start_on_the_smile;
        std::size_t tries;
    } cases[] = {
        {"budget 0 acts as 1", 0, -1.0, false, 1},
        {"budget 1", 1, -1.0, false, 1},
        {"nothing accepted: the whole budget", 4, -1.0, false, 4},
        // the first try improves on nothing-yet and is within the accepted error
        {"first try accepted", 10, 1e-3, true, 1},
        // the Halton tries never improve on an exact first try, so they never stop early
        {"first try exact but not accepted", 3, -1.0, true, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Fit spec;
        spec.max_guesses = c.max_guesses;
        spec.error_accept = c.error_accept;
        if (c.start_on_the_smile) {
            spec.alpha = ALPHA;
            spec.nu = NU;
            spec.rho = RHO;
        }
        SABRInterpolation fit = spec.build();
        RecordingMethod method;
        fit.update(method);
        ASSERT_EQ(method.starts.size(), c.tries);
        // Try 0 starts from the given parameters, with nothing recorded yet.
        const Array expected = free_start(spec.fixed, spec.alpha, spec.beta, spec.nu, spec.rho);
        // Exact equality holds because the expected start takes the same inverse transformation as
        // the fit.
        EXPECT_EQ(method.starts[0], expected);
        EXPECT_EQ(method.function_values[0], NULL_REAL);
        EXPECT_EQ(fit.end_criteria_type(), EndCriteriaType::StationaryPoint);
        if (c.start_on_the_smile) {
            // The given start is already the true smile, so the best try has to be the first one,
            // changed only by the rounding of the transformation.
            EXPECT_NEAR(fit.alpha(), ALPHA, 1e-15);
            EXPECT_LT(fit.rms_error(), 1e-15);
        }
    }
}

TEST(SABRInterpolation, HaltonStartsFollowBetaAlphaNuRho) {
    const Real third = 1.0 / 3.0;
    // The first Halton point in base b is 1 / b, and the bases 2, 3, 5, 7 go to the free
    // parameters in the order beta, alpha, nu, rho, skipping the fixed ones. With all four free,
    // nu becomes about 1.5 / 5 = 0.3 and rho about 2 / 7 - 1 = -0.714. Alpha becomes about 0.333
    // times the square root of 0.03, or 0.0577, because it is scaled with the beta drawn just
    // before it.
    const struct {
        const char* label;
        std::array<bool, 4> fixed;
        // alpha, beta, nu, rho of the first Halton try
        std::array<Real, 4> start;
    } cases[] = {
        {"all free: beta on 2, alpha on 3, nu on 5, rho on 7",
         {false, false, false, false},
         {(0.999998 * third + 1e-6) * std::pow(F, 1.0 - 0.5), 0.999998 * 0.5 + 1e-6, 1.5 * 0.2 + 1e-6,
          0.999999 * (2.0 / 7.0 - 1.0)}},
        {"beta fixed: alpha on 2, nu on 3, rho on 5",
         {false, true, false, false},
         {(0.999998 * 0.5 + 1e-6) * std::pow(F, 1.0 - BETA), BETA, 1.5 * third + 1e-6, 0.999999 * (0.4 - 1.0)}},
        // beta drawn as 0.5 on base 2 here too, but it scales alpha only below 0.999
        {"beta fixed at 1: alpha not scaled",
         {false, true, false, true},
         {0.999998 * 0.5 + 1e-6, 1.0, 1.5 * third + 1e-6, 0.0}},
        {"only nu free: base 2", {true, true, false, true}, {0.01, BETA, 1.5 * 0.5 + 1e-6, 0.0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Fit spec;
        spec.fixed = c.fixed;
        // Only the row that expects beta 1 starts from 1. In the first row beta is free, so the
        // value given here serves try 0 alone.
        spec.beta = c.start[1] == 1.0 ? 1.0 : BETA;
        // Try 0 uses the given parameters, so the first Halton start is at index 1. The accepted
        // error below keeps the search from stopping before it.
        spec.max_guesses = 3;
        spec.error_accept = -1.0;
        SABRInterpolation fit = spec.build();
        RecordingMethod method;
        fit.update(method);
        ASSERT_EQ(method.starts.size(), 3u);
        const Array expected = free_start(c.fixed, c.start[0], c.start[1], c.start[2], c.start[3]);
        // The sizes have to agree before the loop indexes into the recorded start.
        ASSERT_EQ(method.starts[1].size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(method.starts[1][i], expected[i], 1e-15) << i;
        // Every try starts afresh: nothing recorded on the problem.
        EXPECT_EQ(method.function_values[1], NULL_REAL);
    }
}

TEST(SABRInterpolation, FixedParametersComeBackThroughTheTransformation) {
    Fit spec;
    // Beta is fixed here but the others are free, so the whole set goes through the transformation
    // and beta comes back at its floor. When all four are fixed, as in the test that only
    // measures, beta stays exactly 0.
    spec.beta = 0.0;
    SABRInterpolation fit = spec.build();
    RecordingMethod method;
    fit.update(method);
    EXPECT_EQ(fit.beta(), 1e-7);

    Fit half;
    SABRInterpolation other = half.build();
    other.update(method);
    EXPECT_NEAR(other.beta(), BETA, 1e-15);
}

TEST(SABRInterpolation, RecoversTheParametersOfAGeneratedSmile) {
    Fit spec;  // alpha 0.01, nu 0.2, rho 0 against the smile of 0.02, 0.4, -0.3; beta fixed at 0.5
    spec.max_guesses = 50;
    SABRInterpolation fit = spec.build();
    // A real optimiser is needed here, since the given guesses are far from the smile and the
    // recording method would leave them there.
    LevenbergMarquardt lm(1e-8, 1e-8, 1e-8, false);
    fit.update(lm);
    EXPECT_NEAR(fit.alpha(), ALPHA, 1e-6);
    EXPECT_NEAR(fit.beta(), BETA, 1e-15);
    EXPECT_NEAR(fit.nu(), NU, 1e-6);
    EXPECT_NEAR(fit.rho(), RHO, 1e-6);
    EXPECT_LT(fit.rms_error(), 1e-8);
    EXPECT_LT(fit.max_error(), 1e-8);
    EXPECT_NE(fit.end_criteria_type(), EndCriteriaType::None);

    // Equal inputs, equal fits, to the bit.
    SABRInterpolation again = spec.build();
    // A second method object keeps state left over from the first run out of the comparison, which
    // is exact.
    LevenbergMarquardt lm2(1e-8, 1e-8, 1e-8, false);
    again.update(lm2);
    expect_same_state(again, state_of(fit));

    // The vega-weighted fit of the same smile finds the same parameters.
    spec.vega_weighted = true;
    // The smile can be matched exactly, so the error is zero at the true parameters whatever the
    // weights are, and weighting does not move the solution.
    SABRInterpolation weighted = spec.build();
    weighted.update(lm);
    EXPECT_NEAR(weighted.alpha(), ALPHA, 1e-6);
    EXPECT_NEAR(weighted.nu(), NU, 1e-6);
    EXPECT_NEAR(weighted.rho(), RHO, 1e-6);
}

TEST(SABRInterpolation, AFailedUpdateKeepsTheLastFit) {
    Fit spec;
    SABRInterpolation fit = spec.build();
    FailingMethod failing;
    // Before any fit: still nothing.
    expect_method_error(fit, failing);
    // The state is still the given guesses, with end criteria None as 0 and both errors NaN, just
    // as after construction.
    expect_same_state(fit, {0.01, BETA, 0.2, 0.0, 0.0, NaN, NaN});

    RecordingMethod method;
    fit.update(method);
    // The snapshot is taken after a successful update, so the failing one that follows has
    // something to overwrite if it stored results too early.
    const auto fitted = state_of(fit);
    EXPECT_EQ(fit.end_criteria_type(), EndCriteriaType::StationaryPoint);
    expect_method_error(fit, failing);
    expect_same_state(fit, fitted);

    // A quote the vega weights refuse fails before any try.
    Fit bad;
    // Only the strike changes; the volatility belonging to it stays as it was, so the strike alone
    // is what the vega weights refuse.
    bad.strikes[0] = -0.01;
    bad.vega_weighted = true;
    SABRInterpolation refused = bad.build();
    EXPECT_CORE_ERROR(refused.update(method), "strike + displacement (-0.01 + 0) must be non-negative");
    expect_same_state(refused, {0.01, BETA, 0.2, 0.0, 0.0, NaN, NaN});
}

TEST(SABRInterpolation, AnInterruptEndsTheSearchBetweenTriesAndKeepsTheLastFit) {
    struct Interrupted {};
    // The hook lambda captures nothing and can reach the counter only because it is static. It is
    // reset below because a static keeps its value when the test is repeated in one process.
    static int polls;
    polls = 0;
    // the fifth poll interrupts
    set_interrupt_hook([] {
        if (++polls == 5) throw Interrupted{};
    });
    Fit spec;
    spec.max_guesses = 1000;
    spec.error_accept = -1.0;  // never accepted: the whole budget unless interrupted
    SABRInterpolation fit = spec.build();
    RecordingMethod method;
    EXPECT_THROW(fit.update(method), Interrupted);
    // The hook is global, so it is removed before the second update and before other tests run.
    set_interrupt_hook(nullptr);
    // The search polls before each try, so the fifth poll throws after four starts have been
    // recorded.
    EXPECT_EQ(method.starts.size(), 4u);
    expect_same_state(fit, {0.01, BETA, 0.2, 0.0, 0.0, NaN, NaN});
    fit.update(method);
    // The interrupted fit can be used again: the second update runs its full budget of 1000 tries
    // on top of the 4 already recorded.
    EXPECT_EQ(method.starts.size(), 1004u);
}

// For these parameters Hagan's expansion is negative at 0.1% after five
// years. A smile section refuses to answer it there; the fit keeps
// evaluating it as it is, in its cost function and in its errors.
TEST(SABRInterpolation, MeasuresTheExpansionWhereItIsNotPositive) {
    constexpr Real FIVE_YEARS = 5.0;
    const std::vector<Real> strikes{0.001, 0.01, 0.03, 0.05};
    const std::vector<Real> vols{0.2, 0.2, 0.2, 0.2};
    const Real negative = unsafe_sabr_volatility(LOGNORMAL, 0.001, F, FIVE_YEARS, 0.03, 0.5, 2.0, -0.95);
    // The test means nothing unless the formula really is negative here, so it stops at once if
    // that changes.
    ASSERT_LT(negative, 0.0);

    SABRInterpolation held(strikes, vols, FIVE_YEARS, F, 0.03, 0.5, 2.0, -0.95, {true, true, true, true}, false,
                           end_criteria(), 1e-3, 1, LOGNORMAL);
    RecordingMethod none;
    held.update(none);
    // The error is |negative - 0.2|, which exceeds 0.2. Flooring the model volatility at zero
    // would give exactly 0.2 and fail this check.
    EXPECT_EQ(held.max_error(), 0.2 - negative);
    const std::vector<Real> weights(4, 0.25);
    const SabrCostFunction cost(strikes, vols, weights, F, FIVE_YEARS, LOGNORMAL);
    const Array x = SABRInterpolation::sabr_inverse(Array{0.03, 0.5, 2.0, -0.95});
    const Array p = SABRInterpolation::sabr_direct(x);
    // Each of the four weights is 0.25, so the residual is the plain difference times the square
    // root, 0.5.
    EXPECT_EQ(cost.values(x)[0],
              (unsafe_sabr_volatility(LOGNORMAL, 0.001, F, FIVE_YEARS, p[0], p[1], p[2], p[3]) - 0.2) * 0.5);
    EXPECT_LT(cost.values(x)[0], 0.0);

    // A fit that starts there runs to its end.
    SABRInterpolation free(strikes, vols, FIVE_YEARS, F, 0.03, 0.5, 2.0, -0.95, {false, true, false, false}, false,
                           end_criteria(), 1e-3, 1, LOGNORMAL);
    LevenbergMarquardt method(1e-8, 1e-8, 1e-8, false);
    free.update(method);
    // Only a finite error is asked for, because a flat smile of 0.2 need not be matched well by
    // these parameters.
    EXPECT_TRUE(std::isfinite(free.rms_error()));
}

TEST(SABRInterpolation, ModelVolIsTheLognormalFormula) {
    const std::array<Real, 4> p{ALPHA, BETA, NU, RHO};
    EXPECT_EQ(SABRInterpolation::model_vol(p, LOGNORMAL, 0.02, F, T),
              unsafe_sabr_volatility(LOGNORMAL, 0.02, F, T, ALPHA, BETA, NU, RHO));
    // The constructor already refuses the normal type with a CoreError, so a fit cannot bring it
    // this far. A direct call with that type breaks a precondition and is expected to end as a
    // fatal failure instead of an ordinary error.
    EXPECT_FATAL((void)SABRInterpolation::model_vol(p, VolatilityType::Normal, 0.02, F, T),
                 "shifted-lognormal SABR volatility is infallible");
}

}  // namespace sabr_interpolation_test
}  // namespace orvane
