/*
 * Stores weighted observations and records their running mean whenever the row count reaches a
 * checkpoint. New data enter through add_batch, which checks the whole batch before it changes any
 * state and then appends row by row. The next checkpoint is derived from the last table row, so
 * the samples and the table must change together.
 */
#include "core/math/statistics/convergence_statistics.hpp"

#include <cmath>
#include <limits>

#include "core/error.hpp"

namespace orvane {

std::uint64_t DoublingConvergenceSteps::next_samples(std::uint64_t current) {
    // The largest value accepted is 2^63 - 1, whose successor 2^64 - 1 just fits.
    ORV_REQUIRE(current <= (std::numeric_limits<std::uint64_t>::max() - 1) / 2, "convergence checkpoint overflow");
    return 2 * current + 1;
}

void ConvergenceStatistics::add_batch(std::span<const Real> values, std::optional<std::span<const Real>> weights) {
    const std::size_t stored = samples_.rows();
    const std::size_t count = values.size();
    // Comparing with the room left avoids a sum that could wrap; stored stays within the limit
    // because rows are added only here.
    ORV_REQUIRE(count <= CONVERGENCE_MAX_SAMPLES - stored, "convergence sample limit exceeded");
    ORV_REQUIRE(!weights || weights->size() == count, "convergence weight length mismatch");

    // A trial run of the total in a local variable, so a bad value or an overflow fails before
    // anything is stored.
    Real total = samples_.total_weight();
    for (std::size_t i = 0; i < count; ++i) {
        ORV_REQUIRE(std::isfinite(values[i]), "nonfinite convergence sample");
        const Real w = weights ? (*weights)[i] : 1.0;
        ORV_REQUIRE(std::isfinite(w) && w >= 0.0, "invalid convergence weight");
        total = total + w;
        ORV_REQUIRE(std::isfinite(total), "convergence weight sum overflow");
    }

    // Append in place, recording each checkpoint as its prefix completes;
    // a failure rolls the stored rows and the table back.
    const Real stored_total = samples_.total_weight();
    const std::size_t stored_rows = table_.size();
    try {
        // With 5 rows stored the table ends at 3, so next is 7; a batch of 4 records one row,
        // after its second value.
        std::uint64_t next = table_.empty() ? DoublingConvergenceSteps::initial_samples()
                                            : DoublingConvergenceSteps::next_samples(table_.back().samples);
        for (std::size_t i = 0; i < count; ++i) {
            samples_.add_weighted(values.subspan(i, 1), weights ? (*weights)[i] : 1.0);
            if (samples_.rows() == next) {
                table_.push_back({next, samples_.mean().front()});
                next = DoublingConvergenceSteps::next_samples(next);
            }
        }
    } catch (...) {
        // Restores the total saved before the loop along with the row count.
        samples_.truncate(stored, stored_total);
        table_.resize(stored_rows);
        throw;
    }
}

void ConvergenceStatistics::add_weighted(Real value, Real weight) {
    add_batch(std::span<const Real>(&value, 1), std::span<const Real>(&weight, 1));
}

void ConvergenceStatistics::reset() {
    // A table row left behind would set the next checkpoint too high for the emptied samples.
    samples_ = SequenceStatistics(1);
    table_.clear();
}

Real ConvergenceStatistics::mean() const { return samples_.mean().front(); }

std::vector<ConvergenceRow> evaluate_convergence_batch(std::span<const Real> values,
                                                       std::optional<std::span<const Real>> weights) {
    ConvergenceStatistics s;
    s.add_batch(values, weights);
    // Returns a copy, since the table belongs to the local accumulator.
    return s.table();
}

}  // namespace orvane
