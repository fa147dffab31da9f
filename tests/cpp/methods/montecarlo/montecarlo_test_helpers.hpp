// Small processes, sequence generators and pricers for the Monte Carlo
// framework tests, each simple enough that its paths can be written down.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "core/math/array.hpp"
#include "core/math/matrix.hpp"
#include "core/methods/montecarlo/multi_path.hpp"
#include "core/methods/montecarlo/path.hpp"
#include "core/methods/montecarlo/path_pricer.hpp"
#include "core/methods/montecarlo/sample.hpp"
#include "core/patterns/observer.hpp"
#include "core/processes/stochastic_process.hpp"
#include "core/types.hpp"

namespace orvane::mc_testing {

// x(t + dt) = x(t) + sigma sqrt(dt) dw: driftless, so a path and its mirror
// are symmetric around x0.
class BrownianProcess final : public StochasticProcess1D {
public:
    BrownianProcess(Real x0, Real sigma) : x0_(x0), sigma_(sigma) {}
    [[nodiscard]] const Observable& observable() const override { return observable_; }
    [[nodiscard]] Real x0() const override { return x0_; }
    [[nodiscard]] Real drift(Real, Real) const override { return 0.0; }
    [[nodiscard]] Real diffusion(Real, Real) const override { return sigma_; }
    [[nodiscard]] Real expectation(Real, Real x0, Real) const override { return x0; }
    [[nodiscard]] Real std_deviation(Real, Real, Real dt) const override { return sigma_ * std::sqrt(dt); }
    [[nodiscard]] Real variance(Real, Real, Real dt) const override { return sigma_ * sigma_ * dt; }

private:
    Observable observable_;
    Real x0_;
    Real sigma_;
};

// `factors` independent Brownian coordinates x_j += sqrt(dt) dw_j, starting
// at 1, 2, ...; it keeps the default initial_values_into.
class IndependentBrownians final : public StochasticProcess {
public:
    explicit IndependentBrownians(std::size_t factors) : factors_(factors) {}
    [[nodiscard]] const Observable& observable() const override { return observable_; }
    [[nodiscard]] std::size_t size() const override { return factors_; }
    [[nodiscard]] std::size_t factors() const override { return factors_; }
    [[nodiscard]] Array initial_values() const override {
        Array x = Array::with_size(factors_);
        for (std::size_t j = 0; j < factors_; ++j) x[j] = static_cast<Real>(j + 1);
        return x;
    }
    [[nodiscard]] Array drift(Real, const Array&) const override { return Array::with_size(factors_); }
    [[nodiscard]] Matrix diffusion(Real, const Array&) const override {
        Matrix d = Matrix::with_size(factors_, factors_);
        for (std::size_t j = 0; j < factors_; ++j) d(j, j) = 1.0;
        return d;
    }
    void evolve_into(Real, std::span<const Real> x0, Real dt, std::span<const Real> dw,
                     std::span<Real> out) const override {
        for (std::size_t j = 0; j < factors_; ++j) out[j] = x0[j] + std::sqrt(dt) * dw[j];
    }
    [[nodiscard]] Array apply(const Array& x0, const Array& dx) const override { return x0 + dx; }
    [[nodiscard]] Real time(Date) const override { return 0.0; }

private:
    Observable observable_;
    std::size_t factors_;
};

// Hands out the given sequences in turn (cycling), with their weights, and
// counts its draws; its last sequence is zeros before the first draw.
class ScriptedSequenceGenerator {
public:
    using sample_type = Sample<std::vector<Real>>;

    ScriptedSequenceGenerator(std::vector<std::vector<Real>> sequences, std::vector<Real> weights)
        : sequences_(std::move(sequences)),
          weights_(std::move(weights)),
          last_{std::vector<Real>(sequences_.at(0).size(), 0.0), 1.0} {}
    // One sequence of weight 1.
    explicit ScriptedSequenceGenerator(std::vector<Real> sequence)
        : ScriptedSequenceGenerator({std::move(sequence)}, {1.0}) {}

    const sample_type& next_sequence() {
        const std::size_t k = draws_ % sequences_.size();
        last_.value = sequences_[k];
        last_.weight = weights_[k];
        ++draws_;
        return last_;
    }
    [[nodiscard]] const sample_type& last_sequence() const noexcept { return last_; }
    [[nodiscard]] std::size_t dimension() const noexcept { return last_.value.size(); }
    [[nodiscard]] std::size_t draws() const noexcept { return draws_; }

private:
    std::vector<std::vector<Real>> sequences_;
    std::vector<Real> weights_;
    sample_type last_;
    std::size_t draws_ = 0;
};

// The last value of the path; counts its calls (a pricer keeps its state in
// mutable storage: price is const).
class TerminalValuePricer final : public PathPricer<Path> {
public:
    [[nodiscard]] Real price(const Path& path) const override {
        ++calls;
        return path.back();
    }
    mutable std::size_t calls = 0;
};

// Discounted max(omega (S_T - K), 0) on the last value of the path.
class EuropeanPayoffPricer final : public PathPricer<Path> {
public:
    EuropeanPayoffPricer(Real omega, Real strike, Real discount) : omega_(omega), strike_(strike), discount_(discount) {}
    [[nodiscard]] Real price(const Path& path) const override {
        return discount_ * std::max(omega_ * (path.back() - strike_), 0.0);
    }

private:
    Real omega_;
    Real strike_;
    Real discount_;
};

// Prices each path from a fixed list of values, in turn, ignoring the path.
class ListedValuePricer final : public PathPricer<Path> {
public:
    explicit ListedValuePricer(std::vector<Real> values) : values_(std::move(values)) {}
    [[nodiscard]] Real price(const Path&) const override { return values_[calls++ % values_.size()]; }
    mutable std::size_t calls = 0;

private:
    std::vector<Real> values_;
};

}  // namespace orvane::mc_testing
