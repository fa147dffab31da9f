// DiscretizedDiscountBond: a zero-coupon bond paying 1 at the time it is
// initialized at; rolled back to t, its values are the bond's prices at the
// nodes of t.
#pragma once

#include <cstddef>
#include <vector>

#include "core/methods/lattices/discretized_asset.hpp"
#include "core/types.hpp"

namespace orvane {

class DiscretizedDiscountBond final : public DiscretizedAsset {
public:
    DiscretizedDiscountBond() = default;

    void reset(std::size_t size) override { values_mut().assign(size, 1.0); }
    [[nodiscard]] std::vector<Real> mandatory_times() const override { return {}; }
};

}  // namespace orvane
