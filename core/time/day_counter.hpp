// DayCounter: a day-count convention turning two dates into a day count and a
// year fraction. A DayCounter shares one immutable implementation among its
// copies; two day counters are equal exactly when their names are.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/time/date.hpp"
#include "core/types.hpp"

namespace orvane {

class DayCounterImpl {
public:
    virtual ~DayCounterImpl() = default;

    [[nodiscard]] virtual std::string name() const = 0;
    // Default: the serial difference d2 - d1.
    [[nodiscard]] virtual std::int32_t day_count(Date d1, Date d2) const;
    // Only the Actual/Actual (ISMA) rule reads the reference dates.
    [[nodiscard]] virtual Real year_fraction(Date d1, Date d2, std::optional<Date> ref_start,
                                             std::optional<Date> ref_end) const = 0;
};

class DayCounter {
public:
    explicit DayCounter(std::shared_ptr<const DayCounterImpl> impl);

    [[nodiscard]] std::string name() const { return impl_->name(); }
    [[nodiscard]] std::int32_t day_count(Date d1, Date d2) const { return impl_->day_count(d1, d2); }
    [[nodiscard]] Real year_fraction(Date d1, Date d2) const {
        return impl_->year_fraction(d1, d2, std::nullopt, std::nullopt);
    }
    [[nodiscard]] Real year_fraction_ref(Date d1, Date d2, std::optional<Date> ref_start,
                                         std::optional<Date> ref_end) const {
        return impl_->year_fraction(d1, d2, ref_start, ref_end);
    }
    [[nodiscard]] const std::shared_ptr<const DayCounterImpl>& impl() const noexcept { return impl_; }

private:
    std::shared_ptr<const DayCounterImpl> impl_;
};

// By name, byte for byte.
[[nodiscard]] bool operator==(const DayCounter& a, const DayCounter& b);

// The day counter's name.
void display(std::string& out, const DayCounter& dc);

}  // namespace orvane
