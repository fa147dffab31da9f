/*
 * Gathers the pillar dates of a discount curve and a credit curve into one vector. Each curve goes
 * through its own append function, which tells the concrete type by dynamic_cast and then adds its
 * dates, adds nothing for a flat curve, or fails. The order in isda_node_grid matters: both curves
 * are queried before their dates are read, and the merged dates are sorted before duplicates are
 * dropped.
 */
#include "core/pricingengines/credit/isda_node_grid.hpp"

#include <algorithm>
#include <memory>
#include <span>

#include "core/error.hpp"
#include "core/termstructures/credit/flat_hazard_rate.hpp"
#include "core/termstructures/credit/interpolated_hazard_rate_curve.hpp"
#include "core/termstructures/credit/piecewise_default_curve.hpp"
#include "core/termstructures/yield/discount_curve.hpp"
#include "core/termstructures/yield/flat_forward.hpp"
#include "core/termstructures/yield/forward_curve.hpp"
#include "core/termstructures/yield/piecewise_yield_curve.hpp"

namespace orvane {

namespace {

// Appends copied node dates; a bootstrapped curve's own copy becomes the
// grid when the grid is still empty, so that only the grid is allocated.
void append_dates(std::vector<Date>& grid, std::span<const Date> dates) {
    grid.insert(grid.end(), dates.begin(), dates.end());
}
void append_dates(std::vector<Date>& grid, std::vector<Date>&& dates) {
    // Taking over the vector is right just for an empty grid; otherwise the dates already
    // collected would be lost, so they are copied behind them.
    if (grid.empty())
        grid = std::move(dates);
    else
        append_dates(grid, std::span<const Date>(dates));
}

void append_discount_dates(std::vector<Date>& grid, const YieldTermStructure& curve) {
    const YieldTermStructure* kind = curve.as_any();
    // A flat curve has no pillars to give, so it returns with the grid unchanged instead of
    // falling through to the failure below.
    if (dynamic_cast<const FlatForward*>(kind) != nullptr) return;
    if (const auto* c = dynamic_cast<const InterpolatedDiscountCurve<LogLinear>*>(kind))
        return append_dates(grid, c->dates());
    if (const auto* c = dynamic_cast<const InterpolatedForwardCurve<BackwardFlat>*>(kind))
        return append_dates(grid, c->dates());
    if (const auto* c = dynamic_cast<const PiecewiseYieldCurve<Discount, LogLinear>*>(kind))
        return append_dates(grid, c->dates());
    if (const auto* c = dynamic_cast<const PiecewiseYieldCurve<ForwardRate, BackwardFlat>*>(kind))
        return append_dates(grid, c->dates());
    // The interpolator is part of the type, so an InterpolatedDiscountCurve with anything but
    // LogLinear matches none of the casts and is refused here.
    ORV_FAIL("Yield curve must be flat forward interpolated");
}

// A bootstrapped survival-probability curve would join here once one exists.
void append_credit_dates(std::vector<Date>& grid, const DefaultProbabilityTermStructure& curve) {
    const DefaultProbabilityTermStructure* kind = curve.as_any();
    if (dynamic_cast<const FlatHazardRate*>(kind) != nullptr) return;
    if (const auto* c = dynamic_cast<const InterpolatedHazardRateCurve<BackwardFlat>*>(kind))
        return append_dates(grid, c->dates());
    if (const auto* c = dynamic_cast<const PiecewiseDefaultCurve<HazardRate, BackwardFlat>*>(kind))
        return append_dates(grid, c->dates());
    ORV_FAIL("Credit curve must be flat forward interpolated");
}

}  // namespace

std::vector<Date> isda_node_grid(const Handle<YieldTermStructure>& discount,
                                 const Handle<DefaultProbabilityTermStructure>& credit, Date maturity) {
    // Holding shared pointers keeps both curves alive until their dates have been copied.
    const std::shared_ptr<YieldTermStructure> discount_curve = discount.current_link();
    const std::shared_ptr<DefaultProbabilityTermStructure> credit_curve = credit.current_link();
    (void)discount_curve->discount(0.0);
    (void)credit_curve->default_probability(0.0);

    std::vector<Date> grid;
    append_discount_dates(grid, *discount_curve);
    append_credit_dates(grid, *credit_curve);
    // std::unique drops only neighbouring duplicates, so the sort has to come first: pillars
    // {March, June} and {June, September} become March, June, September.
    std::sort(grid.begin(), grid.end());
    grid.erase(std::unique(grid.begin(), grid.end()), grid.end());
    // The maturity is added only for an empty grid. In other cases the pillars are neither cut at
    // it nor extended to it, so a caller has to handle a last node on either side.
    if (grid.empty()) grid.push_back(maturity);
    return grid;
}

}  // namespace orvane
