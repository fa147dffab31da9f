// TripleBandLinearOp: a sparse operator on a finite-difference grid coupling
// each point to itself and to its two neighbours along one direction
// (reflected at the grid ends). It applies, scales its rows, combines with
// other operators of the same grid, and solves the shifted system
// (b I + a L) x = r along its direction by the Thomas algorithm.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "core/interrupt.hpp"
#include "core/math/array.hpp"
#include "core/methods/finitedifferences/meshers/fdm_mesher.hpp"
#include "core/methods/finitedifferences/operators/fdm_linear_op.hpp"
#include "core/types.hpp"

namespace orvane {

class TripleBandLinearOp final : public FdmLinearOp {
public:
    // Building visits every point of the grid: the builders poll the
    // interrupt hook once per this many points.
    static constexpr std::uint32_t BUILD_POINTS_PER_POLL = 1u << 14;

    // All bands zero. direction must be a direction of the mesher's layout
    // (fatal otherwise).
    TripleBandLinearOp(std::size_t direction, std::shared_ptr<const FdmMesher> mesher);

    // The bands from a rule (hm, hp, co, n) -> {lower, diag, upper}, with hm and
    // hp the spacings below and above the point in the direction, co its
    // coordinate there and n the number of points of the direction.
    template <class Rule>
    [[nodiscard]] static TripleBandLinearOp with_bands(std::size_t direction, std::shared_ptr<const FdmMesher> mesher,
                                                       Rule rule) {
        TripleBandLinearOp op(direction, std::move(mesher));
        const std::size_t n = op.mesher_->layout()->dims()[direction];
        InterruptPoller poller(BUILD_POINTS_PER_POLL);
        for (const auto& item : op.mesher_->layout()->iter()) {
            poller.tick();
            const std::array<Real, 3> bands =
                rule(op.mesher_->dminus(item, direction), op.mesher_->dplus(item, direction),
                     item.coordinates()[direction], n);
            op.lower_[item.index()] = bands[0];
            op.diag_[item.index()] = bands[1];
            op.upper_[item.index()] = bands[2];
        }
        return op;
    }

    // y[i] = r[i0[i]] lower[i] + r[i] diag[i] + r[i2[i]] upper[i]; lengths other
    // than the operator's size are fatal ("inconsistent length of r").
    void apply_into(std::span<const Real> r, std::span<Real> out) const override;

    // A copy with row i of every band multiplied by u[i] (fatal "inconsistent
    // size of u" for another length).
    [[nodiscard]] TripleBandLinearOp mult(const Array& u) const;
    // The same into `out`, an operator of the same grid and direction.
    void mult_into(std::span<const Real> u, TripleBandLinearOp& out) const;

    // This operator's bands become y + a x, with b added to the diagonal. An
    // empty array is absent, a one-element array is broadcast, otherwise the
    // length must be the operator's size (fatal "inconsistent size of a",
    // "inconsistent size of b").
    void axpyb(std::span<const Real> a, const TripleBandLinearOp& x, const TripleBandLinearOp& y,
               std::span<const Real> b);
    // This operator's bands become y u + a x, with b added to the diagonal:
    // axpyb with scalars over y scaled by u, computed in the same order
    // (y[i] u, then + a x[i], then + b) without the scaled copy of y.
    void scaled_axpyb(Real a, const TripleBandLinearOp& x, const TripleBandLinearOp& y, Real u, Real b);

    // Solves (b I + a L) x = r along the direction; CoreError "inconsistent
    // size of rhs" or "division by zero" (a zero pivot). x may be r.
    void solve_splitting_into(std::span<const Real> r, Real a, Real b, std::span<Real> x) const;
    [[nodiscard]] Array solve_splitting(const Array& r, Real a, Real b) const;

    [[nodiscard]] std::size_t size() const noexcept { return diag_.size(); }
    [[nodiscard]] std::size_t direction() const noexcept { return direction_; }
    [[nodiscard]] const std::shared_ptr<const FdmMesher>& mesher() const noexcept { return mesher_; }
    [[nodiscard]] std::span<const Real> lower() const noexcept { return lower_; }
    [[nodiscard]] std::span<const Real> diag() const noexcept { return diag_; }
    [[nodiscard]] std::span<const Real> upper() const noexcept { return upper_; }
    [[nodiscard]] std::span<const std::size_t> i0() const noexcept { return i0_; }
    [[nodiscard]] std::span<const std::size_t> i2() const noexcept { return i2_; }
    [[nodiscard]] std::span<const std::size_t> reverse_index() const noexcept { return reverse_index_; }

private:
    template <bool Contiguous>
    void solve_impl(std::span<const Real> r, Real a, Real b, std::span<Real> x) const;

    std::size_t direction_;
    std::vector<std::size_t> i0_;
    std::vector<std::size_t> i2_;
    std::vector<std::size_t> reverse_index_;
    std::vector<Real> lower_;
    std::vector<Real> diag_;
    std::vector<Real> upper_;
    std::shared_ptr<const FdmMesher> mesher_;
    // Points along the direction are consecutive indices (the first
    // direction): no index lists in the inner loops. Blocks of
    // block_ points, each reflected at its two ends.
    bool contiguous_ = false;
    std::size_t block_ = 0;
    // the Thomas algorithm's modified upper band, kept between solves
    mutable std::vector<Real> tmp_;
};

// First derivative by non-uniform three-point differences, one-sided at the
// ends of the direction.
[[nodiscard]] TripleBandLinearOp first_derivative_op(std::size_t direction, std::shared_ptr<const FdmMesher> mesher);
// Second derivative by non-uniform three-point differences, zero rows at the
// ends of the direction.
[[nodiscard]] TripleBandLinearOp second_derivative_op(std::size_t direction, std::shared_ptr<const FdmMesher> mesher);

}  // namespace orvane
