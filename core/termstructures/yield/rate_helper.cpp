#include "core/termstructures/yield/rate_helper.hpp"

#include <cstdint>
#include <typeinfo>

#include "core/cashflows/black_ibor_coupon_pricer.hpp"
#include "core/cashflows/cash_flows.hpp"
#include "core/cashflows/fixed_rate_coupon.hpp"
#include "core/cashflows/ibor_coupon.hpp"
#include "core/instruments/swap.hpp"
#include "core/pricingengines/swap/discounting_swap_engine.hpp"
#include "core/settings.hpp"
#include "core/quotes/quote.hpp"
#include "support/assert.hpp"

namespace orvane {

namespace rate_helper_detail {

CoreError dates_out_of_range() {
    return ORV_ERROR("helper dates exceed supported range");
}

Date evaluation_date(const BootstrapHelperBase<YieldTermStructure>& base) {
    const auto& state = base.relative_state();
    ORV_ASSERT(state != nullptr, "a helper without relative dates has no evaluation date");
    const std::optional<Date> today = state->borrow()->evaluation_date;
    ORV_REQUIRE(today.has_value(), "no evaluation date set: a rate helper needs a reference date");
    return *today;
}

void link_weakly(const RelinkableHandle<YieldTermStructure>& handle,
                 const std::shared_ptr<YieldTermStructure>& curve) {
    if (!handle.is_empty() && handle.current_link() == curve) return;
    handle.link_to_weak(curve);
}

void link_discounting(const RelinkableHandle<YieldTermStructure>& discounting,
                      const std::optional<Handle<YieldTermStructure>>& exogenous,
                      const std::shared_ptr<YieldTermStructure>& curve) {
    if (exogenous && !exogenous->is_empty())
        link_weakly(discounting, exogenous->current_link());
    else
        link_weakly(discounting, curve);
}

Real par_rate(const YieldTermStructure& curve, const Swap& swap, const Handle<Quote>& spread) {
    (void)curve.max_date();
    // the nodes change during a bootstrap without notifications
    swap.recalculate();
    constexpr Real basis_point = 1.0e-4;
    const Real floating_npv = swap.leg_npv(1);
    const Real spread_value = spread.is_empty() ? 0.0 : spread.current_link()->value();
    const Real floating_bps = swap.leg_bps(1);
    const Real fixed_bps = swap.leg_bps(0);
    return -(floating_npv + spread_value * floating_bps / basis_point) / (fixed_bps / basis_point);
}

bool SettledHead::settled(const YieldTermStructure& curve, const CashFlow& flow) const {
    try {
        if (!(curve.time_from_reference(flow.date()) < settled_time_)) return false;
        if (typeid(flow) == typeid(FixedRateCoupon)) return true;
        if (typeid(flow) != typeid(IborCoupon)) return false;
        const auto& coupon = static_cast<const IborCoupon&>(flow);
        const auto& pricer = coupon.pricer();
        if (coupon.is_in_arrears() || pricer == nullptr || typeid(*pricer) != typeid(BlackIborCouponPricer))
            return false;
        const Handle<YieldTermStructure>& forwarding = coupon.ibor_index().forwarding_term_structure();
        if (forwarding.is_empty() || forwarding.current_link().get() != &curve) return false;
        const IborCoupon::ForecastWindow window = coupon.forecast_fixing_dates();
        return curve.time_from_reference(window.value_date) < settled_time_ &&
               curve.time_from_reference(window.end_date) < settled_time_;
    } catch (const CoreError&) {
    } catch (const FatalError&) {
    }
    // what cannot be told is repriced every time
    return false;
}

bool SettledHead::record(const YieldTermStructure& curve, const Swap& swap) {
    const auto* engine = dynamic_cast<const DiscountingSwapEngine*>(swap.pricing_engine().get());
    if (engine == nullptr || engine->settlement_date() || engine->npv_date() ||
        engine->include_settlement_date_flows() || engine->discount_curve().is_empty() ||
        engine->discount_curve().current_link().get() != &curve || swap.legs().size() != 2)
        return false;
    // an expired swap is worth nothing without its engine: the whole path says so
    bool alive = false;
    for (const Leg& leg : swap.legs())
        for (const auto& flow : leg) alive = alive || !flow->has_occurred(*swap.settings());
    if (!alive) return false;
    settings_ = engine->settings().get();
    include_ = settings_->include_reference_date_events();
    const Date ref = curve.reference_date();
    for (std::size_t l = 0; l < 2; ++l) {
        const Leg& leg = swap.leg(l);
        LegHead& head = heads_[l];
        head = LegHead{};
        if (leg.empty()) continue;
        while (head.size < leg.size() && settled(curve, *leg[head.size])) ++head.size;
        LegMeasures m;
        CashFlows::accumulate(leg, 0, head.size, curve, *settings_, include_, ref, m);
        head.npv = m.npv;
        head.bps = m.bps;
        head.non_coupon_npv = m.non_coupon_npv;
        head.start = CashFlows::start_date(leg);
        head.end = CashFlows::maturity_date(leg);
    }
    return true;
}

Real SettledHead::par_rate(const YieldTermStructure& curve, const Swap& swap, const Handle<Quote>& spread) {
    if (!armed_) return rate_helper_detail::par_rate(curve, swap, spread);
    (void)curve.max_date();
    if (!ready_ || swap_ != &swap) {
        ready_ = true;
        swap_ = &swap;
        try {
            usable_ = record(curve, swap);
        } catch (const CoreError&) {
            usable_ = false;
        }
    }
    if (!usable_) return rate_helper_detail::par_rate(curve, swap, spread);
    // The engine's arithmetic (DiscountingSwapEngine::calculate), then par_rate's.
    Real leg_npv[2];
    Real leg_bps[2];
    try {
        const Date ref = curve.reference_date();
        for (std::size_t l = 0; l < 2; ++l) {
            const Leg& leg = swap.leg(l);
            const LegHead& head = heads_[l];
            Real npv = 0.0;
            Real bps = 0.0;
            if (!leg.empty()) {
                LegMeasures m{head.npv, head.bps, head.non_coupon_npv, 0.0};
                CashFlows::accumulate(leg, head.size, leg.size(), curve, *settings_, include_, ref, m);
                m.npv_date_discount = curve.discount_date(ref);
                npv = m.npv / m.npv_date_discount;
                bps = m.bps * 0.0001 / m.npv_date_discount;
                // the engine's start and end discounts, for their failures
                if (!(head.start < ref)) (void)curve.discount_date(head.start);
                if (!(head.end < ref)) (void)curve.discount_date(head.end);
            }
            const Real sign = swap.payer()[l];
            leg_npv[l] = npv * sign;
            leg_bps[l] = bps * sign;
        }
    } catch (const CoreError&) {
        // the whole swap again, for the engine's own report of the failure
        usable_ = false;
        return rate_helper_detail::par_rate(curve, swap, spread);
    }
    constexpr Real basis_point = 1.0e-4;
    const Real spread_value = spread.is_empty() ? 0.0 : spread.current_link()->value();
    return -(leg_npv[1] + spread_value * leg_bps[1] / basis_point) / (leg_bps[0] / basis_point);
}

}  // namespace rate_helper_detail

template class BootstrapHelperBase<YieldTermStructure>;
template class BootstrapHelper<YieldTermStructure>;

}  // namespace orvane
