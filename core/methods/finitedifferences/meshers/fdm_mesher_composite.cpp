/*
 * Combines one-dimensional grids into a multi-directional one. The sizes of the grids define a
 * layout, and a point's coordinate in a direction serves as the index into that direction's grid.
 */
#include "core/methods/finitedifferences/meshers/fdm_mesher_composite.hpp"

#include <utility>

#include "support/assert.hpp"

namespace orvane {

namespace mesher_composite_detail {

std::shared_ptr<const FdmLinearOpLayout> layout_of(const std::vector<Fdm1dMesher>& meshers) {
    std::vector<std::size_t> dims;
    dims.reserve(meshers.size());
    for (const Fdm1dMesher& m : meshers) {
        // The accessors index dplus and dminus with the same coordinate as locations, so all three
        // must have equal length.
        ORV_ASSERT(m.dplus.size() == m.size() && m.dminus.size() == m.size(),
                   "inconsistent one-dimensional mesher");
        dims.push_back(m.size());
    }
    return std::make_shared<const FdmLinearOpLayout>(std::move(dims));
}

// Uses push_back because an initializer list would copy the mesher instead of moving it.
std::vector<Fdm1dMesher> one_mesher(Fdm1dMesher mesher) {
    std::vector<Fdm1dMesher> list;
    list.push_back(std::move(mesher));
    return list;
}

}  // namespace mesher_composite_detail

// Relies on meshers_ being declared before layout_: the layout is computed from the member, after
// the parameter has been moved from.
FdmMesherComposite::FdmMesherComposite(std::vector<Fdm1dMesher> meshers)
    : meshers_(std::move(meshers)), layout_(mesher_composite_detail::layout_of(meshers_)) {}

FdmMesherComposite::FdmMesherComposite(Fdm1dMesher mesher) : FdmMesherComposite(mesher_composite_detail::one_mesher(std::move(mesher))) {}

Array FdmMesherComposite::locations(std::size_t direction) const {
    ORV_ASSERT(direction < meshers_.size(), "direction out of range");
    Array result = Array::with_size(layout_->size());
    const std::vector<Real>& points = meshers_[direction].locations;
    for (const auto& item : layout_->iter()) result[item.index()] = points[item.coordinates()[direction]];
    return result;
}

}  // namespace orvane
