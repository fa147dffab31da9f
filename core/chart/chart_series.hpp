// ChartSeries, the output shape shared by every chart indicator, volatility
// estimator and the GARCH filter, and the input checks they share.
//
// An output has exactly one value per input bar. Entries before first_valid
// are warm-up placeholders holding 0.0; first_valid equals the length when no
// entry is usable. Outputs are checked against the memory budget before they
// are reserved: a length the memory cannot hold, or a reservation that fails,
// is a MemoryRefusal naming "a chart output of {} values", the bytes asked and
// the memory available.
//
// Checks run in a fixed order: the period, then every input value (warm-up
// bars included), then the arithmetic bar by bar. The long-series
// indicators honour that order without extra passes: they compute in one
// optimistic pass with every check folded into a flag and, only when some
// check failed, run the definition again step by step to report the first
// failure in order.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <utility>
#include <vector>

#include "core/error.hpp"

namespace orvane::chart {

// Leaves a new element uninitialized unless it is given a value, so that an
// output every entry of which is written is not zero-filled first.
template <class T>
struct ForOverwriteAllocator : std::allocator<T> {
    using value_type = T;
    ForOverwriteAllocator() noexcept = default;
    template <class U>
    ForOverwriteAllocator(const ForOverwriteAllocator<U>& /*other*/) noexcept {}  // NOLINT: allocator rebinding
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        if constexpr (sizeof...(Args) == 0)
            ::new (static_cast<void*>(p)) U;
        else
            ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};
template <class T, class U>
constexpr bool operator==(const ForOverwriteAllocator<T>&, const ForOverwriteAllocator<U>&) noexcept {
    return true;
}

// Element-wise equality with a vector of the default allocator.
template <class T>
[[nodiscard]] bool operator==(const std::vector<T, ForOverwriteAllocator<T>>& a, const std::vector<T>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

// The values of a chart output.
using ChartValues = std::vector<double, ForOverwriteAllocator<double>>;

struct ChartSeries {
    ChartValues values;
    std::size_t first_valid = 0;

    // `len` zeros with first_valid clamped to len.
    [[nodiscard]] static ChartSeries zeroed(std::size_t len, std::size_t first_valid);
};

// `n` zeros, checked and reserved fallibly (MemoryRefusal). Every
// chart output buffer comes from here. Instantiated for double and int8_t.
template <class T>
[[nodiscard]] std::vector<T, ForOverwriteAllocator<T>> output_buffer(std::size_t n);
// As output_buffer, without the zeros: for an output whose every entry,
// warm-up placeholders included, the caller writes before handing it out.
[[nodiscard]] ChartValues output_buffer_for_overwrite(std::size_t n);

// An output buffer that an optimistic pass reserves before its inputs are
// checked: when the reservation fails, `check` runs first, so that a bad
// input is still reported ahead of the allocation failure.
template <class Check>
[[nodiscard]] ChartValues output_buffer_checked(std::size_t n, Check&& check) {
    try {
        return output_buffer<double>(n);
    } catch (const std::bad_alloc&) {
        check();
        throw;
    }
}

// As output_buffer_checked, without the zeros (see output_buffer_for_overwrite).
template <class Check>
[[nodiscard]] ChartValues output_buffer_for_overwrite_checked(std::size_t n, Check&& check) {
    try {
        return output_buffer_for_overwrite(n);
    } catch (const std::bad_alloc&) {
        check();
        throw;
    }
}

// a + b - 1 for first-valid indices, saturating at the largest index.
[[nodiscard]] constexpr std::size_t saturating_end(std::size_t a, std::size_t b) noexcept {
    // b >= 1 at every caller
    const std::size_t tail = b - 1;
    return a > SIZE_MAX - tail ? SIZE_MAX : a + tail;
}

// "chart period must be positive" for period 0.
void check_period(std::size_t period);
// The first NaN or infinite close fails with "nonfinite close at index {}".
void check_close(std::span<const double> close);
// "chart high/low/close lengths differ" unless the three lengths agree.
void check_hlc_lengths(std::span<const double> high, std::span<const double> low, std::span<const double> close);
// Whether a bar surely passes check_hlc (finite, low <= close <= high); false
// also for a valid bar whose range overflows.
[[nodiscard]] inline bool valid_bar(double high, double low, double close) noexcept {
    // NaN fails the comparisons; with them passing, an infinite high or low
    // makes the range infinite. A finite range that overflows is refused
    // too: the caller then runs the exact checks.
    return low <= close && close <= high && std::isfinite(high - low) && std::isfinite(close);
}
// Equal lengths, then per bar: finite high, low, close (in that order), then
// low <= close <= high.
void check_hlc(std::span<const double> high, std::span<const double> low, std::span<const double> close);
// Equal lengths, every close finite, then every volume finite and not below
// zero (-0.0 passes).
void check_volume(std::span<const double> close, std::span<const double> volume);

}  // namespace orvane::chart
