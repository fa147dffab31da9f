// MultiCurve: the owner of yield curves solved in one joint fit. It holds
// the member curves and their MultiCurveBootstrap, hands out handles that
// keep the members alive, and keeps the members invalidated together:
// its MultiCurveUpdater listens to everything any member depends on and
// updates every member's own updater.
//
// Each member forecasts through an internal handle linked weakly to it, so
// the internal handles never keep a member alive; the MultiCurveBootstrap
// and the updater reach their curves weakly too.
#pragma once

#include <memory>
#include <vector>

#include "core/patterns/cell.hpp"
#include "core/patterns/handle.hpp"
#include "core/patterns/observer.hpp"
#include "core/termstructures/multi_curve_bootstrap.hpp"
#include "core/termstructures/yield/piecewise_yield_curve.hpp"
#include "core/termstructures/yield/yield_term_structure.hpp"
#include "core/types.hpp"

namespace orvane {

class MultiCurve;

// Updates every member of its MultiCurve, skipping a member updater that is
// running; a notification that finds this updater busy is dropped, not
// queued.
class MultiCurveUpdater final : public Observer {
public:
    explicit MultiCurveUpdater(std::weak_ptr<const MultiCurve> owner) noexcept : owner_(std::move(owner)) {}
    void update() override;
    [[nodiscard]] bool defer_reentrant_update() const override { return false; }

private:
    std::weak_ptr<const MultiCurve> owner_;
};

class MultiCurve {
    struct Key {
        explicit Key() = default;
    };

public:
    using GlobalCurve = PiecewiseYieldCurve<Discount, LogLinear, GlobalBootstrap>;

    // A joint solve of the given accuracy (default end criteria), no curves.
    [[nodiscard]] static std::shared_ptr<MultiCurve> make(Real accuracy);
    MultiCurve(Key, Real accuracy);
    MultiCurve(const MultiCurve&) = delete;
    MultiCurve& operator=(const MultiCurve&) = delete;

    // Fails with "internal handle must be empty; was the curve added
    // already?" unless `internal` is empty (then nothing happens); otherwise
    // makes the curve a contributor of the joint solve and adds it as
    // add_curve does.
    [[nodiscard]] Handle<YieldTermStructure> add_bootstrapped_curve(const RelinkableHandle<YieldTermStructure>& internal,
                                                                    const std::shared_ptr<GlobalCurve>& curve) const;
    // Links `internal` weakly to the curve, registers the updater with the
    // curve's upstream, keeps the curve, and returns a new handle holding it.
    [[nodiscard]] Handle<YieldTermStructure> add_curve(const RelinkableHandle<YieldTermStructure>& internal,
                                                       const std::shared_ptr<YieldTermStructure>& curve) const;

    [[nodiscard]] const std::shared_ptr<MultiCurveBootstrap>& bootstrap() const noexcept { return bootstrap_; }
    [[nodiscard]] const std::shared_ptr<Cell<MultiCurveUpdater>>& updater() const noexcept { return updater_; }
    // A copy of the member list, in the order of addition.
    [[nodiscard]] std::vector<std::shared_ptr<YieldTermStructure>> curves() const { return *curves_.borrow(); }

private:
    std::shared_ptr<MultiCurveBootstrap> bootstrap_;
    std::shared_ptr<Cell<MultiCurveUpdater>> updater_;
    mutable Cell<std::vector<std::shared_ptr<YieldTermStructure>>> curves_{
        std::vector<std::shared_ptr<YieldTermStructure>>()};
};

}  // namespace orvane
