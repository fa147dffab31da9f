/*
 * Prices a cap, floor or collar by building a short-rate tree from the model and rolling a
 * DiscretizedCapFloor back through it. The two factories fix how the grid is made: from a step
 * count at each calculation, or once from the caller's times. A calculation borrows the model to
 * read its curve and build the lattice, then rolls back from the last payment to the first start
 * and stores the value.
 */
#include "core/pricingengines/capfloor/tree_cap_floor_engine.hpp"

#include <cmath>
#include <utility>
#include <vector>

#include "core/error.hpp"
#include "core/methods/lattices/tree_lattice_1d.hpp"
#include "core/pricingengines/capfloor/discretized_cap_floor.hpp"
#include "core/termstructures/yield/yield_term_structure.hpp"

namespace orvane {

std::shared_ptr<TreeCapFloorEngine> TreeCapFloorEngine::make(std::shared_ptr<Cell<HullWhite>> model,
                                                             std::size_t time_steps) {
    ORV_REQUIRE(time_steps > 0, "timeSteps must be positive");
    return std::make_shared<TreeCapFloorEngine>(Key{}, std::move(model), time_steps, std::nullopt);
}

std::shared_ptr<TreeCapFloorEngine> TreeCapFloorEngine::with_time_grid(std::shared_ptr<Cell<HullWhite>> model,
                                                                       std::span<const Real> times) {
    ORV_REQUIRE(times.size() >= 2, "invalid cap/floor time grid");
    // Infinity needs this test of its own: 0.5, 1, infinity would pass both the bounds and the
    // order checks below.
    for (const Real t : times) ORV_REQUIRE(std::isfinite(t), "invalid cap/floor time grid");
    ORV_REQUIRE(times.front() >= 0.0 && times.back() > 0.0, "invalid cap/floor time grid bounds");
    for (std::size_t i = 1; i < times.size(); ++i)
        ORV_REQUIRE(times[i - 1] < times[i], "invalid cap/floor time grid");
    // The step count of 0 is not read, because calculate prefers the stored grid.
    return std::make_shared<TreeCapFloorEngine>(Key{}, std::move(model), 0, TimeGrid::from_mandatory_times(times));
}

TreeCapFloorEngine::TreeCapFloorEngine(Key, std::shared_ptr<Cell<HullWhite>> model, std::size_t time_steps,
                                       std::optional<TimeGrid> time_grid)
    : model_(std::move(model)), time_steps_(time_steps), time_grid_(std::move(time_grid)) {
    model_->borrow()->store().observable()->register_observer(forwarder());
}

void TreeCapFloorEngine::calculate() {
    std::shared_ptr<TreeLattice1D> lattice;
    std::optional<DiscretizedCapFloor> cap_floor;
    Real t_first = 0.0;
    Real t_last = 0.0;
    {
        // The borrow ends with this block. The lattice and the asset are declared outside it, so
        // the rollback runs without holding the model.
        const auto model = model_->borrow();
        const auto curve = model->term_structure().current_link();
        const Date reference = curve->reference_date();
        const DayCounter day_counter = curve->require_day_counter();
        cap_floor.emplace(arguments_, reference, day_counter);
        // Must come before front() and back(), which are undefined on an empty vector.
        ORV_REQUIRE(!arguments_.start_dates.empty() && !arguments_.end_dates.empty(), "cap/floor has no coupons");
        t_first = day_counter.year_fraction(reference, arguments_.start_dates.front());
        t_last = day_counter.year_fraction(reference, arguments_.end_dates.back());
        ORV_REQUIRE(t_first >= 0.0 && t_last > 0.0,
                    "cap/floor tree requires non-negative start and positive end times");
        const std::vector<Real> times = cap_floor->mandatory_times();
        if (time_grid_) {
            // Looks up the coupon times on the caller's grid before any work goes into the tree.
            for (const Real t : times) (void)time_grid_->index(t);
            lattice = model->tree(*time_grid_);
        } else {
            lattice = model->tree(TimeGrid::with_mandatory_times(times, time_steps_));
        }
    }
    cap_floor->initialize(lattice, t_last);
    // Stopping at the first start is enough when coupons are in date order, as no optionlet enters
    // earlier.
    cap_floor->rollback(t_first);
    const Real value = cap_floor->present_value();
    // Checked before the result is written, so a NaN or infinite value is not published.
    ORV_REQUIRE(std::isfinite(value), "non-finite cap/floor lattice result");
    results_.npv = value;
}

}  // namespace orvane
