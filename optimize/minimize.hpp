// minimize: validates a run's inputs and hands it to the chosen method.
#pragma once

#include <type_traits>
#include <utility>
#include <variant>

#include "optimize/bfgs.hpp"
#include "optimize/differential_evolution.hpp"
#include "optimize/error.hpp"
#include "optimize/firefly.hpp"
#include "optimize/lbfgsb.hpp"
#include "optimize/method.hpp"
#include "optimize/nelder_mead.hpp"
#include "optimize/objective.hpp"
#include "optimize/outcome.hpp"
#include "optimize/particle_swarm.hpp"
#include "optimize/problem.hpp"
#include "optimize/simulated_annealing.hpp"
#include "optimize/slsqp/slsqp.hpp"

namespace orvane::opt {

// Returns the method's result. Bad input throws InvalidInput before the
// objective is called once; whatever the objective throws passes through.
template <class O>
    requires Objective<std::remove_reference_t<O>>
[[nodiscard]] Minimize minimize(O&& objective, const Problem& problem, const Method& method, const Common& common) {
    // The problem is checked before the method because the method's checks read it: the
    // Nelder-Mead simplex, for one, is measured against the length of x0. The minimisers take the
    // options and budgets as already validated, so these calls must stay ahead of the dispatch.
    problem.validate();
    common.validate();
    method.validate(problem);
    // Only a method for constrained problems may take an objective with constraints.
    if (constraint_count(objective) > 0 && !std::holds_alternative<SlsqpOptions>(method.choice)) throw InvalidInput::unsupported(method.name(), "constraints");
    // The lambda is instantiated once per alternative, and std::visit needs the same return type
    // from each, hence the explicit Minimize. The objective is passed on as an lvalue, so the
    // method works on the caller's own object and any state it keeps is updated there.
    return std::visit(
        [&](const auto& options) -> Minimize {
            using T = std::decay_t<decltype(options)>;
            // The branch is chosen at compile time, so each instantiation contains just the call
            // that fits its options. The condition of the final static_assert depends on T and
            // fails only for an alternative without a branch; a new method therefore needs one
            // here.
            if constexpr (std::is_same_v<T, NelderMeadOptions>)
                return nelder_mead::minimize(objective, problem, options, common);
            else if constexpr (std::is_same_v<T, BfgsOptions>)
                return bfgs::minimize(objective, problem, options, common);
            else if constexpr (std::is_same_v<T, LBfgsBOptions>)
                return lbfgsb::minimize(objective, problem, options, common);
            else if constexpr (std::is_same_v<T, SlsqpOptions>)
                return slsqp::minimize(objective, problem, options, common);
            else if constexpr (std::is_same_v<T, DifferentialEvolutionOptions>)
                return differential_evolution::minimize(objective, problem, options, common);
            else if constexpr (std::is_same_v<T, ParticleSwarmOptions>)
                return particle_swarm::minimize(objective, problem, options, common);
            else if constexpr (std::is_same_v<T, FireflyOptions>)
                return firefly::minimize(objective, problem, options, common);
            else if constexpr (std::is_same_v<T, HybridSimulatedAnnealingOptions>)
                return simulated_annealing::minimize(objective, problem, options, common);
            else
                static_assert(std::is_same_v<T, void>, "a method without an entry point");
        },
        method.choice);
}

}  // namespace orvane::opt
