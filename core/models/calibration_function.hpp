// CalibrationFunction: the cost of a calibration: one residual per helper,
// its calibration error times the square root of its weight, at the model
// parameters rebuilt from the free ones.
//
// Failures never leave the cost function: a trial vector the model refuses
// scores NaN everywhere, a helper that cannot price scores NaN alone, and
// the first such failure of the latest evaluation (of a gradient, all its
// evaluations; of a value and gradient, the value's, else the gradient's) is
// kept to be reported.
// Helpers are read through trial_calibration_error, so a model value an
// engine refuses only for leaving the no-arbitrage bounds still counts.
// FatalError and other exceptions pass through, the interrupt hook's among
// them: every evaluation polls it, and again before each helper prices (an
// evaluation over thousands of helpers takes seconds), so Ctrl-C ends any
// method's run.
#pragma once

#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/error.hpp"
#include "core/interrupt.hpp"
#include "core/math/array.hpp"
#include "core/math/optimization/cost_function.hpp"
#include "core/math/optimization/projection.hpp"
#include "core/models/calibrated_model.hpp"
#include "core/models/calibration_helper.hpp"
#include "core/patterns/cell.hpp"
#include "core/types.hpp"

namespace orvane {

namespace calibration_function_detail {
// "the model refuses the parameters: {message}"
[[nodiscard]] std::string model_failure(const CoreError& e);
// "calibration helper {i} ({description}) fails: {message}", without the
// parentheses when the description is empty.
[[nodiscard]] std::string helper_failure(std::size_t i, const std::string& description, const CoreError& e);
}  // namespace calibration_function_detail

template <CalibratedModelHolder M>
class CalibrationFunction final : public CostFunction {
public:
    // `weights`: one finite non-negative weight per instrument (checked by
    // the caller).
    CalibrationFunction(std::shared_ptr<Cell<M>> model, std::vector<std::shared_ptr<CalibrationHelper>> instruments,
                        std::vector<Real> weights, Projection projection)
        : instruments_(std::move(instruments)),
          weights_(std::move(weights)),
          projection_(std::move(projection)),
          model_(std::move(model)) {
        root_weights_.reserve(weights_.size());
        for (const Real w : weights_) root_weights_.push_back(std::sqrt(w));
    }

    [[nodiscard]] Array values(const Array& x) const override {
        poll_interrupt();
        if (!gathering_) failure_.clear();
        const std::size_t n = instruments_.size();
        if (!set_params(projection_.include(x))) return Array::filled(n, NAN_REAL);
        Array residuals = Array::with_size(n);
        for (std::size_t i = 0; i < n; ++i) {
            poll_interrupt();
            try {
                residuals[i] = instruments_[i]->trial_calibration_error() * root_weights_[i];
            } catch (const CoreError& e) {
                residuals[i] = NAN_REAL;
                if (failure_.empty()) keep_helper_failure(i, e);
            }
        }
        return residuals;
    }

    // The Euclidean norm of values(x) when every helper prices.
    [[nodiscard]] Real value(const Array& x) const override {
        poll_interrupt();
        if (!gathering_) failure_.clear();
        if (!set_params(projection_.include(x))) return NAN_REAL;
        Real sum = 0.0;
        for (std::size_t i = 0; i < instruments_.size(); ++i) {
            poll_interrupt();
            Real error;
            try {
                error = instruments_[i]->trial_calibration_error();
            } catch (const CoreError& e) {
                if (failure_.empty()) keep_helper_failure(i, e);
                return NAN_REAL;
            }
            sum += weights_[i] * (error * error);
        }
        return std::sqrt(sum);
    }

    // Central differences of value, the first failure among them kept: a
    // gradient that is not finite can say why.
    void gradient(Array& grad, const Array& x) const override {
        failure_.clear();
        const Gathering gathering(gathering_);
        CostFunction::gradient(grad, x);
    }

    [[nodiscard]] Real value_and_gradient(Array& grad, const Array& x) const override {
        gradient(grad, x);
        std::string gradient_failure;
        gradient_failure.swap(failure_);
        const Real v = value(x);
        if (failure_.empty()) failure_.swap(gradient_failure);
        return v;
    }

    [[nodiscard]] Real finite_difference_epsilon() const override { return 1e-6; }

    // The first failure of the latest evaluation: the model's refusal of the
    // parameters, or the first helper that failed, by its position in the
    // instruments, its description and its own message.
    [[nodiscard]] std::string nonfinite_reason() const override { return failure_; }

    // Installs a full vector, holding the model exclusively only while its
    // set_params runs; false (the error kept as the failure) when the model
    // refuses it.
    bool set_params(const Array& params) const {
        try {
            model_->borrow_mut()->set_params(params);
            return true;
        } catch (const CoreError& e) {
            if (failure_.empty()) failure_ = calibration_function_detail::model_failure(e);
            return false;
        }
    }

private:
    // Sets the flag for its lifetime.
    struct Gathering {
        explicit Gathering(bool& flag) noexcept : flag_(flag) { flag_ = true; }
        ~Gathering() { flag_ = false; }
        Gathering(const Gathering&) = delete;
        Gathering& operator=(const Gathering&) = delete;
        bool& flag_;
    };

    void keep_helper_failure(std::size_t i, const CoreError& e) const {
        failure_ = calibration_function_detail::helper_failure(i, instruments_[i]->description(), e);
    }

    static constexpr Real NAN_REAL = std::numeric_limits<Real>::quiet_NaN();

    std::vector<std::shared_ptr<CalibrationHelper>> instruments_;
    std::vector<Real> weights_;
    std::vector<Real> root_weights_;
    Projection projection_;
    std::shared_ptr<Cell<M>> model_;
    // Set on failure only: a usable evaluation allocates nothing here.
    mutable std::string failure_;
    // While a gradient runs: its evaluations add to failure_, not replace it.
    mutable bool gathering_ = false;
};

}  // namespace orvane
