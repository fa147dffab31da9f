// StrippedOptionletBase: how a stripped caplet (optionlet) volatility grid is
// read: one row per optionlet maturity (its fixing date and time and its
// at-the-money forward), each with its own strikes and one volatility per
// strike. The optionlet strippers implement it; the stripped-optionlet
// adapter serves any of them as an optionlet volatility surface.
//
// Every data query runs the stripper's lazy calculation first (its error is
// returned unchanged) and then hands out a copy, so a later recalculation
// does not change a list already handed out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/patterns/observer.hpp"
#include "core/termstructures/volatility/volatility_type.hpp"
#include "core/time/business_day_convention.hpp"
#include "core/time/calendar.hpp"
#include "core/time/date.hpp"
#include "core/time/day_counter.hpp"
#include "core/types.hpp"

namespace orvane {

class Settings;

class StrippedOptionletBase : public AsObservable {
public:
    // The strikes of row i, increasing.
    [[nodiscard]] virtual std::vector<Real> optionlet_strikes(std::size_t i) const = 0;
    // The volatilities of row i, one per strike of the row.
    [[nodiscard]] virtual std::vector<Real> optionlet_volatilities(std::size_t i) const = 0;
    [[nodiscard]] virtual std::vector<Date> optionlet_fixing_dates() const = 0;
    // Years from the term-volatility surface's reference date.
    [[nodiscard]] virtual std::vector<Real> optionlet_fixing_times() const = 0;
    // The number of rows; never calculates.
    [[nodiscard]] virtual std::size_t optionlet_maturities() const = 0;
    // The at-the-money forward of every row.
    [[nodiscard]] virtual std::vector<Real> atm_optionlet_rates() const = 0;
    // The term-volatility surface's.
    [[nodiscard]] virtual std::optional<DayCounter> day_counter() const = 0;
    [[nodiscard]] virtual std::optional<Calendar> calendar() const = 0;
    // "settlement days not provided for this instance" for a surface with a
    // fixed reference date.
    [[nodiscard]] virtual std::uint32_t settlement_days() const = 0;
    [[nodiscard]] virtual BusinessDayConvention business_day_convention() const = 0;
    [[nodiscard]] virtual VolatilityType volatility_type() const = 0;
    [[nodiscard]] virtual Real displacement() const = 0;
    // The Settings of the index the caps were stripped on: their dates and
    // fixings follow it.
    [[nodiscard]] virtual const std::shared_ptr<Settings>& settings() const = 0;

protected:
    StrippedOptionletBase() = default;
    StrippedOptionletBase(const StrippedOptionletBase&) = default;
    StrippedOptionletBase& operator=(const StrippedOptionletBase&) = default;
};

}  // namespace orvane
