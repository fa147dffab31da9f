// OvernightIndex: an IborIndex with a one-day tenor seen under the overnight
// interface. Its data, maturity and forecast are the shared IborIndex's; its
// value and fixing dates follow the default rules of InterestRateIndex (for
// the overnight families, 0 fixing days on one calendar, both give the
// fixing date itself).
#pragma once

#include <memory>

#include "core/indexes/ibor_index.hpp"
#include "core/indexes/interest_rate_index.hpp"
#include "core/patterns/handle.hpp"
#include "core/termstructures/yield/yield_term_structure.hpp"

namespace orvane {

class OvernightIndex final : public InterestRateIndex {
    struct Key {
        explicit Key() = default;
    };

public:
    // A null index is a fatal fault.
    [[nodiscard]] static std::shared_ptr<OvernightIndex> make(std::shared_ptr<const IborIndex> index);
    OvernightIndex(Key, std::shared_ptr<const IborIndex> index);

    [[nodiscard]] const InterestRateIndexBase& base() const override { return index_->base(); }
    [[nodiscard]] Date maturity_date(Date value_date) const override { return index_->maturity_date(value_date); }
    [[nodiscard]] Real forecast_fixing(Date fixing_date) const override { return index_->forecast_fixing(fixing_date); }

    [[nodiscard]] const std::shared_ptr<const IborIndex>& ibor_index() const noexcept { return index_; }
    [[nodiscard]] const Handle<YieldTermStructure>& forwarding_term_structure() const noexcept {
        return index_->forwarding_term_structure();
    }
    // The overnight index over the shared index's clone_with(forwarding).
    [[nodiscard]] std::shared_ptr<OvernightIndex> clone_with(Handle<YieldTermStructure> forwarding) const;

private:
    std::shared_ptr<const IborIndex> index_;
};

}  // namespace orvane
