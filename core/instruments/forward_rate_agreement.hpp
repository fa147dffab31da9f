// ForwardRateAgreement: fixes today a simple rate for a future loan period
// on an IBOR index and settles, on the value date (the loan's start), the
// discounted difference between the market forward rate and that agreed
// rate. It values itself, without a pricing engine, and expires on its value
// date.
//
// It observes the index's Settings object, the discount-curve handle and
// the index, so a new evaluation date, a relinked curve or a new fixing
// invalidates it.
#pragma once

#include <memory>
#include <optional>

#include "core/instruments/instrument.hpp"
#include "core/instruments/position.hpp"
#include "core/patterns/handle.hpp"
#include "core/termstructures/yield/yield_term_structure.hpp"
#include "core/time/business_day_convention.hpp"
#include "core/time/calendar.hpp"
#include "core/time/date.hpp"
#include "core/time/day_counter.hpp"
#include "core/time/interest_rate.hpp"
#include "core/types.hpp"

namespace orvane {

class IborIndex;
class Settings;

class ForwardRateAgreement final : public Instrument {
    struct Key {
        explicit Key() = default;
    };

public:
    // The maturity is adjusted on the index's fixing calendar with its
    // convention; the forward rate is implied by the forwarding curve between
    // the two dates. Fails with "notionalAmount must be positive" and then
    // "valueDate must be earlier than maturityDate". A null index is a fatal
    // fault.
    [[nodiscard]] static std::shared_ptr<ForwardRateAgreement> with_maturity(
        std::shared_ptr<const IborIndex> index, Date value_date, Date maturity_date, Position fra_type,
        Handle<YieldTermStructure> discount_curve, Real strike_forward_rate, Real notional_amount);
    // The maturity is the index's own maturity of the value date and the
    // forward rate is the index fixing of the value date.
    [[nodiscard]] static std::shared_ptr<ForwardRateAgreement> make(std::shared_ptr<const IborIndex> index,
                                                                    Date value_date, Position fra_type,
                                                                    Handle<YieldTermStructure> discount_curve,
                                                                    Real strike_forward_rate, Real notional_amount);

    ForwardRateAgreement(Key, std::shared_ptr<const IborIndex> index, Date value_date, Date maturity_date,
                         Position fra_type, Handle<YieldTermStructure> discount_curve, InterestRate strike,
                         Real notional_amount, bool use_indexed_coupon);

    // The forward rate of the last calculation, or computed afresh when
    // none is stored (an expired FRA whose forward cannot be computed).
    [[nodiscard]] InterestRate forward_rate() const;
    // The settlement amount on the value date: that of the last calculation
    // (kept once the FRA expires); "amount not provided" when it was never
    // calculated before expiring.
    [[nodiscard]] Real amount() const;

    [[nodiscard]] const std::shared_ptr<const IborIndex>& index() const noexcept { return index_; }
    [[nodiscard]] Date value_date() const noexcept { return value_date_; }
    [[nodiscard]] Date maturity_date() const noexcept { return maturity_date_; }
    [[nodiscard]] Position fra_type() const noexcept { return fra_type_; }
    [[nodiscard]] const InterestRate& strike_forward_rate() const noexcept { return strike_; }
    [[nodiscard]] Real notional_amount() const noexcept { return notional_amount_; }
    [[nodiscard]] const Handle<YieldTermStructure>& discount_curve() const noexcept { return discount_curve_; }
    [[nodiscard]] bool use_indexed_coupon() const noexcept { return use_indexed_coupon_; }
    [[nodiscard]] const DayCounter& day_counter() const noexcept { return day_counter_; }
    [[nodiscard]] const Calendar& calendar() const noexcept { return calendar_; }
    [[nodiscard]] BusinessDayConvention business_day_convention() const noexcept { return convention_; }
    [[nodiscard]] const std::shared_ptr<Settings>& settings() const noexcept { return settings_; }

protected:
    // The value date against the index's evaluation date: "no evaluation
    // date set: an event needs a reference date" without one.
    [[nodiscard]] bool is_expired() const override;
    // Zero values; the forward rate is recomputed (absent when it cannot
    // be), the amount kept.
    void setup_expired() const override;
    void perform_calculations() const override;

private:
    [[nodiscard]] InterestRate compute_forward_rate() const;

    std::shared_ptr<const IborIndex> index_;
    std::shared_ptr<Settings> settings_;
    InterestRate strike_;
    DayCounter day_counter_;
    Calendar calendar_;
    Handle<YieldTermStructure> discount_curve_;
    Real notional_amount_;
    Date value_date_;
    Date maturity_date_;
    Position fra_type_;
    bool use_indexed_coupon_;
    BusinessDayConvention convention_;
    mutable std::optional<Real> amount_;
    mutable std::optional<InterestRate> forward_rate_;
};

}  // namespace orvane
