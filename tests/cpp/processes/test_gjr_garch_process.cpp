/*
 * Checks the GJR-GARCH process that joins the coefficients to live market inputs: two yield curves
 * and a spot quote. Market owns the relinkable inputs, so a test can change them before or after
 * it builds a process. The tests cover construction order, change notification, drift and
 * diffusion under each scheme, input and overflow errors, and the moments built from drift and
 * diffusion. The last part runs the grid evolver beside evolve_into and requires equal bits and
 * equal errors at each step, including on paths that fail.
 */
#include "core/processes/gjr_garch_process.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/math/array.hpp"
#include "core/math/time_grid.hpp"
#include "core/termstructures/yield/zero_curve.hpp"
#include "core/time/compounding.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "tests/cpp/processes/process_test_helpers.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane::gjr_garch_process_test {

using process_testing::flat_handle;
using process_testing::Spot;
using process_testing::Watch;

constexpr Real kNaN = std::numeric_limits<Real>::quiet_NaN();
constexpr Real kInf = std::numeric_limits<Real>::infinity();
constexpr const char* kState = "GJR-GARCH state requires positive finite spot and finite variance";
// Raised for a wrong number of entries as well as for a non-finite one, and for states, shocks and
// increments alike.
constexpr const char* kTwo = "GJR-GARCH requires two finite values";
constexpr const char* kStep = "GJR-GARCH step must be finite and non-negative";

// A curve whose reference date is the null date.
class NullDateCurve final : public YieldTermStructure {
public:
    // The base gets a real date, so the curve itself can be built. Only the overridden
    // reference_date() returns the null date, which is the value the process has to refuse.
    NullDateCurve()
        : base_(TermStructureBase::with_reference_date(process_testing::kToday, std::nullopt,
                                                       Actual365Fixed::make())) {}
    [[nodiscard]] const TermStructureBase& base() const override { return base_; }
    [[nodiscard]] Date max_date() const override { return Date(31, Month::December, 2199); }
    [[nodiscard]] Date reference_date() const override { return Date(); }
    [[nodiscard]] Real discount_impl(Real t) const override { return std::exp(-0.03 * t); }

private:
    TermStructureBase base_;
};

// The fields follow the struct order v0, omega, alpha, beta, gamma, lambda, days per year. The
// initial annual variance is therefore 1e-4 * 252 = 0.0252.
const GjrGarchParameters kParams{1e-4, 1e-6, 0.1, 0.8, 0.1, 0.2, 252.0};

// Holds the curves and the quote that a process is built on. A test can relink a curve or set the
// quote here, and a process already built from this market sees the change.
struct Market {
    explicit Market(Real r = 0.05, Real q = 0.02, Real spot = 100.0)
        : risk_free(flat_handle(r)), dividend(flat_handle(q)), s0(spot) {}
    [[nodiscard]] std::shared_ptr<GjrGarchProcess> process(GjrGarchScheme scheme = GjrGarchScheme::FullTruncation,
                                                           GjrGarchParameters p = kParams) const {
        return GjrGarchProcess::make(risk_free, dividend, s0.handle, p, scheme);
    }
    RelinkableHandle<YieldTermStructure> risk_free;
    RelinkableHandle<YieldTermStructure> dividend;
    Spot s0;
};

TEST(GjrGarchProcess, ConstructionChecksInOrder) {
    Market m;
    GjrGarchParameters bad = kParams;
    bad.alpha = kNaN;
    // Both the parameters and the risk-free curve are bad at this point, so the error that appears
    // shows which is checked first. The steps below then repair one input at a time, and each
    // repair exposes the next check.
    m.risk_free.link_to(std::make_shared<NullDateCurve>());
    // the coefficients come before the curves
    EXPECT_CORE_ERROR((void)m.process(GjrGarchScheme::FullTruncation, bad), "GJR-GARCH parameters must be finite");
    EXPECT_CORE_ERROR((void)m.process(), "GJR-GARCH curves require non-null reference dates");
    m.risk_free.link_to(process_testing::flat_curve(0.05));
    m.dividend.link_to(std::make_shared<NullDateCurve>());
    EXPECT_CORE_ERROR((void)m.process(), "GJR-GARCH curves require non-null reference dates");
    // An empty handle fails with the handle's own error, not with the message about reference
    // dates.
    m.dividend.link_to(nullptr);
    EXPECT_CORE_ERROR((void)m.process(), "empty Handle cannot be dereferenced");
    m.dividend.link_to(process_testing::flat_curve(0.02));
    // With the curves repaired, a zero spot is the only fault left, and it is refused at
    // construction.
    m.s0.quote->set_value(0.0);
    EXPECT_CORE_ERROR((void)m.process(), kState);
    m.s0.quote->set_value(100.0);
    const auto p = m.process(GjrGarchScheme::Reflection);
    EXPECT_EQ(p->scheme(), GjrGarchScheme::Reflection);
    EXPECT_EQ(p->size(), 2u);
    EXPECT_EQ(p->factors(), 2u);
    EXPECT_EQ(p->initial_values(), (Array{100.0, 1e-4 * 252.0}));
    EXPECT_EQ(p->coefficients().variance_intercept, kParams.coefficients().variance_intercept);
    EXPECT_NEAR(p->time(Date(1, Month::January, 2027)), 1.0, 1e-15);
}

