// Inner-value calculators: the payoff at a grid point, and its mean over the
// cell around the point, which starts the backward rollback.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "core/instruments/payoffs.hpp"
#include "core/methods/finitedifferences/meshers/fdm_mesher.hpp"
#include "core/patterns/cell.hpp"
#include "core/types.hpp"

namespace orvane {

class FdmInnerValueCalculator {
public:
    virtual ~FdmInnerValueCalculator() = default;
    // The payoff at the point.
    [[nodiscard]] virtual Real inner_value(const FdmLinearOpIterator& item, Real t) const = 0;
    // The payoff averaged over the point's cell.
    [[nodiscard]] virtual Real avg_inner_value(const FdmLinearOpIterator& item, Real t) const = 0;
    // inner_value at every point of `layout` (the calculator's grid), in
    // layout order, into `out` of the layout's size (fatal otherwise).
    virtual void inner_values_into(const FdmLinearOpLayout& layout, Real t, std::span<Real> out) const;

protected:
    FdmInnerValueCalculator() = default;
    FdmInnerValueCalculator(const FdmInnerValueCalculator&) = default;
    FdmInnerValueCalculator& operator=(const FdmInnerValueCalculator&) = default;
};

// The payoff of the coordinate of one direction, read as the underlying level
// itself or, with the exponential mapping, as its logarithm. The cell
// averages are computed once per coordinate of the direction, on first use,
// and kept: a calculator belongs to one pricing run.
class FdmCellAveragingInnerValue final : public FdmInnerValueCalculator {
public:
    FdmCellAveragingInnerValue(std::shared_ptr<const Payoff> payoff, std::shared_ptr<const FdmMesher> mesher,
                               std::size_t direction, bool exponential_mapping);

    [[nodiscard]] Real inner_value(const FdmLinearOpIterator& item, Real t) const override;
    // The mean of the payoff over [loc - hm/2, loc + hp/2] by Simpson's rule;
    // the end points of the direction, and cells where the integration cannot
    // be trusted, take the payoff at the point.
    [[nodiscard]] Real avg_inner_value(const FdmLinearOpIterator& item, Real t) const override;
    // The payoff does not depend on t: the point values are computed once,
    // on first use, and copied out.
    void inner_values_into(const FdmLinearOpLayout& layout, Real t, std::span<Real> out) const override;

private:
    [[nodiscard]] Real payoff_at(Real x) const;
    [[nodiscard]] Real cell_average(const FdmLinearOpIterator& item, std::size_t n) const;
    void fill_averages() const;

    std::shared_ptr<const Payoff> payoff_;
    std::shared_ptr<const FdmMesher> mesher_;
    std::size_t direction_;
    bool exponential_mapping_;
    mutable Cell<std::vector<Real>> averages_{std::vector<Real>{}};
    mutable Cell<std::vector<Real>> values_{std::vector<Real>{}};
};

}  // namespace orvane
