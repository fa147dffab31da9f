// Index: anything with fixings, a named market rate. A fixing of a date
// already published comes from the history in the index's Settings object;
// a later one is forecast from market data.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <utility>

#include "core/patterns/observer.hpp"
#include "core/time/calendar.hpp"
#include "core/time/date.hpp"
#include "core/types.hpp"

namespace orvane {

class Index : public AsObservable {
public:
    // The index name, the key of its fixings.
    [[nodiscard]] virtual const std::string& name() const = 0;
    [[nodiscard]] virtual Calendar fixing_calendar() const = 0;
    // The fixing of `date`: the stored value of a past date, a forecast for
    // a later one (see each index type for the rule).
    [[nodiscard]] virtual Real fixing(Date date, bool forecast_todays_fixing = false) const = 0;
    // The stored fixing of a valid fixing date; none when nothing is stored.
    [[nodiscard]] virtual std::optional<Real> past_fixing(Date date) const = 0;
    // Stores one fixing.
    virtual void add_fixing(Date date, Real value) const = 0;
    // Stores a sequence of fixings; by default one add_fixing per pair.
    virtual void add_fixings(std::span<const std::pair<Date, Real>> pairs) const;

protected:
    Index() = default;
    Index(const Index&) = default;
    Index& operator=(const Index&) = default;
};

}  // namespace orvane
