#include "py/cashflows/black_ibor_coupon_pricer.hpp"

#include <optional>

#include "py/termstructures/optionlet_volatility.hpp"
#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

namespace black_ibor_coupon_pricer_binding {

constexpr const char* CLASS_DOC = R"(BlackIborCouponPricer(volatility=None)
--

Black or normal ibor coupon pricer using an optional retained optionlet surface.)";

// The pricer reads the surface through its own clone of the handle; a
// moving surface's record travels with it, for the bond guards.
PyBlackIborCouponPricer pricer_new(Opt<std::optional<Ref<PyOptionletVolatilityStructure>>> volatility) {
    const auto* vol = volatility.pointer_or_null();
    if (vol == nullptr) return PyBlackIborCouponPricer{BlackIborCouponPricer::make(), nullptr};
    return PyBlackIborCouponPricer{BlackIborCouponPricer::with_vol(vol->handle), vol->moving_metadata};
}

}  // namespace black_ibor_coupon_pricer_binding

PyTypeObject* PyBlackIborCouponPricer::create_type() {
    namespace b = black_ibor_coupon_pricer_binding;
    return ClassBuilder<PyBlackIborCouponPricer>(b::CLASS_DOC).init<&b::pricer_new>().create();
}

}  // namespace orvane::py
