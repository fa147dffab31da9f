/*
 * Checks which option records the bootstrap accepts and which refusal it gives for the others. A
 * table of records, built by editing a default one, goes through both validate() and
 * IterativeBootstrap::with_options, so the two must agree on outcome and message. Rows with two
 * faults pin the order in which faults are reported. A second test reads an accepted record back
 * through options().
 */
#include "core/termstructures/iterative_bootstrap_options.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "core/termstructures/iterative_bootstrap.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane::iterative_bootstrap_options_test {

constexpr Real INF = std::numeric_limits<Real>::infinity();
constexpr Real NaN = std::numeric_limits<Real>::quiet_NaN();
// Fields that are checked together share one message: LIMITS stands for max_attempts,
// dont_throw_steps and max_evaluations alike.
const std::string ACCURACY = "bootstrap accuracy must be finite and positive";
const std::string BOUNDS = "bootstrap bounds must be finite";
const std::string WIDTH = "bootstrap minimum must be below maximum with finite width";
const std::string LIMITS = "bootstrap attempt, fallback step, and evaluation limits must be positive";
const std::string FACTORS = "bootstrap widening factors must be finite and at least one";

// Starts from a default record, so a row's outcome depends on the defaults and the fields its
// callable sets.
IterativeBootstrapOptions with(auto change) {
    IterativeBootstrapOptions o;
    change(o);
    return o;
}

TEST(IterativeBootstrapOptions, ValidateChecksInOrder) {
    struct Case {
        const char* name;
        IterativeBootstrapOptions options;
        std::string message;  // empty: valid
    };
    // Edge values, as doubles: -0.0 equals zero and is refused, while 5e-324 is still above zero
    // and passes. The width 1e308 - (-1e308) overflows to infinity although both bounds are
    // finite, so it fails on WIDTH, not BOUNDS.
    const Case cases[] = {
        {"defaults", {}, ""},
        {"accuracy 0", with([](auto& o) { o.accuracy = 0.0; }), ACCURACY},
        {"accuracy -0", with([](auto& o) { o.accuracy = -0.0; }), ACCURACY},
        {"accuracy NaN", with([](auto& o) { o.accuracy = NaN; }), ACCURACY},
        {"accuracy inf", with([](auto& o) { o.accuracy = INF; }), ACCURACY},
        {"accuracy subnormal", with([](auto& o) { o.accuracy = 5e-324; }), ""},
        {"min alone", with([](auto& o) { o.min_value = 0.5; }), ""},
        {"max infinite", with([](auto& o) { o.max_value = INF; }), BOUNDS},
        {"min NaN", with([](auto& o) { o.min_value = NaN; }), BOUNDS},
        {"equal bounds", with([](auto& o) { o.min_value = 0.5; o.max_value = 0.5; }), WIDTH},
        {"overflowing width", with([](auto& o) { o.min_value = -1e308; o.max_value = 1e308; }), WIDTH},
        {"no attempts", with([](auto& o) { o.max_attempts = 0; }), LIMITS},
        {"no fallback steps", with([](auto& o) { o.dont_throw_steps = 0; }), LIMITS},
        {"no evaluations", with([](auto& o) { o.max_evaluations = 0; }), LIMITS},
        {"min factor 1", with([](auto& o) { o.min_factor = 1.0; }), ""},
        {"max factor 0.5", with([](auto& o) { o.max_factor = 0.5; }), FACTORS},
        {"min factor NaN", with([](auto& o) { o.min_factor = NaN; }), FACTORS},
        {"max factor inf", with([](auto& o) { o.max_factor = INF; }), FACTORS},
        {"accuracy before limits", with([](auto& o) { o.accuracy = -1.0; o.max_attempts = 0; }), ACCURACY},
        {"bounds before factors", with([](auto& o) { o.max_value = NaN; o.max_factor = 0.0; }), BOUNDS},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The expected message selects the branch, so a row left without one asserts that its
        // record is valid.
        if (c.message.empty()) {
            EXPECT_NO_THROW(c.options.validate());
            EXPECT_NO_THROW((void)IterativeBootstrap::with_options(c.options));
        } else {
            EXPECT_CORE_ERROR(c.options.validate(), c.message);
            // The factory has to refuse with the same text as validate(), or a bad record could
            // reach a solve.
            EXPECT_CORE_ERROR((void)IterativeBootstrap::with_options(c.options), c.message);
        }
    }
}

TEST(IterativeBootstrapOptions, AValidRecordIsKeptUnchanged) {
    auto o = with([](auto& r) {
        r.accuracy = 1e-10;
        r.min_value = 0.1;
        r.max_attempts = 3;
        r.dont_throw = true;
    });
    const auto b = IterativeBootstrap::with_options(o);
    // Exact comparison is right here: the values are stored and read back with no arithmetic
    // between.
    EXPECT_EQ(b.options().accuracy, 1e-10);
    EXPECT_EQ(b.options().min_value, 0.1);
    // A bound that was not given has to stay empty rather than be filled in beside min_value.
    EXPECT_FALSE(b.options().max_value);
    EXPECT_EQ(b.options().max_attempts, 3U);
    EXPECT_TRUE(b.options().dont_throw);
    // A bootstrap made without options carries the default record.
    EXPECT_EQ(IterativeBootstrap().options().max_evaluations, 100U);
}

}  // namespace orvane::iterative_bootstrap_options_test
