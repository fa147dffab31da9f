/*
 * Checks the default operations of a volatility structure, namely the strike check and the
 * conversion of a tenor to an option date, together with the free functions that validate
 * variances and volatilities. A minimal concrete structure supplies only a base, a strike domain,
 * a maximum date and a rolling convention, so the results come from the shared code under test.
 * Most cases are tables of inputs with the exact error text expected, or with none where the input
 * must pass. The order of checks is tested too, by inputs that break two rules at once and may
 * report only the first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "core/termstructures/volatility/volatility_term_structure.hpp"
#include "core/time/calendars/target.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace volatility_term_structure_test {

// The smallest volatility structure: a fixed base, a strike domain and a
// maximum date; every other operation is the default.
class DomainVol final : public VolatilityTermStructure {
public:
    // The calendar is optional so that a test can build a structure without one and reach the
    // error for it. The strike limits are stored unchecked, and infinite extents are represented
    // by the caller passing the largest finite values.
    DomainVol(Date reference, std::optional<Calendar> calendar, Real low, Real high)
        : base_(TermStructureBase::with_reference_date(reference, std::move(calendar), Actual365Fixed::make())),
          low_(low),
          high_(high) {}
    [[nodiscard]] const TermStructureBase& base() const override { return base_; }
    [[nodiscard]] Date max_date() const override { return Date(31, Month::December, 2030); }
    [[nodiscard]] BusinessDayConvention business_day_convention() const override {
        return BusinessDayConvention::Following;
    }
    [[nodiscard]] Real min_strike() const override { return low_; }
    [[nodiscard]] Real max_strike() const override { return high_; }

private:
    TermStructureBase base_;
    Real low_;
    Real high_;
};

}  // namespace volatility_term_structure_test

namespace volatility_term_structure_cases {

using volatility_term_structure_test::DomainVol;
constexpr Real NaN = std::numeric_limits<Real>::quiet_NaN();
constexpr Real INF = std::numeric_limits<Real>::infinity();
const Date VTS_REF(15, Month::June, 2024);  // a Saturday

TEST(VolatilityTermStructure, CheckStrikeOnABoundedDomain) {
    const DomainVol vol(VTS_REF, std::nullopt, 0.9, 1.1);
    // Both limits belong to the domain, and there is no tolerance: 0.8999999999999999, the double
    // just below 0.9, is refused. Extrapolation, whether requested in the call or enabled on the
    // structure, lifts the limits but never admits NaN or an infinity.
    const struct {
        Real strike;
        bool extrapolate;
        bool enabled;
        const char* error;  // null: passes
    } cases[] = {
        {0.9, false, false, nullptr},
        {1.1, false, false, nullptr},
        {1.0, false, false, nullptr},
        {1.2, false, false, "strike (1.2) is outside the curve domain [0.9,1.1]"},
        {0.8999999999999999, false, false, "strike (0.8999999999999999) is outside the curve domain [0.9,1.1]"},
        {1.2, true, false, nullptr},
        {1.2, false, true, nullptr},
        {-5.0, true, false, nullptr},
        {NaN, false, false, "strike (NaN) must be finite"},
        {NaN, true, false, "strike (NaN) must be finite"},
        {NaN, false, true, "strike (NaN) must be finite"},
        {INF, true, true, "strike (inf) must be finite"},
        {-INF, true, false, "strike (-inf) must be finite"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.strike);
        SCOPED_TRACE(c.extrapolate ? "requested" : (c.enabled ? "enabled" : "no extrapolation"));
        // The rows share one structure, so the flag is set or cleared for each row. Otherwise a
        // row that enables extrapolation would let later out-of-range strikes pass.
        if (c.enabled)
            vol.enable_extrapolation();
        else
            vol.disable_extrapolation();
        if (c.error == nullptr)
            EXPECT_NO_THROW(vol.check_strike(c.strike, c.extrapolate));
        else
            EXPECT_CORE_ERROR((void)vol.check_strike(c.strike, c.extrapolate), c.error);
    }
}

TEST(VolatilityTermStructure, UnboundedDomainRefusesOnlyNonFiniteStrikes) {
    // With limits at the largest finite values of either sign, each finite strike is inside the
    // domain without extrapolation. What is left to refuse is a strike that is not finite.
    const DomainVol vol(VTS_REF, std::nullopt, -MAX_REAL, MAX_REAL);
    for (const Real k : {-MAX_REAL, -1e300, -1.0, -0.0, 0.0, 1e-300, 100.0, MAX_REAL}) {
        SCOPED_TRACE(k);
        EXPECT_NO_THROW(vol.check_strike(k, false));
        EXPECT_NO_THROW(vol.check_strike(k, true));
    }
    EXPECT_CORE_ERROR((void)vol.check_strike(INF, false), "strike (inf) must be finite");
    EXPECT_CORE_ERROR((void)vol.check_strike(NaN, true), "strike (NaN) must be finite");
}

TEST(VolatilityTermStructure, OptionDateFromTenor) {
    const DomainVol vol(VTS_REF, Target::make(), 0.0, 1.0);
    // The tenor is added to the reference date as it stands, a Saturday, and only the result is
    // rolled. One month from 15 June gives 15 July; rolling the reference to Monday 17 June first
    // would have given 17 July. One year gives Sunday 15 June 2025, which rolls to the 16th.
    const struct {
        Period tenor;
        Date expected;
    } cases[] = {
        // 15 July is a Monday and a business day.
        {Period(1, TimeUnit::Months), Date(15, Month::July, 2024)},
        // 15 September 2024 is a Sunday: Following rolls forward.
        {Period(3, TimeUnit::Months), Date(16, Month::September, 2024)},
        // Saturday 29 June rolls to Monday 1 July.
        {Period(2, TimeUnit::Weeks), Date(1, Month::July, 2024)},
        {Period(1, TimeUnit::Years), Date(16, Month::June, 2025)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected.serial_number());
        EXPECT_EQ(vol.option_date_from_tenor(c.tenor), c.expected);
    }
}

TEST(VolatilityTermStructure, OptionDatePastTheSupportedRangeIsRefused) {
    const DomainVol vol(VTS_REF, Target::make(), 0.0, 1.0);
    // 2024 plus 200 years is 2224, past the last supported year, and the error of the date
    // arithmetic is expected unchanged. The 175-year case lands in 2199, the last year allowed.
    EXPECT_CORE_ERROR((void)vol.option_date_from_tenor(Period(200, TimeUnit::Years)),
                      "year 2224 out of bounds. It must be in [1901,2199]");
    // Saturday 15 June 2199 rolls to Monday the 17th.
    EXPECT_EQ(vol.option_date_from_tenor(Period(175, TimeUnit::Years)), Date(17, Month::June, 2199));
}

TEST(VolatilityTermStructure, OptionDateNeedsACalendarFirst) {
    EXPECT_CORE_ERROR((void)DomainVol(VTS_REF, std::nullopt, 0.0, 1.0).option_date_from_tenor(Period(1, TimeUnit::Months)),
                      "no calendar provided for this volatility term structure");
    // Without a calendar the calendar message wins over a missing reference date.
    EXPECT_CORE_ERROR((void)DomainVol(Date(), std::nullopt, 0.0, 1.0).option_date_from_tenor(Period(1, TimeUnit::Months)),
                      "no calendar provided for this volatility term structure");
}

TEST(VolatilityTermStructure, EnsureValidVariance) {
    // Negative zero compares equal to zero, so it counts as non-negative, and the largest finite
    // value is still accepted.
    for (const Real v : {-0.0, 0.0, 1e-300, 0.04, MAX_REAL}) {
        SCOPED_TRACE(v);
        EXPECT_NO_THROW(ensure_valid_variance(v));
    }
    // A value as small as -1e-300 is refused, so callers cannot count on a tolerance for rounding
    // noise below zero.
    const struct {
        Real variance;
        const char* error;
    } refused[] = {
        {-1e-300, ""},
        {-0.04, "variance (-0.04) must be finite and non-negative"},
        {NaN, "variance (NaN) must be finite and non-negative"},
        {INF, "variance (inf) must be finite and non-negative"},
        {-INF, "variance (-inf) must be finite and non-negative"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.variance);
        // The smallest refused values print in full positional notation.
        const std::string expected =
            *c.error ? std::string(c.error) : fmt("variance ({}) must be finite and non-negative", c.variance);
        EXPECT_CORE_ERROR((void)ensure_valid_variance(c.variance), expected);
    }
}

TEST(VolatilityTermStructure, EnsureNonDecreasing) {
    // Equal variances pass, since the rule is non-decreasing and not strictly increasing. Negative
    // zero followed by zero is such an equal pair.
    EXPECT_NO_THROW(ensure_non_decreasing(0.04, 0.04));
    EXPECT_NO_THROW(ensure_non_decreasing(0.0, 0.04));
    EXPECT_NO_THROW(ensure_non_decreasing(-0.0, 0.0));
    // Each variance has to be valid in itself as well as in order. A comparison with NaN is false
    // and infinity is above 0.04, so an order test written as "next is less than previous" would
    // let those rows through.
    const struct {
        Real previous;
        Real next;
        const char* error;
    } refused[] = {
        {0.05, 0.04, "variances must be non-decreasing"},
        {NaN, 1.0, "variance (NaN) must be finite and non-negative"},
        // The previous variance is checked before the next one.
        {-1.0, NaN, "variance (-1) must be finite and non-negative"},
        {0.04, NaN, "variance (NaN) must be finite and non-negative"},
        {0.04, INF, "variance (inf) must be finite and non-negative"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.error);
        EXPECT_CORE_ERROR((void)ensure_non_decreasing(c.previous, c.next), c.error);
    }
}

TEST(VolatilityTermStructure, EnsureFiniteVolatility) {
    // Only finiteness is required here: unlike a variance, a volatility of -0.2 passes, so a
    // caller that needs a non-negative one has to check the sign itself.
    for (const Real v : {-0.2, -0.0, 0.0, 0.2, 5.0}) {
        SCOPED_TRACE(v);
        EXPECT_NO_THROW(ensure_finite_volatility(v));
    }
    EXPECT_CORE_ERROR((void)ensure_finite_volatility(NaN), "volatility (NaN) must be finite");
    EXPECT_CORE_ERROR((void)ensure_finite_volatility(INF), "volatility (inf) must be finite");
    EXPECT_CORE_ERROR((void)ensure_finite_volatility(-INF), "volatility (-inf) must be finite");
}

}  // namespace volatility_term_structure_cases
}  // namespace orvane
