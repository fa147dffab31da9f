// Why a run stopped (Termination) and the record of a completed run (Minimize).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::opt {

// The values are part of the interface (the Python Status mirrors them); new
// members are only ever appended.
enum class Termination : std::uint8_t {
    ConvergedXTol = 0,
    ConvergedFTol = 1,
    ConvergedGTol = 2,
    MaxIterations = 3,
    MaxEvaluations = 4,
    Cancelled = 5,
    Nonfinite = 6,
    LineSearchFailed = 7,
    Infeasible = 8,
};

[[nodiscard]] std::string_view termination_text(Termination t) noexcept;
// A run succeeded exactly when it ended on one of the three converged members.
[[nodiscard]] constexpr bool is_success(Termination t) noexcept { return static_cast<std::uint8_t>(t) < 3; }
void display(std::string& out, Termination t);

struct Minimize {
    // success and message follow from termination; no multipliers.
    Minimize(std::vector<double> x, std::size_t nit, std::size_t nfev, std::size_t njev, Termination termination,
             double fun);

    // The same result with multipliers set (replacing any earlier vector).
    [[nodiscard]] Minimize with_multipliers(std::vector<double> multipliers) &&;

    std::vector<double> x;
    double fun;
    std::size_t nit;
    std::size_t nfev;
    std::size_t njev;
    Termination termination;
    bool success;
    // The termination's text; some methods extend it after building the result.
    std::string message;
    std::optional<std::vector<double>> multipliers;
};

}  // namespace orvane::opt
