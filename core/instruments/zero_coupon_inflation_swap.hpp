// ZeroCouponInflationSwap: at maturity, a fixed payment N((1 + K)^T − 1)
// against the inflation growth N(I(maturity − lag) / I(start − lag) − 1) of a
// price index. Leg 0 holds the fixed payment (a simple cash flow), leg 1 the
// zero-inflation cash flow; a Payer pays the inflation leg and receives the
// fixed one. Any swap engine values it; the fair rate needs none.
//
// T is the day counter's fraction from the start date to the unadjusted
// maturity; the observation uses the unadjusted maturity too, while the two
// payments fall on the maturity rolled on their own calendars.
#pragma once

#include <memory>
#include <optional>

#include "core/cashflows/simple_cash_flow.hpp"
#include "core/cashflows/zero_inflation_cash_flow.hpp"
#include "core/indexes/cpi.hpp"
#include "core/indexes/inflation_index.hpp"
#include "core/instruments/swap.hpp"
#include "core/instruments/swap_type.hpp"
#include "core/time/business_day_convention.hpp"
#include "core/time/calendar.hpp"
#include "core/time/date.hpp"
#include "core/time/day_counter.hpp"
#include "core/time/period.hpp"
#include "core/types.hpp"

namespace orvane {

class Settings;

class ZeroCouponInflationSwap final : public Swap {
    struct Key {
        explicit Key() = default;
    };

public:
    struct Terms {
        SwapType type;
        Real nominal;
        Date start_date;
        Date maturity;
        Calendar fixed_calendar;
        BusinessDayConvention fixed_convention;
        DayCounter day_counter;
        Real fixed_rate;
        std::shared_ptr<const ZeroInflationIndex> index;
        Period observation_lag;
        CpiInterpolationType interpolation;
        Calendar inflation_calendar;
        BusinessDayConvention inflation_convention;
        // The fixed leg's year fraction from start to unadjusted maturity.
        Real year_fraction;
    };

    // Fails with "swap and index must share settings" unless the index holds
    // the very `settings` object, then "null start date", "null maturity
    // date", then on a NaN or
    // infinite nominal or fixed rate ("zero-coupon inflation swap nominal
    // must be finite, not {}", the same for the fixed rate), then on a fixed
    // rate at or below -1 ("zero-coupon inflation swap fixed rate must be
    // above -1 for a positive compound factor, not {}"). Checks the
    // observation lag against the index's availability lag A. Flat observation: the lag must be decidably at
    // least A, else "index tries to observe inflation fixings that do not yet
    // exist: availability lag {A} versus obs lag = {lag}". Linear: lag − (the
    // index period) must be decidably at least A, else "inconsistency between
    // swap observation lag {}, interpolated index period {} and index
    // availability {}: need (obsLag-index period) >= availLag" (the period
    // errors pass through). The inflation calendar and convention default to
    // the fixed ones. Then the errors of the flows ("null date
    // SimpleCashFlow", "null amount SimpleCashFlow", date steps out of range)
    // and of the swap.
    [[nodiscard]] static std::shared_ptr<ZeroCouponInflationSwap> make(
        SwapType type, Real nominal, Date start_date, Date maturity, Calendar fixed_calendar,
        BusinessDayConvention fixed_convention, DayCounter day_counter, Real fixed_rate,
        std::shared_ptr<const ZeroInflationIndex> index, const Period& observation_lag,
        CpiInterpolationType interpolation, std::optional<Calendar> inflation_calendar,
        std::optional<BusinessDayConvention> inflation_convention, std::shared_ptr<Settings> settings);

    ZeroCouponInflationSwap(Key, Terms terms, std::shared_ptr<ZeroInflationCashFlow> inflation_flow,
                            std::shared_ptr<SimpleCashFlow> fixed_flow, std::shared_ptr<Settings> settings);

    // The engine's NPV of each leg (calculating first).
    [[nodiscard]] Real fixed_leg_npv() const { return leg_npv(0); }
    [[nodiscard]] Real inflation_leg_npv() const { return leg_npv(1); }
    // The fixed payment's value change for one basis point on K, compounded
    // inside: s D N ((1 + K + 0.0001)^T − (1 + K)^T), D the engine's end
    // discount of leg 0, s −1 when that leg is paid.
    [[nodiscard]] Real fixed_leg_bps() const;
    // The K that matches the inflation payment, (1 + A / N)^(1 / T) − 1 with A
    // the inflation flow's amount (its errors pass through); for N = 0, A / N
    // is the growth I1 / I0 − 1 itself. No engine.
    [[nodiscard]] Real fair_rate() const;

    [[nodiscard]] SwapType type() const noexcept { return terms_.type; }
    [[nodiscard]] Real nominal() const noexcept { return terms_.nominal; }
    [[nodiscard]] Date start_date() const noexcept { return terms_.start_date; }
    // Unadjusted.
    [[nodiscard]] Date maturity_date() const noexcept { return terms_.maturity; }
    [[nodiscard]] const Calendar& fixed_calendar() const noexcept { return terms_.fixed_calendar; }
    [[nodiscard]] BusinessDayConvention fixed_convention() const noexcept { return terms_.fixed_convention; }
    [[nodiscard]] const DayCounter& day_counter() const noexcept { return terms_.day_counter; }
    [[nodiscard]] Real fixed_rate() const noexcept { return terms_.fixed_rate; }
    [[nodiscard]] const std::shared_ptr<const ZeroInflationIndex>& inflation_index() const noexcept {
        return terms_.index;
    }
    [[nodiscard]] const Period& observation_lag() const noexcept { return terms_.observation_lag; }
    [[nodiscard]] CpiInterpolationType observation_interpolation() const noexcept { return terms_.interpolation; }
    [[nodiscard]] const Calendar& inflation_calendar() const noexcept { return terms_.inflation_calendar; }
    [[nodiscard]] BusinessDayConvention inflation_convention() const noexcept {
        return terms_.inflation_convention;
    }
    // maturity − observation lag, not moved to the start of its period.
    [[nodiscard]] Date observation_date() const noexcept { return inflation_flow_->fixing_date(); }
    [[nodiscard]] const std::shared_ptr<ZeroInflationCashFlow>& inflation_flow() const noexcept {
        return inflation_flow_;
    }
    [[nodiscard]] const Leg& fixed_leg() const { return leg(0); }
    [[nodiscard]] const Leg& inflation_leg() const { return leg(1); }

private:
    Terms terms_;
    std::shared_ptr<ZeroInflationCashFlow> inflation_flow_;
};


}  // namespace orvane
