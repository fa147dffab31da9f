// IndexedCashFlow<I>: the record of a payment driven by the ratio of two
// index values (notional × (I(fixing) / I(base) − 1) when growth-only,
// notional × I(fixing) / I(base) otherwise). The flow type that embeds it
// reads the index values and computes the amount; the record forwards the
// index's notifications to its own observable.
#pragma once

#include <memory>
#include <utility>

#include "core/patterns/observer.hpp"
#include "core/time/date.hpp"
#include "core/types.hpp"

namespace orvane {

template <class I>
class IndexedCashFlow {
public:
    // Registers the forwarder with the index's observable. Never fails.
    IndexedCashFlow(std::shared_ptr<const I> index, Date base_date, Date fixing_date, Date payment_date,
                    bool growth_only, Real notional)
        : index_(std::move(index)),
          notional_(notional),
          base_date_(base_date),
          fixing_date_(fixing_date),
          payment_date_(payment_date),
          growth_only_(growth_only) {
        auto [observable, forwarder] = ResetThenNotify::forwarder();
        observable_ = std::move(observable);
        forwarder_ = std::move(forwarder);
        index_->observable().register_observer(forwarder_);
    }

    [[nodiscard]] const std::shared_ptr<const I>& index() const noexcept { return index_; }
    // Observers of the flow register here; they hear the index's changes.
    [[nodiscard]] const Observable& observable() const noexcept { return *observable_; }
    [[nodiscard]] Real notional() const noexcept { return notional_; }
    [[nodiscard]] Date base_date() const noexcept { return base_date_; }
    [[nodiscard]] Date fixing_date() const noexcept { return fixing_date_; }
    [[nodiscard]] Date payment_date() const noexcept { return payment_date_; }
    [[nodiscard]] bool growth_only() const noexcept { return growth_only_; }

    // The amount for the two index values, in the order of the formula.
    [[nodiscard]] Real amount_from(Real base_value, Real fixing_value) const noexcept {
        if (growth_only_) return notional_ * (fixing_value / base_value - 1.0);
        return notional_ * fixing_value / base_value;
    }

private:
    std::shared_ptr<const I> index_;
    std::shared_ptr<const Observable> observable_;
    ResetThenNotify::CellPtr forwarder_;
    Real notional_;
    Date base_date_;
    Date fixing_date_;
    Date payment_date_;
    bool growth_only_;
};

}  // namespace orvane
