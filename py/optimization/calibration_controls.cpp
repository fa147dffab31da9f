/*
 * Builds the Python classes for stopping rules, local optimizers and constraints, and converts
 * constraint objects into core constraints. Constructor functions check or default their arguments
 * and return the wrapper values, while the create_type methods join each constructor to its
 * docstring. A Python constraint travels in two steps: constraint_spec copies it into an
 * independent ConstraintSpec tree, and build then turns that tree into fresh core objects. Bounds
 * and the simplex scale are checked in the constructors, before they reach the core.
 */
#include "py/optimization/calibration_controls.hpp"

#include <cmath>
#include <cstddef>
#include <optional>
#include <utility>

#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

// Stores the bounds as given; the check that they are finite and ordered is made earlier, in
// boundary_constraint_new.
ConstraintSpec ConstraintSpec::boundary(Real low, Real high) {
    ConstraintSpec spec(Kind::Boundary);
    spec.low_ = low;
    spec.high_ = high;
    return spec;
}

// Takes both children by value and moves them to the heap, so the new node is their sole owner.
ConstraintSpec ConstraintSpec::composite(ConstraintSpec a, ConstraintSpec b) {
    ConstraintSpec spec(Kind::Composite);
    spec.a_ = std::make_unique<ConstraintSpec>(std::move(a));
    spec.b_ = std::make_unique<ConstraintSpec>(std::move(b));
    return spec;
}

// Copying recurses through the children until it meets nodes whose child pointers are null, which
// are the leaves.
ConstraintSpec::ConstraintSpec(const ConstraintSpec& other)
    : kind_(other.kind_),
      low_(other.low_),
      high_(other.high_),
      a_(other.a_ ? std::make_unique<ConstraintSpec>(*other.a_) : nullptr),
      b_(other.b_ ? std::make_unique<ConstraintSpec>(*other.b_) : nullptr) {}

ConstraintSpec& ConstraintSpec::operator=(const ConstraintSpec& other) {
    // The right-hand side is a temporary, so this picks the move assignment and does not call
    // itself again. The full copy exists before the old children are released, which keeps the
    // assignment correct when other is a child of this node, and leaves this node unchanged if an
    // allocation throws.
    if (this != &other) *this = ConstraintSpec(other);
    return *this;
}

// Creates new core objects on each call. A composite needs both children, so a composite spec that
// has been moved from must not be built: it keeps its kind but its child pointers are null.
std::shared_ptr<const Constraint> ConstraintSpec::build() const {
    switch (kind_) {
        case Kind::None:
            return std::make_shared<NoConstraint>();
        case Kind::Positive:
            return std::make_shared<PositiveConstraint>();
        case Kind::Boundary:
            return std::make_shared<BoundaryConstraint>(low_, high_);
        case Kind::Composite: {
            // Separate statements fix the order, a before b; as arguments of one call they could
            // be evaluated in either order.
            auto a = a_->build();
            auto b = b_->build();
            return std::make_shared<CompositeConstraint>(std::move(a), std::move(b));
        }
    }
    // Reached only if kind_ holds none of the four enumerators, since each case above returns.
    return std::make_shared<NoConstraint>();
}

// Returns a deep copy, so the result does not depend on the Python object afterwards. Each type
// test must come before the unchecked acquire of the same type.
ConstraintSpec constraint_spec(PyObject* obj) {
    if (is_instance<PyNoConstraint>(obj)) return Ref<PyNoConstraint>::acquire_unchecked(obj)->spec;
    if (is_instance<PyPositiveConstraint>(obj)) return Ref<PyPositiveConstraint>::acquire_unchecked(obj)->spec;
    if (is_instance<PyBoundaryConstraint>(obj)) {
        const auto c = Ref<PyBoundaryConstraint>::acquire_unchecked(obj);
        // This class stores two plain numbers and no spec, so its spec is made here on demand.
        return ConstraintSpec::boundary(c->low, c->high);
    }
    if (is_instance<PyCompositeConstraint>(obj)) return Ref<PyCompositeConstraint>::acquire_unchecked(obj)->spec;
    throw_error(PyExc_TypeError,
                "constraint must be NoConstraint, PositiveConstraint, BoundaryConstraint or CompositeConstraint");
}

namespace calibration_controls_binding {

// CPython splits a type docstring of this shape at the "--" line: the call before it becomes
// __text_signature__ and the text after it becomes __doc__. The first line must therefore keep the
// class name, the parentheses and the separator.
constexpr const char* END_CRITERIA_DOC =
    R"(EndCriteria(max_iterations, max_stationary_state_iterations, root_epsilon, function_epsilon, gradient_norm_epsilon)
--

The optimizer stopping rule.

It carries the iteration cap and the stationarity thresholds that every
optimization run of a calibration is tested against.)";

// The defaults in this signature are repeated as numbers in levenberg_marquardt_new, and the two
// must be changed together.
constexpr const char* LEVENBERG_MARQUARDT_DOC =
    R"(LevenbergMarquardt(epsfcn=1e-8, xtol=1e-8, gtol=1e-8, use_cost_functions_jacobian=False)
--

The least-squares optimizer used to fit model parameters.

It wraps the MINPACK lmdif routine. By default the Jacobian comes from a
built-in forward-difference scheme; when use_cost_functions_jacobian is set,
the cost function's own jacobian method is used instead.)";

constexpr const char* SIMPLEX_DOC = R"(Simplex(lambda_)
--

The downhill simplex method for derivative-free calibration.)";

constexpr const char* STEEPEST_DESCENT_DOC = R"(SteepestDescent()
--

The steepest-descent method for calibration.)";

