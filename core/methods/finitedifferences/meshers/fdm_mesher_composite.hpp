// FdmMesherComposite: the grid of one one-dimensional mesher per direction,
// numbered by a layout built from their sizes.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "core/methods/finitedifferences/meshers/fdm_1d_mesher.hpp"
#include "core/methods/finitedifferences/meshers/fdm_mesher.hpp"

namespace orvane {

class FdmMesherComposite final : public FdmMesher {
public:
    // One mesher per direction, in direction order (at least one: fatal
    // "layout needs at least one dimension" otherwise).
    explicit FdmMesherComposite(std::vector<Fdm1dMesher> meshers);
    explicit FdmMesherComposite(Fdm1dMesher mesher);

    [[nodiscard]] const std::shared_ptr<const FdmLinearOpLayout>& layout() const override { return layout_; }
    [[nodiscard]] Real dplus(const FdmLinearOpIterator& item, std::size_t direction) const override {
        return meshers_[direction].dplus[item.coordinates()[direction]];
    }
    [[nodiscard]] Real dminus(const FdmLinearOpIterator& item, std::size_t direction) const override {
        return meshers_[direction].dminus[item.coordinates()[direction]];
    }
    [[nodiscard]] Real location(const FdmLinearOpIterator& item, std::size_t direction) const override {
        return meshers_[direction].locations[item.coordinates()[direction]];
    }
    [[nodiscard]] Array locations(std::size_t direction) const override;

    [[nodiscard]] const std::vector<Fdm1dMesher>& meshers() const noexcept { return meshers_; }

private:
    std::vector<Fdm1dMesher> meshers_;
    std::shared_ptr<const FdmLinearOpLayout> layout_;
};

}  // namespace orvane
