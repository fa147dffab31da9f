// MCEuropeanEngine: a European option with a plain vanilla payoff, valued by
// simulating a GeneralizedBlackScholesProcess to expiry and averaging the
// discounted payoffs. Under PseudoRandom the value carries an error
// estimate; under GenericLowDiscrepancy (Sobol) it has none and the sample
// count is fixed. An option with zero time to expiry is its payoff at the
// spot (error estimate 0), as in closed form. Made by MakeMcEuropeanEngine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "core/error.hpp"
#include "core/instruments/exercise.hpp"
#include "core/instruments/payoffs.hpp"
#include "core/math/randomnumbers/generic_low_discrepancy.hpp"
#include "core/math/randomnumbers/pseudo_random.hpp"
#include "core/methods/montecarlo/path.hpp"
#include "core/pricingengines/vanilla/mc_engine_builder.hpp"
#include "core/pricingengines/vanilla/mc_vanilla_engine.hpp"
#include "core/processes/black_scholes_process.hpp"
#include "core/termstructures/yield/yield_term_structure.hpp"
#include "core/types.hpp"

namespace orvane {

// The discounted payoff of the value at the end of a path (the first path of
// a multi-path: the asset). A NaN value stays NaN for the accumulator to
// refuse.
class EuropeanPathPricer final {
public:
    // "strike less than zero not allowed" for a negative or NaN strike,
    // "non-finite strike given" for an infinite one.
    EuropeanPathPricer(OptionType type, Real strike, Real discount) : type_(type), strike_(strike), discount_(discount) {
        mc_vanilla_engine_detail::check_strike(strike);
    }

    [[nodiscard]] Real price(const Path& path) const { return discount_ * payoff(path.back()); }

    [[nodiscard]] Real payoff(Real s) const {
        const Real intrinsic = type_ == OptionType::Call ? s - strike_ : strike_ - s;
        // NaN passes through: max would hide it
        return intrinsic < 0.0 ? 0.0 : intrinsic;
    }

private:
    OptionType type_;
    Real strike_;
    Real discount_;
};

namespace mc_european_detail {

// The option's type and strike, after the checks every European Monte Carlo
// engine makes in this order.
inline const PlainVanillaPayoff& checked_european(const OptionArguments& arguments) {
    const Exercise* exercise = arguments.exercise.get();
    ORV_REQUIRE(exercise != nullptr, "no exercise given");
    ORV_REQUIRE(exercise->exercise_type() == ExerciseType::European, "not an European option");
    ORV_REQUIRE(arguments.payoff != nullptr, "no payoff given");
    const auto* payoff = dynamic_cast<const PlainVanillaPayoff*>(arguments.payoff.get());
    ORV_REQUIRE(payoff != nullptr, "non-plain payoff given");
    return *payoff;
}

}  // namespace mc_european_detail

template <class RNG = PseudoRandom>
class MCEuropeanEngine final : public McVanillaEngine<RNG, SingleVariate> {
    using base = McVanillaEngine<RNG, SingleVariate>;

public:
    MCEuropeanEngine(std::shared_ptr<GeneralizedBlackScholesProcess> process, std::optional<std::size_t> time_steps,
                     std::optional<std::size_t> time_steps_per_year, bool antithetic_variate,
                     std::optional<std::size_t> required_samples, std::optional<Real> required_tolerance,
                     std::optional<std::size_t> max_samples, std::uint32_t seed)
        : base(process, time_steps, time_steps_per_year, false, antithetic_variate, false, required_samples,
               required_tolerance, max_samples, seed),
          process_(std::move(process)) {}

    void calculate() override {
        const PlainVanillaPayoff& payoff = mc_european_detail::checked_european(this->arguments_);
        mc_vanilla_engine_detail::check_underlying(process_->x0());
        const OptionType type = payoff.option_type();
        const Real strike = payoff.strike();
        if (this->expiry_time() == 0.0) {
            this->store_payoff_at_expiry(EuropeanPathPricer(type, strike, 1.0).payoff(process_->x0()));
            return;
        }
        TimeGrid grid = this->time_grid();
        ORV_REQUIRE(grid.size() > 0, "empty time grid");
        const Real discount = process_->risk_free_rate().current_link()->discount(grid[grid.size() - 1], false);
        auto pricer = std::make_shared<const EuropeanPathPricer>(type, strike, discount);
        this->run_with(this->path_generator_on_grid(std::move(grid), std::nullopt), std::move(pricer));
    }

    [[nodiscard]] const std::shared_ptr<GeneralizedBlackScholesProcess>& process() const noexcept { return process_; }

private:
    std::shared_ptr<GeneralizedBlackScholesProcess> process_;
};

// The options of a European Monte Carlo engine, checked when it is built.
template <class RNG = PseudoRandom>
class MakeMcEuropeanEngine : public McEngineBuilder<MakeMcEuropeanEngine<RNG>, GeneralizedBlackScholesProcess> {
    using base = McEngineBuilder<MakeMcEuropeanEngine<RNG>, GeneralizedBlackScholesProcess>;

public:
    explicit MakeMcEuropeanEngine(std::shared_ptr<GeneralizedBlackScholesProcess> process)
        : base(std::move(process)) {}

    // "number of steps not given", "number of steps overspecified", "number
    // of samples already set"; under a low-discrepancy policy then "chosen
    // random generator policy does not allow an error estimate", "sample
    // count exceeds random generator period", "QMC requires positive fixed
    // samples", "QMC requires positive steps", "QMC does not support
    // max_samples"; then the engine's own checks.
    [[nodiscard]] std::shared_ptr<MCEuropeanEngine<RNG>> build() const {
        this->check_steps_and_samples();
        const auto& samples = this->samples_;
        if constexpr (!policy_allows_error_estimate<RNG>()) {
            ORV_REQUIRE(!this->tolerance_, "chosen random generator policy does not allow an error estimate");
            ORV_REQUIRE(!samples || *samples <= std::numeric_limits<std::uint32_t>::max(),
                        "sample count exceeds random generator period");
            ORV_REQUIRE(samples && *samples > 0, "QMC requires positive fixed samples");
            ORV_REQUIRE((this->steps_ ? *this->steps_ : *this->steps_per_year_) > 0, "QMC requires positive steps");
            ORV_REQUIRE(!this->max_samples_, "QMC does not support max_samples");
            return std::make_shared<MCEuropeanEngine<RNG>>(this->process_, this->steps_, this->steps_per_year_,
                                                           this->antithetic_, samples, std::nullopt, std::nullopt,
                                                           this->seed_);
        } else {
            return std::make_shared<MCEuropeanEngine<RNG>>(this->process_, this->steps_, this->steps_per_year_,
                                                           this->antithetic_, samples, this->tolerance_,
                                                           this->max_samples_, this->seed_);
        }
    }
};

}  // namespace orvane
