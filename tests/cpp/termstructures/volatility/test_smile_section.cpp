/*
 * Checks what the smile section base class supplies to its subclasses: stored exercise time, shift
 * and type, the variance derived from the volatility, and option prices from the formula that fits
 * the type. A small subclass with a constant volatility counts its reads, so the tests can tell
 * whether a price touched the smile at all. Prices need an at-the-money level, which serves as the
 * forward.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>

#include "core/pricingengines/black_formula.hpp"
#include "core/termstructures/volatility/flat_smile_section.hpp"
#include "core/termstructures/volatility/smile_section.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace smile_section_test {

constexpr Real NaN = std::numeric_limits<Real>::quiet_NaN();

// A flat section that counts how often its smile is read.
class CountingSection final : public SmileSection {
public:
    // The base is built first and checks the exercise time, so a negative time throws before the
    // members here are set.
    CountingSection(Real exercise_time, Real volatility, std::optional<Real> atm, VolatilityType type, Real shift)
        : SmileSection(SmileSectionBase::with_exercise_time(exercise_time, Actual365Fixed::make(), shift, type)),
          atm_(atm),
          volatility_(volatility) {}
    // The single hook through which the base reads the smile; the strike is ignored, and each call
    // is counted before the value is returned.
    [[nodiscard]] Real volatility_impl(Real) const override {
        ++reads;
        return volatility_;
    }
    [[nodiscard]] Real min_strike() const override { return -MAX_REAL; }
    [[nodiscard]] Real max_strike() const override { return MAX_REAL; }
    [[nodiscard]] std::optional<Real> atm_level() const override { return atm_; }
    // Mutable because the reading hook is const; public so that the tests can look at it directly.
    mutable int reads = 0;

private:
    std::optional<Real> atm_;
    Real volatility_;
};

TEST(SmileSectionBase, ExerciseTimeMustNotBeNegative) {
    EXPECT_CORE_ERROR((void)SmileSectionBase::with_exercise_time(-1.0, Actual365Fixed::make(), 0.0,
                                                                 VolatilityType::ShiftedLognormal),
                      "exercise time (-1) must be non-negative");
    // The message writes the number out in plain decimals: 1e-300 has 299 zeros after the point
    // before its 1. Even so tiny a negative time is refused, not rounded to zero.
    EXPECT_CORE_ERROR((void)SmileSectionBase::with_exercise_time(-1e-300, Actual365Fixed::make(), 0.0,
                                                                 VolatilityType::Normal),
                      "exercise time (-0." + std::string(299, '0') + "1) must be non-negative");
    // Zero, -0.0 and NaN are accepted here.
    for (const Real t : {0.0, -0.0, NaN}) {
        SCOPED_TRACE(t);
        const SmileSectionBase base =
            SmileSectionBase::with_exercise_time(t, Actual365Fixed::make(), 0.01, VolatilityType::Normal);
        // A section made from an exercise time has no date to report; the base shows this as an
        // empty optional, while the section's own accessor throws.
        EXPECT_FALSE(base.reference_date().has_value());
        EXPECT_EQ(base.shift(), 0.01);
        EXPECT_EQ(base.volatility_type(), VolatilityType::Normal);
    }
}

TEST(SmileSection, DefaultsReadTheBase) {
    const CountingSection s(4.0, 0.25, 0.03, VolatilityType::ShiftedLognormal, 0.02);
    EXPECT_EQ(s.exercise_time(), 4.0);
    EXPECT_EQ(s.day_counter(), Actual365Fixed::make());
    EXPECT_EQ(s.volatility_type(), VolatilityType::ShiftedLognormal);
    EXPECT_EQ(s.shift(), 0.02);
    EXPECT_EQ(s.volatility(0.5), 0.25);
    // Volatility squared times exercise time: 0.0625 * 4 = 0.25.
    EXPECT_EQ(s.variance(0.5), 0.25 * 0.25 * 4.0);
    EXPECT_CORE_ERROR((void)s.reference_date(), "reference date not available for this instance");
}

TEST(SmileSection, OptionPriceUsesTheFormulaOfItsType) {
    const Real t = 2.0;
    const CountingSection black(t, 0.3, 0.03, VolatilityType::ShiftedLognormal, 0.01);
    const CountingSection normal(t, 0.008, 0.03, VolatilityType::Normal, 0.0);
    struct Case {
        Real strike;
        OptionType type;
    };
    const Case cases[] = {{0.02, OptionType::Call}, {0.03, OptionType::Put}, {0.045, OptionType::Call}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strike);
        // The formulas take a standard deviation, not a volatility: 0.3 * sqrt(2) is about 0.424
        // here. The shift of 0.01 goes to the Black formula, while the Bachelier formula below
        // takes none.
        EXPECT_DOUBLE_EQ(black.option_price(c.strike, c.type, 0.9),
                         black_formula(c.type, c.strike, 0.03, 0.3 * std::sqrt(t), 0.9, 0.01));
        EXPECT_DOUBLE_EQ(normal.option_price(c.strike, c.type, 0.9),
                         bachelier_black_formula(c.type, c.strike, 0.03, 0.008 * std::sqrt(t), 0.9));
    }
    // The discount defaults to 1.
    EXPECT_EQ(black.option_price(0.02, OptionType::Call), black.option_price(0.02, OptionType::Call, 1.0));
}

TEST(SmileSection, OptionPriceAtMinusShiftReadsNoSmile) {
    // A NaN smile would poison any price that read it.
    const CountingSection s(1.0, NaN, 0.03, VolatilityType::ShiftedLognormal, 0.01);
    // The strike plus the shift is 0, so the call is certain to be exercised and is worth the
    // discounted shifted forward, 0.95 * (0.03 + 0.01) = 0.038, whatever the volatility.
    const Real price = s.option_price(-0.01, OptionType::Call, 0.95);
    EXPECT_EQ(s.reads, 0);
    // The 0.2 is an arbitrary standard deviation: at a shifted strike of zero it has no effect on
    // the price.
    EXPECT_EQ(price, black_formula(OptionType::Call, -0.01, 0.03, 0.2, 0.95, 0.01));
    EXPECT_NEAR(price, 0.95 * 0.04, 1e-15);
    // Anywhere else the smile is read (and the formula refuses its NaN).
    EXPECT_THROW((void)s.option_price(0.0, OptionType::Call, 0.95), CoreError);
    // The count rises although the call threw, since the smile is read before the formula rejects
    // the value.
    EXPECT_EQ(s.reads, 1);
    // A normal section has no such exception.
    const CountingSection n(1.0, 0.01, 0.03, VolatilityType::Normal, 0.01);
    (void)n.option_price(-0.01, OptionType::Call, 0.95);
    // The strike is again minus the shift, but a Bachelier price still depends on the volatility
    // there, so skipping the read would give a wrong price.
    EXPECT_EQ(n.reads, 1);
}

TEST(SmileSection, OptionPriceNeedsAnAtmLevel) {
    const auto flat = FlatSmileSection::with_exercise_time(1.0, 0.2, Actual365Fixed::make(), std::nullopt,
                                                           VolatilityType::ShiftedLognormal, 0.0);
    // The flat section was made without a level, and there is no fallback to the strike or to
    // zero.
    EXPECT_CORE_ERROR((void)flat->option_price(0.03, OptionType::Call, 1.0),
                      "smile section must provide an atm level to compute an option price");
    // Formula errors pass through.
    const CountingSection s(1.0, 0.2, 0.03, VolatilityType::ShiftedLognormal, 0.0);
    EXPECT_CORE_ERROR((void)s.option_price(0.03, OptionType::Call, 0.0), "discount (0) must be positive");
}

}  // namespace smile_section_test
}  // namespace orvane
