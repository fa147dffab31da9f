/*
 * Checks the text and type of the errors raised by the core: a CoreError carries a message with
 * the file and line of the failed check, in a display and a debug form, while a failed ORV_ASSERT
 * throws a separate FatalError whose text is the message alone.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "core/error.hpp"
#include "support/assert.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace {

// An empty message still keeps the location prefix, and a line break is passed through unescaped.
TEST(CoreError, DisplaysLocatedMessage) {
    struct Case {
        const char* message;
        const char* shown;
    } cases[] = {
        {"m", "core/settings.cpp:241: m"},
        {"", "core/settings.cpp:241: "},
        {"a: b\nc", "core/settings.cpp:241: a: b\nc"},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        const CoreError e(c.message, "core/settings.cpp", 241);
        EXPECT_STREQ(e.what(), c.shown);
        EXPECT_EQ(to_display(e), c.shown);
        EXPECT_EQ(fmt("{}", e), c.shown);
    }
}

TEST(CoreError, DebugFormNamesTheFields) {
    const CoreError e("say \"hi\"", "core/x.cpp", 7);
    EXPECT_EQ(to_display(debug(e)), R"(CoreError { message: "say \"hi\"", file: "core/x.cpp", line: 7 })");
}

[[noreturn]] void fail_with(double value) { ORV_FAIL("strike ({}) must be finite", value); }

TEST(CoreError, MacrosLocateTheCheckWithARepositoryRelativePath) {
    // Must stay exactly two lines above ORV_REQUIRE; a line put between them breaks the
    // comparison.
    const int line = __LINE__ + 2;
    try {
        // A small double is shown in plain decimals, 0.0000001, not as 1e-07.
        ORV_REQUIRE(1 + 1 == 3, "strike ({}) must be finite", 1e-7);
        FAIL();
    } catch (const CoreError& e) {
        EXPECT_EQ(e.message(), "strike (0.0000001) must be finite");
        EXPECT_STREQ(e.file(), "tests/cpp/test_error.cpp");
        EXPECT_EQ(e.line(), static_cast<std::uint32_t>(line));
        EXPECT_EQ(std::string(e.what()), "tests/cpp/test_error.cpp:" + std::to_string(line) + ": " + e.message());
    }
    EXPECT_THROW(fail_with(1.0), CoreError);
    EXPECT_NO_THROW(ORV_REQUIRE(true, "never"));
}

TEST(FatalError, IsNotACoreError) {
    try {
        // The CoreError handler comes first so that a FatalError derived from CoreError would be
        // caught there and fail the test.
        ORV_ASSERT(false, "year {} outside valid range", 2200);
        FAIL();
    } catch (const CoreError&) {
        FAIL() << "a fatal assertion must not be a CoreError";
    } catch (const FatalError& e) {
        EXPECT_EQ(e.text(), "year 2200 outside valid range");
    }
    EXPECT_FATAL(fatal("fixed text"), "fixed text");
}

}  // namespace
}  // namespace orvane
