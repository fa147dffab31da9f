// The optimizer library's global methods as calibration methods:
// DifferentialEvolution, ParticleSwarm, Firefly and HybridSimulatedAnnealing,
// each a CalibrationAdapter around one library method.
#pragma once

#include <optional>
#include <string_view>

#include "core/math/optimization/method.hpp"
#include "optimize/global_options.hpp"
#include "optimize/method.hpp"
#include "optimize/outcome.hpp"
#include "optimize/problem.hpp"

namespace orvane {

// Runs a global method of the optimizer library on a calibration problem
// inside a finite box (in free-parameter order). Every candidate must satisfy
// the problem's constraint: one that does not ends the run with an error
// rather than being repaired. Library validation failures are re-raised as
// CoreError with the library's text.
class CalibrationAdapter {
public:
    // Throws CoreError for a non-finite bound, a box or options the library
    // refuses, or a method that is not a global one.
    CalibrationAdapter(opt::Bounds bounds, opt::Method method, opt::Common common);

    // The library result of the last run that produced one; null before the
    // first run and after a run that failed before optimizing.
    [[nodiscard]] const opt::Minimize* global_result() const noexcept {
        return last_result_ ? &*last_result_ : nullptr;
    }
    // Reads max_iterations of the end criteria only.
    EndCriteriaType minimize(Problem& problem, const EndCriteria& end_criteria);

    [[nodiscard]] const opt::Common& budgets() const noexcept { return budgets_; }
    [[nodiscard]] const opt::Method& method() const noexcept { return method_; }
    [[nodiscard]] const opt::Bounds& bounds() const noexcept { return bounds_; }

    // The resolved budgets of a global method (maxiter and maxfev present).
    [[nodiscard]] static opt::Common budgets(const opt::Method& method, const opt::Common& common);
    // The library's problem, common and method validation, then budgets.
    static void validate(const opt::Problem& problem, const opt::Method& method, const opt::Common& common);

private:
    opt::Common budgets_;
    opt::Method method_;
    opt::Bounds bounds_;
    std::optional<opt::Minimize> last_result_;
};

class DifferentialEvolution final : public OptimizationMethod {
public:
    DifferentialEvolution(opt::Bounds bounds, opt::DifferentialEvolutionOptions options, opt::Common common);
    [[nodiscard]] const opt::Minimize* global_result() const noexcept override { return adapter_.global_result(); }
    EndCriteriaType minimize(Problem& problem, const EndCriteria& end_criteria) override;
    [[nodiscard]] const CalibrationAdapter& adapter() const noexcept { return adapter_; }

private:
    CalibrationAdapter adapter_;
};

class ParticleSwarm final : public OptimizationMethod {
public:
    ParticleSwarm(opt::Bounds bounds, opt::ParticleSwarmOptions options, opt::Common common);
    [[nodiscard]] const opt::Minimize* global_result() const noexcept override { return adapter_.global_result(); }
    EndCriteriaType minimize(Problem& problem, const EndCriteria& end_criteria) override;
    [[nodiscard]] const CalibrationAdapter& adapter() const noexcept { return adapter_; }

private:
    CalibrationAdapter adapter_;
};

class Firefly final : public OptimizationMethod {
public:
    Firefly(opt::Bounds bounds, opt::FireflyOptions options, opt::Common common);
    [[nodiscard]] const opt::Minimize* global_result() const noexcept override { return adapter_.global_result(); }
    EndCriteriaType minimize(Problem& problem, const EndCriteria& end_criteria) override;
    [[nodiscard]] const CalibrationAdapter& adapter() const noexcept { return adapter_; }

private:
    CalibrationAdapter adapter_;
};

class HybridSimulatedAnnealing final : public OptimizationMethod {
public:
    HybridSimulatedAnnealing(opt::Bounds bounds, opt::HybridSimulatedAnnealingOptions options, opt::Common common);
    [[nodiscard]] const opt::Minimize* global_result() const noexcept override { return adapter_.global_result(); }
    EndCriteriaType minimize(Problem& problem, const EndCriteria& end_criteria) override;
    [[nodiscard]] const CalibrationAdapter& adapter() const noexcept { return adapter_; }

private:
    CalibrationAdapter adapter_;
};

}  // namespace orvane
