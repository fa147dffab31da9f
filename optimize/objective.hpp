// The compile-time objective interface.
//
// An objective is any type with the operations below; the ones it leaves out
// take their defaults. A plain function object from a point to a value is an
// objective with `value` only. Every routine of the library is a template over
// the objective, so calls are direct. The library never catches: whatever an
// objective operation throws (a Python exception, a CoreError) ends the run
// and reaches the caller unchanged.
//
//   double value(std::span<const double> x);
//   bool gradient(std::span<const double> x, std::span<double> out);   // false: no analytic gradient
//   std::size_t constraint_count();                                    // default 0
//   ConstraintKind constraint_kind(std::size_t i);
//   double constraint(std::size_t i, std::span<const double> x);
//   bool constraint_jacobian(std::size_t i, std::span<const double> x, std::span<double> out);
//   Flow callback(const IterationReport& report);                      // default Continue
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <type_traits>

#include "support/fatal.hpp"

namespace orvane::opt {

// The callback's answer.
enum class Flow : std::uint8_t { Continue, Stop };

// Equality components are satisfied at 0, inequality components at >= 0.
enum class ConstraintKind : std::uint8_t { Equality, Inequality };

// What the callback receives after every completed iteration.
struct IterationReport {
    std::span<const double> x;
    double fun;
    std::size_t nit;
    std::size_t nfev;
    std::size_t njev;
};

template <class O>
concept Objective = requires(O& o, std::span<const double> x) {
    { o.value(x) } -> std::convertible_to<double>;
} || std::is_invocable_r_v<double, O&, std::span<const double>>;

template <class O>
[[nodiscard]] double call_value(O& o, std::span<const double> x) {
    if constexpr (requires { { o.value(x) } -> std::convertible_to<double>; })
        return o.value(x);
    else
        return std::invoke(o, x);
}

template <class O>
[[nodiscard]] bool call_gradient(O& o, std::span<const double> x, std::span<double> out) {
    if constexpr (requires { { o.gradient(x, out) } -> std::convertible_to<bool>; })
        return o.gradient(x, out);
    else
        return false;
}

template <class O>
[[nodiscard]] std::size_t constraint_count(O& o) {
    if constexpr (requires { { o.constraint_count() } -> std::convertible_to<std::size_t>; })
        return o.constraint_count();
    else
        return 0;
}

template <class O>
[[nodiscard]] Flow call_callback(O& o, const IterationReport& report) {
    if constexpr (requires { { o.callback(report) } -> std::convertible_to<Flow>; })
        return o.callback(report);
    else
        return Flow::Continue;
}

template <class O>
[[nodiscard]] ConstraintKind call_constraint_kind(O& o, std::size_t i) {
    if constexpr (requires { { o.constraint_kind(i) } -> std::convertible_to<ConstraintKind>; })
        return o.constraint_kind(i);
    else
        fatal("objective without constraints asked for a constraint kind");
}

template <class O>
[[nodiscard]] double call_constraint(O& o, std::size_t i, std::span<const double> x) {
    if constexpr (requires { { o.constraint(i, x) } -> std::convertible_to<double>; })
        return o.constraint(i, x);
    else
        fatal("objective without constraints asked for a constraint value");
}

template <class O>
[[nodiscard]] bool call_constraint_jacobian(O& o, std::size_t i, std::span<const double> x, std::span<double> out) {
    if constexpr (requires { { o.constraint_jacobian(i, x, out) } -> std::convertible_to<bool>; })
        return o.constraint_jacobian(i, x, out);
    else
        return false;
}

}  // namespace orvane::opt
