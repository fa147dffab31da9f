/*
 * Evaluates a payoff at grid points and averages it over cells along one direction. Point values
 * are cached for the whole grid, averages once per coordinate of the direction; both caches are
 * filled on first use and kept for the object's life. A first average query runs fill_averages,
 * which calls cell_average for each coordinate, and later queries are plain lookups.
 */
#include "core/methods/finitedifferences/utilities/fdm_inner_value_calculator.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/error.hpp"
#include "core/interrupt.hpp"
#include "core/math/integrals/simpson_integral.hpp"
#include "support/assert.hpp"

namespace orvane {

void FdmInnerValueCalculator::inner_values_into(const FdmLinearOpLayout& layout, Real t, std::span<Real> out) const {
    ORV_ASSERT(out.size() == layout.size(), "inconsistent array dimensions");
    for (const auto& item : layout.iter()) out[item.index()] = inner_value(item, t);
}

FdmCellAveragingInnerValue::FdmCellAveragingInnerValue(std::shared_ptr<const Payoff> payoff,
                                                       std::shared_ptr<const FdmMesher> mesher,
                                                       std::size_t direction, bool exponential_mapping)
    : payoff_(std::move(payoff)),
      mesher_(std::move(mesher)),
      direction_(direction),
      exponential_mapping_(exponential_mapping) {
    ORV_ASSERT(direction_ < mesher_->layout()->dims().size(), "direction out of range");
}

Real FdmCellAveragingInnerValue::payoff_at(Real x) const {
    // With the mapping on, x is a logarithm: x = 0 evaluates the payoff at 1.
    return payoff_->value(exponential_mapping_ ? std::exp(x) : x);
}

Real FdmCellAveragingInnerValue::inner_value(const FdmLinearOpIterator& item, Real /*t*/) const {
    return payoff_at(mesher_->location(item, direction_));
}

void FdmCellAveragingInnerValue::inner_values_into(const FdmLinearOpLayout& layout, Real t,
                                                   std::span<Real> out) const {
    ORV_ASSERT(out.size() == layout.size(), "inconsistent array dimensions");
    ORV_ASSERT(layout.size() == mesher_->layout()->size(), "a layout of another grid");
    // An empty vector means not yet computed. The values are built in a local vector and stored
    // only when complete, so a payoff that throws leaves the cache empty for the next call.
    if (values_.borrow()->empty()) {
        std::vector<Real> values(layout.size());
        for (const auto& item : mesher_->layout()->iter()) values[item.index()] = inner_value(item, t);
        *values_.borrow_mut() = std::move(values);
    }
    const auto values = values_.borrow();
    std::copy(values->begin(), values->end(), out.begin());
}

Real FdmCellAveragingInnerValue::avg_inner_value(const FdmLinearOpIterator& item, Real /*t*/) const {
    {
        // The inner scope ends this borrow before fill_averages borrows the same cell mutably.
        const auto averages = averages_.borrow();
        if (!averages->empty()) return (*averages)[item.coordinates()[direction_]];
    }
    fill_averages();
    return (*averages_.borrow())[item.coordinates()[direction_]];
}

Real FdmCellAveragingInnerValue::cell_average(const FdmLinearOpIterator& item, std::size_t n) const {
    const std::size_t k = item.coordinates()[direction_];
    const Real loc = mesher_->location(item, direction_);
    // The first and last coordinates have a neighbour on one side only, so there is no full cell
    // to average.
    if (k == 0 || k == n - 1) return payoff_at(loc);

    // The cell runs from midpoint to midpoint. With loc = 1.0, a lower spacing of 0.2 and an upper
    // one of 0.4 it is [0.9, 1.2], and the integral is divided by 0.3.
    const Real a = loc - 0.5 * mesher_->dminus(item, direction_);
    const Real b = loc + 0.5 * mesher_->dplus(item, direction_);
    const Real fa = payoff_at(a);
    const Real fb = payoff_at(b);
    // The tolerance is 1e-4 of the mean end-point payoff: ends of 10 and 12 give 22 * 5e-5 =
    // 0.0011. When both ends are zero there is no scale, so a fixed 1e-4 is used.
    const Real accuracy = (fa != 0.0 || fb != 0.0) ? (fa + fb) * 5e-5 : 1e-4;
    // The negated comparison also catches NaN. A negative sum, such as ends of -3 and 1, fails it
    // too and takes the point value.
    if (!(accuracy > EPSILON) || !std::isfinite(accuracy)) return payoff_at(loc);
    try {
        const SimpsonIntegral integrator(accuracy, 8);
        return integrator.integrate([this](Real x) { return payoff_at(x); }, a, b) / (b - a);
    } catch (const CoreError&) {
        return payoff_at(loc);  // an unconverged cell keeps the point value
    }
}

void FdmCellAveragingInnerValue::fill_averages() const {
    const FdmLinearOpLayout& layout = *mesher_->layout();
    const std::size_t n = layout.dims()[direction_];
    std::vector<Real> averages(n, 0.0);
    std::vector<bool> visited(n, false);
    // a cell is an adaptive integration: a large grid takes seconds
    InterruptPoller poller(1u << 10);
    for (const auto& item : layout.iter()) {
        poller.tick();
        const std::size_t k = item.coordinates()[direction_];
        // The average depends only on the coordinate k, so the first point met with that k serves
        // all others: a 100 by 50 grid averaged along the 100 needs 100 cell averages for 5000
        // points.
        if (visited[k]) continue;
        visited[k] = true;
        averages[k] = cell_average(item, n);
    }
    *averages_.borrow_mut() = std::move(averages);
}

}  // namespace orvane
