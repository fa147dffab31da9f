#include "core/chart/williams.hpp"

#include <algorithm>
#include <cmath>
#include <new>
#include <stdexcept>
#include <vector>

#include "core/error.hpp"

namespace orvane::chart {

namespace williams_detail {

// A double-ended queue of bar indices in a fixed ring: the monotone queue of
// a sliding-window extremum never holds more than the window.
class IndexRing {
public:
    explicit IndexRing(std::size_t capacity) : slots_(capacity) {}

    bool empty() const noexcept { return size_ == 0; }
    std::size_t front() const noexcept { return slots_[head_]; }
    std::size_t back() const noexcept { return slots_[wrap_back(head_ + size_ - 1)]; }
    void pop_front() noexcept {
        head_ = wrap_back(head_ + 1);
        --size_;
    }
    void pop_back() noexcept { --size_; }
    void push_back(std::size_t i) noexcept {
        slots_[wrap_back(head_ + size_)] = i;
        ++size_;
    }

private:
    // positions stay below twice the capacity
    std::size_t wrap_back(std::size_t pos) const noexcept {
        return pos >= slots_.size() ? pos - slots_.size() : pos;
    }

    std::vector<std::size_t> slots_;
    std::size_t head_ = 0;
    std::size_t size_ = 0;
};

struct Windows {
    IndexRing highest;
    IndexRing lowest;
};

Windows make_windows(std::size_t capacity) {
    try {
        return Windows{IndexRing(capacity), IndexRing(capacity)};
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    ORV_FAIL("Williams R window allocation failed");
}

}  // namespace williams_detail

ChartSeries williams_r(std::span<const double> high, std::span<const double> low, std::span<const double> close,
                       std::size_t period) {
    check_period(period);
    check_hlc(high, low, close);
    const std::size_t n = close.size();
    std::vector<double> out = output_buffer<double>(n);
    auto [highest, lowest] = williams_detail::make_windows(std::min(n, period));
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t window_start = i + 1 >= period ? i + 1 - period : 0;
        while (!highest.empty() && highest.front() < window_start) highest.pop_front();
        while (!lowest.empty() && lowest.front() < window_start) lowest.pop_front();
        while (!highest.empty() && high[highest.back()] <= high[i]) highest.pop_back();
        highest.push_back(i);
        while (!lowest.empty() && low[lowest.back()] >= low[i]) lowest.pop_back();
        lowest.push_back(i);
        const double h = high[highest.front()];
        const double l = low[lowest.front()];
        const double range = h - l;
        const double gap = h - close[i];
        // checked on warm-up bars too
        ORV_REQUIRE(std::isfinite(range) && std::isfinite(gap), "nonfinite Williams R difference at index {}", i);
        if (i + 1 >= period) {
            const double r = range == 0.0 ? -50.0 : gap / range * -100.0;
            ORV_REQUIRE(std::isfinite(r) && r >= -100.0 && r <= 0.0, "invalid Williams R output at index {}", i);
            out[i] = r;
        }
    }
    return {std::move(out), std::min(n, period - 1)};
}

}  // namespace orvane::chart
