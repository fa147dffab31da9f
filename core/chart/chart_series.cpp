/*
 * Reserves the buffers that chart indicators write into and validates the bars they read. Each
 * buffer request passes through one helper, which consults the memory budget first and turns a
 * failed reservation into the same kind of refusal. The input checks share one scheme: a cheap
 * flag per block of values, then an ordered walk of a block whose flag is set, so the error names
 * the first bad bar. Nothing is kept between calls.
 */
#include "core/chart/chart_series.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <new>
#include <stdexcept>
#include <string>

#include "core/error.hpp"
#include "core/memory_budget.hpp"
#include "support/format.hpp"
#include "support/huge_pages.hpp"

namespace orvane::chart {

namespace {

template <class T>
std::vector<T, ForOverwriteAllocator<T>> reserved(std::size_t n, bool zeros) {
    // a series is one value per bar: the input's length is the caller's size
    const std::size_t bytes = saturating_mul(n, sizeof(T));
    const std::string purpose = fmt("a chart output of {} values", n);
    require_memory(bytes, purpose);
    try {
        std::vector<T, ForOverwriteAllocator<T>> out;
        out.reserve(n);
        // The advice comes after the reserve, when the address is known, and before the resize,
        // which for zeroed buffers is the first write to the memory.
        advise_huge_pages(out.data(), n * sizeof(T));
        // Either resize stays within the reserved capacity, so the buffer does not move. Without a
        // value, the allocator default-initializes each double and leaves it indeterminate until
        // the caller writes it.
        if (zeros)
            out.resize(n, T{});
        else
            out.resize(n);
        return out;
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    // Reached only when a catch above swallowed the failure: length_error for an n beyond the
    // vector's max_size, bad_alloc when the allocation itself failed.
    throw MemoryRefusal(bytes, memory_budget_bytes(), purpose);
}

}  // namespace

template <class T>
std::vector<T, ForOverwriteAllocator<T>> output_buffer(std::size_t n) {
    return reserved<T>(n, true);
}

// The template body lives in this source file, so another element type needs its own instantiation
// here or it will not link.
template ChartValues output_buffer<double>(std::size_t);
template std::vector<std::int8_t, ForOverwriteAllocator<std::int8_t>> output_buffer<std::int8_t>(std::size_t);

ChartValues output_buffer_for_overwrite(std::size_t n) { return reserved<double>(n, false); }

ChartSeries ChartSeries::zeroed(std::size_t len, std::size_t first_valid) {
    return ChartSeries{output_buffer<double>(len), std::min(first_valid, len)};
}

// Callers go on to compute period - 1 in an unsigned type, which for 0 would wrap to the largest
// index.
void check_period(std::size_t period) { ORV_REQUIRE(period > 0, "chart period must be positive"); }

namespace checks_detail {

// Inputs are scanned in blocks with branch-free tests that the compiler
// vectorizes; a block that fails is walked again bar by bar for the exact
// first failure.
constexpr std::size_t BLOCK = 64;

// A double whose exponent bits are all ones is an infinity or a NaN, so one mask and compare
// catches both, whatever the sign.
inline bool nonfinite(double x) noexcept {
    return (std::bit_cast<std::uint64_t>(x) & 0x7ff0000000000000ULL) == 0x7ff0000000000000ULL;
}

bool all_finite(const double* x, std::size_t n) noexcept {
    bool bad = false;
    for (std::size_t k = 0; k < n; ++k) bad |= nonfinite(x[k]);
    return !bad;
}

bool all_valid_bars(const double* h, const double* l, const double* c, std::size_t n) noexcept {
    bool bad = false;
    // NaN fails both comparisons; infinities are caught by the bit test
    for (std::size_t k = 0; k < n; ++k)
        bad |= nonfinite(h[k]) | nonfinite(l[k]) | nonfinite(c[k]) | !(l[k] <= c[k]) | !(c[k] <= h[k]);
    return !bad;
}

}  // namespace checks_detail

void check_close(std::span<const double> close) {
    namespace d = checks_detail;
    for (std::size_t from = 0; from < close.size(); from += d::BLOCK) {
        // The last block may be short: 150 closes are scanned as 64, 64 and 22.
        const std::size_t len = std::min(d::BLOCK, close.size() - from);
        if (d::all_finite(close.data() + from, len)) [[likely]]
            continue;
        for (std::size_t i = from; i < from + len; ++i)
            ORV_REQUIRE(std::isfinite(close[i]), "nonfinite close at index {}", i);
    }
}

void check_hlc_lengths(std::span<const double> high, std::span<const double> low, std::span<const double> close) {
    ORV_REQUIRE(high.size() == low.size() && low.size() == close.size(), "chart high/low/close lengths differ");
}

void check_hlc(std::span<const double> high, std::span<const double> low, std::span<const double> close) {
    namespace d = checks_detail;
    check_hlc_lengths(high, low, close);
    for (std::size_t from = 0; from < close.size(); from += d::BLOCK) {
        const std::size_t len = std::min(d::BLOCK, close.size() - from);
        if (d::all_valid_bars(high.data() + from, low.data() + from, close.data() + from, len)) [[likely]]
            continue;
        // Bars are judged one at a time, so a misordered bar 3 is reported ahead of a NaN in bar
        // 5.
        for (std::size_t i = from; i < from + len; ++i) {
            const double h = high[i], l = low[i], c = close[i];
            ORV_REQUIRE(std::isfinite(h) && std::isfinite(l) && std::isfinite(c),
                        "nonfinite high/low/close at index {}", i);
            ORV_REQUIRE(l <= c && c <= h, "invalid high/low/close at index {}", i);
        }
    }
}

void check_volume(std::span<const double> close, std::span<const double> volume) {
    ORV_REQUIRE(close.size() == volume.size(), "chart price/volume lengths differ");
    check_close(close);
    namespace d = checks_detail;
    for (std::size_t from = 0; from < volume.size(); from += d::BLOCK) {
        const std::size_t len = std::min(d::BLOCK, volume.size() - from);
        const double* v = volume.data() + from;
        bool bad = false;
        // NaN < 0.0 is false, so NaN is caught by the bit test alone.
        for (std::size_t k = 0; k < len; ++k) bad |= d::nonfinite(v[k]) | (v[k] < 0.0);
        if (!bad) [[likely]]
            continue;
        for (std::size_t i = from; i < from + len; ++i) {
            ORV_REQUIRE(std::isfinite(volume[i]), "nonfinite volume at index {}", i);
            ORV_REQUIRE(volume[i] >= 0.0, "negative volume at index {}", i);
        }
    }
}

}  // namespace orvane::chart
