// ConvergenceStatistics: weighted observations with the cumulative weighted
// mean recorded at the doubling steps 1, 3, 7, 15, ... (2^k - 1), the
// convergence table of a Monte Carlo estimate. At most 100,000 observations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/math/statistics/sequence_statistics.hpp"
#include "core/types.hpp"

namespace orvane {

inline constexpr std::size_t CONVERGENCE_MAX_SAMPLES = 100000;

// The checkpoints of the convergence table: 1, then twice the previous plus one.
struct DoublingConvergenceSteps {
    [[nodiscard]] static constexpr std::uint64_t initial_samples() noexcept { return 1; }
    // Fails with "convergence checkpoint overflow" when the next step does
    // not fit in 64 bits.
    [[nodiscard]] static std::uint64_t next_samples(std::uint64_t current);
};

struct ConvergenceRow {
    std::uint64_t samples;
    Real mean;

    friend bool operator==(const ConvergenceRow&, const ConvergenceRow&) = default;
};

class ConvergenceStatistics {
public:
    ConvergenceStatistics() : samples_(1) {}

    // All or nothing: checks the sample limit, the weight count and every
    // new observation first, then records the newly reached checkpoints; any
    // failure leaves the accumulator unchanged. Without weights every
    // observation weighs 1.0.
    void add_batch(std::span<const Real> values, std::optional<std::span<const Real>> weights = std::nullopt);
    void add_weighted(Real value, Real weight);
    void reset();

    // The weighted mean of every stored observation.
    [[nodiscard]] Real mean() const;
    [[nodiscard]] const std::vector<ConvergenceRow>& table() const noexcept { return table_; }
    [[nodiscard]] std::size_t samples() const noexcept { return samples_.rows(); }
    [[nodiscard]] Real weight_sum() const noexcept { return samples_.total_weight(); }

private:
    // The stored observations as one-component rows: their running total
    // weight is the accumulator's, and a prefix of them is a checkpoint's sample.
    SequenceStatistics samples_;
    std::vector<ConvergenceRow> table_;
};

// The table of a fresh accumulator after one add_batch.
std::vector<ConvergenceRow> evaluate_convergence_batch(std::span<const Real> values,
                                                       std::optional<std::span<const Real>> weights = std::nullopt);

}  // namespace orvane
