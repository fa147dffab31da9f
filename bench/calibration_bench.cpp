// The calibration framework's own cost per cost evaluation: 10 helpers on a
// trivial test engine (model value a + b x + c x^2 read from the model's
// current "process"), priced through CalibrationFunction::values (one
// set_params with regeneration and notification, then one repricing and one
// residual per helper, market values cached) beside a plain standard-library
// loop doing the same 10 repricings and residuals without store, projection
// or helpers. The difference is the framework's overhead. For scale: a whole
// Levenberg-Marquardt calibrate from a perturbed start, per call and per
// evaluation. Heap allocations per call are counted.
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "core/math/optimization/levenberg_marquardt.hpp"
#include "core/math/optimization/projection.hpp"
#include "core/models/calibrate.hpp"
#include "core/models/calibration_function.hpp"
#include "core/quotes/simple_quote.hpp"
#include "bench/bench_support.hpp"

namespace {

using namespace orvane;
using namespace orvane::bench;

constexpr std::size_t HELPERS = 10;
const Array TRUTH{0.25, 1.5, -0.05};

class BenchModel {
public:
    BenchModel() : store_(3) {
        for (std::size_t i = 0; i < 3; ++i)
            store_.set_argument(i, ConstantParameter::make(1.0, std::make_shared<NoConstraint>()));
        generate_arguments();
    }
    [[nodiscard]] const CalibratedModel& store() const { return store_; }
    [[nodiscard]] CalibratedModel& store() { return store_; }
    [[nodiscard]] std::shared_ptr<const Constraint> constraint() const { return store_.constraint(); }
    void set_params(const Array& values) { default_set_params(*this, values); }
    // a new immutable "process", as the equity models do
    void generate_arguments() { process = std::make_shared<const Array>(store_.params()); }
    [[nodiscard]] RestoreAction<BenchModel> calibration_rollback() const { return default_calibration_rollback(*this); }

    std::shared_ptr<const Array> process;

private:
    CalibratedModel store_;
};

// The trivial engine: reads the model (shared borrow) at every pricing.
struct BenchEngine {
    std::shared_ptr<Cell<BenchModel>> model;
    [[nodiscard]] Real price(Real x) const {
        const auto m = model->borrow();
        const Array& p = *m->process;
        return p[0] + p[1] * x + p[2] * (x * x);
    }
};

class BenchHelper final : public BlackCalibrationHelper {
public:
    BenchHelper(std::shared_ptr<const BenchEngine> engine, Real x, Real quote)
        : BlackCalibrationHelper(BlackCalibrationHelperBase(make_quote_handle(quote), CalibrationErrorType::PriceError,
                                                            VolatilityType::ShiftedLognormal, 0.0)),
          engine_(std::move(engine)),
          x_(x) {}
    [[nodiscard]] Real black_price(Real volatility) const override { return volatility; }
    [[nodiscard]] Real model_value() const override { return engine_->price(x_); }

private:
    std::shared_ptr<const BenchEngine> engine_;
    Real x_;
};

Real model_at(const Array& p, Real x) { return p[0] + p[1] * x + p[2] * (x * x); }

void report(const char* what, Timing t, double value) {
    std::printf("  %-58s %9.1f ns  %5.2f allocations/call  (check %.12g)\n", what, t.ns, t.allocations, value);
}

}  // namespace

int main() {
    auto model = make_shared_cell<BenchModel>();
    auto engine = std::make_shared<const BenchEngine>(BenchEngine{model});
    std::vector<std::shared_ptr<CalibrationHelper>> helpers;
    std::vector<Real> xs, markets;
    for (std::size_t i = 0; i < HELPERS; ++i) {
        const Real x = 0.5 + static_cast<Real>(i);
        xs.push_back(x);
        markets.push_back(model_at(TRUTH, x));
        helpers.push_back(std::make_shared<BenchHelper>(engine, x, markets.back()));
    }
    // trial points near the optimum, varied per call
    std::vector<Array> trials;
    for (int k = 0; k < 64; ++k) trials.push_back(Array{0.25 + 0.001 * k, 1.5 - 0.0005 * k, -0.05 + 0.0001 * k});

    const Projection projection(model->borrow()->store().params());
    const CalibrationFunction<BenchModel> cost(model, helpers, std::vector<Real>(HELPERS, 1.0), projection);
    (void)cost.values(trials[0]);  // market values computed once, then cached

    constexpr long CALLS = 200000;
    std::printf("One cost evaluation, %zu helpers, 3 free parameters (best of 5, %ld calls)\n", HELPERS, CALLS);

    double last_framework = 0.0;
    const Timing framework = time_calls(
        [&](long k) {
            const Array r = cost.values(trials[static_cast<std::size_t>(k & 63)]);
            last_framework = r[HELPERS - 1];
            return r[0];
        },
        CALLS);
    report("framework: CalibrationFunction::values", framework, last_framework);

    const Timing framework_value =
        time_calls([&](long k) { return cost.value(trials[static_cast<std::size_t>(k & 63)]); }, CALLS);
    report("framework: CalibrationFunction::value (norm)", framework_value, cost.value(trials[63]));

    // The peer: the same repricings and residuals, parameters in a plain
    // vector and residuals into a buffer allocated once.
    std::vector<Real> params(3), residuals(HELPERS);
    double last_plain = 0.0;
    const Timing plain = time_calls(
        [&](long k) {
            const Array& x = trials[static_cast<std::size_t>(k & 63)];
            params.assign(x.begin(), x.end());
            for (std::size_t i = 0; i < HELPERS; ++i)
                residuals[i] = markets[i] - (params[0] + params[1] * xs[i] + params[2] * (xs[i] * xs[i]));
            last_plain = residuals[HELPERS - 1];
            return residuals[0];
        },
        CALLS);
    report("plain std::vector loop", plain, last_plain);
    std::printf("  framework overhead per evaluation: %.1f ns (%.1f ns per helper)\n", framework.ns - plain.ns,
                (framework.ns - plain.ns) / static_cast<double>(HELPERS));

    // For scale: a whole calibration from a fixed perturbed start.
    const EndCriteria criteria(1000, 100, 1e-10, 1e-10, 1e-10);
    std::uint32_t evaluations = 0;
    const Timing whole = time_calls(
        [&](long) {
            model->borrow_mut()->set_params(Array{1.0, 1.0, 1.0});
            LevenbergMarquardt lm(1e-8, 1e-10, 1e-10, false);
            (void)calibrate(model, helpers, lm, criteria);
            evaluations = model->borrow()->store().function_evaluations();
            return model->borrow()->store().params()[1];
        },
        2000);
    std::printf("Levenberg-Marquardt calibrate from (1, 1, 1)\n");
    report("framework: calibrate (whole run)", whole, model->borrow()->store().params()[1]);
    std::printf("  %u cost evaluations per run: %.1f ns per evaluation including the method\n", evaluations,
                whole.ns / evaluations);
    return 0;
}
