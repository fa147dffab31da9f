// RateHelper: the bootstrap helper of yield curves, a market quote with the
// instrument that reprices it off the curve being built. The state and the
// default operations are the generic ones of bootstrap_helper.hpp, typed on
// YieldTermStructure; a concrete helper supplies base() and implied_quote(),
// builds its base (fixed dates, or relative dates with RelativeDateRateHelper)
// and computes its dates at construction.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/cashflows/cash_flows.hpp"
#include "core/error.hpp"
#include "core/patterns/handle.hpp"
#include "core/termstructures/bootstrap_helper.hpp"
#include "core/termstructures/yield/yield_term_structure.hpp"
#include "core/time/date.hpp"
#include "core/time/frequency.hpp"
#include "core/time/period.hpp"
#include "support/fatal.hpp"

namespace orvane {

class CashFlow;
class Quote;
class Settings;
class Swap;

using RateHelper = BootstrapHelper<YieldTermStructure>;
using RateHelperBase = BootstrapHelperBase<YieldTermStructure>;

// What the concrete helpers share.
namespace rate_helper_detail {

// A period in months, where it is one of months or years.
[[nodiscard]] std::optional<std::int64_t> months_of(const Period& period) noexcept;
// A payment frequency as a description reads it: "annual", "semiannual", ...
[[nodiscard]] std::string frequency_word(Frequency frequency);
// "{tenor} {kind}", or "{tenor} {kind} starting in {forward_start}" where
// the instrument starts after spot.
[[nodiscard]] std::string tenor_description(const Period& tenor, std::string_view kind, const Period& forward_start);

// How details() read a quote handle (a spread, a convexity adjustment):
// "none" where empty, the value in short form, or "unreadable".
[[nodiscard]] std::string quote_text(const Handle<Quote>& quote);
// How details() read the curve a helper discounts on: "the curve built", or
// "a curve of its own" (an exogenous one; two such differ by an ordinal).
[[nodiscard]] std::string discounting_text(bool exogenous);

// Bootstraps `curve` if it is stale and throws its failure: called before a
// helper's instrument holds its pricing engine, so that the bootstrap never
// runs inside the engine (it would re-enter it) and a refused curve's
// refusal is what the helper reports. Inside a bootstrap it reads one
// discount factor.
void require_calculated(const YieldTermStructure& curve);

// "helper dates exceed supported range", located here.
[[nodiscard]] CoreError dates_out_of_range();
// The evaluation date recorded in a relative base's state; fails with "no
// evaluation date set: a rate helper needs a reference date" without one.
[[nodiscard]] Date evaluation_date(const BootstrapHelperBase<YieldTermStructure>& base);
// Points `handle` weakly at `curve` unless it already points there, so that a
// re-bootstrap relinks (and notifies the helper's private objects) only when
// the curve changed. Nothing reaches the helper's own observers.
void link_weakly(const RelinkableHandle<YieldTermStructure>& handle,
                 const std::shared_ptr<YieldTermStructure>& curve);

// The par-swap helpers' choice of discount curve, made each time a bootstrap
// links them: the exogenous curve when one is given and linked now, else the
// curve being built.
void link_discounting(const RelinkableHandle<YieldTermStructure>& discounting,
                      const std::optional<Handle<YieldTermStructure>>& exogenous,
                      const std::shared_ptr<YieldTermStructure>& curve);
// The fixed rate that prices a fixed (leg 0) versus floating (leg 1) swap at
// par with `spread` (empty: none) on the floating leg, from the legs' NPV and
// BPS after a fresh calculation:
//   -(floating NPV + spread * floating BPS / 1bp) / (fixed BPS / 1bp).
// A stale curve bootstraps first, and a refused one throws its refusal
// (require_calculated).
[[nodiscard]] Real par_rate(const YieldTermStructure& curve, const Swap& swap, const Handle<Quote>& spread);

// par_rate during a node solve that keeps the curve before a settled time
// (BootstrapHelper::begin_node_solve). The leading flows of each leg that
// read the curve only before that time (fixed coupons, and IBOR coupons
// forecast on the same curve by the Black pricer) are summed once, on the
// first pricing of the solve; later pricings add the remaining flows to
// those sums, in the same order, so every value is par_rate's bit for bit.
// It prices by hand as the swap's discounting engine does, so it applies
// only to a swap on a DiscountingSwapEngine with no dates or flags of its
// own, discounting on the curve being built; any other swap, and any
// failure, goes through par_rate.
//
// When every surviving flow of a leg is a fixed coupon or an IBOR coupon of
// the kind above, the leg is planned on the first pricing: what stays fixed
// during the solve (curve times, year fractions, amounts, fixings from the
// history) is kept and the times are range-checked once; each pricing then
// reads only the curve's discount_impl(t), with the coupons' arithmetic in
// the same order, so again bit for bit.
class SettledHead {
public:
    void begin(Real settled_time) noexcept {
        armed_ = true;
        ready_ = false;
        settled_time_ = settled_time;
    }
    void end() noexcept { armed_ = ready_ = false; }
    [[nodiscard]] Real par_rate(const YieldTermStructure& curve, const Swap& swap, const Handle<Quote>& spread);

private:
    struct LegHead {
        std::size_t size = 0;  // flows in the head
        Real npv = 0.0;
        Real bps = 0.0;
        Real non_coupon_npv = 0.0;
        Date start;
        Date end;
        // planned: every surviving flow could be planned; those after the
        // head are tail_[plan_begin, plan_end) (head.size is then unused)
        std::size_t plan_begin = 0;
        std::size_t plan_end = 0;
        bool planned = false;
    };
    // A surviving tail flow as the solve sees it: curve times of its payment
    // and (IBOR) forecast window, and the coupon's fixed numbers.
    struct TailFlow {
        Real pay_time;
        Real last_time;     // the latest curve time it reads
        Real nominal;       // as the BPS reads it
        Real accrual;
        Real amount;        // fixed coupons
        bool floating;
        bool forecast;      // floating: forecast, or known_fixing from the history
        Real known_fixing;
        Real start_time;    // forecast: the window
        Real end_time;
        Real spanning_time;
        Real gearing;
        Real spread;
        Real base_nominal;  // as the amount reads it
    };
    // Records the heads; false when the swap is not priced the plain way.
    bool record(const YieldTermStructure& curve, const Swap& swap);
    // Whether `flow` reads the curve only before the settled time.
    [[nodiscard]] bool settled(const YieldTermStructure& curve, const CashFlow& flow) const;
    // Appends the leg's surviving flows to tail_; false (tail_ unchanged)
    // when one of them is not of a kind priced by hand.
    bool plan(const YieldTermStructure& curve, const Leg& leg, LegHead& head, Date ref);
    // Adds the planned flows tail_[first, last) to `m` as
    // CashFlows::accumulate would.
    void add_planned(const YieldTermStructure& curve, std::size_t first, std::size_t last, LegMeasures& m) const;

    bool armed_ = false;
    bool ready_ = false;
    bool usable_ = false;
    bool include_ = false;
    Real settled_time_ = 0.0;
    // the swap the heads were recorded for
    const Swap* swap_ = nullptr;
    const Settings* settings_ = nullptr;
    LegHead heads_[2];
    Real ref_time_ = 0.0;
    std::vector<TailFlow> tail_;
};

// Runs a date computation and returns its failure instead of throwing: a
// CoreError as raised; a date leaving 1901..2199 (the FatalError of date,
// calendar and schedule arithmetic) as dates_out_of_range().
template <class F>
[[nodiscard]] std::optional<CoreError> capture(F&& compute) {
    try {
        compute();
    } catch (const CoreError& e) {
        return e;
    } catch (const FatalError&) {
        return dates_out_of_range();
    }
    return std::nullopt;
}

// As capture, but throws the failure.
template <class F>
decltype(auto) guard_dates(F&& compute) {
    try {
        return compute();
    } catch (const FatalError&) {
        throw dates_out_of_range();
    }
}

}  // namespace rate_helper_detail

extern template class BootstrapHelperBase<YieldTermStructure>;
extern template class BootstrapHelper<YieldTermStructure>;

}  // namespace orvane
