/*
 * Assembles a euro Libor index whose fixing calendar differs from the calendar used for its other
 * dates.
 */
#include "core/indexes/ibor/eur_libor.hpp"

#include <utility>

#include "core/indexes/currency.hpp"
#include "core/time/calendars/joint_calendar.hpp"
#include "core/time/calendars/target.hpp"
#include "core/time/calendars/united_kingdom.hpp"
#include "core/time/daycounters/actual360.hpp"

namespace orvane {

std::shared_ptr<IborIndex> EurLibor::make(Period tenor, Handle<YieldTermStructure> forwarding,
                                          std::shared_ptr<Settings> settings) {
    const IborTenorRoll roll = ibor_tenor_roll(tenor);
    const Calendar target = Target::make();
    // Joining holidays leaves as fixing days only those open in both London and TARGET; the other
    // two calendar arguments are TARGET alone.
    const Calendar fixing = JointCalendar::of_two(UnitedKingdom::make(unitedkingdom::Market::Exchange), target,
                                                  JointCalendarRule::JoinHolidays);
    auto index = CustomIborIndex::make("EURLibor", tenor, 2, Currency::eur(), fixing, target, target, roll.convention,
                                       roll.end_of_month, Actual360::make(), std::move(forwarding),
                                       std::move(settings));
    // Checked last, so a failure in the tenor roll or in building the index is reported before
    // this one.
    require_non_daily_tenor(tenor);
    return index;
}

}  // namespace orvane
