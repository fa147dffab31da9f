/*
 * Checks that a Bermudan condition exercises at its listed times and leaves the array untouched at
 * others, even those one floating-point step away. A single table drives the cases, each starting
 * from a fresh copy of the continuation values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/instruments/payoffs.hpp"
#include "core/methods/finitedifferences/meshers/fdm_mesher_composite.hpp"
#include "core/methods/finitedifferences/meshers/uniform_1d_mesher.hpp"
#include "core/methods/finitedifferences/stepconditions/fdm_bermudan_step_condition.hpp"
#include "core/methods/finitedifferences/utilities/fdm_inner_value_calculator.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace {

TEST(FdmBermudanStepCondition, ExercisesAtItsTimesExactly) {
    const auto mesher = std::make_shared<const FdmMesherComposite>(uniform_1d_mesher(5, 0.0, 4.0));
    const auto calculator = std::make_shared<const FdmCellAveragingInnerValue>(
        std::make_shared<const PlainVanillaPayoff>(OptionType::Call, 2.0), mesher, 0, false);
    const FdmBermudanStepCondition condition({0.25, 0.5}, mesher, calculator);
    // The call pays 0, 0, 0, 1, 2 on the levels, so exercise lifts 0.9 to 1.0 and keeps 2.5, which
    // is already above 2.
    const Array continuation{0.0, 0.1, 0.3, 0.9, 2.5};
    const Array exercised{0.0, 0.1, 0.3, 1.0, 2.5};

    struct Case {
        Real t;
        bool exercises;
    };
    const Case cases[] = {{0.25, true},
                          {0.5, true},
                          {std::nextafter(0.5, 1.0), false},
                          {std::nextafter(0.5, 0.0), false},
                          {std::nextafter(0.25, 0.0), false},
                          {0.0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "t " << c.t);
        Array a = continuation;
        condition.apply_to(a, c.t);
        EXPECT_EQ(a, c.exercises ? exercised : continuation);
    }
    // The time is an exercise time, so the short array arrives when its values would be compared.
    Array wrong{1.0};
    EXPECT_FATAL(condition.apply_to(wrong, 0.25), "inconsistent array dimensions");
}

}  // namespace
}  // namespace orvane
