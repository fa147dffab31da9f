// OvernightSchedule: the daily fixing schedule of an overnight-indexed
// coupon. Value dates are the fixing-calendar business days from the accrual
// start (rolled Preceding) to the accrual end (rolled Following); interest
// dates are the same with the first and last replaced by the accrual dates;
// sub-period i fixes on value date i and accrues the index day counter's
// fraction between interest dates i and i + 1. Built once, immutable.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "core/indexes/overnight_index.hpp"
#include "core/time/date.hpp"
#include "core/types.hpp"

namespace orvane {

class OvernightSchedule {
    struct Key {
        explicit Key() = default;
    };

public:
    // Fails with "degenerate schedule" when fewer than two business days
    // bound the period.
    [[nodiscard]] static std::shared_ptr<const OvernightSchedule> make(const OvernightIndex& index, Date start,
                                                                       Date end);
    OvernightSchedule(Key, std::vector<Date> value_dates, std::vector<Date> interest_dates,
                      std::vector<Real> accrual_fractions);

    // The number of daily sub-periods.
    [[nodiscard]] std::size_t size() const noexcept { return accrual_fractions_.size(); }
    [[nodiscard]] const std::vector<Date>& value_dates() const noexcept { return value_dates_; }
    [[nodiscard]] const std::vector<Date>& interest_dates() const noexcept { return interest_dates_; }
    // The fixing date of sub-period i: value date i.
    [[nodiscard]] Date fixing_date(std::size_t i) const { return value_dates_[i]; }
    [[nodiscard]] const std::vector<Real>& accrual_fractions() const noexcept { return accrual_fractions_; }

private:
    std::vector<Date> value_dates_;
    std::vector<Date> interest_dates_;
    std::vector<Real> accrual_fractions_;
};

}  // namespace orvane
