/*
 * Runs a box-bounded global search from the opt library as a calibration method and translates the
 * outcome back. The public solver classes only wrap their options in an opt::Method;
 * CalibrationAdapter does the work. Its constructor checks the box and resolves the budgets once.
 * Each minimize then intersects that box with the constraint's own, validates the run, resets the
 * problem and searches through CalibrationObjective. The final point and value are stored in the
 * problem only when the search ended in a way that maps to an EndCriteriaType.
 */
#include "core/math/optimization/global.hpp"

#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <type_traits>
#include <variant>

#include "core/error.hpp"
#include "core/math/array.hpp"
#include "core/math/optimization/constraint.hpp"
#include "core/math/optimization/cost_function.hpp"
#include "core/math/optimization/problem.hpp"
#include "optimize/error.hpp"
#include "optimize/minimize.hpp"

namespace orvane {

namespace global_detail {

// The method's name in calibration messages.
std::string_view calibration_name(const opt::Method& method) noexcept {
    // Methods other than the four global ones fall back on their own name, because the adapter's
    // constructor words its bounds messages before budgets has refused such a method.
    return std::visit(
        [&](const auto& options) -> std::string_view {
            using T = std::decay_t<decltype(options)>;
            if constexpr (std::is_same_v<T, opt::DifferentialEvolutionOptions>)
                return "differential evolution";
            else if constexpr (std::is_same_v<T, opt::ParticleSwarmOptions>)
                return "particle swarm";
            else if constexpr (std::is_same_v<T, opt::FireflyOptions>)
                return "firefly";
            else if constexpr (std::is_same_v<T, opt::HybridSimulatedAnnealingOptions>)
                return "hybrid simulated annealing";
            else
                return method.name();
        },
        method.choice);
}

// The calibration cost guarded by the constraint, as the library's objective.
class CalibrationObjective {
public:
    // Keeps a reference to the problem and a view of the name, so both must outlive the search.
    // point_ is sized once and reused for every evaluation, which means x must hold n values.
    CalibrationObjective(Problem& problem, std::string_view name, std::size_t n)
        : problem_(problem), name_(name), point_(Array::with_size(n)) {}

