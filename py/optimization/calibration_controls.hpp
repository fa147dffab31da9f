// The calibration controls of submodule `optimization`: the stopping rule
// (EndCriteria), the four local methods (LevenbergMarquardt, Simplex,
// SteepestDescent, ConjugateGradient) and the four constraint classes
// (NoConstraint, PositiveConstraint, BoundaryConstraint, CompositeConstraint),
// with ConstraintSpec, the value that carries a Python constraint into a
// calibration.
//
// Every Python calibrate method takes these objects; the dispatch
// (calibration_dispatch.hpp) turns them into core objects.
#pragma once

#include <Python.h>

#include <memory>

#include "core/math/optimization/conjugate_gradient.hpp"
#include "core/math/optimization/constraint.hpp"
#include "core/math/optimization/end_criteria.hpp"
#include "core/math/optimization/levenberg_marquardt.hpp"
#include "core/math/optimization/simplex.hpp"
#include "core/math/optimization/steepest_descent.hpp"
#include "core/types.hpp"

namespace orvane::py {

// A constraint tree: none, positive, boundary [low, high], or the composite
// of two owned children. Copies are deep: no two specs share a node.
class ConstraintSpec {
public:
    enum class Kind : unsigned char { None, Positive, Boundary, Composite };

    [[nodiscard]] static ConstraintSpec none() { return ConstraintSpec(Kind::None); }
    [[nodiscard]] static ConstraintSpec positive() { return ConstraintSpec(Kind::Positive); }
    [[nodiscard]] static ConstraintSpec boundary(Real low, Real high);
    [[nodiscard]] static ConstraintSpec composite(ConstraintSpec a, ConstraintSpec b);

    ConstraintSpec(const ConstraintSpec& other);
    ConstraintSpec& operator=(const ConstraintSpec& other);
    ConstraintSpec(ConstraintSpec&&) noexcept = default;
    ConstraintSpec& operator=(ConstraintSpec&&) noexcept = default;
    ~ConstraintSpec() = default;

    [[nodiscard]] Kind kind() const noexcept { return kind_; }
    // A freshly built core constraint; a composite builds a, then b.
    [[nodiscard]] std::shared_ptr<const Constraint> build() const;

private:
    explicit ConstraintSpec(Kind kind) noexcept : kind_(kind) {}

    Kind kind_;
    Real low_ = 0.0;
    Real high_ = 0.0;
    std::unique_ptr<ConstraintSpec> a_;
    std::unique_ptr<ConstraintSpec> b_;
};

struct PyEndCriteria {
    static constexpr const char* python_module = "orvane.optimization";
    static constexpr const char* python_name = "EndCriteria";
    static PyTypeObject* create_type();

    EndCriteria inner;
};

// The method objects hold the live core method: a calibration lends it by
// reference, so what a run leaves in it stays here until the next run.
struct PyLevenbergMarquardt {
    static constexpr const char* python_module = "orvane.optimization";
    static constexpr const char* python_name = "LevenbergMarquardt";
    static PyTypeObject* create_type();

    LevenbergMarquardt method;
};

struct PySimplex {
    static constexpr const char* python_module = "orvane.optimization";
    static constexpr const char* python_name = "Simplex";
    static PyTypeObject* create_type();

    Simplex method;
};

struct PySteepestDescent {
    static constexpr const char* python_module = "orvane.optimization";
    static constexpr const char* python_name = "SteepestDescent";
    static PyTypeObject* create_type();

    SteepestDescent method;
};

struct PyConjugateGradient {
    static constexpr const char* python_module = "orvane.optimization";
    static constexpr const char* python_name = "ConjugateGradient";
    static PyTypeObject* create_type();

    ConjugateGradient method;
};

struct PyNoConstraint {
    static constexpr const char* python_module = "orvane.optimization";
    static constexpr const char* python_name = "NoConstraint";
    static PyTypeObject* create_type();

    ConstraintSpec spec;
};

struct PyPositiveConstraint {
    static constexpr const char* python_module = "orvane.optimization";
    static constexpr const char* python_name = "PositiveConstraint";
    static PyTypeObject* create_type();

    ConstraintSpec spec;
};

struct PyBoundaryConstraint {
    static constexpr const char* python_module = "orvane.optimization";
    static constexpr const char* python_name = "BoundaryConstraint";
    static PyTypeObject* create_type();

    Real low;
    Real high;
};

struct PyCompositeConstraint {
    static constexpr const char* python_module = "orvane.optimization";
    static constexpr const char* python_name = "CompositeConstraint";
    static PyTypeObject* create_type();

    ConstraintSpec spec;
};

// The spec of a Python constraint object (read under a shared borrow), trying
// NoConstraint, PositiveConstraint, BoundaryConstraint, CompositeConstraint in
// that order; any other object raises TypeError "constraint must be
// NoConstraint, PositiveConstraint, BoundaryConstraint or
// CompositeConstraint", unprefixed.
[[nodiscard]] ConstraintSpec constraint_spec(PyObject* obj);

}  // namespace orvane::py
