// ORV_ASSERT: a fatal assertion with a fixed (or formatted) text.
#pragma once

#include "support/fatal.hpp"
#include "support/format.hpp"

// ORV_ASSERT(cond, "fixed text") or ORV_ASSERT(cond, "text {}", args...)
#define ORV_ASSERT(cond, ...)                                  \
    do {                                                       \
        if (!(cond)) [[unlikely]]                              \
            ::orvane::fatal(::orvane::fmt(__VA_ARGS__));       \
    } while (false)