TEST(GjrGarchProcess, ForwardsEachInputChangeOnce) {
    Market m;
    const auto p = m.process();
    // The watch starts after construction, so it counts only the three changes below. A process
    // that registered twice with an input, or missed one, would give another total.
    const Watch watch(p->observable());
    m.s0.quote->set_value(101.0);
    m.risk_free.link_to(process_testing::flat_curve(0.04));
    m.dividend.link_to(process_testing::flat_curve(0.01));
    EXPECT_EQ(watch.count(), 3);
    EXPECT_EQ(p->initial_values()[0], 101.0);
    // the buffer form reads the live spot and checks it the same way
    Real state[2] = {0.0, 0.0};
    p->initial_values_into(state);
    EXPECT_EQ(state[0], 101.0);
    EXPECT_EQ(state[1], 1e-4 * 252.0);
    // The spot is checked again on each read, since a quote that was valid at construction can
    // turn bad later.
    m.s0.quote->set_value(-1.0);
    EXPECT_CORE_ERROR(p->initial_values_into(state), kState);
}

TEST(GjrGarchProcess, DriftAndDiffusionUseTheSchemeVolatility) {
    Market m;
    const Real mu = 0.05 - 0.02;
    struct Case {
        GjrGarchScheme scheme;
        Real v;
        // The two differ only where the scheme gives zero volatility: drift then uses 0, while
        // diffusion uses a floor of 1e-8 so that its matrix does not become zero.
        Real drift_vol, diffusion_vol;  // u in drift and in diffusion
        Real w;                         // the variance in the variance drift
    };
    // Under reflection the volatility keeps the sign of the raw variance, so -0.04 gives -0.2,
    // while the variance in the drift is the positive 0.04. Partial truncation differs from full
    // truncation only in the last column, where the raw -0.04 still feeds the variance drift.
    const Case cases[] = {
        {GjrGarchScheme::FullTruncation, 0.04, 0.2, 0.2, 0.2 * 0.2},
        {GjrGarchScheme::FullTruncation, 0.0, 0.0, 1e-8, 0.0},
        {GjrGarchScheme::FullTruncation, -0.04, 0.0, 1e-8, 0.0},
        {GjrGarchScheme::PartialTruncation, -0.04, 0.0, 1e-8, -0.04},
        {GjrGarchScheme::Reflection, -0.04, -0.2, -0.2, 0.2 * 0.2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << static_cast<int>(c.scheme) << " v " << c.v);
        const auto p = m.process(c.scheme);
        const GjrGarchCoefficients& k = p->coefficients();
        const Array drift = p->drift(0.5, Array{100.0, c.v});
        // The first component is the drift of the log spot, not of the spot. For a variance of
        // 0.04 it is 0.03 - 0.5 * 0.04 = 0.01.
        EXPECT_NEAR(drift[0], mu - 0.5 * c.drift_vol * c.drift_vol, 1e-12);
        EXPECT_EQ(drift[1], k.variance_intercept + k.variance_slope * c.w);
        const Matrix d = p->diffusion(0.5, Array{100.0, c.v});
        // The variance row scales with the squared volatility, so the sign seen under reflection
        // shows only in d(0, 0).
        const Real u2 = c.diffusion_vol * c.diffusion_vol;
        EXPECT_EQ(d(0, 0), c.diffusion_vol);
        EXPECT_EQ(d(0, 1), 0.0);
        EXPECT_EQ(d(1, 0), k.shock_loading * u2);
        EXPECT_EQ(d(1, 1), k.residual_loading * u2);
    }
}

