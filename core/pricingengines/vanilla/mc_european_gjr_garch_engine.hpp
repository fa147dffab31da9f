// MCEuropeanGjrGarchEngine: a European option with a plain vanilla payoff,
// valued by pseudo-random simulation of both factors of a GjrGarchProcess
// (asset and annual variance) with the process's own scheme.
//
// Unlike the other vanilla Monte Carlo engines it checks its whole
// configuration up front against fixed limits on steps, samples and total
// work (steps x 2 factors x samples, doubled by antithetic pairs), checks the
// step count again at pricing when it comes from steps per year, and refuses
// a non-finite result. A failed calculation leaves the results empty. An
// option with zero time to expiry is its payoff at the spot (error estimate
// 0).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "core/instruments/option_type.hpp"
#include "core/math/randomnumbers/pseudo_random.hpp"
#include "core/methods/montecarlo/multi_path.hpp"
#include "core/pricingengines/limited_mc_config.hpp"
#include "core/pricingengines/vanilla/mc_vanilla_engine.hpp"
#include "core/processes/gjr_garch_process.hpp"
#include "core/types.hpp"

namespace orvane {

// The simulation options of the engine and their limits (all inclusive).
struct GjrGarchMcConfig : LimitedMcConfig {
    bool antithetic = false;

    // In this order: "exactly one of steps and steps per year must be given",
    // "GJR-GARCH MC step limit exceeded", "exactly one of samples and
    // tolerance must be given", "GJR-GARCH MC tolerance must be positive and
    // finite" (the maximum then defaults to 50000 and is stored), "GJR-GARCH
    // MC maximum samples is below the initial tolerance batch", "GJR-GARCH MC
    // samples outside supported range", "required samples exceed maximum
    // samples", then validate_work with fixed steps.
    void validate();

    // "GJR-GARCH MC step limit exceeded", "GJR-GARCH MC work limit exceeded"
    // (the work product, steps x 2 factors per path, doubled by antithetic
    // pairs, computed without overflow, above 100,000,000).
    void validate_work(std::size_t steps) const;
};

// The discounted payoff of the asset (the multi-path's first component) at
// expiry; NaN for an empty multi-path or a non-finite payoff, which the
// accumulator refuses.
class EuropeanGjrGarchPathPricer final {
public:
    // "invalid GJR-GARCH MC strike" unless finite and not negative, "invalid
    // GJR-GARCH MC discount" unless finite and positive.
    EuropeanGjrGarchPathPricer(OptionType type, Real strike, Real discount);

    [[nodiscard]] Real price(const MultiPath& path) const;
    // The discounted payoff of an asset value s (NaN where not finite).
    [[nodiscard]] Real payoff(Real s) const;

private:
    Real discount_;
    Real strike_;
    OptionType type_;
};

class MCEuropeanGjrGarchEngine final : public McVanillaEngine<PseudoRandom, MultiVariate> {
    using base = McVanillaEngine<PseudoRandom, MultiVariate>;

    struct Key {
        explicit Key() = default;
    };

public:
    // Validates the configuration (its errors are thrown), then builds the
    // engine base with the validated values and registers with the process.
    [[nodiscard]] static std::shared_ptr<MCEuropeanGjrGarchEngine> make(
        std::shared_ptr<GjrGarchProcess> process, std::optional<std::size_t> steps,
        std::optional<std::size_t> steps_per_year, bool antithetic, std::optional<std::size_t> samples,
        std::optional<Real> tolerance, std::optional<std::size_t> max_samples, std::uint32_t seed);

    // Built by make only, from a validated configuration.
    MCEuropeanGjrGarchEngine(Key, std::shared_ptr<GjrGarchProcess> process, const GjrGarchMcConfig& config,
                             std::uint32_t seed);

    // The value and its error estimate, or empty results and the error.
    void calculate() override;

    [[nodiscard]] const GjrGarchMcConfig& config() const noexcept { return config_; }
    [[nodiscard]] const std::shared_ptr<GjrGarchProcess>& process() const noexcept { return process_; }

private:
    void price();

    GjrGarchMcConfig config_;
    std::shared_ptr<GjrGarchProcess> process_;
};

}  // namespace orvane
