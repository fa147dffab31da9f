/*
 * Prepares the two inputs of a calibration that come from Python: the options, and the optimizer
 * that runs it. Options are converted into plain core values, whereas the optimizer is not copied
 * but lent, under an exclusive borrow that lasts as long as the returned loan.
 */
#include "py/optimization/calibration_dispatch.hpp"

#include "py/optimization/calibration_controls.hpp"
#include "py/optimization/global_calibration.hpp"
#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

CalibrationOptions calibration_options(PyObject* constraint, std::optional<std::vector<Real>> weights,
                                       std::optional<std::vector<bool>> fix_parameters, bool fix_reversion) {
    // An empty mask counts as not set, so fix_reversion with [] passes and gives {true, false}.
    // This test runs before the constraint is read, so its ValueError wins over a constraint's
    // TypeError.
    if (fix_reversion && fix_parameters && !fix_parameters->empty())
        throw_error(PyExc_ValueError, "fix_reversion and fix_parameters cannot both be set");
    CalibrationOptions options;
    if (constraint) options.constraint = constraint_spec(constraint).build();
    if (weights) options.weights = std::move(*weights);
    if (fix_reversion)
        options.fix_parameters = {true, false};
    else if (fix_parameters)
        options.fix_parameters = std::move(*fix_parameters);
    return options;
}

namespace {

// False means that the object is of another class and the next one may be tried. A matching object
// that cannot be lent throws instead, which ends the search.
template <class T>
bool try_lend(PyObject* obj, std::optional<MethodLoan>& loan) {
    if (!is_instance<T>(obj)) return false;
    Holder<T>* h = holder_of<T>(obj);
    // The owner thread is checked before the borrow state is touched.
    if (!check_owner_thread(obj, h)) throw ErrorAlreadySet{};
    BorrowGuard<Borrow::Exclusive> guard(h->state);
    if (!guard) throw ErrorAlreadySet{};
    // The loan takes a new reference to the object, because the method it points to lives inside
    // that object's holder.
    loan.emplace(nanobind::borrow(obj), std::move(guard), h->value.method);
    return true;
}

}  // namespace

MethodLoan lend_method(PyObject* method) {
    // The || chain stops at the first match, so loan is filled at most once.
    std::optional<MethodLoan> loan;
    // the order of the type tests is part of the contract
    (void)(try_lend<PyLevenbergMarquardt>(method, loan) || try_lend<PyDifferentialEvolution>(method, loan) ||
           try_lend<PyParticleSwarm>(method, loan) || try_lend<PyHybridSimulatedAnnealing>(method, loan) ||
           try_lend<PyFirefly>(method, loan) || try_lend<PySimplex>(method, loan) ||
           try_lend<PyConjugateGradient>(method, loan) || try_lend<PySteepestDescent>(method, loan));
    if (!loan)
        throw_error(PyExc_TypeError,
                    "method must be LevenbergMarquardt, Simplex, ConjugateGradient, SteepestDescent, "
                    "DifferentialEvolution, ParticleSwarm, HybridSimulatedAnnealing or Firefly");
    // A loan can be moved but not copied, so it is moved out of the optional.
    return std::move(*loan);
}

}  // namespace orvane::py
