/*
 * Tests the generalized Black-Scholes process in its two modes. Built with make, it derives a
 * local volatility from the Black volatility on demand, keeps it until the market changes, and
 * takes exact lognormal steps for constant volatilities and variance curves. Built with assemble,
 * it uses a local volatility given from outside and takes Euler steps. The last part compares the
 * grid evolver, which walks a whole path over fixed times, with repeated calls of evolve, down to
 * the bits and the error messages.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <limits>
#include <memory>
#include <vector>

#include "core/math/matrix.hpp"
#include "core/math/time_grid.hpp"
#include "core/processes/black_scholes_process.hpp"
#include "core/quotes/simple_quote.hpp"
#include "core/termstructures/volatility/black_constant_vol.hpp"
#include "core/termstructures/volatility/black_variance_curve.hpp"
#include "core/termstructures/volatility/black_variance_surface.hpp"
#include "core/termstructures/volatility/local_constant_vol.hpp"
#include "core/termstructures/yield/zero_curve.hpp"
#include "core/time/compounding.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "tests/cpp/processes/process_test_helpers.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace black_scholes_process_test {

using process_testing::flat_handle;
using process_testing::Spot;
using process_testing::Watch;

constexpr Real kNaN = std::numeric_limits<Real>::quiet_NaN();

// Total variance must grow with time for the forward variance to be positive. Here it is about
// 0.0312 at day 182, 0.0484 after one year and 0.08 after two, although the volatilities fall.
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
    // The entries differ along both rows and columns, so the volatility depends on the strike as
    // well as on the date.
    vols(0, 0) = 0.25, vols(0, 1) = 0.24, vols(1, 0) = 0.2, vols(1, 1) = 0.21;
    return BlackVarianceSurface::make(today, std::nullopt, dates, strikes, vols, Actual365Fixed::make());
}

// Spot 100, flat continuous r = 5% and q = 2%, the Black volatility behind a relinkable handle.
struct Market {
    // Without an argument the Black volatility is constant and reads vol_quote, so a test can move
    // it through the quote. With an argument, vol_quote has no effect on the process.
    explicit Market(std::shared_ptr<BlackVolTermStructure> black = nullptr)
        : risk_free(flat_handle(0.05)), dividend(flat_handle(0.02)), spot(100.0), vol_quote(SimpleQuote::make(0.2)) {
        // Linked in the body, after vol_quote has been initialised.
        volatility.link_to(black ? std::move(black)
                                 : BlackConstantVol::with_quote(process_testing::kToday, std::nullopt,
                                                                Handle<Quote>(vol_quote), Actual365Fixed::make()));
    }
    // Each call builds a new process on the same handles, so a later relink or quote change in the
    // market reaches it.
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
    // The exponent is 0.3 x 0.2 x sqrt(0.25) + (0.05 - 0.02 - 0.02) x 0.25 = 0.03 + 0.0025, and
    // 100 x exp(0.0325) is the expected value. The shock is a standard normal draw; evolve scales
    // it by the square root of the step.
    EXPECT_NEAR(process->evolve(0.0, 100.0, 0.25, 0.3), 103.30338931439726, 1e-12 * 103.3);
    // The mean carries no half-variance term: 100 x exp(0.03 x 0.25) = 100 x exp(0.0075).
    EXPECT_NEAR(process->expectation(0.0, 100.0, 0.25), 100.75281954445339, 1e-12 * 100.75);
    // the same closed forms later in time and over other steps
    for (const Real t0 : {0.0, 1.0, 7.5}) {
        for (const Real dw : {-2.0, 0.0, 1.1}) {
            SCOPED_TRACE(::testing::Message() << "t0 " << t0 << ", dw " << dw);
            const Real dt = 0.5;
            // With flat curves and constant volatility the start time drops out of the formula, so
            // one expression serves for all values of t0.
            const Real expected = 90.0 * std::exp(dw * 0.2 * std::sqrt(dt) + (0.05 - 0.02 - 0.5 * 0.04) * dt);
            EXPECT_NEAR(process->evolve(t0, 90.0, dt, dw), expected, 1e-12 * expected);
            EXPECT_NEAR(process->variance(t0, 90.0, dt), 0.04 * dt, 1e-15);
            EXPECT_NEAR(process->std_deviation(t0, 90.0, dt), 0.2 * std::sqrt(dt), 1e-15);
        }
    }
    // the carry is read as a forward over 1e-4 from rounded discount factors
    EXPECT_NEAR(process->drift(0.3, 100.0), 0.05 - 0.02 - 0.5 * 0.04, 1e-10);
    // The level 250 is far from the spot and must make no difference to a constant volatility.
    EXPECT_DOUBLE_EQ(process->diffusion(0.3, 250.0), 0.2);
    EXPECT_EQ(process->x0(), 100.0);
    // apply adds in log space: the state is multiplied by exp of the increment. The right side
    // repeats that arithmetic because 150 itself might differ in the last bit.
    EXPECT_EQ(process->apply(100.0, std::log(1.5)), 100.0 * std::exp(std::log(1.5)));
    EXPECT_NEAR(process->time(Date(1, Month::January, 2027)), 1.0, 1e-15);
    // an empty step moves nothing
    EXPECT_EQ(process->variance(2.0, 100.0, 0.0), 0.0);
    // Negative zero passes the check for a non-negative step and must give a zero deviation.
    EXPECT_EQ(process->std_deviation(2.0, 100.0, -0.0), 0.0);
    EXPECT_EQ(process->expectation(2.0, 100.0, 0.0), 100.0);
}

// An error names the argument and prints the offending value. Where two arguments are bad, the
// rows show the order of the checks: x0 before dt, and dt before dw.
TEST(GeneralizedBlackScholesProcess, InputsAreCheckedByName) {
    const Market market;
    const auto process = market.process();
    using Call = std::function<Real()>;
    // The call is stored and not made here, so that the exception is thrown inside the check of
    // its own row.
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
    // Building a process on the surface succeeds. The refusal comes with the first query that
    // needs the local volatility.
    const auto process = market.process();
    const char* refused =
        "only constant Black volatilities and linear Black variance curves are supported; a strike-dependent "
        "local-volatility surface is not provided";
    using Call = std::function<Real()>;
    // Even drift is refused, because it contains half the squared volatility.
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
    // The same process object recovers after the relink; nothing of the earlier refusal is kept.
    EXPECT_NO_THROW((void)process->evolve(0.0, 100.0, 0.25, 0.3));
}

TEST(GeneralizedBlackScholesProcess, VarianceCurveGivesTheAccruedBlackVarianceAndItsLocalVolatility) {
    const auto curve = variance_curve();
    const Market market(curve);
    const auto process = market.process();
    const Real t0 = 0.2, dt = 0.6;
    // The variance of a step is the difference of two total Black variances. Between 0.2 and 0.8
    // that is about 0.0415 - 0.0125 = 0.0290, with the node at day 182 inside the step, so one
    // volatility times dt would not give it.
    const Real accrued = curve->black_variance(t0 + dt, 100.0) - curve->black_variance(t0, 100.0);
    EXPECT_DOUBLE_EQ(process->variance(t0, 100.0, dt), accrued);
    EXPECT_DOUBLE_EQ(process->std_deviation(t0, 100.0, dt), std::sqrt(accrued));
    // The exponent is half a standard deviation for the shock of 0.5, plus the carry over the
    // step, less half the accrued variance.
    const Real expected = 100.0 * std::exp(0.5 * std::sqrt(accrued) + (dt * 0.03 - 0.5 * accrued));
    EXPECT_NEAR(process->evolve(t0, 100.0, dt, 0.5), expected, 1e-12 * expected);
    // inside the first segment the local volatility is the first node's
    EXPECT_NEAR(process->diffusion(0.1, 55.0), 0.25, 1e-12);
    // a later segment: the forward variance rate between the nodes
    const Real t1 = 182.0 / 365.0, t2 = 1.0;
    // Total variance rises linearly between nodes, so its slope is the squared local volatility:
    // (0.0484 - 0.0312) / 0.5014 is about 0.0344, a volatility of about 0.185. This is below both
    // neighbouring node volatilities.
    const Real forward_vol = std::sqrt((0.22 * 0.22 * t2 - 0.25 * 0.25 * t1) / (t2 - t1));
    EXPECT_NEAR(process->diffusion(0.7, 55.0), forward_vol, 1e-12);
}

// Pointer identity tells a kept structure from a newly derived one, and the watch counts how many
// notifications a market change causes.
TEST(GeneralizedBlackScholesProcess, LocalVolatilityIsDerivedOnceAndAgainAfterEachChange) {
    const Market market;
    const auto process = market.process();
    const Watch watch(process->observable());
    const auto first = process->local_volatility().current_link();
    EXPECT_NE(std::dynamic_pointer_cast<LocalConstantVol>(first), nullptr);
    // an unchanged process keeps its structure
    (void)process->evolve(0.0, 100.0, 0.25, 0.3);
    // The evolve call in between needs the local volatility too and must reuse the one already
    // derived.
    EXPECT_EQ(process->local_volatility().current_link(), first);

    // a spot change reaches the observers once and makes the next call derive again
    market.spot.quote->set_value(105.0);
    // One quote change must give exactly one notification, although the process depends on several
    // handles.
    EXPECT_EQ(watch.count(), 1);
    const auto second = process->local_volatility().current_link();
    // first still owns the old structure, so its address cannot be reused and unequal pointers do
    // mean a new object.
    EXPECT_NE(second, first);
    EXPECT_EQ(process->local_volatility().current_link(), second);

    // a volatility change is seen by the derived structure
    market.vol_quote->set_value(0.3);
    EXPECT_EQ(watch.count(), 2);
    // Reading 0.3 here shows that the structure derived from the old volatility was dropped.
    EXPECT_DOUBLE_EQ(process->diffusion(0.5, 100.0), 0.3);
    EXPECT_NEAR(process->variance(0.0, 100.0, 2.0), 0.09 * 2.0, 1e-15);

    // Relinking a curve counts as a change like a new quote value: one notification for each of
    // the two relinks.
    market.risk_free.link_to(process_testing::flat_curve(0.03));
    EXPECT_EQ(watch.count(), 3);
    market.dividend.link_to(process_testing::flat_curve(0.0));
    EXPECT_EQ(watch.count(), 4);
    // With the new curves the carry is 0.03 - 0, so the one-year mean is 100 x exp(0.03).
    EXPECT_NEAR(process->expectation(0.0, 100.0, 1.0), 100.0 * std::exp(0.03), 1e-12);
}

TEST(GeneralizedBlackScholesProcess, FailedDerivationIsRetriedOnTheNextCall) {
    const Market market;
    const auto process = market.process();
    // A quote made without a value is invalid when read. The derivation reads the spot, so even a
    // constant volatility cannot be had without one.
    market.spot.handle.link_to(SimpleQuote::make());
    EXPECT_CORE_ERROR((void)process->diffusion(0.0, 100.0), "invalid SimpleQuote");
    market.spot.handle.link_to(market.spot.quote);
    // The failed attempt must not be remembered as done, or this call would find no usable local
    // volatility.
    EXPECT_DOUBLE_EQ(process->diffusion(0.0, 100.0), 0.2);

    market.volatility.link_to(nullptr);
    EXPECT_CORE_ERROR((void)process->evolve(0.0, 100.0, 0.1, 0.0), "empty Handle cannot be dereferenced");
    // The volatility handle goes from empty to a variance curve, so the retry may also end in a
    // different kind of structure than before.
    market.volatility.link_to(variance_curve());
    EXPECT_NO_THROW((void)process->evolve(0.0, 100.0, 0.1, 0.0));
}

TEST(GeneralizedBlackScholesProcess, ExternalLocalVolatilityTakesTheEulerStep) {
    const Market market;
    const RelinkableHandle<LocalVolTermStructure> local(
        LocalConstantVol::make(process_testing::kToday, 0.3, Actual365Fixed::make()));
    // The Black volatility passed here is 20% and the external local volatility 30%. The checks
    // below expect 30%, so the external one takes precedence.
    const auto process =
        GeneralizedBlackScholesProcess::assemble(market.spot.handle, market.dividend, market.risk_free,
                                                 market.volatility, Handle<LocalVolTermStructure>(local));
    // The process hands back the given link itself, which is why the relink further down takes
    // effect.
    EXPECT_TRUE(process->local_volatility().same_link(local));
    EXPECT_DOUBLE_EQ(process->diffusion(0.5, 100.0), 0.3);
    const Real dt = 0.25;
    // An Euler step uses the volatility at its start: 0.25 x 0.3^2 = 0.0225.
    EXPECT_DOUBLE_EQ(process->variance(0.0, 100.0, dt), dt * 0.09);
    EXPECT_DOUBLE_EQ(process->std_deviation(0.0, 100.0, dt), 0.3 * std::sqrt(dt));
    // The closed form for the mean belongs to the derived mode and is not offered here.
    EXPECT_CORE_ERROR((void)process->expectation(0.0, 100.0, dt), "not implemented");
    const Real drift = process->drift(0.0, 100.0);
    EXPECT_NEAR(drift, 0.03 - 0.045, 1e-12);
    // The exponent is -0.015 x 0.25 + 0.3 x 0.5 x 0.7 = 0.10125, which gives about 110.66.
    EXPECT_DOUBLE_EQ(process->evolve(0.0, 100.0, dt, 0.7), 100.0 * std::exp(drift * dt + 0.3 * std::sqrt(dt) * 0.7));

    const Watch watch(process->observable());
    local.link_to(LocalConstantVol::make(process_testing::kToday, 0.1, Actual365Fixed::make()));
    // Relinking the external volatility reaches the observers through the process, once.
    EXPECT_EQ(watch.count(), 1);
    EXPECT_DOUBLE_EQ(process->diffusion(0.5, 100.0), 0.1);
}

// ---- steps over a fixed grid ----

// A local volatility that falls with the level: the Euler step must read it
// per state.
class SkewedLocalVol final : public LocalVolTermStructure {
public:
    SkewedLocalVol()
        : base_(TermStructureBase::with_reference_date(process_testing::kToday, std::nullopt,
                                                       Actual365Fixed::make())) {}
    [[nodiscard]] const TermStructureBase& base() const override { return base_; }
    [[nodiscard]] Date max_date() const override { return Date::from_serial(Date::MAX_SERIAL); }
    [[nodiscard]] BusinessDayConvention business_day_convention() const override {
        return BusinessDayConvention::Following;
    }
    // The strike range is left as wide as Real allows, so levels reached by a path stay inside it.
    [[nodiscard]] Real min_strike() const override { return -MAX_REAL; }
    [[nodiscard]] Real max_strike() const override { return MAX_REAL; }
    // At time 0 this is 0.4 at level 100 and 0.3 at level 200. It varies with time as well, so a
    // value cached for one state or one step would give a wrong path. The level must not be zero.
    [[nodiscard]] Real local_vol_impl(Real t, Real x) const override { return 0.2 + 0.05 * t + 20.0 / x; }

private:
    TermStructureBase base_;
};

// One yield is needed for each of the four dates, and the first date is the curve's reference
// date.
std::shared_ptr<YieldTermStructure> zero_curve(std::vector<Real> yields) {
    const Date today = process_testing::kToday;
    return InterpolatedZeroCurve<Linear>::with_compounding({today, today + 91, today + 365, today + 1095},
                                                           std::move(yields), Actual365Fixed::make(), std::nullopt,
                                                           Compounding::Continuous, Frequency::Annual);
}

// The shocks of path p: large enough on both sides to move the state about.
std::vector<Real> shocks(std::size_t n, std::size_t p) {
    std::vector<Real> z(n);
    // A sine stands in for random draws: repeatable and bounded by 2.1 in size. For path 0 the
    // first two values are about 2.08 and -0.54, and p shifts the phase so that paths differ.
    for (std::size_t i = 0; i < n; ++i) z[i] = std::sin(1.7 * static_cast<Real>(i + 1) + static_cast<Real>(p)) * 2.1;
    return z;
}

// Every path of the evolver equals evolve step by step, bit for bit, plain
// and negated; a failing step fails with evolve's message after the same
// earlier steps. Returns the message of a failing path, if any.
std::string expect_evolver_follows_evolve(const GeneralizedBlackScholesProcess& process, const TimeGrid& grid) {
    std::string failure;
    const auto times = grid.times();
    const auto dt = grid.steps();
    // One evolver serves all paths below, plain and negated, so state left over from an earlier or
    // failed path would show up as a difference.
    const auto evolver = process.grid_evolver(times, dt);
    EXPECT_EQ(evolver->steps(), dt.size());
    for (std::size_t p = 0; p < 4; ++p) {
        const std::vector<Real> z = shocks(dt.size(), p);
        for (const bool negate : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "path " << p << (negate ? " negated" : ""));
            std::vector<Real> expected(times.size(), process.x0());
            std::string expected_error;
            // The index of the last path value that may be compared. It starts at the full length
            // and is lowered only when a step throws.
            std::size_t reached = dt.size();
            try {
                for (std::size_t i = 0; i < dt.size(); ++i) {
                    // Set before the call, so if step i throws, reached stays at i and the values
                    // 0 to i are the ones already known. A failure in step 1 leaves indices 0 and
                    // 1 to compare.
                    reached = i;
                    expected[i + 1] = process.evolve(times[i], expected[i], dt[i], negate ? -z[i] : z[i]);
                }
                // After a complete path the last index is dt.size(), one more than the loop left
                // behind.
                reached = dt.size();
            } catch (const CoreError& error) {
                expected_error = error.message();
            }
            // The filler -1 differs from any value of these paths, so an entry the evolver failed
            // to write is noticed.
            std::vector<Real> path(times.size(), -1.0);
            // The caller supplies the start value; the evolver fills in what follows it.
            path[0] = process.x0();
            std::string error_text;
            try {
                evolver->evolve_path(z, negate, path);
            } catch (const CoreError& error) {
                error_text = error.message();
            }
            // Both texts are empty when both paths succeed, so this also catches one side failing
            // alone.
            EXPECT_EQ(error_text, expected_error);
            if (!expected_error.empty()) failure = expected_error;
            // bits, so that a NaN start compares too
            for (std::size_t i = 0; i <= reached; ++i) {
                // NaN is unequal to itself, so comparing doubles would reject equal NaN starts.
                // The bit patterns also tell -0 from 0.
                EXPECT_EQ(std::bit_cast<std::uint64_t>(path[i]), std::bit_cast<std::uint64_t>(expected[i]))
                    << "time " << i;
            }
        }
    }
    return failure;
}

TEST(GeneralizedBlackScholesProcess, GridEvolverFollowsEvolveBitForBit) {
    const TimeGrid uniform(1.5, 12);
    // The mandatory times make step lengths vary, so a step length taken from the wrong index
    // changes the path.
    const TimeGrid uneven = TimeGrid::with_mandatory_times(std::vector<Real>{0.1, 0.37, 0.5, 1.9}, 9);
    Market constant;
    Market curve(variance_curve());
    // The zero curves replace the flat ones so that the carry varies by step. Their relinking
    // precedes the first use of the process.
    curve.risk_free.link_to(zero_curve({0.01, 0.02, 0.035, 0.05}));
    curve.dividend.link_to(zero_curve({0.03, 0.01, 0.0, -0.01}));
    // the curve ends after half a year and refuses to extrapolate its variance
    const Date today = process_testing::kToday;
    // The last date is at 182 / 365, about 0.4986. On the uniform grid with steps of 0.125, three
    // steps succeed and the fourth, ending at 0.5, fails.
    const std::vector<Date> short_dates{today + 91, today + 182};
    const std::vector<Real> short_vols{0.25, 0.22};
    Market short_curve(BlackVarianceCurve::with_interpolator(today, short_dates, short_vols, Actual365Fixed::make(),
                                                             false, BlackVolTimeExtrapolation::FlatVolatility));
    Market nan_spot;
    nan_spot.spot.quote->set_value(kNaN);
    Market huge_spot;
    // The largest double is about 1.797e308, so a rise of half a percent is enough. The step that
    // overflows returns inf, and the following one rejects it as its x0.
    huge_spot.spot.quote->set_value(1.79e308);  // overflows to inf on a rising step
    Market surface(variance_surface());
    // Puts an external local volatility on a market, which selects the Euler step of the evolver.
    const auto local = [](const Market& market, std::shared_ptr<LocalVolTermStructure> vol) {
        return GeneralizedBlackScholesProcess::assemble(market.spot.handle, market.dividend, market.risk_free,
                                                        market.volatility, Handle<LocalVolTermStructure>(vol));
    };
    struct Case {
        const char* name;
        std::shared_ptr<GeneralizedBlackScholesProcess> process;
        // A prefix is enough where the rest of the message holds a time that depends on the grid.
        // An empty string means that the paths succeed.
        const char* failure;  // the message every path ends with, a prefix of it
    };
    const Case cases[] = {
        {"constant volatility, flat curves", constant.process(), ""},
        {"variance curve, zero curves", curve.process(), ""},
        {"variance curve ending early", short_curve.process(), "time ("},
        {"NaN spot", nan_spot.process(), "x0 (NaN) must be finite"},
        {"overflowing spot", huge_spot.process(), "x0 (inf) must be finite"},
        {"strike-dependent surface", surface.process(), "only constant Black volatilities"},
        {"external constant local volatility", local(curve, LocalConstantVol::make(today, 0.3, Actual365Fixed::make())),
         ""},
        {"external skewed local volatility", local(curve, std::make_shared<SkewedLocalVol>()), ""},
    };
    for (const Case& c : cases) {
        for (const TimeGrid* grid : {&uniform, &uneven}) {
            SCOPED_TRACE(::testing::Message() << c.name << (grid == &uniform ? ", uniform grid" : ", uneven grid"));
            const std::string failure = expect_evolver_follows_evolve(*c.process, *grid);
            // rfind with position 0 asks whether the message starts with the prefix. An empty
            // prefix matches any message, so the next check is needed to insist that such a row
            // has no failure at all.
            EXPECT_EQ(failure.rfind(c.failure, 0), 0u) << failure;
            EXPECT_EQ(failure.empty(), *c.failure == '\0') << failure;
        }
    }
}

// The shock is bad at the second step, so the first step must be complete and its result left in
// the path after the exception.
TEST(GeneralizedBlackScholesProcess, GridEvolverFailsOnANonFiniteShockAsEvolveDoes) {
    const Market market;
    const auto process = market.process();
    const TimeGrid grid(1.0, 4);
    const auto evolver = process->grid_evolver(grid.times(), grid.steps());
    std::vector<Real> path(5, 0.0);
    path[0] = 100.0;
    // The error must name dw, as evolve would, and come from index 1 of the shocks.
    EXPECT_CORE_ERROR(evolver->evolve_path(std::vector<Real>{0.5, kNaN, 0.0, 0.0}, false, path), "dw (NaN) must be finite");
    // Four steps over one year are 0.25 each, so a single evolve call with the first shock gives
    // the value expected at index 1.
    EXPECT_EQ(path[1], process->evolve(0.0, 100.0, 0.25, 0.5));
}

}  // namespace black_scholes_process_test
}  // namespace orvane
