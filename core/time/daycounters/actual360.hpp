// Actual/360: actual days over 360, optionally counting the last day.
#pragma once

#include "core/time/day_counter.hpp"

namespace orvane {

class Actual360 final : public DayCounterImpl {
public:
    // Without the last day: "Actual/360".
    [[nodiscard]] static DayCounter make();
    // With include_last_day: "Actual/360 (inc)", one day more whatever the date order.
    [[nodiscard]] static DayCounter with_last_day(bool include_last_day);

    explicit Actual360(bool include_last_day) noexcept : include_last_day_(include_last_day) {}

    [[nodiscard]] std::string name() const override;
    [[nodiscard]] std::int32_t day_count(Date d1, Date d2) const override;
    [[nodiscard]] Real year_fraction(Date d1, Date d2, std::optional<Date> ref_start,
                                     std::optional<Date> ref_end) const override;

private:
    bool include_last_day_;
};

}  // namespace orvane
