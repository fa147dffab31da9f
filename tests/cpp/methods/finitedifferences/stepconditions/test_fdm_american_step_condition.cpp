/*
 * Pins down when and where an American exercise condition changes grid values. The tests place a
 * payoff calculator on a five-point mesh, hand the condition an array of continuation values and a
 * time, and compare the array it changed in place. Arithmetic on the chosen numbers is exact, so
 * the comparisons need no tolerance.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "core/instruments/payoffs.hpp"
#include "core/methods/finitedifferences/meshers/fdm_mesher_composite.hpp"
#include "core/methods/finitedifferences/meshers/uniform_1d_mesher.hpp"
#include "core/methods/finitedifferences/stepconditions/fdm_american_step_condition.hpp"
#include "core/methods/finitedifferences/utilities/fdm_inner_value_calculator.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace {

// A put struck at 2 on the levels 0, 1, 2, 3, 4.
struct PutOnLine {
    // Declared before the calculator: members initialise in declaration order, and the
    // calculator's initialiser reads this pointer.
    std::shared_ptr<const FdmMesher> mesher =
        std::make_shared<const FdmMesherComposite>(uniform_1d_mesher(5, 0.0, 4.0));
    std::shared_ptr<const FdmInnerValueCalculator> calculator = std::make_shared<const FdmCellAveragingInnerValue>(
        std::make_shared<const PlainVanillaPayoff>(OptionType::Put, 2.0), mesher, 0, false);
};

TEST(FdmAmericanStepCondition, ExercisesFromItsStartTimeOn) {
    const PutOnLine put;
    const FdmAmericanStepCondition condition(put.mesher, put.calculator, 0.5);
    const Array continuation{1.5, 0.5, 0.2, 0.1, 0.0};

    Array a = continuation;
    condition.apply_to(a, 0.4);
    EXPECT_EQ(a, continuation);
    // The start time 0.5 is itself in the loop, so the start is inclusive. The put pays 2, 1, 0,
    // 0, 0 on the levels: 1.5 rises to 2.0 and 0.5 to 1.0, while the other three already hold at
    // least the payoff.
    for (const Real t : {0.5, 0.7}) {
        SCOPED_TRACE(::testing::Message() << "t " << t);
        a = continuation;
        condition.apply_to(a, t);
        EXPECT_EQ(a, (Array{2.0, 1.0, 0.2, 0.1, 0.0}));
    }
}

// Fixed exercise values per point, through the calculator's one-point form
// only, at whatever time.
class FixedValues final : public FdmInnerValueCalculator {
public:
    explicit FixedValues(std::vector<Real> values) : values_(std::move(values)) {}
    [[nodiscard]] Real inner_value(const FdmLinearOpIterator& item, Real /*t*/) const override {
        // The list needs one entry per mesh point, as the point's index is used unchecked.
        return values_[item.index()];
    }
    [[nodiscard]] Real avg_inner_value(const FdmLinearOpIterator& item, Real t) const override {
        return inner_value(item, t);
    }

private:
    std::vector<Real> values_;
};

// A value is replaced only where the exercise value compares greater: a NaN
// on either side keeps the grid value, and so does an equal zero of the
// other sign.
TEST(FdmAmericanStepCondition, ReplacesOnlyWhereTheExerciseValueComparesGreater) {
    constexpr Real nan = std::numeric_limits<Real>::quiet_NaN();
    const auto mesher = std::make_shared<const FdmMesherComposite>(uniform_1d_mesher(5, 0.0, 4.0));
    const FdmAmericanStepCondition condition(
        mesher, std::make_shared<const FixedValues>(std::vector<Real>{2.0, nan, 0.0, 1.0, 3.0}), 0.0);
    Array a{1.0, 1.0, -0.0, nan, 3.0};
    condition.apply_to(a, 0.5);
    EXPECT_EQ(a[0], 2.0);
    EXPECT_EQ(a[1], 1.0);
    // An equality check could not tell -0.0 from 0.0, so the sign bit shows that the grid value
    // stayed.
    EXPECT_TRUE(std::signbit(a[2]));
    EXPECT_TRUE(std::isnan(a[3]));
    EXPECT_EQ(a[4], 3.0);
}

TEST(FdmAmericanStepCondition, WrongLengthIsFatal) {
    const PutOnLine put;
    const FdmAmericanStepCondition condition(put.mesher, put.calculator, 0.0);
    // Two values against a mesh of five points.
    Array a{1.0, 2.0};
    EXPECT_FATAL(condition.apply_to(a, 1.0), "inconsistent array dimensions");
}

}  // namespace
}  // namespace orvane
