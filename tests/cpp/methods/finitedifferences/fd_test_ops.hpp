// A diagonal test operator for the schemes and the backward solver: each
// splitting direction i contributes -lambda_i I, so every scheme step has a
// closed form; it records the intervals it is set to and how often the
// explicit part is applied.
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include "core/methods/finitedifferences/operators/fdm_linear_op.hpp"

namespace orvane::fd_testing {

class DiagonalOp final : public FdmLinearOpComposite {
public:
    explicit DiagonalOp(std::vector<Real> lambdas) : lambdas_(std::move(lambdas)) {}

    [[nodiscard]] std::size_t size() const override { return lambdas_.size(); }
    void set_time(Real t1, Real t2) override { intervals.emplace_back(t1, t2); }
    void apply_into(std::span<const Real> r, std::span<Real> out) const override {
        ++applications;
        Real total = 0.0;
        for (const Real l : lambdas_) total += l;
        for (std::size_t i = 0; i < r.size(); ++i) out[i] = -total * r[i];
    }
    void apply_mixed_into(std::span<const Real>, std::span<Real> out) const override {
        std::fill(out.begin(), out.end(), 0.0);
    }
    void apply_direction_into(std::size_t d, std::span<const Real> r, std::span<Real> out) const override {
        for (std::size_t i = 0; i < r.size(); ++i) out[i] = -lambdas_[d] * r[i];
    }
    void solve_splitting_into(std::size_t d, std::span<const Real> r, Real s, std::span<Real> x) const override {
        for (std::size_t i = 0; i < r.size(); ++i) x[i] = r[i] / (1.0 - s * lambdas_[d]);
    }
    void preconditioner_into(std::span<const Real> r, Real s, std::span<Real> x) const override {
        solve_splitting_into(0, r, s, x);
    }

    std::vector<std::pair<Real, Real>> intervals;
    mutable int applications = 0;

private:
    std::vector<Real> lambdas_;
};

// The operator in the shared cell the schemes take, and a view of it.
struct SharedDiagonalOp {
    explicit SharedDiagonalOp(std::vector<Real> lambdas) {
        auto owned = std::make_unique<DiagonalOp>(std::move(lambdas));
        op = owned.get();
        cell = make_op_cell(std::move(owned));
    }
    std::shared_ptr<FdmLinearOpCell> cell;
    DiagonalOp* op;
};

}  // namespace orvane::fd_testing
