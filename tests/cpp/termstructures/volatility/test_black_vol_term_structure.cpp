/*
 * Exercises the checks and derived quantities that a Black volatility interface puts around its
 * concrete surfaces. A scripted surface answers from a function of time and counts its raw calls,
 * which lets the tests tell a query stopped by a check from one whose answer was refused
 * afterwards. Public queries test time or date, then strike, call the raw operation and validate
 * what it returns. Forwards are built from differences of total variance, and at a single instant
 * from a small step around it. Constant surfaces and variance curves supply cases with known
 * volatilities.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <utility>

#include "core/termstructures/volatility/black_constant_vol.hpp"
#include "core/termstructures/volatility/black_variance_curve.hpp"
#include "core/termstructures/volatility/black_vol_term_structure.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace black_vol_term_structure_test {

// A surface whose raw answers come from a function of time, on the strike
// domain [0.5, 1.5] up to a maximum date two years out; it counts the raw
// calls so that a test sees whether a check stopped a query before them.
class ScriptedVol final : public BlackVolTermStructure {
public:
    // The function gives total variance, not volatility, and must accept the times a test lets
    // through. The base has no calendar and measures time as days over 365.
    ScriptedVol(Date reference, std::function<Real(Real)> variance)
        : base_(TermStructureBase::with_reference_date(reference, std::nullopt, Actual365Fixed::make())),
          variance_(std::move(variance)) {}
    [[nodiscard]] const TermStructureBase& base() const override { return base_; }
    // 730 days make the maximum time exactly 2, the figure quoted in the range errors.
    [[nodiscard]] Date max_date() const override { return reference_date() + 730; }
    [[nodiscard]] BusinessDayConvention business_day_convention() const override {
        return BusinessDayConvention::Following;
    }
    [[nodiscard]] Real min_strike() const override { return 0.5; }
    [[nodiscard]] Real max_strike() const override { return 1.5; }
    // Derives the volatility from the same function, so both raw operations agree. A negative
    // variance gives the square root of a negative number, which is NaN; one test depends on this
    // to reach the volatility check. Time 0 would divide by zero, and no test lets a volatility
    // query reach it.
    [[nodiscard]] Real black_vol_impl(Real t, Real) const override {
        ++raw_calls;
        return std::sqrt(variance_(t) / t);
    }
    [[nodiscard]] Real black_variance_impl(Real t, Real) const override {
        ++raw_calls;
        return variance_(t);
    }
    // Mutable because the raw operations are const, and because the tests reset it on a const
    // surface.
    mutable int raw_calls = 0;

private:
    TermStructureBase base_;
    std::function<Real(Real)> variance_;
};

}  // namespace black_vol_term_structure_test

namespace black_vol_term_structure_cases {

using black_vol_term_structure_test::ScriptedVol;
constexpr Real NaN = std::numeric_limits<Real>::quiet_NaN();
constexpr Real INF = std::numeric_limits<Real>::infinity();
const Date BV_REF(15, Month::June, 2024);

std::shared_ptr<BlackConstantVol> flat(Real vol) {
    return BlackConstantVol::make(BV_REF, std::nullopt, vol, Actual365Fixed::make());
}

// Any failure of a check stops the query before the raw operation.
TEST(BlackVolTermStructure, ChecksRunInOrderBeforeTheRawOperation) {
    // Variance 0.04 * t is a constant volatility of 0.2, a valid answer at any positive time, so a
    // failure here can come only from the arguments.
    const ScriptedVol vol(BV_REF, [](Real t) { return 0.04 * t; });
    // Several rows break two rules at once to fix the order: a negative time wins over a NaN
    // strike, and a time past the maximum wins over a strike outside the domain. Allowing
    // extrapolation lifts the range limits but not the need for a finite strike or a date on or
    // after the reference.
    const struct {
        const char* name;
        // Held as a function so that the query runs inside the error check and not while the table
        // is being built.
        std::function<Real()> query;
        const char* error;
    } cases[] = {
        {"negative time before strike", [&] { return vol.black_vol(-1.0, NaN); }, "negative time (-1) given"},
        {"NaN time", [&] { return vol.black_variance(NaN, 1.0); }, "negative time (NaN) given"},
        {"past max before strike", [&] { return vol.black_variance(3.0, 2.0); },
         "time (3) is past max curve time (2)"},
        {"strike after range", [&] { return vol.black_vol(1.0, 2.0); },
         "strike (2) is outside the curve domain [0.5,1.5]"},
        {"NaN strike when extrapolating", [&] { return vol.black_variance(3.0, NaN, true); },
         "strike (NaN) must be finite"},
        {"date before reference", [&] { return vol.black_vol_date(BV_REF - 1, 1.0, true); },
         "date (2024-06-14) before reference date (2024-06-15)"},
        {"date past max", [&] { return vol.black_variance_date(BV_REF + 731, 1.0); },
         "date (2026-06-16) is past max curve date (2026-06-15)"},
        {"date strike", [&] { return vol.black_variance_date(BV_REF + 10, 0.4); },
         "strike (0.4) is outside the curve domain [0.5,1.5]"},
        {"forward order", [&] { return vol.black_forward_vol(2.0, 1.0, 1.0); }, "2 later than 1"},
        {"forward NaN t1", [&] { return vol.black_forward_variance(NaN, 1.0, 1.0); }, "NaN later than 1"},
        {"forward inf t2", [&] { return vol.black_forward_vol(1.0, INF, 1.0, true); }, "1 later than inf"},
        {"forward t2 range", [&] { return vol.black_forward_variance(0.5, 2.5, 1.0); },
         "time (2.5) is past max curve time (2)"},
        {"forward strike", [&] { return vol.black_forward_vol(0.5, 1.5, 1.6); },
         "strike (1.6) is outside the curve domain [0.5,1.5]"},
        {"forward dates order", [&] { return vol.black_forward_vol_dates(BV_REF + 365, BV_REF, 1.0); },
         "2025-06-15 later than 2024-06-15"},
        {"forward dates range", [&] { return vol.black_forward_variance_dates(BV_REF, BV_REF + 800, 1.0); },
         "date (2026-08-24) is past max curve date (2026-06-15)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset for each row, so that a raw call made by one query is not blamed on the next.
        vol.raw_calls = 0;
        EXPECT_CORE_ERROR((void)c.query(), c.error);
        EXPECT_EQ(vol.raw_calls, 0);
    }
}

TEST(BlackVolTermStructure, AnswersAreValidated) {
    // A raw variance that turns negative past one year, and a volatility that
    // is NaN there.
    const ScriptedVol vol(BV_REF, [](Real t) { return t <= 1.0 ? 0.04 * t : 0.04 - t; });
    EXPECT_NEAR(vol.black_variance(0.5, 1.0), 0.02, 1e-16);
    EXPECT_CORE_ERROR((void)vol.black_variance(1.5, 1.0), "variance (-1.46) must be finite and non-negative");
    EXPECT_CORE_ERROR((void)vol.black_vol(1.5, 1.0), "volatility (NaN) must be finite");
    // The start at 0.5 is valid and the end at 1.5 is not, so both ends of a forward must be
    // validated.
    EXPECT_CORE_ERROR((void)vol.black_forward_variance(0.5, 1.5, 1.0), "variance (-1.46) must be finite and non-negative");
    // This path goes through the raw volatility, so the NaN is reported and not the negative
    // variance behind it. At half a year it gives 0.2 squared times 0.5 = 0.02.
    EXPECT_CORE_ERROR((void)vol.variance_from_vol(1.5, 1.0), "volatility (NaN) must be finite");
    EXPECT_NEAR(vol.variance_from_vol(0.5, 1.0), 0.02, 1e-16);
    // variance_from_vol makes no range or strike check.
    EXPECT_NEAR(vol.variance_from_vol(0.5, 100.0), 0.02, 1e-16);
}

TEST(BlackVolTermStructure, ForwardVolatilityOnAConstantSurface) {
    const auto vol = flat(0.2);
    const Real K = 1.3;
    // Equal times leave no interval to divide by, so the value comes from a small step around the
    // instant. Dividing by a tiny step magnifies rounding, hence a looser tolerance than for the
    // three-year case below.
    EXPECT_NEAR(vol->black_forward_vol(1.0, 1.0, K), 0.2, 1e-10);
    EXPECT_NEAR(vol->black_forward_vol(0.0, 0.0, K), 0.2, 1e-12);
    EXPECT_NEAR(vol->black_forward_vol(4e-6, 4e-6, K), 0.2, 1e-10);
    EXPECT_NEAR(vol->black_forward_vol(1.0, 3.0, K), 0.2, 1e-15);
    for (const Real t : {0.0, 1e-6, 0.5, 1.0, 7.0}) {
        SCOPED_TRACE(t);
        // Exactly zero and not merely close, because an interval without length holds no variance.
        EXPECT_EQ(vol->black_forward_variance(t, t, K), 0.0);
    }
    // Two years at 0.04 a year, 0.12 - 0.04 = 0.08.
    EXPECT_NEAR(vol->black_forward_variance(1.0, 3.0, K), 0.08, 1e-16);
    EXPECT_CORE_ERROR((void)vol->black_forward_vol(2.0, 1.0, K), "2 later than 1");
    // A NaN end fails the ordering check although neither time is greater than the other, so it
    // never reaches the variance calculation.
    EXPECT_CORE_ERROR((void)vol->black_forward_vol(1.0, NaN, K), "1 later than NaN");
    // A negative start passes the ordering and range checks; its negative
    // total variance is refused.
    EXPECT_CORE_ERROR((void)vol->black_forward_variance(-1.0, 1.0, K),
                      fmt("variance ({}) must be finite and non-negative", -1.0 * (0.2 * 0.2)));
}

// At one instant below SMALL_TIME the step is the time itself, so the lower
// point is time 0 and never before it (a curve refuses negative times).
TEST(BlackVolTermStructure, InstantaneousForwardNeverStepsBelowZero) {
    const std::vector<Date> dates{BV_REF + 365};
    const std::vector<Real> vols{0.2};
    const auto curve = BlackVarianceCurve::with_interpolator(BV_REF, dates, vols, Actual365Fixed::make(), false,
                                                             BlackVolTimeExtrapolation::FlatVolatility);
    // With a step of 4e-6 the forward spans 0 to 8e-6, and the variance over it is 0.04 times its
    // length, so the volatility is still 0.2.
    EXPECT_NEAR(curve->black_forward_vol(4e-6, 4e-6, 1.0), 0.2, 1e-12);
    EXPECT_NEAR(curve->black_forward_vol(0.0, 0.0, 1.0), 0.2, 1e-12);
    // Across the node at one year the symmetric step still sees 0.2.
    EXPECT_NEAR(curve->black_forward_vol(1.0, 1.0, 1.0, true), 0.2, 1e-10);
    // The interpolating curve refuses a start before 0.
    EXPECT_CORE_ERROR((void)curve->black_forward_vol(-0.5, 0.5, 1.0),
                      "interpolation range is [0, 1]: extrapolation at -0.5 not allowed");
}

TEST(BlackVolTermStructure, DateFormsMeasureFromTheReferenceDate) {
    // The squared volatility is 0.04 + 0.01 * t, which changes with time, so a date converted to
    // the wrong time would show up in the volatility as well as in the variance.
    const ScriptedVol vol(BV_REF, [](Real t) { return 0.04 * t + 0.01 * t * t; });
    const Date d1 = BV_REF + 146;  // 0.4 years
    const Date d2 = BV_REF + 365;
    EXPECT_EQ(vol.black_variance_date(d2, 1.0), vol.black_variance(1.0, 1.0));
    // Exact equality holds because 146 / 365 rounds to the same floating-point number as the
    // literal 0.4.
    EXPECT_EQ(vol.black_vol_date(d1, 1.0), vol.black_vol(0.4, 1.0));
    EXPECT_EQ(vol.black_forward_vol_dates(d1, d2, 1.0), vol.black_forward_vol(0.4, 1.0, 1.0));
    EXPECT_EQ(vol.black_forward_variance_dates(d1, d2, 1.0), vol.black_forward_variance(0.4, 1.0, 1.0));
    EXPECT_EQ(vol.black_forward_vol_dates(d2, d2, 1.0), vol.black_forward_vol(1.0, 1.0, 1.0));
    EXPECT_EQ(vol.black_forward_variance_dates(d2, d2, 1.0), 0.0);
    // The forward volatility over [0.4, 1]: the rate of 0.05 - 0.0176.
    EXPECT_NEAR(vol.black_forward_vol(0.4, 1.0, 1.0), std::sqrt((0.05 - 0.0176) / 0.6), 1e-15);
}

TEST(BlackVolTermStructure, DecreasingVarianceIsAnErrorNeverANegativeForward) {
    // Total variance peaks at 0.09 at one year and falls to 0.08 at two. Each value is positive
    // and passes on its own, so only the comparison between two times can fail.
    const ScriptedVol vol(BV_REF, [](Real t) { return t <= 1.0 ? 0.09 * t : 0.09 - 0.01 * (t - 1.0); });
    EXPECT_CORE_ERROR((void)vol.black_forward_variance(1.0, 2.0, 1.0), "variances must be non-decreasing");
    EXPECT_CORE_ERROR((void)vol.black_forward_vol(1.0, 2.0, 1.0), "variances must be non-decreasing");
    // A single instant on the falling part: the small step around 1.5 also sees a lower variance
    // at its later end, so the same error applies.
    EXPECT_CORE_ERROR((void)vol.black_forward_vol(1.5, 1.5, 1.0), "variances must be non-decreasing");
    EXPECT_CORE_ERROR((void)vol.black_forward_vol_dates(BV_REF + 365, BV_REF + 730, 1.0), "variances must be non-decreasing");
}

TEST(BlackVolTermStructure, ConcreteSurfaceIsRecognisedAtRunTime) {
    // Held through the interface type, so the casts below depend on the object's run-time type. A
    // cast to the wrong surface gives a null pointer and does not throw, which lets a caller try
    // one type after another.
    const std::shared_ptr<BlackVolTermStructure> constant = flat(0.2);
    const std::vector<Date> dates{BV_REF + 365};
    const std::vector<Real> vols{0.2};
    const std::shared_ptr<BlackVolTermStructure> curve = BlackVarianceCurve::with_interpolator(
        BV_REF, dates, vols, Actual365Fixed::make(), false, BlackVolTimeExtrapolation::FlatVolatility);
    EXPECT_NE(std::dynamic_pointer_cast<BlackConstantVol>(constant), nullptr);
    EXPECT_EQ(std::dynamic_pointer_cast<BlackVarianceCurve>(constant), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<BlackVarianceCurve>(curve), nullptr);
    EXPECT_EQ(std::dynamic_pointer_cast<BlackConstantVol>(curve), nullptr);
}

}  // namespace black_vol_term_structure_cases
}  // namespace orvane
