/*
 * Maps between a model's list of parameters, each holding a block of values, and the one flat
 * array an optimizer works on. Reading, writing and constraint checks all walk the parameters in
 * the same order, so a flat index means the same value in each. The constraint works on its own
 * copy of the list and hands each parameter's constraint just its block.
 */
#include "core/models/calibrated_model.hpp"

#include "core/error.hpp"

namespace orvane {

// ---- PrivateConstraint ----

PrivateConstraint::PrivateConstraint(std::vector<Parameter> arguments) : arguments_(std::move(arguments)) {
    // One buffer per parameter, sized once, so that repeated tests reuse them instead of
    // allocating a block each time.
    scratch_.reserve(arguments_.size());
    for (const Parameter& p : arguments_) scratch_.push_back(Array::with_size(p.size()));
}

// The returned reference points into the shared buffers and holds its contents only until the next
// call for the same i. The caller must ensure that params reaches offset plus the block size.
const Array& PrivateConstraint::slice(std::size_t i, const Array& params, std::size_t offset) const {
    Array& out = scratch_[i];
    for (std::size_t k = 0; k < out.size(); ++k) out[k] = params[offset + k];
    return out;
}

bool PrivateConstraint::test(const Array& params) const {
    std::size_t offset = 0;
    for (std::size_t i = 0; i < arguments_.size(); ++i) {
        // Blocks lie end to end: sizes 2, 1 and 3 start at offsets 0, 2 and 3. The first refusal
        // ends the test.
        if (!arguments_[i].constraint()->test(slice(i, params, offset))) return false;
        offset += arguments_[i].size();
    }
    return true;
}

// Shared walk for both bounds: the functor picks which bound to ask for, and each block's answer
// is copied back to the offset it was sliced from.
template <class Bound>
Array PrivateConstraint::bounds(const Array& params, Bound bound) const {
    Array out = Array::with_size(params.size());
    std::size_t offset = 0;
    for (std::size_t i = 0; i < arguments_.size(); ++i) {
        const Array b = bound(*arguments_[i].constraint(), slice(i, params, offset));
        for (std::size_t k = 0; k < b.size(); ++k) out[offset + k] = b[k];
        offset += arguments_[i].size();
    }
    return out;
}

Array PrivateConstraint::upper_bound(const Array& params) const {
    return bounds(params, [](const Constraint& c, const Array& x) { return c.upper_bound(x); });
}

Array PrivateConstraint::lower_bound(const Array& params) const {
    return bounds(params, [](const Constraint& c, const Array& x) { return c.lower_bound(x); });
}

// ---- CalibratedModel ----

CalibratedModel::CalibratedModel(std::size_t n) : arguments_(n) {
    auto [observable, forwarder] = ResetThenNotify::forwarder();
    observable_ = std::move(observable);
    forwarder_ = std::move(forwarder);
}

Array CalibratedModel::params() const {
    std::size_t n = 0;
    for (const Parameter& p : arguments_) n += p.size();
    Array out = Array::with_size(n);
    std::size_t k = 0;
    for (const Parameter& p : arguments_)
        for (const Real v : p.values()) out[k++] = v;
    return out;
}

void CalibratedModel::write_params(const Array& values) {
    std::size_t p = 0;
    for (Parameter& argument : arguments_) {
        for (std::size_t i = 0; i < argument.size(); ++i) {
            // Tested before each read, so a short array throws before reading past its end; the
            // values set up to then remain. Sizes 2 and 1 with two values write both, then throw
            // on the third.
            ORV_REQUIRE(p != values.size(), "parameter array too small");
            argument.set_value(i, values[p++]);
        }
    }
    // A surplus shows only here, after every parameter has been written.
    ORV_REQUIRE(p == values.size(), "parameter array too big!");
}

std::shared_ptr<const Constraint> CalibratedModel::constraint() const {
    return std::make_shared<PrivateConstraint>(arguments_);
}

// Stores the outcome without notifying anyone; calibrate notifies the observers in a separate call
// afterwards.
void CalibratedModel::set_calibration_record(Array problem_values, std::uint32_t function_evaluations,
                                             EndCriteriaType end_criteria) {
    problem_values_ = std::move(problem_values);
    function_evaluations_ = function_evaluations;
    end_criteria_ = end_criteria;
}

}  // namespace orvane
