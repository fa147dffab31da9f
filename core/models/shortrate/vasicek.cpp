/*
 * Builds the four-slot parameter store behind the model; the slot numbers used here must match the
 * indices that the accessors in the header read.
 */
#include "core/models/shortrate/vasicek.hpp"

#include <memory>
#include <utility>

#include "core/math/optimization/constraint.hpp"
#include "core/models/parameter.hpp"

namespace orvane {

Vasicek Vasicek::make(Real r0, Real a, Real b, Real sigma, Real lambda) {
    CalibratedModel store(4);
    // a and sigma share one constraint object, b and lambda the other.
    const auto positive = std::make_shared<PositiveConstraint>();
    const auto any = std::make_shared<NoConstraint>();
    store.set_argument(0, ConstantParameter::make(a, positive));
    store.set_argument(1, ConstantParameter::make(b, any));
    store.set_argument(2, ConstantParameter::make(sigma, positive));
    store.set_argument(3, ConstantParameter::make(lambda, any));
    return Vasicek(std::move(store), r0);
}

}  // namespace orvane
