// SwapRateHelper: fits the par fixed rate of a spot-starting (or
// forward-starting) fixed-versus-IBOR swap, with an optional spread on the
// floating leg and an optional exogenous discount curve.
//
// The swap is built by MakeVanillaSwap on a private copy of the caller's
// index (forecasting on a handle the helper owns) and discounted on a second
// private handle; a bootstrap points the forwarding handle at the curve being
// built and the discounting handle at the exogenous curve when one is linked
// at that moment, else at the curve being built. The swap is rebuilt whenever
// the evaluation date moves; a failed rebuild keeps the last good swap and
// dates and is reported by implied_quote until a later one succeeds.
//
// The helper observes its quote, the evaluation date, the spread quote and
// the exogenous discount handle: a forwarding curve bootstrapped against an
// exogenous discount curve re-bootstraps when that curve changes. Of its
// index's fixings it hears only those its price reads (a coupon fixing today
// or earlier; FixingReads).
//
// Implied quote: -(floating NPV + spread * floating BPS / 1bp) / (fixed BPS /
// 1bp), the swap repriced in place on the curve's current nodes. The pillar is
// the maturity, the latest relevant date (the later of the maturity and the
// last floating coupon's fixing end) or a custom date; the latest date is the
// pillar.
#pragma once

#include <memory>
#include <string>
#include <optional>

#include "core/error.hpp"
#include "core/patterns/handle.hpp"
#include "core/termstructures/yield/fixing_reads.hpp"
#include "core/termstructures/yield/rate_helper.hpp"
#include "core/time/business_day_convention.hpp"
#include "core/time/calendar.hpp"
#include "core/time/date.hpp"
#include "core/time/day_counter.hpp"
#include "core/time/frequency.hpp"
#include "core/time/period.hpp"
#include "core/types.hpp"

namespace orvane {

class IborIndex;
class Settings;
class VanillaSwap;

class SwapRateHelper final : public RateHelper, public RelativeDateRateHelper {
    struct Key {
        explicit Key() = default;
    };

public:
    // Fails with the error of the first rebuild: the builder's errors (among
    // them "no evaluation date set: MakeVanillaSwap needs a reference date to
    // derive the start date"), "cannot build a Period from an unknown
    // frequency", "empty floating leg", the coupon's fixing-date error, the
    // pillar messages, or "helper dates exceed supported range". An empty
    // `spread` means no spread; an absent `exogenous_discount` means the swap
    // is discounted on the curve being built. A null index is a fatal fault.
    [[nodiscard]] static std::shared_ptr<SwapRateHelper> try_with_details(
        Handle<Quote> quote, Period tenor, Calendar calendar, Frequency fixed_frequency,
        BusinessDayConvention fixed_convention, DayCounter fixed_day_counter,
        const std::shared_ptr<const IborIndex>& index, Handle<Quote> spread = Handle<Quote>(),
        Period forward_start = Period(0, TimeUnit::Days),
        std::optional<Handle<YieldTermStructure>> exogenous_discount = std::nullopt,
        Pillar pillar = Pillar::LastRelevantDate, Date custom_pillar_date = Date());

    SwapRateHelper(Key, Handle<Quote> quote, Period tenor, Calendar calendar, Frequency fixed_frequency,
                   BusinessDayConvention fixed_convention, DayCounter fixed_day_counter, const IborIndex& index,
                   Handle<Quote> spread, Period forward_start,
                   std::optional<Handle<YieldTermStructure>> exogenous_discount, Pillar pillar,
                   Date custom_pillar_date, SelfLink<SwapRateHelper> self);

    [[nodiscard]] const RateHelperBase& base() const override { return base_; }
    [[nodiscard]] Real implied_quote() const override;
    // What the helper is, as bootstrap messages name it.
    [[nodiscard]] std::string description() const override;
    // What else tells it from a helper of the same description.
    [[nodiscard]] std::vector<HelperDetail> details() const override;
    void set_term_structure(const std::shared_ptr<YieldTermStructure>& curve) const override;
    // A node solve reprices only the flows after the settled time.
    void begin_node_solve(Real settled_time) const override { head_.begin(settled_time); }
    void end_node_solve() const noexcept override { head_.end(); }
    // Never throws: a failure is recorded and the last good swap and dates stay.
    void initialize_dates() override;

    // The current swap (null only if the first rebuild failed).
    [[nodiscard]] const std::shared_ptr<VanillaSwap>& swap() const noexcept { return swap_; }
    [[nodiscard]] const std::shared_ptr<IborIndex>& index() const noexcept { return index_; }
    [[nodiscard]] const Handle<Quote>& spread() const noexcept { return spread_; }
    [[nodiscard]] const Period& tenor() const noexcept { return tenor_; }
    [[nodiscard]] const Period& forward_start() const noexcept { return forward_start_; }
    [[nodiscard]] const std::optional<Handle<YieldTermStructure>>& exogenous_discount() const noexcept {
        return exogenous_discount_;
    }
    [[nodiscard]] const std::optional<CoreError>& status() const noexcept { return status_; }

private:
    Pillar pillar_;
    Date custom_pillar_date_;
    Period tenor_;
    Period forward_start_;
    RelinkableHandle<YieldTermStructure> forwarding_;
    RelinkableHandle<YieldTermStructure> discounting_;
    std::shared_ptr<IborIndex> index_;
    RateHelperBase base_;
    // the stored fixings the swap's price reads
    FixingReads fixing_reads_;
    Handle<Quote> spread_;
    std::shared_ptr<Settings> settings_;
    Calendar calendar_;
    DayCounter fixed_day_counter_;
    std::optional<CoreError> status_;
    std::shared_ptr<VanillaSwap> swap_;
    std::optional<Handle<YieldTermStructure>> exogenous_discount_;
    Frequency fixed_frequency_;
    BusinessDayConvention fixed_convention_;
    mutable rate_helper_detail::SettledHead head_;
};

}  // namespace orvane
