#include "core/termstructures/yield/rate_helper.hpp"

#include <cstdint>

#include "support/assert.hpp"

namespace orvane {

namespace rate_helper_detail {

CoreError dates_out_of_range() {
    return CoreError("helper dates exceed supported range", __FILE__, static_cast<std::uint32_t>(__LINE__));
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

}  // namespace rate_helper_detail

template class BootstrapHelperBase<YieldTermStructure>;
template class BootstrapHelper<YieldTermStructure>;

}  // namespace orvane
