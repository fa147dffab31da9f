// 30/360: every month counts 30 days and the year 360, with six rules for
// adjusting month-end days.
#pragma once

#include <cstdint>

#include "core/time/day_counter.hpp"

namespace orvane {

class Thirty360 final : public DayCounterImpl {
public:
    // The day-adjustment rules.
    enum class Rule : std::uint8_t { US, BondBasis, Eurobond, Italian, ISDA, NASD };

    // Selection codes; several markets share a rule.
    enum class Convention : std::uint8_t {
        USA = 0,            // US
        BondBasis = 1,      // Bond Basis
        European = 2,       // Eurobond
        EurobondBasis = 3,  // Eurobond
        Italian = 4,        // Italian
        German = 5,         // ISDA
        ISMA = 6,           // Bond Basis
        ISDA = 7,           // ISDA
        NASD = 8,           // NASD
    };

    // The rule selected by the code, with a null termination date.
    [[nodiscard]] static DayCounter with_convention(Convention code);
    [[nodiscard]] static Rule rule_of(Convention code);

    Thirty360(Rule rule, Date termination_date) noexcept : rule_(rule), termination_date_(termination_date) {}

    [[nodiscard]] std::string name() const override;
    [[nodiscard]] std::int32_t day_count(Date d1, Date d2) const override;
    [[nodiscard]] Real year_fraction(Date d1, Date d2, std::optional<Date> ref_start,
                                     std::optional<Date> ref_end) const override;

private:
    Rule rule_;
    Date termination_date_;  // read by the ISDA rule only
};

}  // namespace orvane
