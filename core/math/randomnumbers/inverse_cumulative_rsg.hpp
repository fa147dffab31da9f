// Sequence generators that map uniform draws through an inverse distribution.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "core/math/distributions/inverse_cumulative.hpp"
#include "core/math/randomnumbers/sequence_batch.hpp"
#include "core/methods/montecarlo/sample.hpp"

namespace orvane {

// Maps every component of a uniform sequence generator's draw through an
// infallible inverse cumulative (the normal for Gaussian draws).
template <class USG, InverseCumulative IC>
class InverseCumulativeRsg {
public:
    using sample_type = Sample<std::vector<Real>>;

    InverseCumulativeRsg(USG uniform_sequence_generator, IC inverse_cumulative)
        : usg_(std::move(uniform_sequence_generator)),
          sequence_{std::vector<Real>(usg_.dimension(), 0.0), 1.0},
          dimension_(usg_.dimension()),
          ic_(std::move(inverse_cumulative)) {}

    const sample_type& next_sequence() {
        const auto& uniforms = usg_.next_sequence();
        sequence_.weight = uniforms.weight;
        for (std::size_t i = 0; i < dimension_; ++i) sequence_.value[i] = ic_.evaluate(uniforms.value[i]);
        return sequence_;
    }

    // What `count` successive next_sequence calls return, row after row, into
    // out (count x dimension reals); see draw_sequence_batch for the
    // interrupt and what a batch that ends early leaves.
    void next_sequences(Real* out, std::size_t count) { draw_sequence_batch(*this, out, count); }

    // The batch steps, over the uniform generator's (sequence_batch.hpp): the
    // row is mapped in place, both samples left as they were. The inverse
    // cumulative adds no failure: it is infallible on the uniforms' [0, 1).
    void next_row(Real* out) {
        usg_.next_row(out);
        for (std::size_t i = 0; i < dimension_; ++i) out[i] = ic_.evaluate(out[i]);
    }
    [[nodiscard]] auto position() const noexcept { return usg_.position(); }
    template <class Position>
    void restore(const Position& position) noexcept {
        usg_.restore(position);
    }
    static constexpr bool rows_can_fail() noexcept { return USG::rows_can_fail(); }

    [[nodiscard]] const sample_type& last_sequence() const noexcept { return sequence_; }
    [[nodiscard]] std::size_t dimension() const noexcept { return dimension_; }
    [[nodiscard]] const USG& uniform_sequence_generator() const noexcept { return usg_; }
    [[nodiscard]] const IC& inverse_cumulative() const noexcept { return ic_; }

private:
    USG usg_;
    sample_type sequence_;
    std::size_t dimension_;
    IC ic_;
};

// The same over a fallible inverse cumulative (the Poisson quantile): a draw
// that fails at some component throws that component's CoreError; its
// uniforms are consumed and the previous sample stays in place.
template <class USG, FallibleInverseCumulative IC>
class FallibleInverseCumulativeRsg {
public:
    using sample_type = Sample<std::vector<Real>>;

    FallibleInverseCumulativeRsg(USG uniform_sequence_generator, IC inverse_cumulative)
        : usg_(std::move(uniform_sequence_generator)),
          sequence_{std::vector<Real>(usg_.dimension(), 0.0), 1.0},
          dimension_(usg_.dimension()),
          ic_(std::move(inverse_cumulative)),
          scratch_(dimension_, 0.0) {}

    const sample_type& next_sequence() {
        const auto& uniforms = usg_.next_sequence();
        // the new values are complete before they replace the old ones
        for (std::size_t i = 0; i < dimension_; ++i) scratch_[i] = ic_.try_evaluate(uniforms.value[i]);
        sequence_.value.swap(scratch_);
        sequence_.weight = uniforms.weight;
        return sequence_;
    }

    [[nodiscard]] const sample_type& last_sequence() const noexcept { return sequence_; }
    [[nodiscard]] std::size_t dimension() const noexcept { return dimension_; }
    [[nodiscard]] const USG& uniform_sequence_generator() const noexcept { return usg_; }
    [[nodiscard]] const IC& inverse_cumulative() const noexcept { return ic_; }

private:
    USG usg_;
    sample_type sequence_;
    std::size_t dimension_;
    IC ic_;
    std::vector<Real> scratch_;  // the draw in progress
};

}  // namespace orvane
