// Shared helpers for the C++ tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "core/error.hpp"
#include "support/fatal.hpp"

namespace orvane::testing {

// The message of a CoreError after its "file:line: " prefix must equal `expected`.
#define EXPECT_CORE_ERROR(statement, expected)                                          \
    do {                                                                                \
        try {                                                                           \
            statement;                                                                  \
            ADD_FAILURE() << "expected CoreError \"" << (expected) << "\"";            \
        } catch (const ::orvane::CoreError& e_) {                                       \
            EXPECT_EQ(e_.message(), std::string(expected));                             \
            EXPECT_EQ(std::string_view(e_.file()).substr(0, 5), "core/") << e_.file();  \
        }                                                                               \
    } while (false)

// A fatal assertion with exactly this text.
#define EXPECT_FATAL(statement, expected)                                  \
    do {                                                                   \
        try {                                                              \
            statement;                                                     \
            ADD_FAILURE() << "expected FatalError \"" << (expected) << "\""; \
        } catch (const ::orvane::FatalError& e_) {                         \
            EXPECT_EQ(e_.text(), std::string(expected));                   \
        }                                                                  \
    } while (false)

}  // namespace orvane::testing
