// United States calendars: general settlement, the New York stock exchange,
// the government bond market, NERC, settlement with Libor impact, the Federal
// Reserve Bankwire System and the SOFR fixing calendar. Saturday and Sunday
// are the weekend of every market; the rules hold for 1901..2199.
#pragma once

#include <cstdint>
#include <string>

#include "core/time/calendar.hpp"
#include "core/time/calendar_impl.hpp"

namespace orvane {

namespace unitedstates {

enum class Market : std::uint8_t {
    Settlement = 0,
    Nyse = 1,
    GovernmentBond = 2,
    Nerc = 3,
    LiborImpact = 4,
    FederalReserve = 5,
    Sofr = 6,
};

// The Settlement and Government Bond rules, shared with the markets derived
// from them.
[[nodiscard]] bool settlement_is_business_day(Date d);
[[nodiscard]] bool government_bond_is_business_day(Date d);

class SettlementImpl final : public SatSunWeekendImpl {
public:
    [[nodiscard]] std::string name() const override { return "US settlement"; }
    [[nodiscard]] bool is_business_day(Date d) const override { return settlement_is_business_day(d); }
};

class NyseImpl final : public SatSunWeekendImpl {
public:
    [[nodiscard]] std::string name() const override { return "New York stock exchange"; }
    [[nodiscard]] bool is_business_day(Date d) const override;
};

class GovernmentBondImpl final : public SatSunWeekendImpl {
public:
    [[nodiscard]] std::string name() const override { return "US government bond market"; }
    [[nodiscard]] bool is_business_day(Date d) const override { return government_bond_is_business_day(d); }
};

class NercImpl final : public SatSunWeekendImpl {
public:
    [[nodiscard]] std::string name() const override { return "North American Energy Reliability Council"; }
    [[nodiscard]] bool is_business_day(Date d) const override;
};

// Settlement, except that from 2015 Independence Day counts only on 4 July.
class LiborImpactImpl final : public SatSunWeekendImpl {
public:
    [[nodiscard]] std::string name() const override { return "US with Libor impact"; }
    [[nodiscard]] bool is_business_day(Date d) const override;
};

class FederalReserveImpl final : public SatSunWeekendImpl {
public:
    [[nodiscard]] std::string name() const override { return "Federal Reserve Bankwire System"; }
    [[nodiscard]] bool is_business_day(Date d) const override;
};

// Government Bond, except that Good Friday is always a holiday.
class SofrImpl final : public SatSunWeekendImpl {
public:
    [[nodiscard]] std::string name() const override { return "SOFR fixing calendar"; }
    [[nodiscard]] bool is_business_day(Date d) const override;
};

}  // namespace unitedstates

struct UnitedStates {
    [[nodiscard]] static Calendar make(unitedstates::Market market);
};

}  // namespace orvane
