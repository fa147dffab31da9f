// FixingReads: how a rate helper hears the fixing history of its index. The
// Settings tell the observers of an index name about every fixing stored
// under it; a helper's price reads only a few of them (the fixings of its
// coupons dated today or earlier). FixingReads keeps those dates with the
// values stored for them when the helper's dates were last computed, and
// passes a notification of the name on to the helper only when one of those
// values changed (stored, replaced or cleared). A fixing stored for any
// other date leaves the helper, and the curves built on it, as they were.
//
// A notification that changes nothing costs one history lookup per date
// read, without allocation.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/cashflows/cash_flow.hpp"
#include "core/patterns/cell.hpp"
#include "core/patterns/observer.hpp"
#include "core/time/date.hpp"
#include "core/types.hpp"

namespace orvane {

class InterestRateIndex;
class Settings;

class FixingReads {
public:
    // Hears the fixings stored under `index`'s name in its Settings and
    // passes on to `forwarder` those that change a date read (none yet).
    FixingReads(const InterestRateIndex& index, const ResetThenNotify::CellPtr& forwarder);
    FixingReads(const FixingReads&) = delete;
    FixingReads& operator=(const FixingReads&) = delete;

    // Replaces the dates read with `dates` and records their stored values
    // now: called once the helper's instrument is built for the current
    // evaluation date.
    void read(std::vector<Date> dates) const;

private:
    struct Record;
    class Watch;
    std::shared_ptr<Cell<Record>> record_;
    std::shared_ptr<Cell<Watch>> watch_;
};

namespace fixing_reads_detail {
// The fixing dates up to `today` that the floating coupons of `leg` read from
// the history, appended to `dates`: an overnight-indexed coupon's daily
// fixing dates, an average BMA coupon's weekly ones, any other floating
// coupon's fixing date. Fixed flows read none. The coupons must fix in
// date order, as those of a leg built on a schedule do: the scan stops at
// the first that fixes only after today.
void append_history_dates(const Leg& leg, Date today, std::vector<Date>& dates);
}  // namespace fixing_reads_detail

}  // namespace orvane
