// RateHelper: the bootstrap helper of yield curves, a market quote with the
// instrument that reprices it off the curve being built. The state and the
// default operations are the generic ones of bootstrap_helper.hpp, typed on
// YieldTermStructure; a concrete helper supplies base() and implied_quote(),
// builds its base (fixed dates, or relative dates with RelativeDateRateHelper)
// and computes its dates at construction.
#pragma once

#include <memory>
#include <optional>

#include "core/error.hpp"
#include "core/patterns/handle.hpp"
#include "core/termstructures/bootstrap_helper.hpp"
#include "core/termstructures/yield/yield_term_structure.hpp"
#include "core/time/date.hpp"
#include "support/fatal.hpp"

namespace orvane {

class Quote;
class Swap;

using RateHelper = BootstrapHelper<YieldTermStructure>;
using RateHelperBase = BootstrapHelperBase<YieldTermStructure>;

// What the concrete helpers share.
namespace rate_helper_detail {

// "helper dates exceed supported range", located here.
[[nodiscard]] CoreError dates_out_of_range();
// The evaluation date recorded in a relative base's state; fails with "no
// evaluation date set: a rate helper needs a reference date" without one.
[[nodiscard]] Date evaluation_date(const BootstrapHelperBase<YieldTermStructure>& base);
// Points `handle` weakly at `curve` unless it already points there, so that a
// re-bootstrap relinks (and notifies the helper's private objects) only when
// the curve changed. Nothing reaches the helper's own observers.
void link_weakly(const RelinkableHandle<YieldTermStructure>& handle,
                 const std::shared_ptr<YieldTermStructure>& curve);

// The par-swap helpers' choice of discount curve, made each time a bootstrap
// links them: the exogenous curve when one is given and linked now, else the
// curve being built.
void link_discounting(const RelinkableHandle<YieldTermStructure>& discounting,
                      const std::optional<Handle<YieldTermStructure>>& exogenous,
                      const std::shared_ptr<YieldTermStructure>& curve);
// The fixed rate that prices a fixed (leg 0) versus floating (leg 1) swap at
// par with `spread` (empty: none) on the floating leg, from the legs' NPV and
// BPS after a fresh calculation:
//   -(floating NPV + spread * floating BPS / 1bp) / (fixed BPS / 1bp).
// A stale curve bootstraps first, before the swap holds its engine (a
// bootstrap started from inside the engine would re-enter it).
[[nodiscard]] Real par_rate(const YieldTermStructure& curve, const Swap& swap, const Handle<Quote>& spread);

// Runs a date computation and returns its failure instead of throwing: a
// CoreError as raised; a date leaving 1901..2199 (the FatalError of date,
// calendar and schedule arithmetic) as dates_out_of_range().
template <class F>
[[nodiscard]] std::optional<CoreError> capture(F&& compute) {
    try {
        compute();
    } catch (const CoreError& e) {
        return e;
    } catch (const FatalError&) {
        return dates_out_of_range();
    }
    return std::nullopt;
}

// As capture, but throws the failure.
template <class F>
decltype(auto) guard_dates(F&& compute) {
    try {
        return compute();
    } catch (const FatalError&) {
        throw dates_out_of_range();
    }
}

}  // namespace rate_helper_detail

extern template class BootstrapHelperBase<YieldTermStructure>;
extern template class BootstrapHelper<YieldTermStructure>;

}  // namespace orvane
