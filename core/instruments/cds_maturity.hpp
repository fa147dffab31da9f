// The standard maturity of a credit default swap traded on a date with a
// quoted tenor: contracts roll on the quarterly 20ths (20 March, June,
// September, December), and since 2015 the on-the-run tenors roll only
// semi-annually, on 20 June and 20 December.
#pragma once

#include <optional>

#include "core/time/date.hpp"
#include "core/time/date_generation.hpp"
#include "core/time/period.hpp"

namespace orvane {

// The unadjusted maturity: the rule's previous twentieth of the trade date
// (under CDS2015 moved back 3 months when it is a June or December roll)
// plus the tenor plus 3 months. None for a zero tenor under CDS2015 traded
// on or after a June or December roll: that contract has already matured.
// Fails for a rule other than OldCDS, CDS or CDS2015, a tenor that is not
// whole quarters or years, a zero tenor under OldCDS, and a maturity not
// after the trade date.
[[nodiscard]] std::optional<Date> cds_maturity(Date trade_date, const Period& tenor, DateGeneration rule);

}  // namespace orvane
