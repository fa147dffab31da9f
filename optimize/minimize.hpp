// minimize: validates a run's inputs and hands it to the chosen method.
#pragma once

#include <type_traits>
#include <utility>
#include <variant>

#include "optimize/bfgs.hpp"
#include "optimize/error.hpp"
#include "optimize/lbfgsb.hpp"
#include "optimize/method.hpp"
#include "optimize/nelder_mead.hpp"
#include "optimize/objective.hpp"
#include "optimize/outcome.hpp"
#include "optimize/problem.hpp"

namespace orvane::opt {

// Returns the method's result. Bad input throws InvalidInput before the
// objective is called once; whatever the objective throws passes through.
template <class O>
    requires Objective<std::remove_reference_t<O>>
[[nodiscard]] Minimize minimize(O&& objective, const Problem& problem, const Method& method, const Common& common) {
    problem.validate();
    common.validate();
    method.validate(problem);
    // Only a method for constrained problems may take an objective with constraints.
    if (constraint_count(objective) > 0) throw InvalidInput::unsupported(method.name(), "constraints");
    return std::visit(
        [&](const auto& options) -> Minimize {
            using T = std::decay_t<decltype(options)>;
            if constexpr (std::is_same_v<T, NelderMeadOptions>)
                return nelder_mead::minimize(objective, problem, options, common);
            else if constexpr (std::is_same_v<T, BfgsOptions>)
                return bfgs::minimize(objective, problem, options, common);
            else if constexpr (std::is_same_v<T, LBfgsBOptions>)
                return lbfgsb::minimize(objective, problem, options, common);
            else
                static_assert(std::is_same_v<T, void>, "a method without an entry point");
        },
        method.choice);
}

}  // namespace orvane::opt
