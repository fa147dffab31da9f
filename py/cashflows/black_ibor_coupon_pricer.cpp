#include "py/cashflows/black_ibor_coupon_pricer.hpp"

#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

namespace black_ibor_coupon_pricer_binding {

constexpr const char* CLASS_DOC = R"(BlackIborCouponPricer(volatility=None)
--

Black or normal ibor coupon pricer using an optional retained optionlet surface.)";

// Until the Python optionlet volatility structures exist, only the form
// without volatility can be built; any other object is refused as a value
// of the wrong type for `volatility`.
PyBlackIborCouponPricer pricer_new(Opt<PyObject*> volatility) {
    if (volatility && *volatility != Py_None)
        throw_not_instance("volatility", *volatility, "OptionletVolatilityStructure");
    return PyBlackIborCouponPricer{BlackIborCouponPricer::make(), nullptr};
}

}  // namespace black_ibor_coupon_pricer_binding

PyTypeObject* PyBlackIborCouponPricer::create_type() {
    namespace b = black_ibor_coupon_pricer_binding;
    return ClassBuilder<PyBlackIborCouponPricer>(b::CLASS_DOC).init<&b::pricer_new>().create();
}

}  // namespace orvane::py
