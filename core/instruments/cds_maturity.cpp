/*
 * Works out a CDS maturity by rolling the trade date back to the rule's previous twentieth, then
 * adding the tenor and one more quarter. Date failures come out as ordinary errors, and an empty
 * result means the contract has already matured.
 */
#include "core/instruments/cds_maturity.hpp"

#include "core/error.hpp"
#include "core/time/checked_date.hpp"
#include "core/time/schedule.hpp"
#include "core/time/time_unit.hpp"
#include "support/fatal.hpp"

namespace orvane {

std::optional<Date> cds_maturity(Date trade_date, const Period& tenor, DateGeneration rule) {
    ORV_REQUIRE(rule == DateGeneration::OldCDS || rule == DateGeneration::CDS || rule == DateGeneration::CDS2015,
                "cds_maturity should only be used with date generation rule CDS2015, CDS or OldCDS");
    ORV_REQUIRE(tenor.unit() == TimeUnit::Years || (tenor.unit() == TimeUnit::Months && tenor.length() % 3 == 0),
                "cds_maturity expects a tenor that is a multiple of 3 months.");

    if (rule == DateGeneration::OldCDS) ORV_REQUIRE(tenor.length() != 0, "A tenor of 0M is not supported for OldCDS.");
    // A trade in the first weeks of 1901 rolls back before the supported range.
    Date anchor = [&] {
        try {
            return previous_twentieth(trade_date, rule);
        } catch (const FatalError& e) {
            ORV_FAIL("{}", e.text());
        }
    }();
    // With an anchor of 20 September 2016, 5Y gives 20 December 2021. An anchor of 20 June 2016
    // first moves to 20 March, so 5Y gives 20 June 2021.
    if (rule == DateGeneration::CDS2015 && (anchor.month() == Month::June || anchor.month() == Month::December)) {
        if (tenor.length() == 0) return std::nullopt;
        anchor = checked_add(anchor, Period(-3, TimeUnit::Months));
    }

    // Near the ends of the date range the steps fail as CoreErrors.
    const Date maturity = checked_add(checked_add(anchor, tenor), Period(3, TimeUnit::Months));
    // Also stops negative tenors, which pass the multiple-of-3 test: -3M lands back on the anchor.
    ORV_REQUIRE(maturity > trade_date,
                "error calculating CDS maturity. Tenor is {}, trade date is {} generating a maturity of {} <= "
                "trade date.",
                tenor, trade_date, maturity);
    return maturity;
}

}  // namespace orvane