    // The constraint is asked before the cost, so the cost is not evaluated at a refused point. A
    // refusal is raised as an error, not turned into a penalty value.
    double value(std::span<const double> x) {
        std::copy(x.begin(), x.end(), point_.begin());
        ORV_REQUIRE(problem_.constraint().test(point_),
                    "{} candidate violates the calibration constraint; supply a wholly feasible box", name_);
        return problem_.value(point_);
    }

private:
    Problem& problem_;
    std::string_view name_;
    Array point_;
};

}  // namespace global_detail

// The lambda is instantiated for every alternative of the variant, so a method that is not global
// compiles and is refused only at run time. The library's InvalidInput is rethrown as this
// program's own error with the same message.
opt::Common CalibrationAdapter::budgets(const opt::Method& method, const opt::Common& common) {
    try {
        return std::visit(
            [&](const auto& options) -> opt::Common {
                using T = std::decay_t<decltype(options)>;
                if constexpr (std::is_same_v<T, opt::DifferentialEvolutionOptions> ||
                              std::is_same_v<T, opt::ParticleSwarmOptions> ||
                              std::is_same_v<T, opt::FireflyOptions> ||
                              std::is_same_v<T, opt::HybridSimulatedAnnealingOptions>)
                    return options.budgets(common);
                else
                    ORV_FAIL("calibration adapter requires a global solver");
            },
            method.choice);
    } catch (const opt::InvalidInput& e) {
        ORV_FAIL("{}", e.message());
    }
}

// The closing call to budgets is made only for its checks and the result is dropped: it refuses a
// method that is not global and budgets the solver's options reject.
void CalibrationAdapter::validate(const opt::Problem& problem, const opt::Method& method, const opt::Common& common) {
    try {
        problem.validate();
        common.validate();
        method.validate(problem);
    } catch (const opt::InvalidInput& e) {
        ORV_FAIL("{}", e.message());
    }
    (void)budgets(method, common);
}

CalibrationAdapter::CalibrationAdapter(opt::Bounds bounds, opt::Method method, opt::Common common)
    : method_(std::move(method)), bounds_(std::move(bounds)) {
    // Reads the members, since the parameters have been moved from by now.
    const std::string_view name = global_detail::calibration_name(method_);
    for (const double lower : bounds_.lower)
        ORV_REQUIRE(std::isfinite(lower), "{} calibration requires finite bounds", name);
    for (const double upper : bounds_.upper)
        ORV_REQUIRE(std::isfinite(upper), "{} calibration requires finite bounds", name);
    // No parameters are known yet, so the lower corner of the box serves as the starting point for
    // validation.
    validate(opt::Problem{bounds_.lower, bounds_}, method_, common);
    // minimize dereferences maxiter of this result, so the budgets of each global solver must fill
    // it in.
    budgets_ = budgets(method_, common);
}

EndCriteriaType CalibrationAdapter::minimize(Problem& problem, const EndCriteria& end_criteria) {
    // Cleared first, so a run that fails early does not leave the previous result behind. A run
    // refused for its termination, further down, does keep its result.
    last_result_.reset();
    const Constraint& constraint = problem.constraint();

    const Array x = problem.current_value();
    const std::size_t n = x.size();
    ORV_REQUIRE(n == bounds_.lower.size(), "calibration bounds must match the free parameter count");
    ORV_REQUIRE(constraint.test(x), "initial calibration parameters violate the constraint");

    const Array constraint_lower = constraint.lower_bound(x);
    const Array constraint_upper = constraint.upper_bound(x);
    ORV_REQUIRE(constraint_lower.size() == n && constraint_upper.size() == n,
                "constraint bounds must match the free parameter count");
    // A NaN must be caught before the box is built: std::max and std::min return their first
    // argument when the second is NaN, which would silently drop the constraint's bound.
    const auto has_nan = [](const Array& a) {
        return std::any_of(a.begin(), a.end(), [](Real v) { return std::isnan(v); });
    };
    ORV_REQUIRE(!has_nan(constraint_lower) && !has_nan(constraint_upper), "constraint bounds must not contain NaN");

    opt::Bounds box{std::vector<double>(n), std::vector<double>(n)};
    // A caller's box of [-1, 5] under a positivity constraint becomes [0, 5].
    for (std::size_t i = 0; i < n; ++i) {
        box.lower[i] = std::max(bounds_.lower[i], constraint_lower[i]);
        box.upper[i] = std::min(bounds_.upper[i], constraint_upper[i]);
    }
    // Equal bounds pass and pin the parameter to one value.
    for (std::size_t i = 0; i < n; ++i)
        ORV_REQUIRE(!(box.upper[i] < box.lower[i]), "calibration bounds have an empty constraint intersection");

    // A constraint bound may be open (positivity admits no 0), while the
    // global methods do produce points exactly on the box. Where the bound
    // came from the constraint and the constraint refuses a point on it, move
    // it to the next representable value inside.
    Array probe = x;
    // probe differs from the admissible x in one entry at a time, so a refusal is due to that
    // entry. With the box [0, 5] and positivity, 0 is refused and the lower bound becomes the
    // smallest positive double.
    for (std::size_t i = 0; i < n; ++i) {
        // A tie counts as the constraint's bound. A bound that comes from the caller's box alone
        // is not moved, even if the constraint refuses it.
        if (constraint_lower[i] >= bounds_.lower[i]) {
            probe[i] = box.lower[i];
            // nextafter steps towards the opposite bound and stays put when the two are equal, so
            // the box cannot turn inside out.
            const double inside = std::nextafter(box.lower[i], box.upper[i]);
            if (!constraint.test(probe) && inside <= box.upper[i]) box.lower[i] = inside;
        }
        if (constraint_upper[i] <= bounds_.upper[i]) {
            probe[i] = box.upper[i];
            const double inside = std::nextafter(box.upper[i], box.lower[i]);
            if (!constraint.test(probe) && inside >= box.lower[i]) box.upper[i] = inside;
        }
        probe[i] = x[i];
    }

    std::vector<double> start(n);
    // The constraint may admit an x outside the caller's box: 7 in [0, 5] starts at 5. The clamped
    // point is tested again because moving several entries together can break a constraint that
    // couples them.
    for (std::size_t i = 0; i < n; ++i) start[i] = std::clamp(x[i], box.lower[i], box.upper[i]);
    ORV_REQUIRE(constraint.test(Array(start)), "bounded initial calibration candidate violates the constraint");

    const opt::Problem run_problem{std::move(start), std::move(box)};
    // A copy, so the tighter limit holds for this run only: 500 iterations in the end criteria
    // against a budget of 1000 give 500. Nothing else of the end criteria is read here.
    opt::Common run_common = budgets_;
    run_common.maxiter = std::min(end_criteria.max_iterations(), *budgets_.maxiter);
    validate(run_problem, method_, run_common);

    // Comes after all the checks, so a refused run has not reset the problem.
    problem.reset();
    global_detail::CalibrationObjective objective(problem, global_detail::calibration_name(method_), n);
    try {
        last_result_ = opt::minimize(objective, run_problem, method_, run_common);
    } catch (const opt::InvalidInput& e) {
        ORV_FAIL("{}", e.message());
    }

    const opt::Minimize& result = *last_result_;
    EndCriteriaType type;
    // type has no initial value, so each case must assign it or fail. Running out of evaluations
    // has no reason of its own and is reported as Unknown, but its point is still accepted.
    switch (result.termination) {
        case opt::Termination::ConvergedXTol: type = EndCriteriaType::StationaryPoint; break;
        case opt::Termination::ConvergedFTol: type = EndCriteriaType::StationaryFunctionValue; break;
        case opt::Termination::MaxIterations: type = EndCriteriaType::MaxIterations; break;
        case opt::Termination::MaxEvaluations: type = EndCriteriaType::Unknown; break;
        case opt::Termination::Nonfinite: {
            // the search stops on the evaluation that failed: what failed
            // there, when the cost function can tell (a calibration names its
            // helper and the pricer's reason)
            const std::string reason = problem.cost_function().nonfinite_reason();
            if (!reason.empty()) ORV_FAIL("global calibration stopped: {}: {}", result.termination, reason);
            ORV_FAIL("global calibration stopped: {}", result.termination);
        }
        default: ORV_FAIL("global calibration stopped: {}", result.termination);
    }
    problem.set_current_value(Array(result.x));
    problem.set_function_value(result.fun);
    return type;
}

// The wrapped option type is what calibration_name and budgets dispatch on. A further global
// solver must be added to both lists, or budgets refuses it at construction.
DifferentialEvolution::DifferentialEvolution(opt::Bounds bounds, opt::DifferentialEvolutionOptions options,
                                             opt::Common common)
    : adapter_(std::move(bounds), opt::Method(std::move(options)), std::move(common)) {}

EndCriteriaType DifferentialEvolution::minimize(Problem& problem, const EndCriteria& end_criteria) {
    return adapter_.minimize(problem, end_criteria);
}

ParticleSwarm::ParticleSwarm(opt::Bounds bounds, opt::ParticleSwarmOptions options, opt::Common common)
    : adapter_(std::move(bounds), opt::Method(std::move(options)), std::move(common)) {}

EndCriteriaType ParticleSwarm::minimize(Problem& problem, const EndCriteria& end_criteria) {
    return adapter_.minimize(problem, end_criteria);
}

Firefly::Firefly(opt::Bounds bounds, opt::FireflyOptions options, opt::Common common)
    : adapter_(std::move(bounds), opt::Method(std::move(options)), std::move(common)) {}

EndCriteriaType Firefly::minimize(Problem& problem, const EndCriteria& end_criteria) {
    return adapter_.minimize(problem, end_criteria);
}

HybridSimulatedAnnealing::HybridSimulatedAnnealing(opt::Bounds bounds, opt::HybridSimulatedAnnealingOptions options,
                                                   opt::Common common)
    : adapter_(std::move(bounds), opt::Method(std::move(options)), std::move(common)) {}

// The search starts from the problem's current value, so a second call on the same problem
// continues from the point the first one stored.
EndCriteriaType HybridSimulatedAnnealing::minimize(Problem& problem, const EndCriteria& end_criteria) {
    return adapter_.minimize(problem, end_criteria);
}

}  // namespace orvane
