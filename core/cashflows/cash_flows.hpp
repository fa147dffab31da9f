// CashFlows: stateless analytics over a leg, read in the order given: dates
// (start, maturity, next flow, accrued amount), curve valuation (NPV, BPS,
// at-the-money rate, all gathered by one measure pass), flat-yield valuation
// (NPV, BPS, duration, the yield that reproduces a price) and z-spread
// valuation and solving.
//
// Shared optional arguments: `include_settlement_date_flows` (absent: the
// Settings rules of has_occurred decide), `settlement_date` (absent: the
// evaluation date; "no evaluation date set: an event needs a reference date"
// when that is unset too) and `npv_date` (absent: the settlement date).
//
// Flows that trade ex-coupon at the settlement date are skipped by the curve,
// flat-curve and z-spread valuations, but the compounding chain of the yield
// valuations keeps them with amount 0 so that their date still moves it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/cashflows/cash_flow.hpp"
#include "core/error.hpp"
#include "core/math/valuation_failure.hpp"
#include "core/patterns/handle.hpp"
#include "core/time/compounding.hpp"
#include "core/time/date.hpp"
#include "core/time/day_counter.hpp"
#include "core/time/frequency.hpp"
#include "core/time/interest_rate.hpp"
#include "core/types.hpp"

namespace orvane {

class Settings;
class YieldTermStructure;

// Any value other than Simple and Macaulay counts as Modified.
enum class DurationType : std::uint8_t {
    Simple = 0,
    Macaulay = 1,
    Modified = 2,
};

// The result of CashFlows::measure. The sums are discounted to the curve's
// reference date; divide by npv_date_discount to move them to the NPV date.
struct LegMeasures {
    Real npv = 0.0;               // Σ discount × amount over the surviving flows
    Real bps = 0.0;               // Σ discount × nominal × accrual period over surviving coupons, unscaled
    Real non_coupon_npv = 0.0;    // the share of npv that comes from flows that are not coupons
    Real npv_date_discount = 0.0;  // the discount factor at the NPV date
};

// One step of the compounding chain.
struct DiscountedFlow {
    Real amount;    // 0 for a flow that trades ex-coupon
    Real time;      // years from the NPV date, accumulated along the chain
    Real discount;  // 1 / compound factor over `time`
};

struct CashFlows {
    CashFlows() = delete;

    // Fails with "leg analytics and index must share settings" when a flow
    // fixes on an index built on another Settings object than `settings`
    // (the leg's value would mix two evaluation dates and two histories). A
    // pointer comparison per flow: the leg functions call it once per call.
    static void require_index_settings(const Leg& leg, const Settings& settings);
    // Fails with "leg analytics and discount curve must share settings" when
    // the curve follows another Settings object than `settings` (its
    // followed_settings; a curve that follows none goes with any): the flows
    // would be told occurred on one date and discounted from another.
    static void require_curve_settings(const std::shared_ptr<Settings>& curve_settings, const Settings& settings);

    // ---- dates ----
    // Earliest accrual start (coupons) or payment date (other flows); "empty
    // leg" for a leg without flows. No flow is skipped as occurred.
    [[nodiscard]] static Date start_date(const Leg& leg);
    // Latest accrual end or payment date; "empty leg" likewise.
    [[nodiscard]] static Date maturity_date(const Leg& leg);
    // The position of the first flow that has not occurred at the settlement date.
    [[nodiscard]] static std::optional<std::size_t> next_cash_flow(const Leg& leg, const Settings& settings,
                                                                   std::optional<bool> include_settlement_date_flows,
                                                                   std::optional<Date> settlement_date);
    // The accrued amount at the settlement date of the coupons paying on the
    // date of the next flow.
    [[nodiscard]] static Real accrued_amount(const Leg& leg, const Settings& settings,
                                             std::optional<bool> include_settlement_date_flows,
                                             std::optional<Date> settlement_date);

