/*
 * Checks calibrate() from its input checks to the record it leaves on the model, with scripted
 * methods for chosen paths and real optimizers for full fits. A calibration validates its inputs,
 * lets the method try parameter vectors through a cost function, installs the result and evaluates
 * the residuals once more; a failure on the way puts the old parameters back and keeps the old
 * record. The two-parameter test model is a straight line, intercept plus slope times x, with x =
 * 1, 2 and so on for the helpers, and a residual is the helper's target minus the model value.
 */
#include "core/models/calibrate.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "core/interrupt.hpp"
#include "core/math/optimization/conjugate_gradient.hpp"
#include "core/math/optimization/global.hpp"
#include "core/math/optimization/levenberg_marquardt.hpp"
#include "core/math/optimization/simplex.hpp"
#include "core/math/optimization/steepest_descent.hpp"
#include "core/settings.hpp"
#include "tests/cpp/models/calibration_test_model.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane::calibrate_test {

using calibration_test::as_instruments;
using calibration_test::helpers_for;
using calibration_test::ScriptedMethod;
using calibration_test::TestHelper;
using calibration_test::TestModel;

constexpr Real NaN = std::numeric_limits<Real>::quiet_NaN();
constexpr Real INF = std::numeric_limits<Real>::infinity();

EndCriteria criteria() { return EndCriteria(1000, 100, 1e-8, 1e-8, 1e-8); }

// An observer counting the model's notifications.
struct Counter final : Observer {
    void update() override { ++count; }
    int count = 0;
};

// The helpers are made for intercept 0.5 and slope 2, giving targets 2.5 and 4.5, while the model
// starts at 1 and 1, giving 2 and 3. The starting residuals are therefore 0.5 and 1.5. Members are
// initialised in declaration order, so the model must come before the helpers and these before the
// instruments.
struct Fixture {
    std::shared_ptr<Cell<TestModel>> model = TestModel::positive(2, 1.0);
    std::vector<std::shared_ptr<TestHelper>> helpers = helpers_for(model, Array{0.5, 2.0}, 2);
    std::vector<std::shared_ptr<CalibrationHelper>> instruments = as_instruments(helpers);
    // For calls that must fail before they reach the method; the script has no points to try.
    ScriptedMethod untouched{{}, EndCriteriaType::MaxIterations};
};

