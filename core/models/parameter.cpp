/*
 * Gives a model argument its value at a time in one of three ways: a single stored number, zero
 * for a placeholder, or a call to a shared source. NumericalImpl is one such source, a table
 * filled through set and read back by exact time. It bisects while times arrive in strictly
 * ascending order and scans linearly otherwise, until reset empties the table and restores the
 * fast path.
 */
#include "core/models/parameter.hpp"

#include <algorithm>
#include <cmath>

#include "core/error.hpp"
#include "support/assert.hpp"

namespace orvane {

Real NumericalImpl::value(Real t) const {
    const auto pairs = pairs_.borrow();
    if (ascending_) {
        // The size test covers an empty table, where last_found_ is 0.
        if (last_found_ < pairs->size() && (*pairs)[last_found_].first == t) return (*pairs)[last_found_].second;
        const auto it = std::lower_bound(pairs->begin(), pairs->end(), t,
                                         [](const std::pair<Real, Real>& pair, Real x) { return pair.first < x; });
        // The search yields the first time not below t, so equality must still be checked: with
        // times 1 and 2, a query for 1.5 lands on 2 and is refused.
        if (it != pairs->end() && it->first == t) {
            last_found_ = static_cast<std::size_t>(it - pairs->begin());
            return it->second;
        }
    } else {
        // If a time was stored twice, the pair appended first wins.
        for (const auto& [time, value] : *pairs)
            if (time == t) return value;
    }
    ORV_FAIL("fitting parameter not set!");
}

void NumericalImpl::set(Real t, Real value) const {
    auto pairs = pairs_.borrow_mut();
    // An equal time also ends the ascending mode: after 1 and 2, another 2 is not above the last
    // entry.
    if (!pairs->empty() && !(pairs->back().first < t)) ascending_ = false;
    // A NaN stored first skips the comparison above because the table is still empty, so it needs
    // its own test.
    if (std::isnan(t)) ascending_ = false;
    pairs->emplace_back(t, value);
}

void NumericalImpl::reset() const {
    pairs_.borrow_mut()->clear();
    ascending_ = true;
    last_found_ = 0;
}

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
            // The time is ignored; element 0 exists because ConstantParameter::make stores exactly
            // one value.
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
    // The constraint works on arrays, so the number is wrapped first, and that same array becomes
    // the parameter's storage.
    ORV_REQUIRE(constraint->test(values), "{}: invalid value", value);
    return Parameter(ParameterImpl::Constant, std::move(values), std::move(constraint), nullptr);
}

}  // namespace orvane
