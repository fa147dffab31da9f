/*
 * Checks the smile section built on the SABR formula, which adds to the raw formula a strike
 * floor, input checks at construction and a refusal of non-positive results. Volatility, variance
 * and option price go through these guards, while the raw reading skips the positivity check. The
 * static reading at a single strike must agree with a constructed section in values and in
 * refusals. Comparisons with the formula are mostly exact, so a change in the order of arithmetic
 * can break them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "core/termstructures/volatility/sabr.hpp"
#include "core/termstructures/volatility/sabr_smile_section.hpp"
#include "support/format.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace sabr_smile_section_test {

constexpr Real NaN = std::numeric_limits<Real>::quiet_NaN();
constexpr VolatilityType LOGNORMAL = VolatilityType::ShiftedLognormal;

// Shared section with forward 0.03, alpha 0.02, beta 0.5, nu 0.4 and rho -0.3. The shift is left
// out and defaults to 0, the one value the section accepts.
std::shared_ptr<SabrSmileSection> section(Real exercise_time) {
    return SabrSmileSection::with_exercise_time(LOGNORMAL, exercise_time, 0.03, 0.02, 0.5, 0.4, -0.3);
}

TEST(SabrSmileSection, ReadsTheFormulaAtTheGivenParameters) {
    const auto s = section(1.0);
    for (const Real k : {0.02, 0.03, 0.04, 0.2}) {
        SCOPED_TRACE(k);
        const Real expected = unsafe_sabr_volatility(LOGNORMAL, k, 0.03, 1.0, 0.02, 0.5, 0.4, -0.3);
        EXPECT_EQ(s->volatility(k), expected);
        // Squared first and multiplied by the time last, the order that makes the exact comparison
        // hold.
        EXPECT_EQ(s->variance(k), expected * expected * 1.0);
    }
    // A literal reference value, since the loop above would not notice an error in the formula
    // that both sides share.
    EXPECT_NEAR(s->volatility(0.02), 0.1697669342578097, 1e-14);
    EXPECT_EQ(s->forward(), 0.03);
    EXPECT_EQ(s->alpha(), 0.02);
    EXPECT_EQ(s->beta(), 0.5);
    EXPECT_EQ(s->nu(), 0.4);
    EXPECT_EQ(s->rho(), -0.3);
    EXPECT_EQ(s->exercise_time(), 1.0);
    EXPECT_EQ(s->shift(), 0.0);
    EXPECT_EQ(s->volatility_type(), LOGNORMAL);
    EXPECT_EQ(s->day_counter().name(), "Actual/365 (Fixed)");
    EXPECT_EQ(s->min_strike(), 0.0);
    EXPECT_EQ(s->max_strike(), MAX_REAL);
    EXPECT_EQ(s->atm_level(), 0.03);
    EXPECT_CORE_ERROR((void)s->reference_date(), "reference date not available for this instance");
}

TEST(SabrSmileSection, StrikesBelowTheFloorAreReadAtTheFloor) {
    const auto s = section(1.0);
    // The floor is a strike of 1e-5. Without it a zero strike would give a non-finite volatility
    // and a negative one NaN, although the section reports a minimum strike of 0.
    const Real at_floor = s->volatility(1e-5);
    EXPECT_TRUE(std::isfinite(at_floor));
    // NaN is floored like the low strikes and so gives a finite volatility; a rewrite of the floor
    // must keep that, as NaN fails ordinary comparisons.
    for (const Real k : {0.0, -0.0, -0.01, -MAX_REAL, 1e-6, NaN}) {
        SCOPED_TRACE(k);
        EXPECT_EQ(s->volatility(k), at_floor);
    }
    // Twice the floor must read differently, which shows that the clamp does not start higher up.
    EXPECT_NE(s->volatility(2e-5), at_floor);
}

TEST(SabrSmileSection, ZeroExerciseTimeIsValidWithZeroVariance) {
    const auto s = section(0.0);
    for (const Real k : {0.0, 0.02, 0.03, 0.5}) {
        SCOPED_TRACE(k);
        EXPECT_EQ(s->variance(k), 0.0);
    }
    EXPECT_NEAR(s->volatility(0.03), 0.02 / std::sqrt(0.03), 1e-15);
}

TEST(SabrSmileSection, PricesOnTheForwardWithTheDefaultBlackPricing) {
    // A call at the money is worth F (2 N(s/2) - 1) for s = sigma sqrt(T).
    const auto s = section(1.0);
    const Real sd = s->volatility(0.03);
    // Since N(x) = (1 + erf(x / sqrt(2))) / 2, the bracket 2 N(s/2) - 1 equals erf(s / (2
    // sqrt(2))). With T = 1 the standard deviation is the volatility itself, about 0.1166, and the
    // price is about 0.0014.
    const Real expected = 0.03 * std::erf(sd / 2.0 / std::sqrt(2.0));
    EXPECT_NEAR(s->option_price(0.03, OptionType::Call), expected, 1e-16);
}

TEST(SabrSmileSection, RefusesBadInputInCheckingOrder) {
    // Several rows hold more than one bad input to fix the order of the checks: shift, then
    // volatility type, then forward, then alpha, and a negative time after these. The type must be
    // judged before the numbers, or the "normal" row would complain about its zero forward.
    const struct {
        const char* label;
        VolatilityType type;
        Real time, forward, alpha, beta, nu, rho, shift;
        const char* message;
        const char* file;
    } cases[] = {
        {"shift first", VolatilityType::Normal, -1.0, 0.0, 0.0, 2.0, -1.0, 1.0, 0.01,
         "a non-zero lognormal shift (0.01): shifted SABR volatility is not provided",
         "core/termstructures/volatility/sabr_smile_section.cpp"},
        {"NaN shift", LOGNORMAL, 1.0, 0.03, 0.02, 0.5, 0.4, -0.3, NaN,
         "a non-zero lognormal shift (NaN): shifted SABR volatility is not provided",
         "core/termstructures/volatility/sabr_smile_section.cpp"},
        {"normal", VolatilityType::Normal, -1.0, 0.0, 0.0, 0.5, 0.4, -0.3, 0.0, NORMAL_SABR_VOLATILITY_MESSAGE,
         "core/termstructures/volatility/sabr_smile_section.cpp"},
        {"zero forward", LOGNORMAL, -1.0, 0.0, 0.0, 0.5, 0.4, -0.3, 0.0,
         "at the money forward rate + shift must be positive: 0 with shift 0 not allowed",
         "core/termstructures/volatility/sabr_smile_section.cpp"},
        {"NaN forward", LOGNORMAL, 1.0, NaN, 0.02, 0.5, 0.4, -0.3, 0.0,
         "at the money forward rate + shift must be positive: NaN with shift 0 not allowed",
         "core/termstructures/volatility/sabr_smile_section.cpp"},
        {"alpha", LOGNORMAL, -1.0, 0.03, 0.0, 0.5, 0.4, -0.3, 0.0, "alpha must be positive: 0 not allowed",
         "core/termstructures/volatility/sabr.cpp"},
        {"rho", LOGNORMAL, 1.0, 0.03, 0.02, 0.5, 0.4, -1.0, 0.0, "rho square must be less than one: -1 not allowed",
         "core/termstructures/volatility/sabr.cpp"},
        {"negative time", LOGNORMAL, -1.0, 0.03, 0.02, 0.5, 0.4, -0.3, 0.0,
         "exercise time (-1) must be non-negative", "core/termstructures/volatility/smile_section.cpp"},
        // A NaN time would make every volatility NaN without a word.
        {"NaN time", LOGNORMAL, NaN, 0.03, 0.02, 0.5, 0.4, -0.3, 0.0, "exercise time (NaN) must be non-negative",
         "core/termstructures/volatility/sabr_smile_section.cpp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        try {
            (void)SabrSmileSection::with_exercise_time(c.type, c.time, c.forward, c.alpha, c.beta, c.nu, c.rho,
                                                       c.shift);
            ADD_FAILURE() << "expected CoreError";
        } catch (const CoreError& e) {
            EXPECT_EQ(e.message(), c.message);
            // The file shows which layer refused. A negative time is caught by the smile section
            // base, but the base lets NaN through, so the SABR section has its own check for that.
            EXPECT_EQ(std::string(e.file()), c.file);
        }
        // Reading a volatility without a section refuses the same inputs.
        EXPECT_CORE_ERROR((void)SabrSmileSection::volatility_at(c.type, c.time, c.forward, c.alpha, c.beta, c.nu,
                                                                c.rho, c.shift, 0.03),
                          c.message);
    }
}

// The static function takes the shift explicitly where the section uses its default. The exact
// comparison also works for the NaN strike, because both sides floor it first and return a finite
// number.
TEST(SabrSmileSection, VolatilityAtAnswersWhatTheSectionWould) {
    const auto section = SabrSmileSection::with_exercise_time(LOGNORMAL, 2.0, 0.03, 0.02, 0.5, 0.4, -0.3);
    for (const Real k : {0.03, 0.01, 0.08, 0.0, -0.02, 1e-6, NaN}) {
        SCOPED_TRACE(k);
        EXPECT_EQ(SabrSmileSection::volatility_at(LOGNORMAL, 2.0, 0.03, 0.02, 0.5, 0.4, -0.3, 0.0, k),
                  section->volatility(k));
    }
    EXPECT_EQ(SabrSmileSection::volatility_at(LOGNORMAL, 0.0, 0.03, 0.02, 0.5, 0.4, -0.3, 0.0, 0.02),
              SabrSmileSection::with_exercise_time(LOGNORMAL, 0.0, 0.03, 0.02, 0.5, 0.4, -0.3)->volatility(0.02));
}

// At T = 5, alpha 3%, beta 0.5, nu 2 and rho -0.95 the time correction of
// Hagan's expansion is below zero at low strikes: -0.130 at 0.1% (the
// textbook formula evaluated independently), -3.48 at the 1e-5 floor.
TEST(SabrSmileSection, RefusesWhereTheExpansionIsNotPositive) {
    // At strike 0.001 the correction terms are about 0.0017, -0.0963 and -0.1179, so the time
    // factor is 1 + 5 * (-0.2125), about -0.06. The other factors are positive, so this one sets
    // the sign of the volatility.
    constexpr Real T = 5.0, F = 0.03, ALPHA = 0.03, BETA = 0.5, NU = 2.0, RHO = -0.95;
    const auto s = SabrSmileSection::with_exercise_time(LOGNORMAL, T, F, ALPHA, BETA, NU, RHO);
    const auto raw = [&](Real k) { return unsafe_sabr_volatility(LOGNORMAL, k, F, T, ALPHA, BETA, NU, RHO); };
    EXPECT_NEAR(raw(0.001), -0.13006951171941816, 1e-15);
    const struct {
        Real strike, evaluated;  // the query's strike, the floored one the expansion is read at
    } cases[] = {{0.001, 0.001}, {1e-5, 1e-5}, {0.0, 1e-5}, {-0.01, 1e-5}, {NaN, 1e-5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.strike);
        const Real value = raw(c.evaluated);
        // Fatal on purpose: with a positive value the refusals expected below would make no sense.
        ASSERT_LT(value, 0.0);
        // The message names the strike the expansion was read at, not the one asked for: a query
        // at -0.01 is reported at the 1e-5 floor.
        const std::string refusal = fmt(
            "SABR volatility {} at strike {} is not positive: the expansion is outside its domain there", value,
            c.evaluated);
        EXPECT_CORE_ERROR((void)s->volatility(c.strike), refusal);
        EXPECT_CORE_ERROR((void)s->variance(c.strike), refusal);
        EXPECT_CORE_ERROR((void)SabrSmileSection::volatility_at(LOGNORMAL, T, F, ALPHA, BETA, NU, RHO, 0.0, c.strike),
                          refusal);
        // The raw reading keeps the value.
        EXPECT_EQ(s->raw_volatility(c.strike), value);
    }
    // A price reads the volatility too (at a zero strike it does not).
    EXPECT_CORE_ERROR((void)s->option_price(0.001, OptionType::Put),
                      fmt("SABR volatility {} at strike {} is not positive: the expansion is outside its domain there",
                          raw(0.001), 0.001));
    // Where the expansion is positive the answers are the formula's, to the bit.
    for (const Real k : {0.002, 0.01, 0.03, 0.06}) {
        // Strike 0.002 lies just inside the domain: its time factor is about 0.012, against about
        // -0.06 at 0.001.
        SCOPED_TRACE(k);
        ASSERT_GT(raw(k), 0.0);
        EXPECT_EQ(s->volatility(k), raw(k));
        // A negative volatility would square to a plausible positive variance, which is why
        // variance has to refuse as well and not just square the raw value.
        EXPECT_EQ(s->variance(k), raw(k) * raw(k) * T);
        EXPECT_EQ(SabrSmileSection::volatility_at(LOGNORMAL, T, F, ALPHA, BETA, NU, RHO, 0.0, k), raw(k));
    }
    // Without time to expiry the correction is 1 and the same smile is positive.
    const auto now = SabrSmileSection::with_exercise_time(LOGNORMAL, 0.0, F, ALPHA, BETA, NU, RHO);
    EXPECT_GT(now->volatility(0.001), 0.0);
    EXPECT_EQ(now->variance(0.001), 0.0);
}

}  // namespace sabr_smile_section_test
}  // namespace orvane
