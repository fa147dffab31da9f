/*
 * Checks that the Vasicek model keeps its initial rate apart from four ordered parameters, and
 * refuses a speed or volatility that is not positive.
 */
#include "core/models/shortrate/vasicek.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cpp/test_support.hpp"

namespace orvane::vasicek_test {

TEST(Vasicek, HoldsFourConstantParametersInOrder) {
    // The initial rate is the first argument but not one of the stored parameters, so params() has
    // four values for five arguments.
    const Vasicek model = Vasicek::make(0.03, 0.1, 0.0, 0.01, 0.0);
    EXPECT_EQ(model.store().params().values(), (std::vector<Real>{0.1, 0.0, 0.01, 0.0}));
    EXPECT_EQ(model.r0(), 0.03);
    EXPECT_EQ(model.a(), 0.1);
    EXPECT_EQ(model.b(), 0.0);
    EXPECT_EQ(model.sigma(), 0.01);
    EXPECT_EQ(model.lambda(), 0.0);
    // a and sigma positive, b and lambda free
    EXPECT_TRUE(model.store().constraint()->test(Array{0.1, -5.0, 0.01, -2.0}));
    EXPECT_FALSE(model.store().constraint()->test(Array{0.0, 0.0, 0.01, 0.0}));
    EXPECT_FALSE(model.store().constraint()->test(Array{0.1, 0.0, -0.01, 0.0}));
}

TEST(Vasicek, RefusesNonPositiveSpeedBeforeVolatility) {
    struct Case {
        Real a;
        Real b;
        Real sigma;
        Real lambda;
        const char* message;
    };
    const Case cases[] = {
        {0.0, 0.03, 0.01, 0.0, "0: invalid value"},
        {0.1, 0.03, -0.01, 0.0, "-0.01: invalid value"},
        {-0.1, -1.0, -0.01, 7.0, "-0.1: invalid value"},  // a first
        {0.1, 0.0, 0.0, 0.0, "0: invalid value"},
    };
    for (const Case& c : cases) {
        // Two rows share the message "0: invalid value", so the trace prints both inputs to tell
        // whether speed or volatility was refused.
        SCOPED_TRACE(::testing::Message() << "a " << c.a << " sigma " << c.sigma);
        EXPECT_CORE_ERROR((void)Vasicek::make(0.03, c.a, c.b, c.sigma, c.lambda), c.message);
    }
}

}  // namespace orvane::vasicek_test
