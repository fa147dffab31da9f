// IborIborBasisSwapRateHelper: fits the quoted basis spread of a
// floating-versus-floating swap between two IBOR indexes, the spread being
// paid on the base-index leg.
//
// Exactly one index forecasts off the curve being bootstrapped: a private
// copy of the caller's index on a handle the helper owns (the base index
// when `bootstrap_base_curve` is set, else the other one); the other index
// keeps its own curve. Both legs are discounted on the caller's discount
// handle. The swap (base leg paid, other leg received, notional 100) starts
// at spot and is rebuilt whenever the evaluation date moves; a failed
// rebuild keeps the last good swap and dates and is reported by
// implied_quote until a later rebuild succeeds.
//
// The helper observes its quote, the evaluation date, the other index's
// curve, the discount handle and, of both indexes' fixings, those its price
// reads (coupons fixing today or earlier; FixingReads). Implied quote: NPV / BPS(base leg) * -1bp, the base-leg spread that
// sets the swap's NPV to zero. Latest, latest relevant and pillar dates: the
// later of the maturity and both legs' last fixing end dates.
//
// BasisSwapHelperConfig keeps the construction inputs, so that a joint
// bootstrap can build private helpers of its own on index copies.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <optional>
#include <utility>

#include "core/cashflows/cash_flow.hpp"
#include "core/error.hpp"
#include "core/patterns/handle.hpp"
#include "core/termstructures/yield/fixing_reads.hpp"
#include "core/termstructures/yield/rate_helper.hpp"
#include "core/time/business_day_convention.hpp"
#include "core/time/calendar.hpp"
#include "core/time/date.hpp"
#include "core/time/period.hpp"
#include "core/types.hpp"

namespace orvane {

class IborIndex;
class Settings;
class Swap;

class IborIborBasisSwapRateHelper final : public RateHelper, public RelativeDateRateHelper {
    struct Key {
        explicit Key() = default;
    };

public:
    // Validates, in this order: "basis quote handle is empty", "discount
    // curve handle is empty", "basis indices must share settings" (one
    // Settings object, not equal ones), "settlement days exceed the supported
    // date range" (above 109207); for the tenor, then each index tenor:
    // "basis swap periods must use days, weeks, months or years", "basis swap
    // periods must be positive and within the supported date range" (length
    // times 1, 7, 28 or 365 must stay below 109208); "index fixing days
    // exceed the supported date range". Then builds the helper and fails with
    // the error of its first rebuild. Null indexes are a fatal fault.
    [[nodiscard]] static std::shared_ptr<IborIborBasisSwapRateHelper> try_new(
        Handle<Quote> quote, Period tenor, std::uint32_t settlement_days, Calendar calendar,
        BusinessDayConvention convention, bool end_of_month, const std::shared_ptr<const IborIndex>& base_index,
        const std::shared_ptr<const IborIndex>& other_index, Handle<YieldTermStructure> discount,
        bool bootstrap_base_curve);

    IborIborBasisSwapRateHelper(Key, Handle<Quote> quote, Period tenor, std::uint32_t settlement_days,
                                Calendar calendar, BusinessDayConvention convention, bool end_of_month,
                                const std::shared_ptr<const IborIndex>& base_index,
                                const std::shared_ptr<const IborIndex>& other_index,
                                Handle<YieldTermStructure> discount, bool bootstrap_base_curve,
                                SelfLink<IborIborBasisSwapRateHelper> self);

    // ---- helper ----

    [[nodiscard]] const RateHelperBase& base() const override { return base_; }
    // The recorded rebuild error, "term structure not set to this instance
    // of bootstrap helper" before a curve is linked, or the base-leg spread
    // of the swap repriced now (pricing errors pass through).
    [[nodiscard]] Real implied_quote() const override;
    // What the helper is, as bootstrap messages name it.
    [[nodiscard]] std::string description() const override;
    // What else tells it from a helper of the same description.
    [[nodiscard]] std::vector<HelperDetail> details() const override;
    // Links the helper's own handle weakly to `curve`, then the base. The
    // discount handle and the other index are never relinked.
    void set_term_structure(const std::shared_ptr<YieldTermStructure>& curve) const override;
    // The rebuild, ignoring its outcome (recorded for implied_quote).
    void initialize_dates() override;