TEST(GjrGarchProcess, StateShockAndStepChecks) {
    Market m;
    const auto p = m.process();
    EXPECT_CORE_ERROR((void)p->drift(0.0, Array{0.0, 0.04}), kState);
    EXPECT_CORE_ERROR((void)p->drift(0.0, Array{1.0, 2.0, 3.0}), kTwo);
    // A NaN variance gives the two-value message and not the state message, so the check for size
    // and finiteness comes before the one on the state.
    EXPECT_CORE_ERROR((void)p->drift(0.0, Array{1.0, kNaN}), kTwo);
    EXPECT_CORE_ERROR((void)p->drift(-1.0, Array{1.0, 0.04}), kStep);
    EXPECT_CORE_ERROR((void)p->diffusion(kInf, Array{1.0, 0.04}), kStep);
    EXPECT_CORE_ERROR((void)p->covariance(0.0, Array{1.0, 0.04}, -1.0), kStep);
    EXPECT_CORE_ERROR((void)p->std_deviation(0.0, Array{1.0, 0.04}, kNaN), kStep);
    EXPECT_CORE_ERROR((void)p->expectation(0.0, Array{1.0, 0.04}, -0.5), kStep);
    EXPECT_CORE_ERROR((void)p->evolve(0.0, Array{1.0, 0.04}, 0.1, Array{0.0}), kTwo);
    EXPECT_CORE_ERROR((void)p->evolve(0.0, Array{-1.0, 0.04}, 0.1, Array{0.0, 0.0}), kState);
    // The increment is finite, but exp(1000) overflows the spot, so the result fails the state
    // check. In the next line the increment itself is infinite and is refused earlier, with the
    // other message.
    EXPECT_CORE_ERROR((void)p->checked_apply(Array{1.0, 0.0}, Array{1000.0, 0.0}), kState);
    EXPECT_CORE_ERROR((void)p->checked_apply(Array{1.0, 0.0}, Array{kInf, 0.0}), kTwo);
    // the variance drift c1 + c2 w overflows
    GjrGarchParameters huge = kParams;
    // The intercept is omega times 252 squared, about 6e309 here, so the parameters already fail
    // at construction and drift is never reached.
    huge.omega = 1e305;
    EXPECT_CORE_ERROR((void)m.process(GjrGarchScheme::FullTruncation, huge),
                      "GJR-GARCH annual coefficients are not representable");
    // To overflow the drift with valid parameters, the variance itself is made huge. The slope is
    // about -7 for these parameters, and times 1e308 it leaves the range of a double.
    EXPECT_CORE_ERROR((void)p->drift(0.0, Array{1.0, 1e308}), "GJR-GARCH drift overflow");
    EXPECT_CORE_ERROR((void)p->diffusion(0.0, Array{1.0, 1e308}), "GJR-GARCH diffusion overflow");
    // At 1e200 the diffusion entries are still finite, but the covariance multiplies them in pairs
    // and reaches about 1e400.
    EXPECT_CORE_ERROR((void)p->covariance(0.0, Array{1.0, 1e200}, 1.0), "GJR-GARCH covariance or deviation overflow");
}

TEST(GjrGarchProcess, InterfaceApplyReportsFailureAsNaN) {
    Market m;
    const auto p = m.process();
    // The same input makes checked_apply throw. The interface form returns NaN in both components
    // instead, so a caller must test the result.
    const Array overflow = p->apply(Array{1.0, 0.0}, Array{1000.0, 0.0});
    EXPECT_TRUE(std::isnan(overflow[0]));
    EXPECT_TRUE(std::isnan(overflow[1]));
    const Array moved = p->apply(Array{2.0, 0.04}, Array{0.5, -0.01});
    // The first increment is a log return and multiplies the spot by exp(0.5); the second is
    // simply added to the variance.
    EXPECT_EQ(moved[0], 2.0 * std::exp(0.5));
    EXPECT_EQ(moved[1], 0.04 - 0.01);
}

