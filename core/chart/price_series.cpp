/*
 * Turns parallel columns into dated bars, sorted by date with one bar per date, the order the
 * binary search in find relies on. Column lengths are compared first, then each row is validated
 * before anything is sorted.
 */
#include "core/chart/price_series.hpp"

#include <algorithm>

#include "core/error.hpp"

namespace orvane::chart {

PriceSeries PriceSeries::from_slices(std::span<const Date> dates, std::span<const double> open,
                                     std::span<const double> high, std::span<const double> low,
                                     std::span<const double> close) {
    const std::size_t n = dates.size();
    ORV_REQUIRE(open.size() == n && high.size() == n && low.size() == n && close.size() == n,
                "OHLC slices must have the same length as dates");
    PriceSeries series;
    series.entries_.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const IntervalPrice bar = IntervalPrice::make(open[i], high[i], low[i], close[i]);
        ORV_REQUIRE(!dates[i].is_null(), "time series date must not be null");
        series.entries_.emplace_back(dates[i], bar);
    }
    // Stable: rows of one date stay in input order, so the last one is kept.
    std::stable_sort(series.entries_.begin(), series.entries_.end(),
                     [](const Entry& a, const Entry& b) { return a.first < b.first; });
    auto& e = series.entries_;
    // Compacts in place: kept is the length of the finished prefix and never exceeds i, so no
    // unread entry is overwritten. Sorted dates 1, 2, 2, 3 keep entries 0, 2 and 3.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < e.size(); ++i) {
        if (kept > 0 && e[kept - 1].first == e[i].first)
            e[kept - 1] = e[i];
        else
            e[kept++] = e[i];
    }
    e.erase(e.begin() + static_cast<std::ptrdiff_t>(kept), e.end());
    return series;
}

const IntervalPrice* PriceSeries::find(Date date) const noexcept {
    const auto it = std::lower_bound(entries_.begin(), entries_.end(), date,
                                     [](const Entry& a, Date d) { return a.first < d; });
    // The search may stop at the end or on a later date, so both tests are needed, the end first.
    return it != entries_.end() && it->first == date ? &it->second : nullptr;
}

}  // namespace orvane::chart
