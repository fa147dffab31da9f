#include "core/termstructures/yield/rate_helper.hpp"

#include <cstdint>

#include "core/instruments/swap.hpp"
#include "core/quotes/quote.hpp"
#include "support/assert.hpp"

namespace orvane {

namespace rate_helper_detail {

CoreError dates_out_of_range() {
    return ORV_ERROR("helper dates exceed supported range");
}

Date evaluation_date(const BootstrapHelperBase<YieldTermStructure>& base) {
    const auto& state = base.relative_state();
    ORV_ASSERT(state != nullptr, "a helper without relative dates has no evaluation date");
    const std::optional<Date> today = state->borrow()->evaluation_date;
    ORV_REQUIRE(today.has_value(), "no evaluation date set: a rate helper needs a reference date");
    return *today;
}

void link_weakly(const RelinkableHandle<YieldTermStructure>& handle,
                 const std::shared_ptr<YieldTermStructure>& curve) {
    if (!handle.is_empty() && handle.current_link() == curve) return;
    handle.link_to_weak(curve);
}

void link_discounting(const RelinkableHandle<YieldTermStructure>& discounting,
                      const std::optional<Handle<YieldTermStructure>>& exogenous,
                      const std::shared_ptr<YieldTermStructure>& curve) {
    if (exogenous && !exogenous->is_empty())
        link_weakly(discounting, exogenous->current_link());
    else
        link_weakly(discounting, curve);
}

Real par_rate(const YieldTermStructure& curve, const Swap& swap, const Handle<Quote>& spread) {
    (void)curve.max_date();
    // the nodes change during a bootstrap without notifications
    swap.recalculate();
    constexpr Real basis_point = 1.0e-4;
    const Real floating_npv = swap.leg_npv(1);
    const Real spread_value = spread.is_empty() ? 0.0 : spread.current_link()->value();
    const Real floating_bps = swap.leg_bps(1);
    const Real fixed_bps = swap.leg_bps(0);
    return -(floating_npv + spread_value * floating_bps / basis_point) / (fixed_bps / basis_point);
}

}  // namespace rate_helper_detail

template class BootstrapHelperBase<YieldTermStructure>;
template class BootstrapHelper<YieldTermStructure>;

}  // namespace orvane
