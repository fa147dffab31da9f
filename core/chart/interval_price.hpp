// IntervalPrice: one validated OHLC bar.
#pragma once

namespace orvane::chart {

// All four prices finite, low <= open <= high and low <= close <= high.
// Prices may be zero or negative; estimators that need positive prices check
// that themselves.
class IntervalPrice {
public:
    // Fails with "OHLC prices must be finite", then "OHLC open and close must
    // lie within low and high".
    [[nodiscard]] static IntervalPrice make(double open, double high, double low, double close);

    [[nodiscard]] double open() const noexcept { return open_; }
    [[nodiscard]] double high() const noexcept { return high_; }
    [[nodiscard]] double low() const noexcept { return low_; }
    [[nodiscard]] double close() const noexcept { return close_; }

    friend bool operator==(const IntervalPrice&, const IntervalPrice&) = default;

private:
    IntervalPrice(double open, double high, double low, double close) noexcept
        : open_(open), high_(high), low_(low), close_(close) {}

    double open_;
    double high_;
    double low_;
    double close_;
};

}  // namespace orvane::chart
