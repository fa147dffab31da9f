#include "core/models/parameter.hpp"

#include "core/error.hpp"
#include "support/assert.hpp"

namespace orvane {

Real NumericalImpl::value(Real t) const {
    const auto pairs = pairs_.borrow();
    for (const auto& [time, value] : *pairs)
        if (time == t) return value;
    ORV_FAIL("fitting parameter not set!");
}

void NumericalImpl::set(Real t, Real value) const { pairs_.borrow_mut()->emplace_back(t, value); }

void NumericalImpl::reset() const { pairs_.borrow_mut()->clear(); }

Parameter::Parameter() : Parameter(ParameterImpl::Undefined, Array(), std::make_shared<NoConstraint>(), nullptr) {}

Parameter::Parameter(ParameterImpl kind, Array values, std::shared_ptr<const Constraint> constraint,
                     std::shared_ptr<const ParameterValue> source)
    : kind_(kind), values_(std::move(values)), constraint_(std::move(constraint)), source_(std::move(source)) {}

Parameter Parameter::custom(Array values, std::shared_ptr<const Constraint> constraint,
                            std::shared_ptr<const ParameterValue> source) {
    ORV_ASSERT(source != nullptr, "a custom parameter needs a value source");
    return Parameter(ParameterImpl::Custom, std::move(values), std::move(constraint), std::move(source));
}

Real Parameter::value(Real t) const {
    switch (kind_) {
        case ParameterImpl::Constant:
            return values_[0];
        case ParameterImpl::Undefined:
            return 0.0;
        case ParameterImpl::Custom:
            break;
    }
    return source_->value(t);
}

Parameter ConstantParameter::make(Real value, std::shared_ptr<const Constraint> constraint) {
    ORV_ASSERT(constraint != nullptr, "a constant parameter needs a constraint");
    Array values{value};
    ORV_REQUIRE(constraint->test(values), "{}: invalid value", value);
    return Parameter(ParameterImpl::Constant, std::move(values), std::move(constraint), nullptr);
}

}  // namespace orvane
