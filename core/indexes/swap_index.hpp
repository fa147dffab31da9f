// SwapIndex: an index whose fixing is the fair fixed rate of a vanilla swap.
// For a fixing date it assembles, on the fly, a Payer swap of the index tenor
// starting on the value date of that date, floating on an IBOR index and
// paying fixed under the index's fixed-leg conventions, and forecasts the
// fixing as that swap's fair rate. Past fixings come from the history under
// the swap index's own name. Nothing is cached: every forecast builds and
// prices a fresh swap.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/indexes/currency.hpp"
#include "core/indexes/interest_rate_index.hpp"
#include "core/patterns/handle.hpp"
#include "core/termstructures/yield/yield_term_structure.hpp"
#include "core/time/business_day_convention.hpp"
#include "core/time/calendar.hpp"
#include "core/time/date.hpp"
#include "core/time/day_counter.hpp"
#include "core/time/period.hpp"
#include "core/types.hpp"

namespace orvane {

class IborIndex;
class Settings;
class VanillaSwap;

class SwapIndex final : public InterestRateIndex {
    struct Key {
        explicit Key() = default;
    };

public:
    // "swap index and ibor index must share settings" unless `settings` is
    // the IBOR index's very object; nothing else fails. The settlement days
    // are the fixing days and the fixed-leg day counter the index day
    // counter; the index name carries the normalised tenor while the swaps
    // keep `tenor` as given. Dependants hear every notification of
    // `ibor_index`. A null index is a fatal fault.
    [[nodiscard]] static std::shared_ptr<SwapIndex> make(std::string family_name, Period tenor,
                                                         std::uint32_t settlement_days, Currency currency,
                                                         Calendar fixing_calendar, Period fixed_leg_tenor,
                                                         BusinessDayConvention fixed_leg_convention,
                                                         DayCounter fixed_leg_day_counter,
                                                         std::shared_ptr<IborIndex> ibor_index,
                                                         std::shared_ptr<Settings> settings);
    // As make, the swaps discounted on `discount` (whose notifications reach
    // the dependants too) rather than on the IBOR forwarding curve.
    [[nodiscard]] static std::shared_ptr<SwapIndex> with_exogenous_discount(
        std::string family_name, Period tenor, std::uint32_t settlement_days, Currency currency,
        Calendar fixing_calendar, Period fixed_leg_tenor, BusinessDayConvention fixed_leg_convention,
        DayCounter fixed_leg_day_counter, std::shared_ptr<IborIndex> ibor_index, Handle<YieldTermStructure> discount,
        std::shared_ptr<Settings> settings);

    SwapIndex(Key, std::string family_name, Period tenor, std::uint32_t settlement_days, Currency currency,
              Calendar fixing_calendar, Period fixed_leg_tenor, BusinessDayConvention fixed_leg_convention,
              DayCounter fixed_leg_day_counter, std::shared_ptr<IborIndex> ibor_index,
              Handle<YieldTermStructure> discount, bool exogenous_discount, std::shared_ptr<Settings> settings);

    [[nodiscard]] const InterestRateIndexBase& base() const override { return base_; }
    // The value date advanced by the swap tenor on the fixing calendar under
    // the fixed-leg convention.
    [[nodiscard]] Date maturity_date(Date value_date) const override;
    // The fair rate of underlying_swap(fixing_date); "result not available"
    // when the priced swap has none.
    [[nodiscard]] Real forecast_fixing(Date fixing_date) const override;

    // A fresh priced swap for `fixing_date`: "null fixing date", "{date} is
    // not a valid fixing date" (debug form), then the errors of the vanilla
    // swap builder.
    [[nodiscard]] std::shared_ptr<VanillaSwap> underlying_swap(Date fixing_date) const;

    // The swap tenor as given (tenor() answers the normalised one).
    [[nodiscard]] const Period& swap_tenor() const noexcept { return tenor_; }
    [[nodiscard]] const Period& fixed_leg_tenor() const noexcept { return fixed_leg_tenor_; }
    [[nodiscard]] BusinessDayConvention fixed_leg_convention() const noexcept { return fixed_leg_convention_; }
    [[nodiscard]] const std::shared_ptr<IborIndex>& ibor_index() const noexcept { return ibor_index_; }
    [[nodiscard]] const Handle<YieldTermStructure>& discount() const noexcept { return discount_; }
    [[nodiscard]] bool exogenous_discount() const noexcept { return exogenous_discount_; }

private:
    InterestRateIndexBase base_;
    Period tenor_;
    Period fixed_leg_tenor_;
    std::shared_ptr<IborIndex> ibor_index_;
    Handle<YieldTermStructure> discount_;
    BusinessDayConvention fixed_leg_convention_;
    bool exogenous_discount_;
};

}  // namespace orvane
