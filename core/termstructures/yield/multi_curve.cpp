/*
 * Keeps jointly fitted curves alive and invalidates them together. Adding a curve links its
 * internal handle, registers the shared updater with what the curve depends on, and stores the
 * curve; a later notification then reaches every member through its own updater.
 */
#include "core/termstructures/yield/multi_curve.hpp"

#include <utility>

#include "core/error.hpp"

namespace orvane {

void MultiCurveUpdater::update() {
    // The updater holds its owner weakly, so a notification arriving after the owner is gone does
    // nothing.
    const auto owner = owner_.lock();
    if (!owner) return;
    // a snapshot: the member updaters notify onward
    const std::vector<std::shared_ptr<YieldTermStructure>> curves = owner->curves();
    for (const auto& curve : curves) {
        const ObserverPtr updater = curve->updater();
        // a running updater is skipped, not entered twice
        if (updater) (void)updater.try_update();
    }
}

std::shared_ptr<MultiCurve> MultiCurve::make(Real accuracy) {
    auto multi = std::make_shared<MultiCurve>(Key(), accuracy);
    // The updater needs a weak pointer to an object already under shared ownership, so it cannot
    // be created in the constructor.
    multi->updater_ = make_shared_cell<MultiCurveUpdater>(std::weak_ptr<const MultiCurve>(multi));
    return multi;
}

MultiCurve::MultiCurve(Key, Real accuracy) : bootstrap_(std::make_shared<MultiCurveBootstrap>(accuracy)) {}

Handle<YieldTermStructure> MultiCurve::add_bootstrapped_curve(const RelinkableHandle<YieldTermStructure>& internal,
                                                              const std::shared_ptr<GlobalCurve>& curve) const {
    ORV_REQUIRE(internal.is_empty(), "internal handle must be empty; was the curve added already?");
    MultiCurveBootstrap::add(bootstrap_, curve);
    return add_curve(internal, curve);
}

Handle<YieldTermStructure> MultiCurve::add_curve(const RelinkableHandle<YieldTermStructure>& internal,
                                                 const std::shared_ptr<YieldTermStructure>& curve) const {
    internal.link_to_weak(curve);
    curve->register_upstream(updater_);
    curves_.borrow_mut()->push_back(curve);
    return Handle<YieldTermStructure>(curve);
}

}  // namespace orvane
