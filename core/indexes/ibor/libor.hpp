// Libor: the London interbank rates. Fixings on the London-exchange
// calendar; value dates counted there and adjusted, like maturities, on the
// joint calendar of London and the currency's financial centre. GBP, USD and
// JPY Libor are its named instances; EUR Libor has its own constructor.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/indexes/currency.hpp"
#include "core/indexes/ibor_index.hpp"
#include "core/time/calendar.hpp"
#include "core/time/day_counter.hpp"

namespace orvane {

struct Libor {
    Libor() = delete;
    // "invalid time units"; the daily-tenor message for a day tenor; then
    // "for EUR Libor dedicated EurLibor constructor must be used" for the
    // euro.
    [[nodiscard]] static std::shared_ptr<IborIndex> make(std::string family_name, Period tenor,
                                                         std::uint32_t settlement_days, Currency currency,
                                                         Calendar financial_centre_calendar, DayCounter day_counter,
                                                         Handle<YieldTermStructure> forwarding,
                                                         std::shared_ptr<Settings> settings);
};

// "GBPLibor", Actual/365 (Fixed), no fixing days, centre London.
struct GbpLibor {
    GbpLibor() = delete;
    [[nodiscard]] static std::shared_ptr<IborIndex> make(Period tenor, Handle<YieldTermStructure> forwarding,
                                                         std::shared_ptr<Settings> settings);
};

// "USDLibor", Actual/360, two fixing days, centre US with Libor impact.
struct UsdLibor {
    UsdLibor() = delete;
    [[nodiscard]] static std::shared_ptr<IborIndex> make(Period tenor, Handle<YieldTermStructure> forwarding,
                                                         std::shared_ptr<Settings> settings);
};

// "JPYLibor", Actual/360, two fixing days, centre Japan.
struct JpyLibor {
    JpyLibor() = delete;
    [[nodiscard]] static std::shared_ptr<IborIndex> make(Period tenor, Handle<YieldTermStructure> forwarding,
                                                         std::shared_ptr<Settings> settings);
};

}  // namespace orvane
