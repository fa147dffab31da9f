// The bootstrap-helper interfaces of the two inflation curve families, and
// the date rule their swap helpers share.
//
// A helper of a zero-coupon inflation curve prices against a
// ZeroInflationTermStructure, one of a year-on-year curve against a
// YoYInflationTermStructure. Both are the shared BootstrapHelper with its
// default date rules; a concrete helper supplies base() and implied_quote().
#pragma once

#include <memory>
#include <variant>

#include "core/error.hpp"
#include "core/indexes/cpi.hpp"
#include "core/termstructures/bootstrap_helper.hpp"
#include "core/termstructures/inflation/inflation_term_structure.hpp"
#include "core/time/date.hpp"
#include "core/time/frequency.hpp"
#include "core/time/period.hpp"

namespace orvane {

using ZeroInflationHelper = BootstrapHelper<ZeroInflationTermStructure>;
using YoYInflationHelper = BootstrapHelper<YoYInflationTermStructure>;

// The dates an inflation swap helper sets in its base; a null pillar reads
// as the latest date.
struct InflationHelperDates {
    Date earliest;
    Date latest;
    Date pillar;
};

// With [first, last] the publication period of maturity − swap_obs_lag:
// Flat observation puts all three dates on `first`, whatever the pillar
// choice. Linear puts earliest on `first` and latest on last + 1 day, the
// pillar on latest (MaturityDate), on `first` when the maturity lies in the
// first half of its own period and else nowhere (LastRelevantDate), or on
// the custom date checked against [earliest, latest] (CustomDate); then it
// checks that swap_obs_lag − (the frequency's period) is not shorter than
// the availability lag: "inconsistency between swap observation lag {},
// index period {} and index availability {}: need (obsLag-index period) >=
// availLag". Date steps outside 1901-2199 fail with the date range message,
// an unhandled frequency with the inflation-period error, an impossible
// period mix with "impossible addition between {} and {}".
[[nodiscard]] InflationHelperDates inflation_helper_dates(Date maturity, const Period& swap_obs_lag,
                                                          Frequency frequency, const Period& availability_lag,
                                                          CpiInterpolationType interpolation, Pillar pillar,
                                                          Date custom_pillar_date);

namespace inflation_helper_detail {
// "no evaluation date set: the helper's swap starts at it", kept in a
// helper's swap slot.
[[nodiscard]] CoreError no_evaluation_date();

// The swap in a helper's slot, or the error its last rebuild kept. A copy of
// the pointer: a notification during pricing may rebuild the slot.
template <class Swap>
[[nodiscard]] std::shared_ptr<Swap> slot_swap(const std::variant<std::shared_ptr<Swap>, CoreError>& slot) {
    if (const auto* error = std::get_if<CoreError>(&slot)) throw *error;
    return std::get<std::shared_ptr<Swap>>(slot);
}

// The helper's implied quote: its swap's fair rate after a deep update.
template <class Swap>
[[nodiscard]] Real slot_fair_rate(const std::variant<std::shared_ptr<Swap>, CoreError>& slot) {
    const std::shared_ptr<Swap> swap = slot_swap(slot);
    swap->deep_update();
    return swap->fair_rate();
}
}  // namespace inflation_helper_detail

}  // namespace orvane
