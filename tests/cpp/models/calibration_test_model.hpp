// A small calibrated model and helpers to calibrate it, for the tests of the
// calibration framework.
//
// TestModel holds any list of parameters; generate_arguments replaces its
// "process" (a snapshot of the parameters) and counts the regenerations; an
// optional predicate makes set_params refuse vectors. TestHelper prices
// through the model as an engine would: model_value reads the current
// process under a shared borrow of the model, so calibrate must have released
// it.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/error.hpp"
#include "core/math/array.hpp"
#include "core/math/optimization/constraint.hpp"
#include "core/math/optimization/method.hpp"
#include "core/math/optimization/problem.hpp"
#include "core/models/calibrated_model.hpp"
#include "core/models/calibration_helper.hpp"
#include "core/patterns/cell.hpp"
#include "core/pricingengines/vanilla/no_arbitrage_bounds.hpp"
#include "core/quotes/simple_quote.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane::calibration_test {

class TestModel {
public:
    explicit TestModel(std::vector<Parameter> parameters) : store_(parameters.size()) {
        for (std::size_t i = 0; i < parameters.size(); ++i) store_.set_argument(i, std::move(parameters[i]));
        generate_arguments();
    }
    // `n` constant parameters, all positive, starting at `start`.
    [[nodiscard]] static std::shared_ptr<Cell<TestModel>> positive(std::size_t n, Real start) {
        std::vector<Parameter> parameters;
        for (std::size_t i = 0; i < n; ++i)
            parameters.push_back(ConstantParameter::make(start, std::make_shared<PositiveConstraint>()));
        return make_shared_cell<TestModel>(std::move(parameters));
    }

    [[nodiscard]] const CalibratedModel& store() const { return store_; }
    [[nodiscard]] CalibratedModel& store() { return store_; }
    [[nodiscard]] std::shared_ptr<const Constraint> constraint() const { return store_.constraint(); }
    void set_params(const Array& values) {
        ORV_REQUIRE(!refuse || !refuse(values), "test model refuses these parameters");
        default_set_params(*this, values);
    }
    void generate_arguments() {
        process = std::make_shared<const Array>(store_.params());
        ++generations;
    }
    [[nodiscard]] RestoreAction<TestModel> calibration_rollback() const {
        if (restore_fails) return [](TestModel&) { ORV_FAIL("test restore fails"); };
        return default_calibration_rollback(*this);
    }

    std::shared_ptr<const Array> process;
    int generations = 0;
    std::function<bool(const Array&)> refuse;
    bool restore_fails = false;

private:
    CalibratedModel store_;
};

// market value = scale * quoted volatility (black_price is linear in the
// volatility); model value = sum_k p_k * x^k over the model's process.
class TestHelper final : public BlackCalibrationHelper {
public:
    TestHelper(std::shared_ptr<Cell<TestModel>> model, Real x, Handle<Quote> volatility,
               CalibrationErrorType type = CalibrationErrorType::PriceError, Real scale = 1.0,
               VolatilityType volatility_type = VolatilityType::ShiftedLognormal)
        : BlackCalibrationHelper(BlackCalibrationHelperBase(std::move(volatility), type, volatility_type, 0.0)),
          model_(std::move(model)),
          x_(x),
          scale_(scale) {}

    [[nodiscard]] Real black_price(Real volatility) const override {
        ++black_prices;
        ORV_REQUIRE(!fail_black, "test black price fails");
        ORV_REQUIRE(!fail_black_at || !fail_black_at(volatility), "test black price fails at this volatility");
        return scale_ * volatility;
    }
    [[nodiscard]] Real model_value() const override {
        ++model_values;
        ORV_REQUIRE(!fail_model || !fail_model(), "test model value fails");
        if (refused_value) {
            throw NoArbitrageRefusal(ORV_ERROR("test value {} refused", *refused_value), *refused_value,
                                     NoArbitrageBounds{0.0, 1.0, 0.0});
        }
        if (fixed_model_value) return *fixed_model_value;
        const auto model = model_->borrow();  // fatal if calibrate still held the model exclusively
        const Array& p = *model->process;
        Real value = 0.0;
        Real power = 1.0;
        for (std::size_t k = 0; k < p.size(); ++k) {
            value += p[k] * power;
            power *= x_;
        }
        return value;
    }

    mutable int black_prices = 0;
    mutable int model_values = 0;
    bool fail_black = false;
    std::function<bool(Real)> fail_black_at;
    std::function<bool()> fail_model;
    std::optional<Real> fixed_model_value;
    // model_value refuses this value as an engine refuses one outside the
    // no-arbitrage bounds [0, 1]
    std::optional<Real> refused_value;

private:
    std::shared_ptr<Cell<TestModel>> model_;
    Real x_;
    Real scale_;
};

// Helpers at x = 1, 2, ..., n whose quotes are the model values of `truth`.
inline std::vector<std::shared_ptr<TestHelper>> helpers_for(const std::shared_ptr<Cell<TestModel>>& model,
                                                            const Array& truth, std::size_t n) {
    std::vector<std::shared_ptr<TestHelper>> helpers;
    for (std::size_t i = 1; i <= n; ++i) {
        const Real x = static_cast<Real>(i);
        Real quote = 0.0, power = 1.0;
        for (const Real p : truth) {
            quote += p * power;
            power *= x;
        }
        helpers.push_back(std::make_shared<TestHelper>(model, x, make_quote_handle(quote)));
    }
    return helpers;
}

inline std::vector<std::shared_ptr<CalibrationHelper>> as_instruments(
    const std::vector<std::shared_ptr<TestHelper>>& helpers) {
    return {helpers.begin(), helpers.end()};
}

// A method that evaluates the problem at the given points through values()
// (counted), leaves the last as the current value and stops with `stop`; or
// throws after evaluating when `fail` is set.
class ScriptedMethod final : public OptimizationMethod {
public:
    ScriptedMethod(std::vector<Array> points, EndCriteriaType stop, bool fail = false)
        : points_(std::move(points)), stop_(stop), fail_(fail) {}
    EndCriteriaType minimize(Problem& problem, const EndCriteria&) override {
        for (const Array& x : points_) {
            seen.push_back(problem.values(x));
            problem.set_current_value(x);
        }
        ORV_REQUIRE(!fail_, "scripted method fails");
        return stop_;
    }
    std::vector<Array> seen;

private:
    std::vector<Array> points_;
    EndCriteriaType stop_;
    bool fail_;
};

}  // namespace orvane::calibration_test
