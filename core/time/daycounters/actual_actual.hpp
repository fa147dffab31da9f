// Actual/Actual: actual days over actual year lengths, by the ISDA, ISMA
// (reference-period) or AFB rule.
#pragma once

#include <cstdint>

#include "core/time/day_counter.hpp"

namespace orvane {

class ActualActual final : public DayCounterImpl {
public:
    enum class Rule : std::uint8_t { ISMA, ISDA, AFB };

    // Selection codes: 0 and 1 select ISMA, 2 to 4 ISDA, anything else AFB.
    enum class Convention : std::uint8_t {
        ISMA = 0,
        Bond = 1,
        ISDA = 2,
        Historical = 3,
        Actual365 = 4,
        AFB = 5,
        Euro = 6,
    };

    [[nodiscard]] static DayCounter with_convention(Convention code);
    [[nodiscard]] static Rule rule_of(Convention code) noexcept;

    explicit ActualActual(Rule rule) noexcept : rule_(rule) {}

    [[nodiscard]] std::string name() const override;
    // ISMA fails with a FatalError when the reference dates are inconsistent.
    [[nodiscard]] Real year_fraction(Date d1, Date d2, std::optional<Date> ref_start,
                                     std::optional<Date> ref_end) const override;

private:
    Rule rule_;
};

}  // namespace orvane
