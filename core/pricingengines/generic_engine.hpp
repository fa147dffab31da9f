// GenericEngine<A, R>: the state every engine shares: its arguments and
// results records, reused from one calculation to the next, its observable,
// and the forwarder it registers with the handles it reads so that their
// notifications reach the instruments priced on it.
#pragma once

#include <memory>
#include <utility>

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

    // Registered with the engine's sources; passes their news on.
    [[nodiscard]] const ResetThenNotify::CellPtr& forwarder() const noexcept { return forwarder_; }

protected:
    GenericEngine() {
        auto [observable, forwarder] = ResetThenNotify::forwarder();
        observable_ = std::move(observable);
        forwarder_ = std::move(forwarder);
    }

    R results_{};
    A arguments_{};

private:
    std::shared_ptr<const Observable> observable_;
    ResetThenNotify::CellPtr forwarder_;
};

}  // namespace orvane
