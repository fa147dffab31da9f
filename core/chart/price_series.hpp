// PriceSeries: OHLC bars keyed by date, in ascending date order, at most one
// bar per date.
#pragma once

#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include "core/chart/interval_price.hpp"
#include "core/time/date.hpp"

namespace orvane::chart {

class PriceSeries {
public:
    using Entry = std::pair<Date, IntervalPrice>;

    // Rows in input order: the bar is validated first (IntervalPrice::make),
    // then the date must not be null. A repeated date keeps its last row's
    // bar. Fails with "OHLC slices must have the same length as dates" unless
    // all five lengths agree.
    [[nodiscard]] static PriceSeries from_slices(std::span<const Date> dates, std::span<const double> open,
                                                 std::span<const double> high, std::span<const double> low,
                                                 std::span<const double> close);

    [[nodiscard]] std::size_t size() const noexcept { return entries_.size(); }
    [[nodiscard]] bool empty() const noexcept { return entries_.empty(); }
    // In ascending date order.
    [[nodiscard]] std::span<const Entry> entries() const noexcept { return entries_; }
    // The bar stored for `date`, or null.
    [[nodiscard]] const IntervalPrice* find(Date date) const noexcept;

private:
    std::vector<Entry> entries_;
};

}  // namespace orvane::chart
