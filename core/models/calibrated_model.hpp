// CalibratedModel: the parameter store every calibratable model embeds: its
// arguments in the order of the flat parameter array, the constraint the
// store offers the optimizer, the model's observable and the record of the
// last calibration.
//
// CalibratedModelHolder is what a model type offers the calibration (see
// calibrate.hpp); the default_* functions are its usual operations.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "core/math/array.hpp"
#include "core/math/optimization/constraint.hpp"
#include "core/math/optimization/end_criteria.hpp"
#include "core/models/parameter.hpp"
#include "core/patterns/cell.hpp"
#include "core/patterns/handle.hpp"
#include "core/patterns/observer.hpp"
#include "core/types.hpp"

namespace orvane {

// The joint constraint of a model's arguments: each argument's constraint
// asked about its own slice of the flat array.
class PrivateConstraint final : public Constraint {
public:
    explicit PrivateConstraint(std::vector<Parameter> arguments);

    // False at the first argument that refuses its slice.
    [[nodiscard]] bool test(const Array& params) const override;
    [[nodiscard]] Array upper_bound(const Array& params) const override;
    [[nodiscard]] Array lower_bound(const Array& params) const override;

private:
    template <class Bound>
    [[nodiscard]] Array bounds(const Array& params, Bound bound) const;
    // Copies argument i's slice, starting at `offset`, into its scratch array.
    const Array& slice(std::size_t i, const Array& params, std::size_t offset) const;

    std::vector<Parameter> arguments_;
    mutable std::vector<Array> scratch_;  // one per argument: tests allocate nothing
};

class CalibratedModel {
public:
    // n undefined arguments, an empty record and a fresh observable.
    explicit CalibratedModel(std::size_t n);
    CalibratedModel(const CalibratedModel&) = delete;
    CalibratedModel& operator=(const CalibratedModel&) = delete;
    CalibratedModel(CalibratedModel&&) = default;
    CalibratedModel& operator=(CalibratedModel&&) = default;

    [[nodiscard]] const std::vector<Parameter>& arguments() const noexcept { return arguments_; }
    [[nodiscard]] const Parameter& argument(std::size_t i) const { return arguments_.at(i); }
    // Replaces argument i (a model's constructor fills its arguments this way).
    void set_argument(std::size_t i, Parameter parameter) { arguments_.at(i) = std::move(parameter); }

    // Every argument's values, in argument order.
    [[nodiscard]] Array params() const;
    // Writes a flat array back in argument order: "parameter array too small"
    // (the arguments filled so far keep their new values) or "parameter array
    // too big!" (all arguments keep them).
    void write_params(const Array& values);
    // The PrivateConstraint over a copy of the arguments.
    [[nodiscard]] std::shared_ptr<const Constraint> constraint() const;

    // The model's observers (pricing engines) register here.
    [[nodiscard]] const std::shared_ptr<const Observable>& observable() const noexcept { return observable_; }
    // A forwarder that passes its inputs' notifications to the model's observers.
    [[nodiscard]] const ResetThenNotify::CellPtr& forwarder() const noexcept { return forwarder_; }
    void notify_observers() const { observable_->notify_observers(); }

    // The record of the last successful calibration.
    [[nodiscard]] const Array& problem_values() const noexcept { return problem_values_; }
    [[nodiscard]] std::uint32_t function_evaluations() const noexcept { return function_evaluations_; }
    [[nodiscard]] EndCriteriaType end_criteria() const noexcept { return end_criteria_; }
    // Written by calibrate only.
    void set_calibration_record(Array problem_values, std::uint32_t function_evaluations,
                                EndCriteriaType end_criteria);

private:
    std::vector<Parameter> arguments_;
    Array problem_values_;
    std::shared_ptr<const Observable> observable_;
    ResetThenNotify::CellPtr forwarder_;
    std::uint32_t function_evaluations_ = 0;
    EndCriteriaType end_criteria_ = EndCriteriaType::None;
};

// A one-shot action restoring a model to a snapshot; run with the model held
// exclusively. Throws CoreError when the model refuses the snapshot.
template <class M>
using RestoreAction = std::function<void(M&)>;

// What calibrate needs of a model type M, held as std::shared_ptr<Cell<M>>:
//   store():                 its CalibratedModel (const and mutable);
//   constraint():            the constraint the optimizer respects;
//   set_params(values):      install a full vector (validate, write,
//                            regenerate, notify), throwing CoreError;
//   generate_arguments():    rebuild what it derives from its parameters;
//   calibration_rollback():  a RestoreAction to the parameters as they are.
template <class M>
concept CalibratedModelHolder = requires(M& m, const M& cm, const Array& values) {
    { cm.store() } -> std::same_as<const CalibratedModel&>;
    { m.store() } -> std::same_as<CalibratedModel&>;
    { cm.constraint() } -> std::convertible_to<std::shared_ptr<const Constraint>>;
    m.set_params(values);
    m.generate_arguments();
    { cm.calibration_rollback() } -> std::convertible_to<RestoreAction<M>>;
};

// write_params, generate_arguments, then a notification of the observers.
template <class M>
void default_set_params(M& model, const Array& values) {
    model.store().write_params(values);
    model.generate_arguments();
    model.store().notify_observers();
}

// Snapshot of params(); restored by write, regenerate, notify.
template <class M>
[[nodiscard]] RestoreAction<M> default_calibration_rollback(const M& model) {
    return [snapshot = model.store().params()](M& m) { default_set_params(m, snapshot); };
}

// Registers with `handle` an observer that regenerates the model (while it
// still exists) and then notifies the model's observers. The caller keeps the
// returned observer as long as the model and may register it with further
// handles.
template <class M, class T>
[[nodiscard]] ResetThenNotify::CellPtr register_with_term_structure(const std::shared_ptr<Cell<M>>& model,
                                                                    const Handle<T>& handle) {
    std::shared_ptr<const Observable> observable = model->borrow()->store().observable();
    auto observer = ResetThenNotify::broadcasting(std::move(observable), [weak = std::weak_ptr<Cell<M>>(model)] {
        const std::shared_ptr<Cell<M>> cell = weak.lock();
        if (!cell) return;
        cell->borrow_mut()->generate_arguments();
    });
    handle.register_observer(observer);
    return observer;
}

}  // namespace orvane
