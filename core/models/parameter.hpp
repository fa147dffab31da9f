// Parameter: one argument of a calibrated model: its free values, the
// constraint they must satisfy, and how the argument's value at a time is
// obtained from them.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "core/math/array.hpp"
#include "core/math/optimization/constraint.hpp"
#include "core/patterns/cell.hpp"
#include "core/types.hpp"

namespace orvane {

enum class ParameterImpl : std::uint8_t {
    // One value, the argument's value at every time.
    Constant = 0,
    // The placeholder of a fresh model: no values, value 0 at every time.
    Undefined = 1,
    // Values supplied by a shared ParameterValue source.
    Custom = 2,
};

// A source of an argument's value at a time.
class ParameterValue {
public:
    virtual ~ParameterValue() = default;
    [[nodiscard]] virtual Real value(Real t) const = 0;

protected:
    ParameterValue() = default;
    ParameterValue(const ParameterValue&) = default;
    ParameterValue& operator=(const ParameterValue&) = default;
};

// A table of (time, value) pairs filled by the model that owns it (the
// short-rate tree stores every grid time before reading one).
class NumericalImpl final : public ParameterValue {
public:
    // The value stored for exactly t; "fitting parameter not set!" for a time
    // that was never stored.
    [[nodiscard]] Real value(Real t) const override;
    // Appends a pair.
    void set(Real t, Real value) const;
    // Drops every pair.
    void reset() const;
    [[nodiscard]] std::size_t size() const { return pairs_.borrow()->size(); }

private:
    mutable Cell<std::vector<std::pair<Real, Real>>> pairs_{std::vector<std::pair<Real, Real>>{}};
    // While the times were appended strictly ascending (the tree's fitting
    // does so) a time matches at most one pair: a bisection finds it, and
    // the pair last found answers repeated queries (every node of a tree
    // level asks for the same time) without a search.
    mutable bool ascending_ = true;
    mutable std::size_t last_found_ = 0;
};

class Parameter {
public:
    // The undefined placeholder: no values, NoConstraint.
    Parameter();
    // A parameter reading its values through `source` (never null).
    [[nodiscard]] static Parameter custom(Array values, std::shared_ptr<const Constraint> constraint,
                                          std::shared_ptr<const ParameterValue> source);

    [[nodiscard]] ParameterImpl kind() const noexcept { return kind_; }
    [[nodiscard]] const Array& values() const noexcept { return values_; }
    [[nodiscard]] std::size_t size() const noexcept { return values_.size(); }
    void set_value(std::size_t i, Real value) noexcept { values_[i] = value; }
    [[nodiscard]] const std::shared_ptr<const Constraint>& constraint() const noexcept { return constraint_; }
    [[nodiscard]] const std::shared_ptr<const ParameterValue>& source() const noexcept { return source_; }

    // The argument's value at t.
    [[nodiscard]] Real value(Real t) const;

private:
    friend class ConstantParameter;
    Parameter(ParameterImpl kind, Array values, std::shared_ptr<const Constraint> constraint,
              std::shared_ptr<const ParameterValue> source);

    ParameterImpl kind_;
    Array values_;
    std::shared_ptr<const Constraint> constraint_;
    std::shared_ptr<const ParameterValue> source_;
};

class ConstantParameter {
public:
    // A constant parameter holding `value`; "{value}: invalid value" when the
    // constraint refuses [value].
    [[nodiscard]] static Parameter make(Real value, std::shared_ptr<const Constraint> constraint);
};

}  // namespace orvane
