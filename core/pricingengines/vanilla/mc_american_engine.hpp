// MCAmericanEngine: American and Bermudan options with a striked payoff on a
// GeneralizedBlackScholesProcess, by least-squares Monte Carlo. A first
// simulation of calibration paths fits the exercise rule; a second,
// independent one (other seed) prices with it and reports the share of paths
// exercised as "exerciseProbability". Pseudo-random draws only. Made by
// MakeMcAmericanEngine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/instruments/payoffs.hpp"
#include "core/math/randomnumbers/pseudo_random.hpp"
#include "core/methods/montecarlo/early_exercise_path_pricer.hpp"
#include "core/methods/montecarlo/longstaff_schwartz_path_pricer.hpp"
#include "core/methods/montecarlo/lsm_basis_system.hpp"
#include "core/methods/montecarlo/path.hpp"
#include "core/pricingengines/vanilla/mc_engine_builder.hpp"
#include "core/pricingengines/vanilla/mc_vanilla_engine.hpp"
#include "core/processes/black_scholes_process.hpp"
#include "core/types.hpp"

namespace orvane {

// Exercise value and regression state of a one-asset option, the state being
// the underlying in units of the strike.
class AmericanPathPricer final : public EarlyExercisePathPricer<Path> {
public:
    // Cannot fail; the mask is absent (exercise at every grid time).
    AmericanPathPricer(std::shared_ptr<const StrikedTypePayoff> payoff, std::size_t polynomial_order,
                       LsmPolynomialType polynomial_type);

    // One flag per grid time: a Bermudan option is exercised only where set.
    void set_exercise_mask(std::vector<bool> mask) { mask_ = std::move(mask); }

    [[nodiscard]] Real value(const Path& path, std::size_t t) const override;
    [[nodiscard]] Real state(const Path& path, std::size_t t) const override;
    // The polynomials of degrees 0 .. order, then the payoff itself.
    [[nodiscard]] std::vector<basis_function> basis_system() const override;

private:
    std::optional<std::vector<bool>> mask_;
    std::shared_ptr<const StrikedTypePayoff> payoff_;
    Real scaling_;
    std::size_t polynomial_order_;
    LsmPolynomialType polynomial_type_;
};

class MCAmericanEngine final : public McVanillaEngine<PseudoRandom, SingleVariate> {
    using base = McVanillaEngine<PseudoRandom, SingleVariate>;

public:
    // "insufficient polynomial type" for Legendre and Chebyshev, then the
    // base's checks.
    MCAmericanEngine(std::shared_ptr<GeneralizedBlackScholesProcess> process, std::optional<std::size_t> time_steps,
                     std::optional<std::size_t> time_steps_per_year, bool antithetic_variate,
                     std::optional<std::size_t> required_samples, std::optional<Real> required_tolerance,
                     std::optional<std::size_t> max_samples, std::uint32_t seed, std::size_t polynomial_order,
                     LsmPolynomialType polynomial_type, std::size_t calibration_samples);

    // "no exercise given", "wrong exercise given" (European), "payoff at
    // expiry not handled", "no payoff given", "Chebyshev2nd basis is
    // undefined for in-the-money call states", "negative or null underlying
    // given", "non-finite underlying given", "strike less than zero not
    // allowed", "non-finite strike given"; then the grid's, std::bad_alloc
    // for a calibration beyond the machine's memory, the regression's and
    // the simulation's errors. An option whose last exercise date is at
    // time 0 is exercised now or never: its payoff at the spot, error
    // estimate 0, "exerciseProbability" 1 where that payoff is positive and 0
    // elsewhere.
    void calculate() override;

    // 0 for seed 0 (fresh draws every calculation); otherwise the seed moved
    // by a fixed offset modulo 2^32, never 0, so that a fixed seed keeps
    // reproducing its calibration.
    [[nodiscard]] static std::uint32_t calibration_seed_for(std::uint32_t seed) noexcept;
    [[nodiscard]] std::uint32_t calibration_seed() const noexcept { return calibration_seed_; }
    [[nodiscard]] std::size_t calibration_samples() const noexcept { return calibration_samples_; }

private:
    void price_at_expiry();
    void calculate_with(const std::shared_ptr<LongstaffSchwartzPathPricer>& lsm);

    std::size_t calibration_samples_;
    std::uint32_t calibration_seed_;
    bool antithetic_calibration_;
    std::shared_ptr<GeneralizedBlackScholesProcess> process_;
    std::size_t polynomial_order_;
    LsmPolynomialType polynomial_type_;
};

// The options of an American Monte Carlo engine, checked when it is built.
class MakeMcAmericanEngine : public McEngineBuilder<MakeMcAmericanEngine, GeneralizedBlackScholesProcess> {
public:
    explicit MakeMcAmericanEngine(std::shared_ptr<GeneralizedBlackScholesProcess> process)
        : McEngineBuilder(std::move(process)) {}

    MakeMcAmericanEngine& with_polynomial_order(std::size_t order) { return set(order_, order); }
    MakeMcAmericanEngine& with_basis_system(LsmPolynomialType type) { return set(type_, type); }
    MakeMcAmericanEngine& with_calibration_samples(std::size_t samples) { return set(calibration_samples_, samples); }

    // "number of steps not given", "number of steps overspecified", "number
    // of samples already set", then the engine's checks.
    [[nodiscard]] std::shared_ptr<MCAmericanEngine> build() const;

private:
    std::size_t order_ = 2;
    LsmPolynomialType type_ = LsmPolynomialType::Monomial;
    std::optional<std::size_t> calibration_samples_;
};

}  // namespace orvane