TEST(Calibrate, InputChecksFailInOrderBeforeTouchingTheModel) {
    struct Case {
        const char* name;
        bool no_instruments;
        std::vector<Real> weights;
        std::vector<bool> mask;
        const char* message;
    };
    // Rows with several faults fix the order of the checks: instruments first, and the number of
    // weights before the mask. The weight -1e-300 shows that the sign check has no tolerance, and
    // the last row leaves nothing to optimise.
    const std::vector<Case> cases = {
        {"empty instruments beat bad weights and mask", true, {-1.0, 2.0, 3.0}, {true}, "no instruments provided"},
        {"weight count", false, {1.0, 1.0, 1.0}, {}, "mismatch between number of instruments (2) and weights (3)"},
        {"weight count beats mask", false, {1.0}, {true}, "mismatch between number of instruments (2) and weights (1)"},
        {"tiny negative weight", false, {1.0, -1e-300}, {}, "calibration weights must be finite and non-negative"},
        {"NaN weight", false, {NaN, 1.0}, {}, "calibration weights must be finite and non-negative"},
        {"infinite weight", false, {1.0, INF}, {}, "calibration weights must be finite and non-negative"},
        {"mask length", false, {}, {true, false, false}, "mismatch between number of parameters (2) and fixed-parameter specs (3)"},
        {"all fixed", false, {}, {true, true}, "numberOfFreeParameters==0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        const Array before = f.model->borrow()->store().params();
        const int generations = f.model->borrow()->generations;
        const auto instruments = c.no_instruments ? std::vector<std::shared_ptr<CalibrationHelper>>{} : f.instruments;
        EXPECT_CORE_ERROR((void)calibrate(f.model, instruments, f.untouched, criteria(), nullptr, c.weights, c.mask),
                          c.message);
        // Checking the parameters alone would miss a set followed by a restore, which raises the
        // generation count. The model must also be free to borrow again.
        EXPECT_EQ(f.model->borrow()->store().params(), before);
        EXPECT_EQ(f.model->borrow()->generations, generations);
        EXPECT_FALSE(f.model->is_borrowed());
    }
}

TEST(Calibrate, FiveParameterModelNamesItsCountInTheMaskMessage) {
    const auto model = TestModel::positive(5, 1.0);
    const auto helpers = helpers_for(model, Array{1.0}, 1);
    ScriptedMethod method({}, EndCriteriaType::None);
    EXPECT_CORE_ERROR((void)calibrate(model, as_instruments(helpers), method, criteria(), nullptr, {},
                                      {true, false, true, false}),
                      "mismatch between number of parameters (5) and fixed-parameter specs (4)");
}

// -0.0 is not less than 0, so it passes the sign check. At slope 7 the second helper's raw
// residual is 4.5 - 14.5 = -10, which the weight reduces to zero; EXPECT_EQ does not distinguish
// the sign of that zero.
TEST(Calibrate, NegativeZeroWeightIsAcceptedAndSilencesItsInstrument) {
    Fixture f;
    ScriptedMethod method({Array{0.5, 7.0}}, EndCriteriaType::StationaryPoint);
    EXPECT_EQ(calibrate(f.model, f.instruments, method, criteria(), nullptr, {1.0, -0.0}),
              EndCriteriaType::StationaryPoint);
    // helper 1 at x = 1: 2.5 - 7.5; helper 2 weighted by -0.0 gives a zero residual
    const Array& residuals = f.model->borrow()->store().problem_values();
    ASSERT_EQ(residuals.size(), 2u);
    EXPECT_EQ(residuals[0], -5.0);
    EXPECT_EQ(residuals[1], 0.0);
}

TEST(Calibrate, EmptyWeightsBehaveAsAllOnes) {
    // Entries 0 and 1 are the parameters and residuals without weights, 2 and 3 the same with
    // weights of one, so the checks pair 0 with 2 and 1 with 3. Equality is exact, with no
    // tolerance for a different path.
    std::vector<Array> records;
    for (const std::vector<Real>& weights : {std::vector<Real>{}, std::vector<Real>{1.0, 1.0}}) {
        Fixture f;
        LevenbergMarquardt lm(1e-8, 1e-8, 1e-8, false);
        (void)calibrate(f.model, f.instruments, lm, criteria(), nullptr, weights);
        records.push_back(f.model->borrow()->store().params());
        records.push_back(f.model->borrow()->store().problem_values());
    }
    EXPECT_EQ(records[0], records[2]);
    EXPECT_EQ(records[1], records[3]);
}

// Six helpers for three unknowns, with targets the model can match, so the residuals should vanish
// at the true parameters.
TEST(Calibrate, LevenbergMarquardtRecoversTheModelParameters) {
    const auto model = TestModel::positive(3, 1.0);
    const Array truth{0.25, 1.5, 0.75};
    const auto helpers = helpers_for(model, truth, 6);
    auto observer = make_shared_cell<Counter>();
    model->borrow()->store().observable()->register_observer(observer);

    LevenbergMarquardt lm(1e-8, 1e-8, 1e-8, false);
    const EndCriteriaType stop = calibrate(model, as_instruments(helpers), lm, criteria());
    const auto m = model->borrow();
    const Array fitted = m->store().params();
    for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(fitted[i], truth[i], 1e-7) << i;
    // The derived process must belong to the parameters finally installed, not to others the
    // optimizer tried on the way.
    EXPECT_EQ(*m->process, fitted);
    EXPECT_EQ(m->store().end_criteria(), stop);
    EXPECT_EQ(m->store().problem_values().size(), 6u);
    for (const Real r : m->store().problem_values()) EXPECT_LT(std::fabs(r), 1e-7);
    EXPECT_GT(m->store().function_evaluations(), 3u);
    // one notification per accepted set_params and one for the record
    EXPECT_EQ(observer->borrow()->count, m->generations);
}

TEST(Calibrate, RecordCountsTheFinalResidualEvaluation) {
    Fixture f;
    // The last scripted point becomes the result. Three tries plus the residuals taken at the
    // installed parameters make four evaluations, and at {0.5, 2.0} both residuals are 0.
    ScriptedMethod method({Array{1.0, 1.0}, Array{0.6, 1.9}, Array{0.5, 2.0}}, EndCriteriaType::MaxIterations);
    EXPECT_EQ(calibrate(f.model, f.instruments, method, criteria()), EndCriteriaType::MaxIterations);
    const auto m = f.model->borrow();
    EXPECT_EQ(m->store().function_evaluations(), 4u);
    // a non-converged stop is still a calibration: recorded and installed
    EXPECT_EQ(m->store().end_criteria(), EndCriteriaType::MaxIterations);
    EXPECT_EQ(m->store().params(), (Array{0.5, 2.0}));
    EXPECT_EQ(m->store().problem_values(), (Array{0.0, 0.0}));
}

TEST(Calibrate, FixedParameterKeepsItsValueBitForBit) {
    const Real fixed = 0.1 + 0.2;  // not a round number
    std::vector<Parameter> parameters{ConstantParameter::make(fixed, std::make_shared<NoConstraint>()),
                                      ConstantParameter::make(1.0, std::make_shared<NoConstraint>())};
    const auto model = make_shared_cell<TestModel>(std::move(parameters));
    // The targets assume an intercept of 0.5, but it is held at 0.3. The slope makes up for the
    // missing 0.2 by 0.2 * (1 + 2 + 3 + 4) / (1 + 4 + 9 + 16) = 0.0667, so it ends near 2.0667.
    const auto helpers = helpers_for(model, Array{0.5, 2.0}, 4);
    std::vector<Array> seen;
    LevenbergMarquardt lm(1e-8, 1e-8, 1e-8, false);
    // The refusal hook serves as a probe: it stores each vector offered to the model and refuses
    // none, so the fixed entry can be checked along the way and not only at the end.
    model->borrow_mut()->refuse = [&](const Array& p) {
        seen.push_back(p);
        return false;
    };
    (void)calibrate(model, as_instruments(helpers), lm, criteria(), nullptr, {}, {true, false});
    ASSERT_FALSE(seen.empty());
    // Comparing the bits catches a value that was rebuilt by arithmetic and is merely close.
    for (const Array& p : seen) EXPECT_EQ(std::bit_cast<std::uint64_t>(p[0]), std::bit_cast<std::uint64_t>(fixed));
    EXPECT_EQ(std::bit_cast<std::uint64_t>(model->borrow()->store().params()[0]), std::bit_cast<std::uint64_t>(fixed));
    // the best slope with the intercept held at 0.3: least squares over x = 1..4
    EXPECT_NEAR(model->borrow()->store().params()[1], 2.0 + (0.5 - fixed) * 10.0 / 30.0, 1e-8);
}

TEST(Calibrate, FailureRestoresParametersAndKeepsTheRecord) {
    struct Case {
        const char* name;
        std::vector<Array> points;
        bool method_fails;
        bool helper_fails_at_optimum;
        const char* message;
    };
    // The failures come at three stages: in the method, in the final residuals, and when the
    // optimum is installed. The number in "helper 1" counts from zero, so it means the second
    // helper.
    const std::vector<Case> cases = {
        {"method fails", {Array{3.0, 4.0}}, true, false, "scripted method fails"},
        {"helper fails at the optimum", {Array{3.0, 4.0}}, false, true,
         "nonfinite final calibration residuals: calibration helper 1 fails: test model value fails"},
        {"optimum refused by the model", {Array{9.0, 9.0}}, false, false, "test model refuses these parameters"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        // a first successful calibration leaves a record to keep
        ScriptedMethod first({Array{0.5, 2.0}}, EndCriteriaType::StationaryPoint);
        (void)calibrate(f.model, f.instruments, first, criteria());
        const Array params = f.model->borrow()->store().params();
        const std::uint32_t evaluations = f.model->borrow()->store().function_evaluations();

        f.model->borrow_mut()->refuse = [](const Array& p) { return p[0] == 9.0; };
        if (c.helper_fails_at_optimum) {
            // The condition looks at the parameters in force, so the helper stops failing once the
            // restore has replaced 3.0.
            f.helpers[1]->fail_model = [m = f.model] { return (*m->borrow()->process)[0] == 3.0; };
        }
        ScriptedMethod method(c.points, EndCriteriaType::MaxIterations, c.method_fails);
        EXPECT_ERROR_MESSAGE((void)calibrate(f.model, f.instruments, method, criteria()), c.message);
        const auto m = f.model->borrow();
        EXPECT_EQ(m->store().params(), params);
        EXPECT_EQ(*m->process, params);  // regenerated by the restore
        EXPECT_EQ(m->store().function_evaluations(), evaluations);
        EXPECT_EQ(m->store().end_criteria(), EndCriteriaType::StationaryPoint);
        EXPECT_EQ(m->store().problem_values(), (Array{0.0, 0.0}));
    }
}

TEST(Calibrate, FailingRestoreReplacesTheFirstError) {
    Fixture f;
    // The method's failure starts the restore, which then fails itself. The caller sees the
    // restore's error, and the borrow must still have been released.
    f.model->borrow_mut()->restore_fails = true;
    ScriptedMethod method({Array{3.0, 4.0}}, EndCriteriaType::MaxIterations, true);
    EXPECT_ERROR_MESSAGE((void)calibrate(f.model, f.instruments, method, criteria()), "test restore fails");
    EXPECT_FALSE(f.model->is_borrowed());
}

// The extra bound joins the model's own rule that parameters are positive. The unbounded fit has
// slope 2, outside the cap, while the start at 1 and 1 lies inside it, so the simplex begins from
// an admissible point.
TEST(Calibrate, AdditionalConstraintBindsTheMethod) {
    Fixture f;
    // only slopes up to 1.5 are admissible: the fit must stop at the edge
    const auto cap = std::make_shared<BoundaryConstraint>(-10.0, 1.5);
    Simplex simplex(0.1);
    (void)calibrate(f.model, f.instruments, simplex, criteria(), cap);
    const Array p = f.model->borrow()->store().params();
    EXPECT_LE(p[0], 1.5);
    EXPECT_LE(p[1], 1.5);
    EXPECT_GT(p[0], 0.0);
}

TEST(Calibrate, CostFunctionTurnsFailuresIntoNaN) {
    Fixture f;
    f.helpers[0]->fail_model = [] { return true; };
    f.model->borrow_mut()->refuse = [](const Array& p) { return p[0] == 9.0; };
    // The script ends in a failure, so calibrate() throws, but method.seen still holds the
    // residuals of both tries. At 1 and 1 the working helper gives 4.5 - 3 = 1.5.
    ScriptedMethod method({Array{1.0, 1.0}, Array{9.0, 9.0}}, EndCriteriaType::None, true);
    EXPECT_ERROR_MESSAGE((void)calibrate(f.model, f.instruments, method, criteria()), "scripted method fails");
    ASSERT_EQ(method.seen.size(), 2u);
    // a failing helper: only its own residual is NaN
    EXPECT_TRUE(std::isnan(method.seen[0][0]));
    EXPECT_EQ(method.seen[0][1], 4.5 - 3.0);
    // a refused vector: every residual is NaN
    EXPECT_TRUE(std::isnan(method.seen[1][0]));
    EXPECT_TRUE(std::isnan(method.seen[1][1]));
}

TEST(Calibrate, CostFunctionReadsAValueRefusedForItsBoundsAsTheEngineGaveIt) {
    Fixture f;
    // A helper can refuse a value for its bounds and still pass it on. The cost function then uses
    // this 1.5 and not NaN, so the residual is 1.0, where the plain model value of 2 would give
    // 0.5.
    f.helpers[0]->refused_value = 1.5;
    ScriptedMethod method({Array{1.0, 1.0}}, EndCriteriaType::MaxIterations);
    EXPECT_EQ(calibrate(f.model, f.instruments, method, criteria()), EndCriteriaType::MaxIterations);
    ASSERT_EQ(method.seen.size(), 1u);
    EXPECT_EQ(method.seen[0], (Array{2.5 - 1.5, 4.5 - 3.0}));
    EXPECT_EQ(f.model->borrow()->store().problem_values(), (Array{2.5 - 1.5, 4.5 - 3.0}));
}

TEST(Calibrate, AStartTheCostCannotEvaluateNamesWhatFailed) {
    struct Case {
        const char* name;
        bool model_refuses;
        const char* message;
    };
    // At the start the first residual is 2.5 - 2 = 0.5, and the second helper fails. When the
    // model refuses the vector both entries are NaN and the message names the model, although the
    // helper is set to fail as well.
    const Case cases[] = {
        {"a helper fails",
         false,
         "initial cost values Array { data: [0.5, NaN] } are not all finite: calibration helper 1 fails: test model "
         "value fails"},
        {"the model refuses the start",
         true,
         "initial cost values Array { data: [NaN, NaN] } are not all finite: the model refuses the parameters: test "
         "model refuses these parameters"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.helpers[1]->fail_model = [] { return true; };
        if (c.model_refuses) f.model->borrow_mut()->refuse = [](const Array& p) { return p[0] == 1.0; };
        LevenbergMarquardt lm(1e-8, 1e-8, 1e-8, false);
        EXPECT_ERROR_MESSAGE((void)calibrate(f.model, f.instruments, lm, criteria()), c.message);
        EXPECT_EQ(f.model->borrow()->store().params(), (Array{1.0, 1.0}));
    }
}

// ---- Ctrl-C: the interrupt hook, polled by every cost evaluation ----

struct Interrupted {};

// The hook counts its polls and throws at poll number `interrupt_at` (0: never).
struct CountingHook {
    // Static because the hook is a plain function without an object. The constructor resets both
    // values, so counts do not carry over from one hook to the next.
    static inline int polls = 0;
    static inline int interrupt_at = 0;
    static void poll() {
        // The count rises before the comparison, so polls are numbered from 1 and an interrupt_at
        // of 0 is not reached.
        if (++polls == interrupt_at) throw Interrupted{};
    }
    explicit CountingHook(int at) {
        polls = 0;
        interrupt_at = at;
        set_interrupt_hook(&CountingHook::poll);
    }
    // Runs during unwinding too, so the hook does not stay installed for a later test.
    ~CountingHook() { set_interrupt_hook(nullptr); }
    // A copy's destructor would remove the hook while the first object is still in use.
    CountingHook(const CountingHook&) = delete;
    CountingHook& operator=(const CountingHook&) = delete;
};

// Returns factories and not methods, so each loop pass starts with a fresh optimizer. The box and
// options are captured by value because these locals are gone when the factories run.
std::vector<std::pair<const char*, std::function<std::unique_ptr<OptimizationMethod>()>>> every_method() {
    // The box holds the fixture's true values 0.5 and 2 and stays above zero, as the positive
    // model requires.
    const opt::Bounds box{{0.01, 0.01}, {5.0, 5.0}};
    opt::DifferentialEvolutionOptions de;
    de.global.population_size = 8;
    opt::ParticleSwarmOptions ps;
    ps.global.population_size = 8;
    opt::FireflyOptions ff;
    ff.global.population_size = 8;
    return {
        {"LevenbergMarquardt", [] { return std::make_unique<LevenbergMarquardt>(1e-8, 1e-8, 1e-8, false); }},
        {"Simplex", [] { return std::make_unique<Simplex>(0.1); }},
        {"SteepestDescent", [] { return std::make_unique<SteepestDescent>(); }},
        {"ConjugateGradient", [] { return std::make_unique<ConjugateGradient>(); }},
        {"DifferentialEvolution", [=] { return std::make_unique<DifferentialEvolution>(box, de, opt::Common{}); }},
        {"ParticleSwarm", [=] { return std::make_unique<ParticleSwarm>(box, ps, opt::Common{}); }},
        {"HybridSimulatedAnnealing",
         [=] {
             return std::make_unique<HybridSimulatedAnnealing>(box, opt::HybridSimulatedAnnealingOptions{},
                                                               opt::Common{});
         }},
        {"Firefly", [=] { return std::make_unique<Firefly>(box, ff, opt::Common{}); }},
    };
}

TEST(Calibrate, EveryMethodPollsTheInterruptHookAtEachCostEvaluation) {
    for (const auto& [name, make] : every_method()) {
        SCOPED_TRACE(name);
        Fixture f;
        const CountingHook hook(0);
        const auto method = make();
        (void)calibrate(f.model, f.instruments, *method, criteria());
        // the method's evaluations and the final residuals
        EXPECT_GE(CountingHook::polls, static_cast<int>(f.model->borrow()->store().function_evaluations()));
        EXPECT_GT(CountingHook::polls, 1);
    }
}

TEST(Calibrate, AnInterruptEndsEveryMethodAndRestoresTheModel) {
    for (const auto& [name, make] : every_method()) {
        SCOPED_TRACE(name);
        Fixture f;
        // a first calibration leaves a record the interrupted one must keep
        ScriptedMethod first({Array{1.5, 0.5}}, EndCriteriaType::StationaryPoint);
        (void)calibrate(f.model, f.instruments, first, criteria());
        const Array params = f.model->borrow()->store().params();
        const Array residuals = f.model->borrow()->store().problem_values();
        const int generations = f.model->borrow()->generations;
        auto counter = make_shared_cell<Counter>();
        f.model->borrow()->store().observable()->register_observer(counter);
        {
            // One evaluation of two helpers polls three times, once for itself and once per
            // helper, so the fourth poll falls at the start of the next evaluation, after
            // parameters have been tried. The block removes the hook before the checks below.
            const CountingHook hook(4);
            const auto method = make();
            // not a CoreError: no cost function or method may turn it into a NaN
            EXPECT_THROW((void)calibrate(f.model, f.instruments, *method, criteria()), Interrupted);
            EXPECT_EQ(CountingHook::polls, 4);
        }
        const auto m = f.model->borrow();
        EXPECT_EQ(m->store().params(), params);
        EXPECT_EQ(*m->process, params);  // regenerated by the restore
        // The old values are back, and the higher count shows that they were set again and not
        // merely left alone.
        EXPECT_GT(m->generations, generations);
        EXPECT_GT(counter->borrow()->count, 0);  // the engines were told
        EXPECT_EQ(m->store().problem_values(), residuals);
        EXPECT_EQ(m->store().end_criteria(), EndCriteriaType::StationaryPoint);
    }
}

// An evaluation over thousands of helpers takes seconds: values() and
// value() alike poll before each helper prices, and the model is restored.
TEST(Calibrate, AnInterruptStopsAnEvaluationBetweenTwoHelpers) {
    // The two entries reach the cost function by different calls: the scripted method asks for the
    // residual vector, the simplex for the single cost value.
    const std::vector<std::pair<const char*, std::function<std::unique_ptr<OptimizationMethod>()>>> methods = {
        {"values", [] { return std::make_unique<ScriptedMethod>(std::vector<Array>{Array{1.5, 0.5}},
                                                                EndCriteriaType::StationaryPoint); }},
        {"value", [] { return std::make_unique<Simplex>(0.1); }},
    };
    for (const auto& [name, make] : methods) {
        SCOPED_TRACE(name);
        Fixture f;
        const Array params = f.model->borrow()->store().params();
        {
            // the evaluation's own poll, the first helper's, the second's
            const CountingHook hook(3);
            const auto method = make();
            EXPECT_THROW((void)calibrate(f.model, f.instruments, *method, criteria()), Interrupted);
        }
        // The third poll comes after the first helper has priced and before the second one starts.
        EXPECT_EQ(f.helpers[0]->model_values, 1);
        EXPECT_EQ(f.helpers[1]->model_values, 0);
        EXPECT_EQ(f.model->borrow()->store().params(), params);
    }
}

// ---- expired helpers ----

// A TestHelper that expires on `expiry` under `settings`.
class ExpiringHelper final : public CalibrationHelper {
public:
    ExpiringHelper(std::shared_ptr<TestHelper> inner, Date expiry, std::shared_ptr<Settings> settings)
        : inner_(std::move(inner)), expiry_(expiry), settings_(std::move(settings)) {}
    [[nodiscard]] Real calibration_error() override {
        require_unexpired();
        return inner_->calibration_error();
    }
    // The qualified name is needed, because inside the class the member hides the free function of
    // the same name. Passing false keeps the helper alive on the expiry date itself.
    void require_unexpired() const override { orvane::require_unexpired(expiry_, *settings_, false); }

private:
    std::shared_ptr<TestHelper> inner_;
    Date expiry_;
    std::shared_ptr<Settings> settings_;
};

TEST(Calibrate, AnExpiredHelperIsRefusedBeforeTheMethodRuns) {
    Fixture f;
    const auto settings = Settings::make();
    settings->set_evaluation_date(Date(16, Month::July, 2024));
    std::vector<std::shared_ptr<CalibrationHelper>> instruments = f.instruments;
    instruments.push_back(std::make_shared<ExpiringHelper>(f.helpers[0], Date(15, Month::July, 2024), settings));
    const Array params = f.model->borrow()->store().params();
    const int generations = f.model->borrow()->generations;
    ScriptedMethod method({Array{3.0, 4.0}}, EndCriteriaType::MaxIterations);
    EXPECT_ERROR_MESSAGE((void)calibrate(f.model, instruments, method, criteria()),
                         "calibration helper expired on 2024-07-15 (evaluation date 2024-07-16)");
    EXPECT_TRUE(method.seen.empty());
    EXPECT_EQ(f.model->borrow()->store().params(), params);
    EXPECT_EQ(f.model->borrow()->generations, generations);

    // on its expiry date the helper still takes part
    settings->set_evaluation_date(Date(15, Month::July, 2024));
    // The same instruments and method pass once the date is moved back. The method has seen one
    // point because the refused run did not call it.
    EXPECT_EQ(calibrate(f.model, instruments, method, criteria()), EndCriteriaType::MaxIterations);
    EXPECT_EQ(method.seen.size(), 1u);
}

TEST(CalibrationHelperExpiry, TheEvaluationDateDecides) {
    struct Case {
        const char* name;
        std::optional<Date> today;
        bool expires_on_the_date;
        bool expired;
    };
    const Date expiry(15, Month::July, 2024);
    // The flag makes a difference only when the evaluation date equals the expiry date. Without an
    // evaluation date the helper does not expire, even with the flag set.
    const std::vector<Case> cases = {
        {"no evaluation date", std::nullopt, true, false},
        {"the day before", Date(14, Month::July, 2024), true, false},
        {"on the date", expiry, false, false},
        {"on the date, counted as occurred", expiry, true, true},
        {"the day after", Date(16, Month::July, 2024), false, true},
        {"years after", Date(15, Month::July, 2030), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Settings settings;
        if (c.today) settings.set_evaluation_date(*c.today);
        // The expired rows all have a date, so the optional is dereferenced only when it is set.
        if (c.expired)
            EXPECT_CORE_ERROR(require_unexpired(expiry, settings, c.expires_on_the_date),
                              fmt("calibration helper expired on 2024-07-15 (evaluation date {})", *c.today));
        else
            EXPECT_NO_THROW(require_unexpired(expiry, settings, c.expires_on_the_date));
    }
}

}  // namespace orvane::calibrate_test
