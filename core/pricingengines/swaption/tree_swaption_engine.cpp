/*
 * Prices a swaption by building a discretized copy of it, fitting the model's short-rate tree to a
 * time grid that holds its mandatory times, and rolling back from the last exercise to the first
 * one not yet past. The factory checks the step count and the shared settings before it constructs
 * the engine. A valuation borrows the model only while the tree is built; the roll-back then works
 * on the lattice and the discretized swaption alone.
 */
#include "core/pricingengines/swaption/tree_swaption_engine.hpp"

#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "core/error.hpp"
#include "core/math/time_grid.hpp"
#include "core/methods/lattices/tree_lattice_1d.hpp"
#include "core/pricingengines/swaption/discretized_swaption.hpp"
#include "core/settings.hpp"
#include "core/termstructures/yield/yield_term_structure.hpp"

namespace orvane {

std::shared_ptr<TreeSwaptionEngine> TreeSwaptionEngine::make(std::shared_ptr<Cell<HullWhite>> model,
                                                             std::size_t time_steps,
                                                             std::shared_ptr<Settings> settings) {
    // Checked before the model is borrowed, so a zero step count is reported first.
    ORV_REQUIRE(time_steps > 0, "timeSteps must be positive, {} not allowed", time_steps);
    // the tree rolls back on the model's curve and tells exercises on the
    // engine's Settings: one evaluation date
    ORV_REQUIRE(share_settings(model->borrow()->followed_settings(), settings),
                "engine and model curve must share settings");
    return std::make_shared<TreeSwaptionEngine>(Key{}, std::move(model), time_steps, std::move(settings));
}

// Key is private to the class, so outside callers must come through make and its checks.
TreeSwaptionEngine::TreeSwaptionEngine(Key, std::shared_ptr<Cell<HullWhite>> model, std::size_t time_steps,
                                       std::shared_ptr<Settings> settings)
    : model_(std::move(model)), settings_(std::move(settings)), time_steps_(time_steps) {
    model_->borrow()->store().observable()->register_observer(forwarder());
}

void TreeSwaptionEngine::calculate() {
    const SwaptionArguments& args = arguments_;
    ORV_REQUIRE(args.settlement_method != SettlementMethod::ParYieldCurve,
                "cash settled (ParYieldCurve) swaptions not priced with TreeSwaptionEngine");

    // Both are declared outside the block so that they outlive the model borrow, which ends at its
    // closing brace.
    std::shared_ptr<TreeLattice1D> lattice;
    std::optional<DiscretizedSwaption> swaption;
    {
        const auto model = model_->borrow();
        const auto curve = model->term_structure().current_link();
        const Date reference = curve->reference_date();
        const DayCounter day_counter = curve->require_day_counter();
        ORV_REQUIRE(args.exercise != nullptr, "exercise not set");
        swaption.emplace(args, reference, day_counter, *settings_);
        const std::vector<Real> times = swaption->mandatory_times();
        lattice = model->tree(TimeGrid::with_mandatory_times(times, time_steps_));
    }

    const std::vector<Real>& exercise_times = swaption->exercise_times();
    ORV_REQUIRE(!exercise_times.empty(), "swaption has no exercise dates");
    // find the roll-back target before touching the lattice: a swaption whose
    // exercises all lie in the past has nothing to initialize on
    const Real* target = nullptr;
    // Takes the first non-negative time in stored order: with -0.5, 0.5 and 1.0 the swaption is
    // initialized at 1.0 and rolled back to 0.5. The pointer refers into the swaption's own
    // vector.
    for (const Real& t : exercise_times)
        if (t >= 0.0) {
            target = &t;
            break;
        }
    ORV_REQUIRE(target != nullptr, "swaption has no non-negative exercise time");

    swaption->initialize(lattice, exercise_times.back());
    swaption->rollback(*target);
    const Real value = swaption->present_value();
    // an extreme curve overflows the tree's fit and discounts
    ORV_REQUIRE(std::isfinite(value), "non-finite swaption lattice result");
    results_.npv = value;
}

}  // namespace orvane
