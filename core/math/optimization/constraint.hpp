// Constraint: the parameter vectors a calibration may visit, and the general
// kinds of it.
#pragma once

#include <memory>

#include "core/math/array.hpp"
#include "core/types.hpp"

namespace orvane {

class Constraint {
public:
    virtual ~Constraint() = default;

    // True when x is admissible.
    [[nodiscard]] virtual bool test(const Array& x) const = 0;
    // A box around the admissible region (x gives the length); by default
    // unbounded, i.e. -MAX_REAL and MAX_REAL.
    [[nodiscard]] virtual Array upper_bound(const Array& x) const;
    [[nodiscard]] virtual Array lower_bound(const Array& x) const;
    // Moves params to params + direction * beta with beta halved until the
    // point is admissible, and returns the beta taken; after 201 halvings
    // throws CoreError "can't update parameter vector" with params unchanged.
    virtual Real update(Array& params, const Array& direction, Real beta) const;
};

class NoConstraint final : public Constraint {
public:
    [[nodiscard]] bool test(const Array& x) const override;
};

// Every entry strictly positive.
class PositiveConstraint final : public Constraint {
public:
    [[nodiscard]] bool test(const Array& x) const override;
    [[nodiscard]] Array lower_bound(const Array& x) const override;
};

// Every entry in [low, high]; the bounds are not checked, so low > high or a
// NaN bound admits no non-empty vector.
class BoundaryConstraint final : public Constraint {
public:
    BoundaryConstraint(Real low, Real high) : low_(low), high_(high) {}

    [[nodiscard]] bool test(const Array& x) const override;
    [[nodiscard]] Array upper_bound(const Array& x) const override;
    [[nodiscard]] Array lower_bound(const Array& x) const override;

private:
    Real low_;
    Real high_;
};

// Both constraints at once; the second is not asked when the first refuses.
class CompositeConstraint final : public Constraint {
public:
    CompositeConstraint(std::shared_ptr<const Constraint> c1, std::shared_ptr<const Constraint> c2)
        : c1_(std::move(c1)), c2_(std::move(c2)) {}

    [[nodiscard]] bool test(const Array& x) const override;
    // Entry-wise min of the two upper bounds (a NaN on one side takes the other).
    [[nodiscard]] Array upper_bound(const Array& x) const override;
    // Entry-wise max of the two lower bounds (a NaN on one side takes the other).
    [[nodiscard]] Array lower_bound(const Array& x) const override;

private:
    std::shared_ptr<const Constraint> c1_;
    std::shared_ptr<const Constraint> c2_;
};

}  // namespace orvane