constexpr const char* CONJUGATE_GRADIENT_DOC = R"(ConjugateGradient()
--

The conjugate-gradient method for calibration.)";

constexpr const char* NO_CONSTRAINT_DOC = R"(NoConstraint()
--

A constraint that accepts every parameter vector.)";

constexpr const char* POSITIVE_CONSTRAINT_DOC = R"(PositiveConstraint()
--

A constraint requiring every parameter to be strictly positive.)";

constexpr const char* BOUNDARY_CONSTRAINT_DOC = R"(BoundaryConstraint(low, high)
--

An inclusive lower and upper bound for every parameter.)";

constexpr const char* COMPOSITE_CONSTRAINT_DOC = R"(CompositeConstraint(a, b)
--

The intersection of two reusable constraints.)";

// Hands the five values to EndCriteria unchanged. An empty optional is passed on as empty; no
// default is chosen here.
PyEndCriteria end_criteria_new(std::size_t max_iterations, std::optional<std::size_t> max_stationary_state_iterations,
                               double root_epsilon, double function_epsilon,
                               std::optional<double> gradient_norm_epsilon) {
    return PyEndCriteria{EndCriteria(max_iterations, max_stationary_state_iterations, root_epsilon, function_epsilon,
                                     gradient_norm_epsilon)};
}

// An argument left out takes its fallback: 1e-8 for the three tolerances, and false for the flag,
// which selects the built-in forward differences.
PyLevenbergMarquardt levenberg_marquardt_new(Opt<double> epsfcn, Opt<double> xtol, Opt<double> gtol,
                                             Opt<bool> use_cost_functions_jacobian) {
    return PyLevenbergMarquardt{LevenbergMarquardt(epsfcn.value_or(1e-8), xtol.value_or(1e-8), gtol.value_or(1e-8),
                                                   use_cost_functions_jacobian.value_or(false))};
}

PySimplex simplex_new(double lambda_) {
    // the core method takes this on trust
    if (!(std::isfinite(lambda_) && lambda_ > 0.0))
        throw_error(PyExc_ValueError, "lambda_ must be finite and positive");
    return PySimplex{Simplex(lambda_)};
}

PySteepestDescent steepest_descent_new() { return PySteepestDescent{}; }
PyConjugateGradient conjugate_gradient_new() { return PyConjugateGradient{}; }
PyNoConstraint no_constraint_new() { return PyNoConstraint{ConstraintSpec::none()}; }
PyPositiveConstraint positive_constraint_new() { return PyPositiveConstraint{ConstraintSpec::positive()}; }

PyBoundaryConstraint boundary_constraint_new(double low, double high) {
    // Equal bounds are allowed, so (0.5, 0.5) passes while (1.0, 0.0) is refused. Infinity is
    // refused too, so a one-sided limit cannot be written as (0.0, inf).
    if (!(std::isfinite(low) && std::isfinite(high) && low <= high))
        throw_error(PyExc_ValueError, "constraint bounds must be finite and ordered");
    return PyBoundaryConstraint{low, high};
}

// Either argument may itself be a composite, which is how deeper trees arise. Both are copied into
// specs, so the new object keeps no reference to the Python objects a and b, and an argument of
// another class raises TypeError before anything is built.
PyCompositeConstraint composite_constraint_new(PyObject* a, PyObject* b) {
    ConstraintSpec first = constraint_spec(a);
    ConstraintSpec second = constraint_spec(b);
    return PyCompositeConstraint{ConstraintSpec::composite(std::move(first), std::move(second))};
}

}  // namespace calibration_controls_binding

namespace b = calibration_controls_binding;

// The constructor is bound as a template argument, so its C++ parameter list and the signature in
// the docstring have to be kept in step by hand. The other create_type methods follow the same
// pattern.
PyTypeObject* PyEndCriteria::create_type() {
    return ClassBuilder<PyEndCriteria>(b::END_CRITERIA_DOC).init<&b::end_criteria_new>().create();
}
PyTypeObject* PyLevenbergMarquardt::create_type() {
    return ClassBuilder<PyLevenbergMarquardt>(b::LEVENBERG_MARQUARDT_DOC).init<&b::levenberg_marquardt_new>().create();
}
PyTypeObject* PySimplex::create_type() {
    return ClassBuilder<PySimplex>(b::SIMPLEX_DOC).init<&b::simplex_new>().create();
}
PyTypeObject* PySteepestDescent::create_type() {
    return ClassBuilder<PySteepestDescent>(b::STEEPEST_DESCENT_DOC).init<&b::steepest_descent_new>().create();
}
PyTypeObject* PyConjugateGradient::create_type() {
    return ClassBuilder<PyConjugateGradient>(b::CONJUGATE_GRADIENT_DOC).init<&b::conjugate_gradient_new>().create();
}
PyTypeObject* PyNoConstraint::create_type() {
    return ClassBuilder<PyNoConstraint>(b::NO_CONSTRAINT_DOC).init<&b::no_constraint_new>().create();
}
PyTypeObject* PyPositiveConstraint::create_type() {
    return ClassBuilder<PyPositiveConstraint>(b::POSITIVE_CONSTRAINT_DOC).init<&b::positive_constraint_new>().create();
}
PyTypeObject* PyBoundaryConstraint::create_type() {
    return ClassBuilder<PyBoundaryConstraint>(b::BOUNDARY_CONSTRAINT_DOC).init<&b::boundary_constraint_new>().create();
}
PyTypeObject* PyCompositeConstraint::create_type() {
    return ClassBuilder<PyCompositeConstraint>(b::COMPOSITE_CONSTRAINT_DOC)
        .init<&b::composite_constraint_new>()
        .create();
}

}  // namespace orvane::py
