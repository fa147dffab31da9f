// Shared helpers for the C++ tests.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "core/interrupt.hpp"
#include "support/fatal.hpp"

namespace orvane::testing {

// The message of a CoreError must equal `expected`, and `check_file` (a
// callable taking the error's file as a std::string_view) holds of its file.
#define EXPECT_CORE_ERROR_WHERE(statement, expected, check_file)                 \
    do {                                                                        \
        try {                                                                   \
            statement;                                                          \
            ADD_FAILURE() << "expected CoreError \"" << (expected) << "\"";    \
        } catch (const ::orvane::CoreError& e_) {                               \
            EXPECT_EQ(e_.message(), std::string(expected));                     \
            (check_file)(std::string_view(e_.file()));                          \
        }                                                                       \
    } while (false)

// The message of a CoreError after its "file:line: " prefix must equal
// `expected`, located in the core.
#define EXPECT_CORE_ERROR(statement, expected) \
    EXPECT_CORE_ERROR_WHERE(statement, expected, \
                            [](std::string_view file_) { EXPECT_EQ(file_.substr(0, 5), "core/") << file_; })

// As EXPECT_CORE_ERROR, located in `source` (as __FILE__ gives it, e.g.
// "core/cashflows/cash_flows.cpp").
#define EXPECT_CORE_ERROR_IN(statement, source, expected) \
    EXPECT_CORE_ERROR_WHERE(statement, expected, \
                            [&](std::string_view file_) { EXPECT_EQ(file_, std::string_view(source)); })

// A CoreError with exactly this message, wherever it was raised (test
// doubles raise theirs in tests/).
#define EXPECT_ERROR_MESSAGE(statement, expected) EXPECT_CORE_ERROR_WHERE(statement, expected, [](std::string_view) {})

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

// While it lives, the interrupt hook counts its polls and throws Interrupted
// at poll `interrupt_at` (0: at none). The hook is a plain function, so its
// state is the class's.
class InterruptingHook {
public:
    struct Interrupted {};
    InterruptingHook() {
        restart(0);
        set_interrupt_hook([] {
            if (++polls == interrupt_at) throw Interrupted{};
        });
    }
    ~InterruptingHook() { set_interrupt_hook(nullptr); }
    InterruptingHook(const InterruptingHook&) = delete;
    InterruptingHook& operator=(const InterruptingHook&) = delete;
    // Counts the polls afresh, interrupting at poll `at` (0: at none).
    void restart(std::size_t at) noexcept {
        polls = 0;
        interrupt_at = at;
    }

    inline static std::size_t polls = 0;
    inline static std::size_t interrupt_at = 0;
};

}  // namespace orvane::testing
