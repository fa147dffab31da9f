// CalibrationFunction: the cost of a calibration: one residual per helper,
// its calibration error times the square root of its weight, at the model
// parameters rebuilt from the free ones.
//
// Failures never leave the cost function: a trial vector the model refuses
// scores NaN everywhere, a helper that cannot price scores NaN alone.
// FatalError and other exceptions pass through, the interrupt hook's among
// them: every evaluation polls it, and again before each helper prices (an
// evaluation over thousands of helpers takes seconds), so Ctrl-C ends any
// method's run.
#pragma once

#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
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
        const std::size_t n = instruments_.size();
        if (!set_params(projection_.include(x))) return Array::filled(n, NAN_REAL);
        Array residuals = Array::with_size(n);
        for (std::size_t i = 0; i < n; ++i) {
            poll_interrupt();
            try {
                residuals[i] = instruments_[i]->calibration_error() * root_weights_[i];
            } catch (const CoreError&) {
                residuals[i] = NAN_REAL;
            }
        }
        return residuals;
    }

    // The Euclidean norm of values(x) when every helper prices.
    [[nodiscard]] Real value(const Array& x) const override {
        poll_interrupt();
        if (!set_params(projection_.include(x))) return NAN_REAL;
        Real sum = 0.0;
        for (std::size_t i = 0; i < instruments_.size(); ++i) {
            poll_interrupt();
            Real error;
            try {
                error = instruments_[i]->calibration_error();
            } catch (const CoreError&) {
                return NAN_REAL;
            }
            sum += weights_[i] * (error * error);
        }
        return std::sqrt(sum);
    }

    [[nodiscard]] Real finite_difference_epsilon() const override { return 1e-6; }

    // Installs a full vector, holding the model exclusively only while its
    // set_params runs; false (the error dropped) when the model refuses it.
    bool set_params(const Array& params) const {
        try {
            model_->borrow_mut()->set_params(params);
            return true;
        } catch (const CoreError&) {
            return false;
        }
    }

private:
    static constexpr Real NAN_REAL = std::numeric_limits<Real>::quiet_NaN();

    std::vector<std::shared_ptr<CalibrationHelper>> instruments_;
    std::vector<Real> weights_;
    std::vector<Real> root_weights_;
    Projection projection_;
    std::shared_ptr<Cell<M>> model_;
};

}  // namespace orvane