    // ---- curve valuation ----
    // The NPV, BPS and non-coupon sums and the NPV-date discount, in one pass.
    [[nodiscard]] static LegMeasures measure(const Leg& leg, const YieldTermStructure& curve,
                                             const Settings& settings,
                                             std::optional<bool> include_settlement_date_flows,
                                             std::optional<Date> settlement_date, std::optional<Date> npv_date);
    // The sums of measure() over flows [first, last) of the leg, added to
    // `m` in order; `settlement` is the resolved settlement date. Summing a
    // leg in consecutive ranges gives measure()'s sums bit for bit.
    static void accumulate(const Leg& leg, std::size_t first, std::size_t last, const YieldTermStructure& curve,
                           const Settings& settings, std::optional<bool> include_settlement_date_flows,
                           Date settlement, LegMeasures& m);
    // 0 for an empty leg, without touching the curve or the settings.
    [[nodiscard]] static Real npv(const Leg& leg, const YieldTermStructure& curve, const Settings& settings,
                                  std::optional<bool> include_settlement_date_flows,
                                  std::optional<Date> settlement_date, std::optional<Date> npv_date);
    // The coupon rate that makes the leg worth `target_npv` (default: its
    // current value); "null bps: impossible atm rate" when no coupon carries
    // accrual and the numerator is not zero.
    [[nodiscard]] static Real atm_rate(const Leg& leg, const YieldTermStructure& curve, const Settings& settings,
                                       std::optional<bool> include_settlement_date_flows,
                                       std::optional<Date> settlement_date, std::optional<Date> npv_date,
                                       std::optional<Real> target_npv = std::nullopt);

    // ---- flat-yield valuation ----
    // Σ amount × running discount, the discount compounded step by step along
    // the chain; already discounted to the NPV date.
    [[nodiscard]] static Real npv_at_yield(const Leg& leg, const InterestRate& yield, const Settings& settings,
                                           std::optional<bool> include_settlement_date_flows,
                                           std::optional<Date> settlement_date, std::optional<Date> npv_date);
    // The coupons' BPS on a flat curve at the yield, anchored at the
    // settlement date and moved to the NPV date.
    [[nodiscard]] static Real bps_at_yield(const Leg& leg, const InterestRate& yield, const Settings& settings,
                                           std::optional<bool> include_settlement_date_flows,
                                           std::optional<Date> settlement_date, std::optional<Date> npv_date);
    // The chain with one compound factor over the accumulated time per flow.
    [[nodiscard]] static std::vector<DiscountedFlow> discounted_flows(
        const Leg& leg, const InterestRate& yield, const Settings& settings,
        std::optional<bool> include_settlement_date_flows, std::optional<Date> settlement_date,
        std::optional<Date> npv_date);
    // "compounded rate required for a Macaulay duration" for a Macaulay
    // duration at a yield that is not Compounded (an empty leg gives 0 first).
    [[nodiscard]] static Real duration(const Leg& leg, const InterestRate& yield, DurationType type,
                                       const Settings& settings, std::optional<bool> include_settlement_date_flows,
                                       std::optional<Date> settlement_date, std::optional<Date> npv_date);
    // The flat yield at which the leg is worth `npv`, by a Newton-safe solve
    // (defaults: accuracy 1e-10, 100 evaluations, guess 0.05). A valuation
    // that fails ends it with "valuation at yield {} failed: {}".
    [[nodiscard]] static Real solve_yield(const Leg& leg, Real npv, const DayCounter& day_counter,
                                          Compounding compounding, Frequency frequency, const Settings& settings,
                                          std::optional<bool> include_settlement_date_flows,
                                          std::optional<Date> settlement_date, std::optional<Date> npv_date,
                                          std::optional<Real> accuracy = std::nullopt,
                                          std::optional<std::size_t> max_evaluations = std::nullopt,
                                          std::optional<Real> guess = std::nullopt);

