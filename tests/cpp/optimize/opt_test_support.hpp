// Shared helpers for the optimizer library's tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "optimize/error.hpp"

// The statement must throw InvalidInput of this kind with exactly this text.
#define EXPECT_INVALID(statement, expected_kind, expected_text)                         \
    do {                                                                                \
        try {                                                                           \
            statement;                                                                  \
            ADD_FAILURE() << "expected InvalidInput \"" << (expected_text) << "\"";     \
        } catch (const ::orvane::opt::InvalidInput& e_) {                               \
            EXPECT_EQ(e_.kind(), (expected_kind));                                      \
            EXPECT_EQ(e_.message(), std::string(expected_text));                        \
        }                                                                               \
    } while (false)
