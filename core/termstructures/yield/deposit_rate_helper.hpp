// DepositRateHelper: fits a deposit rate quoted for an IBOR index. The deposit
// starts on the index's value date of the evaluation date (rolled Following
// onto the fixing calendar) and runs for the index tenor; its dates follow
// the evaluation date of the index's Settings. The implied quote is the
// index fixing forecast off the curve being built.
//
// The helper prices on a private copy of the caller's index over a handle it
// owns, pointed weakly at the curve when a bootstrap links it; the caller's
// index is never relinked.
#pragma once

#include <memory>
#include <string>
#include <optional>

#include "core/error.hpp"
#include "core/patterns/handle.hpp"
#include "core/termstructures/yield/rate_helper.hpp"
#include "core/time/date.hpp"
#include "core/types.hpp"

namespace orvane {

class IborIndex;

class DepositRateHelper final : public RateHelper, public RelativeDateRateHelper {
    struct Key {
        explicit Key() = default;
    };

public:
    // Fails with the error of the first date computation: "no evaluation date
    // set: a rate helper needs a reference date", or "helper dates exceed
    // supported range". A null index is a fatal fault.
    [[nodiscard]] static std::shared_ptr<DepositRateHelper> make(Handle<Quote> quote,
                                                                 const std::shared_ptr<const IborIndex>& index);
    // The rate in a private quote nobody else can change; then as make.
    [[nodiscard]] static std::shared_ptr<DepositRateHelper> from_rate(const std::shared_ptr<const IborIndex>& index,
                                                                      Real rate);

    DepositRateHelper(Key, Handle<Quote> quote, const IborIndex& index,
                      SelfLink<DepositRateHelper> self);

    [[nodiscard]] const RateHelperBase& base() const override { return base_; }
    // The recorded date failure, else the index fixing at the fixing date
    // (today's fixing forecast) off the linked curve.
    [[nodiscard]] Real implied_quote() const override;
    // What the helper is, as bootstrap messages name it.
    [[nodiscard]] std::string description() const override;
    // What else tells it from a helper of the same description.
    [[nodiscard]] std::vector<HelperDetail> details() const override;
    // Points the private forwarding handle weakly at the curve, then links it.
    void set_term_structure(const std::shared_ptr<YieldTermStructure>& curve) const override;
    // Recomputes the dates from the recorded evaluation date. Never throws: a
    // failure is recorded, and the last good dates stay.
    void initialize_dates() override;

    // The private index copy.
    [[nodiscard]] const std::shared_ptr<IborIndex>& index() const noexcept { return index_; }
    [[nodiscard]] Date fixing_date() const noexcept { return fixing_date_; }
    // The failure of the last date computation, if it failed.
    [[nodiscard]] const std::optional<CoreError>& status() const noexcept { return status_; }

private:
    RelinkableHandle<YieldTermStructure> forwarding_;
    std::shared_ptr<IborIndex> index_;
    RateHelperBase base_;
    Date fixing_date_;
    std::optional<CoreError> status_;
};

}  // namespace orvane
