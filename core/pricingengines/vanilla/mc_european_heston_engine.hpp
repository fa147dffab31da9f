// MCEuropeanHestonEngine: a European option with a plain vanilla payoff,
// valued by simulating both factors of a HestonProcess (asset and variance)
// with the process's own discretization and averaging the discounted payoffs
// of the asset at expiry. Pseudo-random draws only, so the value always
// carries an error estimate. An option with zero time to expiry is its
// payoff at the spot (error estimate 0). Made by MakeMcEuropeanHestonEngine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "core/error.hpp"
#include "core/math/randomnumbers/pseudo_random.hpp"
#include "core/methods/montecarlo/multi_path.hpp"
#include "core/pricingengines/vanilla/mc_engine_builder.hpp"
#include "core/pricingengines/vanilla/mc_european_engine.hpp"
#include "core/pricingengines/vanilla/mc_vanilla_engine.hpp"
#include "core/processes/heston_process.hpp"
#include "core/types.hpp"

namespace orvane {

// The discounted payoff of the asset (the multi-path's first component) at
// expiry.
class EuropeanHestonPathPricer final {
public:
    // "strike less than zero not allowed" for a negative or NaN strike,
    // "non-finite strike given" for an infinite one.
    EuropeanHestonPathPricer(OptionType type, Real strike, Real discount) : european_(type, strike, discount) {}

    [[nodiscard]] Real price(const MultiPath& path) const { return european_.price(path[0]); }

private:
    EuropeanPathPricer european_;
};

class MCEuropeanHestonEngine final : public McVanillaEngine<PseudoRandom, MultiVariate> {
    using base = McVanillaEngine<PseudoRandom, MultiVariate>;

public:
    MCEuropeanHestonEngine(std::shared_ptr<HestonProcess> process, std::optional<std::size_t> time_steps,
                           std::optional<std::size_t> time_steps_per_year, bool antithetic_variate,
                           std::optional<std::size_t> required_samples, std::optional<Real> required_tolerance,
                           std::optional<std::size_t> max_samples, std::uint32_t seed)
        : base(process, time_steps, time_steps_per_year, false, antithetic_variate, false, required_samples,
               required_tolerance, max_samples, seed),
          process_(std::move(process)) {}

    void calculate() override {
        const PlainVanillaPayoff& payoff = mc_european_detail::checked_european(arguments_);
        const Real spot = process_->s0().current_link()->value();
        mc_vanilla_engine_detail::check_underlying(spot);
        const OptionType type = payoff.option_type();
        const Real strike = payoff.strike();
        if (expiry_time() == 0.0) {
            // nothing to simulate: the option is its payoff at the spot
            store_payoff_at_expiry(EuropeanPathPricer(type, strike, 1.0).payoff(spot));
            return;
        }
        TimeGrid grid = time_grid();
        ORV_REQUIRE(grid.size() > 0, "empty time grid");
        const Real discount = process_->risk_free_rate().current_link()->discount(grid[grid.size() - 1], false);
        auto pricer = std::make_shared<const EuropeanHestonPathPricer>(type, strike, discount);
        run_with(path_generator_on_grid(std::move(grid), std::nullopt), std::move(pricer));
    }

    [[nodiscard]] const std::shared_ptr<HestonProcess>& process() const noexcept { return process_; }

private:
    std::shared_ptr<HestonProcess> process_;
};

// The options of a Heston Monte Carlo engine, checked when it is built.
class MakeMcEuropeanHestonEngine : public McEngineBuilder<MakeMcEuropeanHestonEngine, HestonProcess> {
public:
    explicit MakeMcEuropeanHestonEngine(std::shared_ptr<HestonProcess> process) : McEngineBuilder(std::move(process)) {}

    // "number of steps not given", "number of steps overspecified", "number
    // of samples already set", then the engine's own checks.
    [[nodiscard]] std::shared_ptr<MCEuropeanHestonEngine> build() const {
        check_steps_and_samples();
        return std::make_shared<MCEuropeanHestonEngine>(process_, steps_, steps_per_year_, antithetic_, samples_,
                                                        tolerance_, max_samples_, seed_);
    }
};

}  // namespace orvane