    // ---- z-spread ----
    // The leg's value with `z_spread` added to the curve's zero rates (in the
    // given compounding): "z-spread must be finite", "spreaded NPV must be
    // finite". An empty leg gives 0 before any check.
    [[nodiscard]] static Real npv_at_z_spread(const Leg& leg, Handle<YieldTermStructure> discount_curve,
                                              Real z_spread, Compounding compounding, Frequency frequency,
                                              const Settings& settings,
                                              std::optional<bool> include_settlement_date_flows,
                                              std::optional<Date> settlement_date, std::optional<Date> npv_date);
    // The spread at which the leg is worth `npv`, by a Brent solve after
    // bracketing by steps of 0.01 (defaults: accuracy 1e-10, 100 evaluations,
    // guess 0). The spreaded curve is built once; each trial moves its quote.
    // A valuation that fails ends it with "valuation at z-spread {} failed:
    // {}".
    [[nodiscard]] static Real z_spread(const Leg& leg, Real npv, Handle<YieldTermStructure> discount_curve,
                                       Compounding compounding, Frequency frequency, const Settings& settings,
                                       std::optional<bool> include_settlement_date_flows,
                                       std::optional<Date> settlement_date, std::optional<Date> npv_date,
                                       std::optional<Real> accuracy = std::nullopt,
                                       std::optional<std::size_t> max_evaluations = std::nullopt,
                                       std::optional<Real> guess = std::nullopt);
};

namespace cash_flows_detail {
// The lowest yields of a yield solve: from `value` up every step factor of
// the NPV chain is positive, from `duration` up so is every factor over the
// accumulated time that the duration compounds. None where no yield fails.
struct YieldFloors {
    std::optional<Real> value;
    std::optional<Real> duration;
};
[[nodiscard]] YieldFloors yield_floors(const Leg& leg, const DayCounter& day_counter, Compounding compounding,
                                       Frequency frequency, const Settings& settings, std::optional<bool> include,
                                       Date settlement, Date npv_date);
}  // namespace cash_flows_detail

// The yield objective of CashFlows::solve_yield: the leg's NPV at a trial
// yield less the target, and its derivative. A failure inside either is kept
// as the valuation failure at that yield and answered by NaN, on which the
// solver stops with "valuation at yield {} failed: {}". The derivative at the
// yield just valued reuses that value, so that each call costs one pass over
// the leg.
class IrrFinder {
public:
    IrrFinder(const Leg& leg, Real npv, DayCounter day_counter, Compounding compounding, Frequency frequency,
              const Settings& settings, std::optional<bool> include_settlement_date_flows, Date settlement_date,
              Date npv_date, ValuationFailure& failure);

    // The leg's NPV at the yield y under the finder's conventions.
    [[nodiscard]] Real present_value(Real y) const;
    [[nodiscard]] Real value(Real y);
    // −(modified duration × NPV); from half way to the yield below which a
    // factor of the duration over the accumulated time is not positive, the
    // derivative of the NPV's own step-by-step chain.
    [[nodiscard]] Real derivative(Real y);
    // Raises the failure kept at y (the solver frame asks before it reports
    // a non-finite value or derivative there).
    void explain_nonfinite(Real y) const { failure_.explain(y); }
    // The lowest yield at which every step factor of the NPV is positive;
    // none when no yield fails (or the leg cannot be walked).
    [[nodiscard]] std::optional<Real> lowest_yield() const noexcept { return floors_.value; }
    // Whether a value or derivative asked for was not finite, and the latest
    // yield whose value was not.
    [[nodiscard]] bool met_nonfinite() const noexcept { return met_nonfinite_; }
    [[nodiscard]] std::optional<Real> nonfinite_value_yield() const noexcept { return nonfinite_value_yield_; }
    // The lowest yield whose NPV is finite, by bisection between `below`,
    // where it is not, and `above`, where it must be (none otherwise): every
    // discount factor grows as the yield falls, so the overflow only spreads.
    [[nodiscard]] std::optional<Real> lowest_finite_yield(Real below, Real above) const;

private:
    [[nodiscard]] Real step_derivative(const InterestRate& rate) const;

    const Leg& leg_;
    Real npv_;
    DayCounter day_counter_;
    Compounding compounding_;
    Frequency frequency_;
    const Settings& settings_;
    std::optional<bool> include_settlement_date_flows_;
    Date settlement_date_;
    Date npv_date_;
    ValuationFailure& failure_;
    // The last yield valued by value() and its present value.
    Real last_yield_;
    Real last_present_value_;
    cash_flows_detail::YieldFloors floors_;
    bool met_nonfinite_ = false;
    std::optional<Real> nonfinite_value_yield_;
};

namespace cash_flows_detail {
// Whether a flow enters the curve valuations: it has not occurred at
// `settlement` and does not trade ex-coupon there.
[[nodiscard]] bool survives(const CashFlow& flow, const Settings& settings, std::optional<bool> include,
                            Date settlement);
}  // namespace cash_flows_detail

}  // namespace orvane
