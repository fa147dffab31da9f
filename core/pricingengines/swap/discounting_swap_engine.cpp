/*
 * Values a swap by discounting each leg on one curve and adding the signed leg values. The
 * constructor ties the engine to the curve's news and to one Settings object; calculate then
 * settles the dates, measures leg by leg and writes the totals last. The per-leg lists are
 * appended to, never cleared on entry, so the results must be reset before each run. A failure
 * among the legs empties those lists again.
 */
#include "core/pricingengines/swap/discounting_swap_engine.hpp"

#include <cstddef>
#include <utility>

#include "core/cashflows/cash_flows.hpp"
#include "core/error.hpp"
#include "core/settings.hpp"
#include "core/types.hpp"
#include "support/assert.hpp"

namespace orvane {

namespace discounting_swap_engine_detail {

// Empties the per-leg lists unless the calculation got through.
class ListsGuard {
public:
    explicit ListsGuard(SwapResults& results) : results_(results) {}
    ListsGuard(const ListsGuard&) = delete;
    ListsGuard& operator=(const ListsGuard&) = delete;
    // Runs during unwinding too, so a leg that throws halfway leaves no lists covering only the
    // earlier legs.
    ~ListsGuard() {
        if (committed_) return;
        results_.leg_npv.clear();
        results_.leg_bps.clear();
        results_.start_discounts.clear();
        results_.end_discounts.clear();
    }
    void commit() noexcept { committed_ = true; }

private:
    SwapResults& results_;
    bool committed_ = false;
};

}  // namespace discounting_swap_engine_detail

DiscountingSwapEngine::DiscountingSwapEngine(Handle<YieldTermStructure> discount_curve,
                                             std::optional<bool> include_settlement_date_flows,
                                             std::optional<Date> settlement_date, std::optional<Date> npv_date,
                                             std::shared_ptr<Settings> settings)
    : discount_curve_(std::move(discount_curve)),
      settings_(std::move(settings)),
      include_settlement_date_flows_(include_settlement_date_flows),
      settlement_date_(settlement_date),
      npv_date_(npv_date) {
    // calculate dereferences settings_ without a check of its own and relies on this one.
    ORV_ASSERT(settings_ != nullptr, "a discounting swap engine needs a Settings object");
    // a curve moving on another Settings rolls on another evaluation date
    ORV_REQUIRE(share_settings(followed_settings(discount_curve_), settings_), "engine and discount curve must share settings");
    discount_curve_.register_observer(forwarder());
}

std::shared_ptr<DiscountingSwapEngine> DiscountingSwapEngine::make(Handle<YieldTermStructure> discount_curve,
                                                                   std::optional<bool> include_settlement_date_flows,
                                                                   std::optional<Date> settlement_date,
                                                                   std::optional<Date> npv_date,
                                                                   std::shared_ptr<Settings> settings) {
    return std::make_shared<DiscountingSwapEngine>(std::move(discount_curve), include_settlement_date_flows,
                                                   settlement_date, npv_date, std::move(settings));
}

void DiscountingSwapEngine::calculate() {
    ORV_REQUIRE(!discount_curve_.is_empty(), "discounting term structure handle is empty");
    // One reference for the whole calculation.
    const std::shared_ptr<YieldTermStructure> curve = discount_curve_.current_link();
    const Date ref = curve->reference_date();

    const Date settlement = settlement_date_.value_or(ref);
    // A settlement date equal to the reference date passes; only an earlier one is refused. The
    // same holds for the npv date below.
    ORV_REQUIRE(!(settlement < ref), "settlement date ({}) before discount curve reference date ({})", settlement,
                ref);
    const Date npv_date = npv_date_.value_or(ref);
    ORV_REQUIRE(!(npv_date < ref), "npv date ({}) before discount curve reference date ({})", npv_date, ref);

    const Real npv_date_discount = curve->discount_date(npv_date);
    // An explicit choice, even false, wins over the Settings flag, which is read anew in each
    // calculation.
    const bool include = include_settlement_date_flows_.value_or(settings_->include_reference_date_events());

    const std::size_t n = arguments_.legs.size();
    // Must stand before the first append, so that every exit from the loop by exception passes
    // through it.
    discounting_swap_engine_detail::ListsGuard guard(results_);
    results_.leg_npv.reserve(n);
    results_.leg_bps.reserve(n);
    results_.start_discounts.reserve(n);
    results_.end_discounts.reserve(n);

    Real swap_npv = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const Leg& leg = arguments_.legs[i];
        // The leg's multiplier, applied to both its value and its basis point figure; the leg
        // discounts stay unsigned.
        const Real m = arguments_.payer[i];
        Real leg_npv = 0.0;
        Real leg_bps = 0.0;
        // Stays in the results for an empty leg, or for a date before the curve's reference date.
        // An empty leg still gets an entry in each list, so that index i means the same leg in all
        // four.
        Real start_discount = NULL_REAL;
        Real end_discount = NULL_REAL;
        if (!leg.empty()) {
            LegMeasures measures;
            try {
                measures = CashFlows::measure(leg, *curve, *settings_, include, settlement, npv_date);
            } catch (const CoreError& e) {
                // Legs are counted from 1 in the message, so index 0 is reported as leg #1.
                ORV_FAIL("leg #{}: {}", i + 1, e.message());
            }
            // Dividing by the discount to the npv date restates the value as of that date: 95 with
            // a discount of 0.95 becomes 100.
            leg_npv = measures.npv / measures.npv_date_discount;
            // The factor 0.0001 scales the figure to one basis point: 950,000 with a discount of
            // 0.95 becomes 95 / 0.95 = 100.
            leg_bps = measures.bps * 0.0001 / measures.npv_date_discount;

            const Date start = CashFlows::start_date(leg);
            if (!(start < ref)) start_discount = curve->discount_date(start);
            const Date end = CashFlows::maturity_date(leg);
            if (!(end < ref)) end_discount = curve->discount_date(end);
        }
        results_.start_discounts.push_back(start_discount);
        results_.end_discounts.push_back(end_discount);
        results_.leg_npv.push_back(leg_npv * m);
        results_.leg_bps.push_back(leg_bps * m);
        swap_npv += leg_npv * m;
    }

    // Only reached once every leg has its entries; from here on the guard leaves the lists alone.
    guard.commit();
    results_.npv = swap_npv;
    results_.error_estimate.reset();
    results_.valuation_date = npv_date;
    results_.npv_date_discount = npv_date_discount;
}

}  // namespace orvane
