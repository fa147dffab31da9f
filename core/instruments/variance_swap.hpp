// VarianceSwap: a spot-starting contract on the annualized variance of an
// underlying between a start and a maturity date, for a variance strike (a
// variance, not a volatility) and a notional per unit of variance, held long
// or short. The instrument checks what its engine returns before it stores it.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "core/instruments/instrument.hpp"
#include "core/instruments/instrument_results.hpp"
#include "core/instruments/option_type.hpp"
#include "core/instruments/position.hpp"
#include "core/pricingengines/pricing_engine.hpp"
#include "core/time/date.hpp"
#include "core/types.hpp"

namespace orvane {

class Settings;

// One option of a replicating portfolio.
struct VarianceOptionWeight {
    OptionType option_type;
    Real strike;
    Real weight;

    friend bool operator==(const VarianceOptionWeight&, const VarianceOptionWeight&) = default;
};

class VarianceSwapArguments final : public Arguments {
public:
    std::optional<Position> position;
    std::optional<Real> strike;
    std::optional<Real> notional;
    std::optional<Date> start_date;
    std::optional<Date> maturity_date;
    std::shared_ptr<Settings> settings;

    // In this order: "variance swap position missing", "variance strike must
    // be finite and positive", "variance notional must be finite and
    // positive", "variance swap dates missing", "variance swap requires valid
    // start before maturity", "variance swap settings missing".
    void validate() const override;
};

class VarianceSwapResults final : public InstrumentResults {
public:
    std::optional<Real> variance;
    // The standard error of the variance (simulation engines).
    std::optional<Real> variance_error;
    std::optional<std::size_t> samples;
    // Calls by ascending strike, then puts by descending strike.
    std::vector<VarianceOptionWeight> option_weights;

    // Every field unset, the additional results and the weights empty.
    void reset() override;
};

class VarianceSwap final : public Instrument {
    struct Key {
        explicit Key() = default;
    };

public:
    // Validates the six inputs as VarianceSwapArguments::validate does (the
    // first failure is thrown and nothing is built), then registers with
    // `settings`.
    [[nodiscard]] static std::shared_ptr<VarianceSwap> make(Position position, Real strike, Real notional,
                                                            Date start_date, Date maturity_date,
                                                            std::shared_ptr<Settings> settings);
    VarianceSwap(Key, Position position, Real strike, Real notional, Date start_date, Date maturity_date,
                 std::shared_ptr<Settings> settings);

    // Each calculates first. "variance not provided", "variance standard
    // error not provided", "variance sample count not provided".
    [[nodiscard]] Real variance() const;
    [[nodiscard]] Real variance_error() const;
    [[nodiscard]] std::size_t samples() const;
    // A copy of the weights whenever a variance is stored (empty for an
    // engine without replication); "variance option weights not provided"
    // otherwise.
    [[nodiscard]] std::vector<VarianceOptionWeight> option_weights() const;

    [[nodiscard]] Position position() const noexcept { return position_; }
    [[nodiscard]] Real strike() const noexcept { return strike_; }
    [[nodiscard]] Real notional() const noexcept { return notional_; }
    [[nodiscard]] Date start_date() const noexcept { return start_date_; }
    [[nodiscard]] Date maturity_date() const noexcept { return maturity_date_; }
    [[nodiscard]] const std::shared_ptr<Settings>& settings() const noexcept { return settings_; }

    // The maturity date has occurred under the event rule of the contract's
    // Settings; fails without an evaluation date.
    [[nodiscard]] bool is_expired() const override;

private:
    void setup_expired() const override;
    // "wrong variance swap arguments" unless the record is a
    // VarianceSwapArguments.
    void setup_arguments(Arguments& arguments) const override;
    // "wrong variance swap results", "invalid variance swap results" (no
    // finite variance and NPV), "invalid variance sampling results" (a
    // negative or non-finite standard error, fewer than two samples, only one
    // of the two, a non-finite error estimate).
    void fetch_results(const Results& results) const override;

    mutable std::optional<Real> variance_;
    mutable std::optional<Real> variance_error_;
    mutable std::optional<std::size_t> samples_;
    mutable std::vector<VarianceOptionWeight> option_weights_;
    std::shared_ptr<Settings> settings_;
    Real strike_;
    Real notional_;
    Date start_date_;
    Date maturity_date_;
    Position position_;
};

}  // namespace orvane
