#include <gtest/gtest.h>

#include <memory>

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
    for (const Real t : {0.5, 0.7}) {
        SCOPED_TRACE(::testing::Message() << "t " << t);
        a = continuation;
        condition.apply_to(a, t);
        EXPECT_EQ(a, (Array{2.0, 1.0, 0.2, 0.1, 0.0}));
    }
}

TEST(FdmAmericanStepCondition, WrongLengthIsFatal) {
    const PutOnLine put;
    const FdmAmericanStepCondition condition(put.mesher, put.calculator, 0.0);
    Array a{1.0, 2.0};
    EXPECT_FATAL(condition.apply_to(a, 1.0), "inconsistent array dimensions");
}

}  // namespace
}  // namespace orvane