TEST(GjrGarchProcess, EulerMomentsComeFromDriftAndDiffusion) {
    Market m;
    const auto p = m.process();
    const Array x{100.0, 0.04};
    const Real dt = 0.25;
    const Array drift = p->drift(0.0, x);
    const Array e = p->expectation(0.0, x, dt);
    // The drift of the log spot goes through the same exponential as apply, so the expectation is
    // 100 * exp(drift * dt) and not 100 + drift * dt.
    EXPECT_EQ(e[0], 100.0 * std::exp(drift[0] * dt));
    EXPECT_EQ(e[1], 0.04 + drift[1] * dt);
    const Matrix d = p->diffusion(0.0, x);
    const Matrix c = p->covariance(0.0, x, dt);
    // The covariance is the diffusion matrix times its transpose times dt. Since d(0, 1) is zero,
    // the cross term has just one product, while the variance term sums two squares.
    EXPECT_NEAR(c(0, 1), d(0, 0) * d(1, 0) * dt, 1e-15);
    EXPECT_NEAR(c(1, 1), (d(1, 0) * d(1, 0) + d(1, 1) * d(1, 1)) * dt, 1e-15);
    EXPECT_EQ(p->std_deviation(0.0, x, dt)(1, 1), d(1, 1) * std::sqrt(dt));
}

TEST(GjrGarchProcess, EvolveIsTheCoefficientStepAtTheCurveCarry) {
    Market m;
    for (const auto scheme :
         {GjrGarchScheme::PartialTruncation, GjrGarchScheme::FullTruncation, GjrGarchScheme::Reflection}) {
        SCOPED_TRACE(static_cast<int>(scheme));
        const auto p = m.process(scheme);
        const Real dt = 0.1;
        const Array next = p->evolve(0.2, Array{100.0, -0.01}, dt, Array{0.4, -0.3});
        // The carry has to be asked for over 0.2 to 0.2 + dt, written the way the step computes
        // it. In doubles 0.2 + 0.1 is not exactly 0.3, and the comparison below is exact.
        const GjrGarchState expected =
            p->coefficients().evolve({100.0, -0.01}, {0.4, -0.3}, scheme, dt, p->rates(0.2, 0.2 + dt));
        EXPECT_EQ(next[0], expected[0]);
        EXPECT_EQ(next[1], expected[1]);
        EXPECT_NEAR(p->rates(0.2, 0.3), 0.03, 1e-14);
    }
    // a zero step keeps the raw variance under truncation, reflects it otherwise
    EXPECT_EQ(m.process()->evolve(0.0, Array{100.0, -0.01}, 0.0, Array{0.4, -0.3}), (Array{100.0, -0.01}));
    EXPECT_EQ(m.process(GjrGarchScheme::Reflection)->evolve(0.0, Array{100.0, -0.01}, 0.0, Array{0.4, -0.3}),
              (Array{100.0, 0.01}));
}

// ---- steps over a fixed grid ----

// Each step of the evolver equals evolve_into, bit for bit, along paths whose
// shocks are large enough to drive the raw variance negative; a failing step
// fails with the same located error after the same earlier steps. Returns the
// message of a failing path, if any.
std::string expect_evolver_follows_evolve(const GjrGarchProcess& process, std::span<const Real> times,
                                          std::span<const Real> dt, Real shock_scale = 2.5,
                                          std::size_t nan_shock_at = SIZE_MAX) {
    std::string failure;
    // One evolver serves all six paths, so anything it kept from one path to the next would show
    // up as a difference.
    const auto evolver = process.grid_evolver(times, dt);
    EXPECT_EQ(evolver->steps(), dt.size());
    for (std::size_t p = 0; p < 6; ++p) {
        SCOPED_TRACE(::testing::Message() << "path " << p);
        // Two separate copies of the state are advanced, one by each method, so an error in one
        // cannot hide in the other.
        Real expected[2] = {100.0, process.coefficients().initial_variance};
        Real state[2] = {expected[0], expected[1]};
        for (std::size_t i = 0; i < dt.size(); ++i) {
            SCOPED_TRACE(::testing::Message() << "step " << i);
            // The shocks come from a fixed formula in step and path, which makes runs repeatable
            // without a random generator and gives each path its own sequence.
            const Real w = static_cast<Real>(i * 7 + p * 3);
            const Real dw[2] = {i == nan_shock_at ? kNaN : shock_scale * std::sin(w),
                                shock_scale * std::cos(1.3 * w)};
            std::string expected_error;
            std::string error;
            try {
                // Input and output are the same array, so this also requires that both methods
                // read the old state before they overwrite it.
                process.evolve_into(times[i], expected, dt[i], dw, expected);
            } catch (const CoreError& e) {
                // The full text from what() is compared between the two methods, while the bare
                // message() is kept for the caller to match.
                expected_error = e.what();
                failure = e.message();
            }
            try {
                evolver->evolve_step(i, state, dw, state);
            } catch (const CoreError& e) {
                error = e.what();
            }
            // Compared on each step, including the good ones, where both strings are empty. A
            // failure in only one of the methods is therefore caught too.
            EXPECT_EQ(error, expected_error);
            // After a failed step the state has no agreed value, so the path ends here and the
            // next one starts afresh.
            if (!expected_error.empty()) break;
            EXPECT_EQ(state[0], expected[0]);
            EXPECT_EQ(state[1], expected[1]);
        }
    }
    // If several paths fail, this is the message of the last one; it is empty when none did.
    return failure;
}

