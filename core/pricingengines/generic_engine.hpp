// GenericEngine<A, R>: the state every engine shares: its arguments and
// results records, reused from one calculation to the next, its observable,
// and the forwarder it registers with the handles, processes and models it
// reads. A notification reaching the forwarder clears the results, so nothing
// computed from the old inputs survives, and then reaches the instruments
// priced on the engine.
#pragma once

#include <memory>
#include <utility>

#include "core/patterns/cell.hpp"
#include "core/patterns/observer.hpp"
#include "core/pricingengines/pricing_engine.hpp"

namespace orvane {

template <class A, class R>
class GenericEngine : public PricingEngine {
public:
    using arguments_type = A;
    using results_type = R;

    [[nodiscard]] const Observable& observable() const override { return *observable_; }
    [[nodiscard]] Arguments& arguments_mut() override { return arguments_; }
    [[nodiscard]] const Results& results() const override { return results_; }
    void reset() override { results_.reset(); }

    // Registered with the engine's sources; clears the results and passes
    // their news on.
    [[nodiscard]] const ResetThenNotify::CellPtr& forwarder() const noexcept { return forwarder_; }

protected:
    // The forwarder is owned here and held weakly by every source, so its
    // reset never outlives the results it clears.
    GenericEngine()
        : observable_(std::make_shared<const Observable>()),
          forwarder_(ResetThenNotify::broadcasting(observable_, [this] { results_.reset(); })) {}

    // Registers the forwarder with a process (or any other observable source).
    void observe(const AsObservable& source) const { source.observable().register_observer(forwarder_); }
    // Registers the forwarder with a model held in a shared cell, reading it
    // under a shared borrow: a model that is mutably borrowed at that moment
    // is a programming error (FatalError "already mutably borrowed").
    template <class M>
    void observe(const Cell<M>& model) const {
        const auto guard = model.borrow();
        guard->observable().register_observer(forwarder_);
    }

    R results_{};
    A arguments_{};

private:
    std::shared_ptr<const Observable> observable_;
    ResetThenNotify::CellPtr forwarder_;
};

}  // namespace orvane
