/*
 * Maps the options held by a Method to the method's display name and to the checks those options
 * must pass. Both jobs visit the variant and let overload resolution pick the function for the
 * alternative held, so every option type needs a method_name and a validate_options overload or
 * the visit does not compile. Method::validate first refuses bounds for the methods that cannot
 * use them, then checks the options; failures are thrown as InvalidInput.
 */
#include "optimize/method.hpp"

#include <cmath>

#include "optimize/error.hpp"

namespace orvane::opt {

namespace method_detail {

// An unset option passes, since the method then picks its own default; zero is accepted here but
// not by require_finite_positive.
void require_finite_non_negative(const std::optional<double>& v, std::string_view name) {
    if (v && !is_finite_non_negative(*v)) throw InvalidInput::not_finite_non_negative(name);
}

void require_finite_positive(const std::optional<double>& v, std::string_view name) {
    if (v && !is_finite_positive(*v)) throw InvalidInput::not_finite_positive(name);
}

// The checks build on each other: the point count, then the length of every point, then the
// values, which are indexed up to n only after all lengths are known to match. For n = 2 the
// simplex needs 3 points of 2 coordinates. The minimiser indexes the simplex up to n without
// checking again.
void validate_options(const NelderMeadOptions& o, const Problem& problem) {
    require_finite_non_negative(o.xatol, "xatol");
    require_finite_non_negative(o.fatol, "fatol");
    if (!o.initial_simplex) return;
    const auto& simplex = *o.initial_simplex;
    const std::size_t n = problem.x0.size();
    if (simplex.size() != n + 1) throw InvalidInput::simplex_size(n + 1, simplex.size());
    for (std::size_t p = 0; p < simplex.size(); ++p)
        if (simplex[p].size() != n) throw InvalidInput::simplex_point_length(p, n, simplex[p].size());
    for (std::size_t p = 0; p < simplex.size(); ++p)
        for (std::size_t k = 0; k < n; ++k)
            if (!std::isfinite(simplex[p][k])) throw InvalidInput::simplex_point_not_finite(p, k);
}

void validate_options(const BfgsOptions& o, const Problem&) {
    require_finite_positive(o.gtol, "gtol");
    // eps is the difference step, and a zero step would leave nothing to divide by.
    require_finite_positive(o.eps, "eps");
}

// Unlike BFGS, a gtol of exactly zero is accepted here, while a given maxcor must be at least 1.
void validate_options(const LBfgsBOptions& o, const Problem&) {
    require_finite_non_negative(o.ftol, "ftol");
    require_finite_non_negative(o.gtol, "gtol");
    if (o.maxcor && *o.maxcor == 0) throw InvalidInput::not_positive("maxcor");
    require_finite_positive(o.eps, "eps");
}

void validate_options(const SlsqpOptions& o, const Problem&) { require_finite_positive(o.ftol, "ftol"); }
void validate_options(const DifferentialEvolutionOptions& o, const Problem& problem) { o.validate(problem); }
void validate_options(const ParticleSwarmOptions& o, const Problem& problem) { o.validate(problem); }
void validate_options(const FireflyOptions& o, const Problem& problem) { o.validate(problem); }
void validate_options(const HybridSimulatedAnnealingOptions& o, const Problem& problem) { o.validate(problem); }

// The argument serves only to select the overload. The names are string literals, so the returned
// views stay valid after the Method is gone.
constexpr std::string_view method_name(const NelderMeadOptions&) { return "Nelder-Mead"; }
constexpr std::string_view method_name(const BfgsOptions&) { return "BFGS"; }
constexpr std::string_view method_name(const LBfgsBOptions&) { return "L-BFGS-B"; }
constexpr std::string_view method_name(const SlsqpOptions&) { return "SLSQP"; }
constexpr std::string_view method_name(const DifferentialEvolutionOptions&) { return "Differential-Evolution"; }
constexpr std::string_view method_name(const ParticleSwarmOptions&) { return "Particle-Swarm"; }
constexpr std::string_view method_name(const FireflyOptions&) { return "Firefly"; }
constexpr std::string_view method_name(const HybridSimulatedAnnealingOptions&) { return "Hybrid-Simulated-Annealing"; }

}  // namespace method_detail

std::string_view Method::name() const noexcept {
    return std::visit([](const auto& options) { return method_detail::method_name(options); }, choice);
}

void Method::validate(const Problem& problem) const {
    const bool refuses_bounds =
        std::holds_alternative<NelderMeadOptions>(choice) || std::holds_alternative<BfgsOptions>(choice);
    // Runs before the option checks, so a bounded problem given to Nelder-Mead or BFGS is reported
    // as such even if its options are bad too.
    if (problem.bounds && refuses_bounds) throw InvalidInput::unsupported(name(), "bounds");
    std::visit([&](const auto& options) { method_detail::validate_options(options, problem); }, choice);
}

}  // namespace orvane::opt