TEST(GjrGarchProcess, GridEvolverFollowsEvolveBitForBit) {
    const Date today = process_testing::kToday;
    const auto zero_curve = [&](std::vector<Real> yields) {
        return InterpolatedZeroCurve<Linear>::with_compounding({today, today + 91, today + 365, today + 1095},
                                                               std::move(yields), Actual365Fixed::make(),
                                                               std::nullopt, Compounding::Continuous,
                                                               Frequency::Annual);
    };
    Market flat;
    Market curved;
    // The two curves cross, so the carry changes sign along the grid: the zero yields differ by
    // 0.01 - 0.03 = -0.02 at the start and by 0.05 + 0.01 = 0.06 at the end. A carry reused from
    // another step would show.
    curved.risk_free.link_to(zero_curve({0.01, 0.02, 0.035, 0.05}));
    curved.dividend.link_to(zero_curve({0.03, 0.01, 0.0, -0.01}));
    // Sixteen equal steps of 0.125 over two years, well inside the three years that the zero
    // curves cover.
    const TimeGrid uniform(2.0, 16);
    const TimeGrid uneven = TimeGrid::with_mandatory_times(std::vector<Real>{0.1, 0.37, 0.5, 2.5}, 11);
    // the zero curves end after three years, and the process does not
    // extrapolate them: the last steps of this grid fail
    const TimeGrid past_the_curves(4.0, 8);
    // a large variance and large shocks: the spot overflows on some path
    const GjrGarchParameters wild{0.5, 1e-2, 0.9, 0.5, 0.9, 0.0, 252.0};
    struct Case {
        const char* name;
        const Market* market;
        GjrGarchScheme scheme;
        GjrGarchParameters parameters;
        const TimeGrid* grid;
        Real shock_scale;
        // The step whose first shock becomes NaN. SIZE_MAX matches no step index, so those rows
        // have finite shocks only.
        std::size_t nan_shock_at;
        const char* failure;  // a prefix of the message some path ends with
    };
    const Case cases[] = {
        {"partial truncation", &flat, GjrGarchScheme::PartialTruncation, kParams, &uniform, 2.5, SIZE_MAX, ""},
        {"full truncation, zero curves", &curved, GjrGarchScheme::FullTruncation, kParams, &uneven, 2.5, SIZE_MAX,
         ""},
        {"reflection, zero curves", &curved, GjrGarchScheme::Reflection, kParams, &uniform, 2.5, SIZE_MAX, ""},
        {"past the curves", &curved, GjrGarchScheme::FullTruncation, kParams, &past_the_curves, 2.5, SIZE_MAX,
         "time ("},
        {"spot overflow", &flat, GjrGarchScheme::Reflection, wild, &uniform, 40.0, SIZE_MAX, kState},
        {"non-finite shock", &curved, GjrGarchScheme::PartialTruncation, kParams, &uneven, 2.5, 5, kTwo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto process = c.market->process(c.scheme, c.parameters);
        const std::string failure =
            expect_evolver_follows_evolve(*process, c.grid->times(), c.grid->steps(), c.shock_scale, c.nan_shock_at);
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test. An empty prefix matches any message, so the next check is needed to make
        // sure that a row expecting success really had no failure.
        EXPECT_EQ(failure.rfind(c.failure, 0), 0u) << failure;
        EXPECT_EQ(failure.empty(), *c.failure == '\0') << failure;
    }
    // a step the process refuses is left to evolve_into, here and after
    const Real times[] = {0.0, 0.25, 0.5, 0.75};
    for (const Real bad : {-0.25, kNaN}) {
        SCOPED_TRACE(bad);
        // The two steps before the bad one are valid and must still agree bit for bit. The evolver
        // must accept such a step when it is built and raise the error only when that step is
        // taken.
        const Real steps[] = {0.25, 0.25, bad, 0.25};
        EXPECT_EQ(expect_evolver_follows_evolve(*flat.process(), times, steps), kStep);
    }
}

}  // namespace orvane::gjr_garch_process_test
