// The failure kinds of the least-squares kernels and their value-or-failure result.
#pragma once

#include <cstdint>
#include <utility>
#include <variant>

#include "support/assert.hpp"

namespace orvane::opt::lsq {

// No text and no partial result: the caller decides what a failure means.
enum class LsqError : std::uint8_t {
    IterationLimit,  // nnls accepted more than 3n columns into its passive set
    Incompatible,    // the inequality constraints admit no solution
    RankDeficient,   // E of lsi without full column rank, or C of lsei without full row rank
};

template <class T>
class [[nodiscard]] LsqResult {
public:
    LsqResult(T value) : v_(std::move(value)) {}     // NOLINT: implicit on purpose
    LsqResult(LsqError error) : v_(error) {}         // NOLINT: implicit on purpose

    [[nodiscard]] bool ok() const noexcept { return v_.index() == 0; }
    [[nodiscard]] LsqError error() const {
        ORV_ASSERT(!ok(), "least-squares result holds a value, not an error");
        return std::get<1>(v_);
    }
    [[nodiscard]] T& value() & {
        ORV_ASSERT(ok(), "least-squares result holds an error, not a value");
        return std::get<0>(v_);
    }
    [[nodiscard]] const T& value() const& {
        ORV_ASSERT(ok(), "least-squares result holds an error, not a value");
        return std::get<0>(v_);
    }

private:
    std::variant<T, LsqError> v_;
};

}  // namespace orvane::opt::lsq
