/*
 * Checks how a parameter gives its value at a time and how the table behind a custom parameter is
 * filled and read. A parameter answers according to its kind: zero when undefined, one number at
 * any of the tested times when constant, and a lookup in a shared table when custom. The table is
 * then exercised alone through set, value and reset. A lookup needs its exact time to have been
 * set first, and otherwise raises an error.
 */
#include "core/models/parameter.hpp"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include <limits>
#include <memory>

#include "tests/cpp/test_support.hpp"

namespace orvane::parameter_test {

TEST(Parameter, ValueAtATimeFollowsTheKind) {
    const Parameter undefined;
    EXPECT_EQ(undefined.kind(), ParameterImpl::Undefined);
    EXPECT_EQ(undefined.size(), 0u);
    // Even an undefined parameter has a constraint object to call, and that constraint accepts a
    // NaN entry.
    EXPECT_TRUE(undefined.constraint()->test(Array{-1e300, std::numeric_limits<Real>::quiet_NaN()}));
    EXPECT_EQ(undefined.value(3.0), 0.0);

    const Parameter constant = ConstantParameter::make(0.04, std::make_shared<PositiveConstraint>());
    EXPECT_EQ(constant.kind(), ParameterImpl::Constant);
    EXPECT_EQ(constant.values(), (Array{0.04}));
    EXPECT_EQ(constant.value(0.0), 0.04);
    EXPECT_EQ(constant.value(30.0), 0.04);

    const auto table = std::make_shared<NumericalImpl>();
    table->set(0.5, 0.01);
    table->set(1.0, 0.02);
    // The array of own values is empty, so the numbers read below can come only from the table.
    const Parameter custom = Parameter::custom(Array(), std::make_shared<NoConstraint>(), table);
    EXPECT_EQ(custom.kind(), ParameterImpl::Custom);
    EXPECT_EQ(custom.value(1.0), 0.02);
    table->set(2.0, 0.03);  // the parameter reads the shared table as it is now
    EXPECT_EQ(custom.value(2.0), 0.03);
}

TEST(Parameter, ConstantRefusedByItsConstraintNamesTheValue) {
    struct Case {
        Real value;
        const char* message;
    };
    // An empty message marks a row whose value must be accepted. The -0.0 row shows that the sign
    // of zero survives into the text.
    const Case cases[] = {
        {-0.5, "-0.5: invalid value"},
        {0.0, "0: invalid value"},
        {-0.0, "-0: invalid value"},
        {std::numeric_limits<Real>::quiet_NaN(), "NaN: invalid value"},
        {1e-7, ""},  // accepted
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        if (*c.message == '\0') {
            EXPECT_EQ(ConstantParameter::make(c.value, std::make_shared<PositiveConstraint>()).value(0.0), c.value);
        } else {
            EXPECT_CORE_ERROR((void)ConstantParameter::make(c.value, std::make_shared<PositiveConstraint>()),
                              c.message);
        }
    }
}

TEST(NumericalImpl, ReadsExactTimesOnly) {
    NumericalImpl table;
    table.set(0.25, 1.5);
    table.set(0.5, 2.5);
    EXPECT_EQ(table.value(0.25), 1.5);
    EXPECT_EQ(table.value(0.5), 2.5);
    // Doubles just above 0.25 are about 5.6e-17 apart, so adding 1e-16 gives a different number,
    // and a lookup with any wider tolerance would wrongly find 1.5.
    EXPECT_CORE_ERROR((void)table.value(0.25 + 1e-16), "fitting parameter not set!");
    EXPECT_CORE_ERROR((void)table.value(0.75), "fitting parameter not set!");
    table.reset();
    EXPECT_EQ(table.size(), 0u);
    EXPECT_CORE_ERROR((void)table.value(0.25), "fitting parameter not set!");
}

TEST(NumericalImpl, AnswersTheFirstPairOfATimeInAnyAppendOrder) {
    struct Case {
        const char* name;
        std::vector<std::pair<Real, Real>> pairs;
        Real t;
        Real expected;
    };
    const Case cases[] = {
        {"ascending, repeated queries", {{0.0, 1.0}, {0.5, 2.0}, {1.0, 3.0}}, 0.5, 2.0},
        {"descending", {{1.0, 3.0}, {0.5, 2.0}, {0.0, 1.0}}, 0.0, 1.0},
        {"a time appended twice", {{0.0, 1.0}, {0.5, 2.0}, {0.5, 9.0}, {1.0, 3.0}}, 0.5, 2.0},
        {"back and forth", {{0.0, 1.0}, {1.0, 3.0}, {0.5, 2.0}}, 1.0, 3.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NumericalImpl table;
        for (const auto& [t, v] : c.pairs) table.set(t, v);
        // Asking three times shows that a lookup does not disturb the answer of the next one.
        for (int repeat = 0; repeat < 3; ++repeat) EXPECT_EQ(table.value(c.t), c.expected);
        for (const auto& [t, v] : c.pairs) {
            // Pairs at the queried time are skipped because a repeated time may hold another
            // value, such as 9.0 at 0.5. The other times carry values different from the expected
            // one, so a mix-up of times would show.
            if (t != c.t) {
                EXPECT_NE(table.value(t), c.expected);
            }
        }
    }
    // after a reset the table is ascending again
    NumericalImpl table;
    table.set(1.0, 3.0);
    table.set(0.0, 1.0);
    // The pairs go in descending order before the reset and ascending after it, with new values,
    // so neither old values nor the old order may linger.
    table.reset();
    table.set(0.0, 5.0);
    table.set(1.0, 6.0);
    EXPECT_EQ(table.value(1.0), 6.0);
    EXPECT_EQ(table.value(0.0), 5.0);
}

}  // namespace orvane::parameter_test
