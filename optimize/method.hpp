// Method: the choice of method with its options, and their validation.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "optimize/finite_difference.hpp"
#include "optimize/global_options.hpp"
#include "optimize/problem.hpp"
#include "optimize/slsqp/options.hpp"

namespace orvane::opt {

struct NelderMeadOptions {
    std::optional<double> xatol = std::nullopt;
    std::optional<double> fatol = std::nullopt;
    // n + 1 points of n coordinates; absent: built around x0.
    std::optional<std::vector<std::vector<double>>> initial_simplex = std::nullopt;
    // Dimension-dependent expansion, contraction and shrink coefficients.
    bool adaptive = false;
};

// Which gradient norm the BFGS gtol test uses.
enum class GradientNorm : std::uint8_t { MaxAbs = 0, Euclidean = 1 };

struct BfgsOptions {
    std::optional<double> gtol = std::nullopt;
    std::optional<double> eps = std::nullopt;  // absolute difference step
    GradientNorm norm = GradientNorm::MaxAbs;
    FiniteDifference scheme = FiniteDifference::Forward;
};

struct LBfgsBOptions {
    std::optional<double> ftol = std::nullopt;
    std::optional<double> gtol = std::nullopt;
    std::optional<std::size_t> maxcor = std::nullopt;
    std::optional<double> eps = std::nullopt;  // absolute difference step
    FiniteDifference scheme = FiniteDifference::Forward;
};

// The alternatives keep the order of the method numbers (Nelder-Mead 0, BFGS
// 1, L-BFGS-B 2, SLSQP 3, the global methods 4-7).
struct Method {
    using Choice = std::variant<NelderMeadOptions, BfgsOptions, LBfgsBOptions, SlsqpOptions,
                                DifferentialEvolutionOptions, ParticleSwarmOptions, FireflyOptions,
                                HybridSimulatedAnnealingOptions>;

    template <class T>
        requires std::constructible_from<Choice, T&&>
    Method(T&& options) : choice(std::forward<T>(options)) {}  // NOLINT: implicit on purpose

    // The display name used in every message ("Nelder-Mead", "BFGS", "L-BFGS-B").
    [[nodiscard]] std::string_view name() const noexcept;
    // Throws InvalidInput for options the method cannot run with.
    void validate(const Problem& problem) const;

    Choice choice;
};

}  // namespace orvane::opt
