// DiscretizedAsset: an instrument laid onto a lattice. It holds one value per
// node of the lattice level at its current time; the lattice rolls those
// values back, and at the times that matter to the instrument (a coupon
// reset, a payment, an exercise) the asset adjusts them: first its
// pre-adjustment (coupons fixing then), then its post-adjustment (exercise
// decisions). Each adjustment runs once per time however many parties ask.
//
// A kind supplies reset, mandatory_times and, where it adjusts, the two
// *_impl hooks; everything else is common.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "core/methods/lattices/lattice.hpp"
#include "core/types.hpp"

namespace orvane {

// The state every asset carries.
struct DiscretizedAssetBase {
    std::vector<Real> values;
    Real time = 0.0;
    Real latest_pre_adjustment = MAX_REAL;
    Real latest_post_adjustment = MAX_REAL;
    std::shared_ptr<Lattice> method;
};

class DiscretizedAsset {
public:
    virtual ~DiscretizedAsset() = default;

    [[nodiscard]] const DiscretizedAssetBase& base() const noexcept { return base_; }
    [[nodiscard]] DiscretizedAssetBase& base_mut() noexcept { return base_; }

    // Gives the asset the values of a level of `size` nodes.
    virtual void reset(std::size_t size) = 0;
    // The times the lattice's grid must contain.
    [[nodiscard]] virtual std::vector<Real> mandatory_times() const = 0;

    [[nodiscard]] Real time() const noexcept { return base_.time; }
    void set_time(Real t) noexcept { base_.time = t; }
    [[nodiscard]] const std::vector<Real>& values() const noexcept { return base_.values; }
    [[nodiscard]] std::vector<Real>& values_mut() noexcept { return base_.values; }
    [[nodiscard]] const std::shared_ptr<Lattice>& method() const noexcept { return base_.method; }

    // Stores the method (replacing any earlier one) and lets it place the
    // asset at t; the method's error passes through.
    void initialize(std::shared_ptr<Lattice> method, Real t);
    // The method's operations on this asset; "asset is not initialized on
    // any method" before initialize.
    void rollback(Real to);
    void partial_rollback(Real to);
    [[nodiscard]] Real present_value();

    // The hooks, unless they already ran at a time close to the current one;
    // a failed hook does not count as run.
    void pre_adjust_values();
    void post_adjust_values();
    // pre_adjust_values, then post_adjust_values.
    void adjust_values();

    // Whether the grid time nearest to t is the asset's current time. Asking
    // an asset that is not initialized is a FatalError.
    [[nodiscard]] bool is_on_time(Real t) const;
    // The method, or "asset is not initialized on any method".
    [[nodiscard]] const std::shared_ptr<Lattice>& require_method() const;

protected:
    DiscretizedAsset() = default;
    DiscretizedAsset(const DiscretizedAsset&) = default;
    DiscretizedAsset& operator=(const DiscretizedAsset&) = default;

    virtual void pre_adjust_values_impl() {}
    virtual void post_adjust_values_impl() {}

private:
    DiscretizedAssetBase base_;
};

}  // namespace orvane
