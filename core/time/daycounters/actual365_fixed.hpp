// Actual/365 (Fixed): actual days over 365.
#pragma once

#include "core/time/day_counter.hpp"

namespace orvane {

// Overrides just the name and the year fraction, so day counts come from the base class as the
// plain serial difference, negative for reversed dates.
class Actual365Fixed final : public DayCounterImpl {
public:
    [[nodiscard]] static DayCounter make();

    [[nodiscard]] std::string name() const override;
    [[nodiscard]] Real year_fraction(Date d1, Date d2, std::optional<Date> ref_start,
                                     std::optional<Date> ref_end) const override;
};

}  // namespace orvane
