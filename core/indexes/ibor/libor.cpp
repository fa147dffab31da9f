/*
 * Builds London-fixed indexes for several currencies through one general factory, with thin
 * wrappers that supply each currency's name, fixing days, centre calendar and day counter. The
 * general factory creates a plain index fixed in London, then replaces its maturity calendar,
 * which it may do as a friend of IborIndex. The tenor and currency checks come last, so a rejected
 * index is dropped before a caller sees it.
 */
#include "core/indexes/ibor/libor.hpp"

#include <utility>

#include "core/error.hpp"
#include "core/time/calendars/japan.hpp"
#include "core/time/calendars/joint_calendar.hpp"
#include "core/time/calendars/united_kingdom.hpp"
#include "core/time/calendars/united_states.hpp"
#include "core/time/daycounters/actual360.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"

namespace orvane {

std::shared_ptr<IborIndex> Libor::make(std::string family_name, Period tenor, std::uint32_t settlement_days,
                                       Currency currency, Calendar financial_centre_calendar, DayCounter day_counter,
                                       Handle<YieldTermStructure> forwarding, std::shared_ptr<Settings> settings) {
    const IborTenorRoll roll = ibor_tenor_roll(tenor);
    const Calendar london = UnitedKingdom::make(unitedkingdom::Market::Exchange);
    // Read before the currency is moved into the index below; a comparison after that move would
    // look at a moved-from object.
    const bool euro = currency == Currency::eur();
    auto index = IborIndex::make(std::move(family_name), tenor, settlement_days, std::move(currency), london,
                                 roll.convention, roll.end_of_month, std::move(day_counter), std::move(forwarding),
                                 std::move(settings));
    // Value dates are counted in London and adjusted, like maturities, on
    // both centres.
    index->maturity_calendar_ = JointCalendar::of_two(london, std::move(financial_centre_calendar),
                                                      JointCalendarRule::JoinHolidays);
    // This check precedes the euro one, so a euro index with a day tenor reports the tenor
    // message.
    require_non_daily_tenor(tenor);
    ORV_REQUIRE(!euro, "for EUR Libor dedicated EurLibor constructor must be used");
    return index;
}

std::shared_ptr<IborIndex> GbpLibor::make(Period tenor, Handle<YieldTermStructure> forwarding,
                                          std::shared_ptr<Settings> settings) {
    // London is both fixing place and financial centre here, so the joint calendar adds no
    // holidays to London's own. With zero fixing days the value date is the fixing date itself.
    return Libor::make("GBPLibor", tenor, 0, Currency::gbp(), UnitedKingdom::make(unitedkingdom::Market::Exchange),
                       Actual365Fixed::make(), std::move(forwarding), std::move(settings));
}

std::shared_ptr<IborIndex> UsdLibor::make(Period tenor, Handle<YieldTermStructure> forwarding,
                                          std::shared_ptr<Settings> settings) {
    // Passes the US calendar alone, since the general factory joins London to it.
    return Libor::make("USDLibor", tenor, 2, Currency::usd(), UnitedStates::make(unitedstates::Market::LiborImpact),
                       Actual360::make(), std::move(forwarding), std::move(settings));
}

std::shared_ptr<IborIndex> JpyLibor::make(Period tenor, Handle<YieldTermStructure> forwarding,
                                          std::shared_ptr<Settings> settings) {
    return Libor::make("JPYLibor", tenor, 2, Currency::jpy(), Japan::make(), Actual360::make(), std::move(forwarding),
                       std::move(settings));
}

}  // namespace orvane