    // The rebuild from the evaluation date: spot, maturity, both legs, the
    // swap with its engine, the dates. Records its outcome; a failure keeps
    // the previous swap and dates and is thrown: "evaluation date is not
    // set", "basis swap maturity must follow its spot date", "basis swap leg
    // is empty", the schedule's and legs' errors; a date leaving 1901-2199
    // carries the date failure's own text ("invalid basis swap schedule"
    // when it has none).
    void try_initialize_dates();

    // The coupons of one leg (notional 100) from `start` to `end` on the
    // index tenor, with the fixing end date of the last coupon.
    [[nodiscard]] std::pair<Leg, Date> leg(const std::shared_ptr<const IborIndex>& index, Date start, Date end) const;

    // ---- inspectors ----

    // The current swap (null only before the first successful rebuild).
    [[nodiscard]] const std::shared_ptr<Swap>& swap() const noexcept { return swap_; }
    [[nodiscard]] const std::optional<CoreError>& status() const noexcept { return status_; }
    // The indexes the legs use: one of them is the private copy.
    [[nodiscard]] const std::shared_ptr<const IborIndex>& base_index() const noexcept { return base_index_; }
    [[nodiscard]] const std::shared_ptr<const IborIndex>& other_index() const noexcept { return other_index_; }
    [[nodiscard]] const Handle<YieldTermStructure>& discount() const noexcept { return discount_; }
    [[nodiscard]] const Period& tenor() const noexcept { return tenor_; }
    [[nodiscard]] std::uint32_t settlement_days() const noexcept { return settlement_days_; }
    [[nodiscard]] const Calendar& calendar() const noexcept { return calendar_; }
    [[nodiscard]] BusinessDayConvention convention() const noexcept { return convention_; }
    [[nodiscard]] bool end_of_month() const noexcept { return end_of_month_; }
    [[nodiscard]] bool bootstrap_base_curve() const noexcept { return bootstrap_base_curve_; }

private:
    void rebuild();

    RateHelperBase base_;
    Calendar calendar_;
    std::shared_ptr<Swap> swap_;
    std::optional<CoreError> status_;
    Handle<YieldTermStructure> discount_;
    RelinkableHandle<YieldTermStructure> bootstrap_handle_;
    std::shared_ptr<const IborIndex> base_index_;
    std::shared_ptr<const IborIndex> other_index_;
    // the stored fixings each leg's price reads
    FixingReads base_reads_;
    FixingReads other_reads_;
    std::shared_ptr<Settings> settings_;
    Period tenor_;
    std::uint32_t settlement_days_;
    BusinessDayConvention convention_;
    bool end_of_month_;
    bool bootstrap_base_curve_;
};

// The construction inputs of an IborIborBasisSwapRateHelper, kept so that a
// helper can be built again on other index objects.
struct BasisSwapHelperConfig {
    Handle<Quote> quote;
    Period tenor;
    std::uint32_t settlement_days = 0;
    Calendar calendar;
    BusinessDayConvention convention = BusinessDayConvention::Following;
    bool end_of_month = false;
    std::shared_ptr<const IborIndex> base_index;
    std::shared_ptr<const IborIndex> other_index;
    Handle<YieldTermStructure> discount;
    bool bootstrap_base_curve = true;

    // The helper on the stored inputs with the given indexes; its
    // constructor's errors pass through.
    [[nodiscard]] std::shared_ptr<IborIborBasisSwapRateHelper> build_with(
        const std::shared_ptr<const IborIndex>& base, const std::shared_ptr<const IborIndex>& other) const;
    // build_with the stored indexes.
    [[nodiscard]] std::shared_ptr<IborIborBasisSwapRateHelper> build() const {
        return build_with(base_index, other_index);
    }
};

}  // namespace orvane
