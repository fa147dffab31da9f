// FlatSmileSection: one volatility for every strike at one exercise time;
// what the constant optionlet surface hands out.
#pragma once

#include <memory>
#include <optional>

#include "core/termstructures/volatility/smile_section.hpp"

namespace orvane {

class FlatSmileSection final : public SmileSection {
    struct Key {
        explicit Key() = default;
    };

public:
    // Fails only with the base's "exercise time ({}) must be non-negative".
    [[nodiscard]] static std::shared_ptr<FlatSmileSection> with_exercise_time(Real exercise_time, Real volatility,
                                                                              DayCounter day_counter,
                                                                              std::optional<Real> atm_level,
                                                                              VolatilityType volatility_type,
                                                                              Real shift);

    FlatSmileSection(Key, SmileSectionBase base, Real volatility, std::optional<Real> atm_level)
        : SmileSection(std::move(base)), atm_level_(atm_level), volatility_(volatility) {}

    // The stored volatility, whatever the strike (NaN included).
    [[nodiscard]] Real volatility_impl(Real) const override { return volatility_; }
    // The lowest real less the shift.
    [[nodiscard]] Real min_strike() const override { return -MAX_REAL - shift(); }
    [[nodiscard]] Real max_strike() const override { return MAX_REAL; }
    [[nodiscard]] std::optional<Real> atm_level() const override { return atm_level_; }

private:
    std::optional<Real> atm_level_;
    Real volatility_;
};

}  // namespace orvane
