// FdmMesher: the grid that operators, step conditions and inner-value
// calculators read: its layout, and the location and spacings of every point
// in every direction.
#pragma once

#include <cstddef>
#include <memory>

#include "core/math/array.hpp"
#include "core/methods/finitedifferences/operators/fdm_linear_op_layout.hpp"
#include "core/types.hpp"

namespace orvane {

class FdmMesher {
public:
    virtual ~FdmMesher() = default;

    [[nodiscard]] virtual const std::shared_ptr<const FdmLinearOpLayout>& layout() const = 0;
    // The spacing above the point in `direction`.
    [[nodiscard]] virtual Real dplus(const FdmLinearOpIterator& item, std::size_t direction) const = 0;
    // The spacing below the point in `direction`.
    [[nodiscard]] virtual Real dminus(const FdmLinearOpIterator& item, std::size_t direction) const = 0;
    // The point's coordinate value in `direction`.
    [[nodiscard]] virtual Real location(const FdmLinearOpIterator& item, std::size_t direction) const = 0;
    // The coordinate value in `direction` of every point, in layout order.
    [[nodiscard]] virtual Array locations(std::size_t direction) const = 0;

protected:
    FdmMesher() = default;
    FdmMesher(const FdmMesher&) = default;
    FdmMesher& operator=(const FdmMesher&) = default;
};

}  // namespace orvane
