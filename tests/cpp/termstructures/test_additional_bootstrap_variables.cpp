/*
 * Checks how SimpleQuoteVariables exposes quotes as extra unknowns of a bootstrap. A quote with a
 * lower bound is solved for as log(value - bound), and one without a bound as its plain value.
 * initialize returns the starting point and update writes a trial point back into the shared
 * quotes, whose observers hear real changes.
 */
#include "core/termstructures/additional_bootstrap_variables.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "tests/cpp/termstructures/term_structure_test_helpers.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane::additional_bootstrap_variables_test {

using termstructure_testing::Watch;
using Quotes = std::vector<std::shared_ptr<SimpleQuote>>;
using V = std::vector<Real>;

Quotes three() { return {SimpleQuote::make(0.1), SimpleQuote::make(0.2), SimpleQuote::make(0.3)}; }

TEST(SimpleQuoteVariables, RefusesMoreGuessesOrBoundsThanQuotes) {
    // Both lists are too long here, and the guesses are reported first.
    EXPECT_CORE_ERROR(SimpleQuoteVariables(three(), V(4, 0.0), V(4, 0.0)), "too many initialGuesses (4) for 3 quotes");
    EXPECT_CORE_ERROR(SimpleQuoteVariables(three(), V(3, 0.0), V(5, 0.0)), "too many lowerBounds (5) for 3 quotes");
    EXPECT_NO_THROW(SimpleQuoteVariables(three(), V(3, 1.0), V(3, 0.0)));
}

TEST(SimpleQuoteVariables, StartsFromTheGuessesOrFromTheQuotes) {
    const Quotes quotes = three();
    SimpleQuoteVariables variables(quotes, {0.05, 0.07}, {0.01});
    // The count starts after construction, so it covers the initialize calls alone: 0.3 to 0
    // notifies once, and the later start from valid data writes nothing.
    Watch third(quotes[2]->observable());
    // no valid data: the quotes move to their guesses, a missing guess to 0
    EXPECT_EQ(variables.initialize(false), (V{std::log(0.05 - 0.01), 0.07, 0.0}));
    EXPECT_EQ(quotes[0]->value(), 0.05);
    EXPECT_EQ(quotes[2]->value(), 0.0);
    EXPECT_EQ(third.count(), 1);
    // valid data: the quotes as they are
    quotes[0]->set_value(0.03);
    EXPECT_EQ(variables.initialize(true), (V{std::log(0.03 - 0.01), 0.07, 0.0}));
    EXPECT_EQ(third.count(), 1);

    const auto unset = SimpleQuote::make();
    // A quote without a value cannot be a starting point, but starting from guesses gives it one,
    // the default 0.
    SimpleQuoteVariables invalid({unset}, {}, {});
    EXPECT_CORE_ERROR((void)invalid.initialize(true), "invalid SimpleQuote");
    EXPECT_EQ(invalid.initialize(false), (V{0.0}));
}

TEST(SimpleQuoteVariables, UpdatesMapBackAboveTheBounds) {
    const Quotes quotes = three();
    SimpleQuoteVariables variables(quotes, {}, {-0.01});
    // The exponential is positive for each x, so even -15, which adds about 3e-7, stays above the
    // bound of -0.01.
    for (const Real x : {-15.0, -3.0, 0.0, 2.0}) {
        variables.update(V{x});
        EXPECT_EQ(quotes[0]->value(), std::exp(x) + -0.01);
        EXPECT_GT(quotes[0]->value(), -0.01);
    }
    // fewer values than quotes: the rest keep theirs, and unchanged values do not notify
    Watch second(quotes[1]->observable());
    // The first quote moves to exp(0) - 0.01 = 0.99, while the second is given the 0.2 it already
    // holds.
    variables.update(V{0.0, 0.2});
    EXPECT_EQ(second.count(), 0);
    EXPECT_EQ(quotes[2]->value(), 0.3);
    EXPECT_CORE_ERROR(variables.update(V{0.0, 0.0, 0.0, 0.0}), "trial point of size 4 for 3 quotes");
}

}  // namespace orvane::additional_bootstrap_variables_test
