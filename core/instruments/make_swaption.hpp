// MakeSwaption: a European payer swaption on the underlying swap of a swap
// index. The fixing date is given, or the option tenor after today (adjusted
// Following on the exercise calendar); the strike is given, or the at-the-
// money fair rate of the index's swap for that fixing date. The underlying
// swap starts on the index's value date of the fixing date and follows the
// index's fixed-leg conventions.
#pragma once

#include <memory>
#include <optional>

#include "core/instruments/settlement.hpp"
#include "core/instruments/swaption.hpp"
#include "core/time/business_day_convention.hpp"
#include "core/time/calendar.hpp"
#include "core/time/date.hpp"
#include "core/time/period.hpp"
#include "core/types.hpp"

namespace orvane {

class PricingEngine;
class SwapIndex;

class MakeSwaption {
public:
    // Neither an option tenor nor a fixing date yet. A null index is a
    // fatal fault.
    explicit MakeSwaption(std::shared_ptr<SwapIndex> swap_index);
    MakeSwaption(std::shared_ptr<SwapIndex> swap_index, Period option_tenor,
                 std::optional<Real> strike = std::nullopt);
    MakeSwaption(std::shared_ptr<SwapIndex> swap_index, Date fixing_date,
                 std::optional<Real> strike = std::nullopt);

    MakeSwaption with_option_tenor(Period tenor) &&;
    // Wins over an option tenor.
    MakeSwaption with_fixing_date(Date date) &&;
    MakeSwaption with_strike(Real strike) &&;
    // Not after the fixing date.
    MakeSwaption with_exercise_date(Date date) &&;
    // Moves the fixing date (not the value date, which follows the index).
    MakeSwaption with_exercise_calendar(Calendar calendar) &&;
    MakeSwaption with_option_convention(BusinessDayConvention convention) &&;
    MakeSwaption with_nominal(Real nominal) &&;
    MakeSwaption with_settlement_type(SettlementType type) &&;
    MakeSwaption with_settlement_method(SettlementMethod method) &&;
    MakeSwaption with_indexed_coupons(bool flag) &&;
    MakeSwaption with_pricing_engine(std::shared_ptr<PricingEngine> engine) &&;

    // Fails with "no evaluation date set: MakeSwaption needs a reference
    // date", "a MakeSwaption carries an option tenor or a fixing date",
    // "exercise date ({}) must be less than or equal to fixing date ({})"
    // (debug forms), "null term structure set to this instance of {swap
    // index}" (at the money over an empty forwarding handle), and the errors
    // of the index and the vanilla-swap builder.
    [[nodiscard]] std::shared_ptr<Swaption> build() &&;

private:
    std::shared_ptr<SwapIndex> swap_index_;
    std::optional<Period> option_tenor_;
    std::optional<Date> fixing_date_;
    std::optional<Real> strike_;
    std::optional<Date> exercise_date_;
    std::optional<Calendar> exercise_calendar_;
    std::optional<bool> indexed_coupons_;
    std::shared_ptr<PricingEngine> engine_;
    Real nominal_ = 1.0;
    BusinessDayConvention option_convention_ = BusinessDayConvention::ModifiedFollowing;
    SettlementType settlement_type_ = SettlementType::Physical;
    SettlementMethod settlement_method_ = SettlementMethod::PhysicalOTC;
};

}  // namespace orvane
