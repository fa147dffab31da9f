/*
 * Supplies the date, text and handle-linking routines that rate helpers share, and computes a
 * swap's par rate off a curve that is still being solved. The free par_rate recalculates the whole
 * swap. SettledHead::par_rate gets the same number from stored sums: on its first call after
 * begin, record tries plan on each non-empty leg, which turns flows into times and amounts for
 * add_planned, and otherwise measures a leading run with settled and leaves the rest to
 * CashFlows::accumulate. heads_ and tail_ go stale when anything but the curve's later nodes
 * moves, so each solve needs its own begin. A swap that record turns down goes to the free
 * par_rate.
 */
#include "core/termstructures/yield/rate_helper.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <limits>
#include <typeinfo>

#include "core/cashflows/black_ibor_coupon_pricer.hpp"
#include "core/cashflows/cash_flows.hpp"
#include "core/cashflows/fixed_rate_coupon.hpp"
#include "core/cashflows/ibor_coupon.hpp"
#include "core/indexes/ibor_index.hpp"
#include "core/instruments/swap.hpp"
#include "core/pricingengines/swap/discounting_swap_engine.hpp"
#include "core/settings.hpp"
#include "core/quotes/quote.hpp"
#include "support/assert.hpp"

namespace orvane {

namespace rate_helper_detail {

std::optional<std::int64_t> months_of(const Period& period) noexcept {
    if (period.unit() == TimeUnit::Months) return period.length();
    // The cast comes before the product, so the multiplication runs in 64 bits; 10 years gives
    // 120. A period in any other unit has no fixed number of months and yields nullopt.
    if (period.unit() == TimeUnit::Years) return 12 * static_cast<std::int64_t>(period.length());
    return std::nullopt;
}

std::string frequency_word(Frequency frequency) {
    std::string word(frequency_name(frequency));
    // The parameter is unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold.
    std::transform(word.begin(), word.end(), word.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return word;
}

std::string tenor_description(const Period& tenor, std::string_view kind, const Period& forward_start) {
    // The length alone decides, so a zero forward start in any unit reads as a spot start.
    if (forward_start.length() == 0) return fmt("{} {}", tenor, kind);
    return fmt("{} {} starting in {}", tenor, kind, forward_start);
}

std::string quote_text(const Handle<Quote>& quote) {
    if (quote.is_empty()) return "none";
    // A quote that fails to give its value must not stop a description from being written, so a
    // CoreError becomes a word here.
    try {
        return fmt("{}", short_form(quote.current_link()->value()));
    } catch (const CoreError&) {
        return "unreadable";
    }
}

std::string discounting_text(bool exogenous) { return exogenous ? "a curve of its own" : "the curve built"; }

// The discount factor is thrown away; the read at time zero is made for its side effect of
// bringing the curve up to date.
void require_calculated(const YieldTermStructure& curve) { (void)curve.discount(0.0, true); }

// Returns the error instead of throwing it, so that capture can hand it back as a value while
// guard_dates throws it.
CoreError dates_out_of_range() {
    return ORV_ERROR("helper dates exceed supported range");
}

Date evaluation_date(const BootstrapHelperBase<YieldTermStructure>& base) {
    const auto& state = base.relative_state();
    ORV_ASSERT(state != nullptr, "a helper without relative dates has no evaluation date");
    // The date is copied out, so the borrow of the shared state ends with this statement.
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
    // An exogenous handle that was given but is empty counts as none, and the curve being built
    // takes its place. Because the test runs at each linking, a handle filled later is picked up
    // the next time.
    if (exogenous && !exogenous->is_empty())
        link_weakly(discounting, exogenous->current_link());
    else
        link_weakly(discounting, curve);
}

Real par_rate(const YieldTermStructure& curve, const Swap& swap, const Handle<Quote>& spread) {
    require_calculated(curve);
    // the nodes change during a bootstrap without notifications
    swap.recalculate();
    constexpr Real basis_point = 1.0e-4;
    const Real floating_npv = swap.leg_npv(1);
    const Real spread_value = spread.is_empty() ? 0.0 : spread.current_link()->value();
    const Real floating_bps = swap.leg_bps(1);
    const Real fixed_bps = swap.leg_bps(0);
    // Both BPS figures are per basis point, hence the divisions. With a floating NPV of 135,000, a
    // fixed BPS of -450 and no spread, the rate is -135,000 / -4,500,000 = 0.03; a spread of 0.001
    // on a floating BPS of 450 adds 4,500 to the numerator and gives 0.031. Swapping payer and
    // receiver flips every sign and leaves the rate unchanged.
    return -(floating_npv + spread_value * floating_bps / basis_point) / (fixed_bps / basis_point);
}

bool SettledHead::settled(const YieldTermStructure& curve, const CashFlow& flow) const {
    try {
        // The negated comparison also sends a NaN time to the unsettled side, and a flow exactly
        // at the settled time is not settled.
        if (!(curve.time_from_reference(flow.date()) < settled_time_)) return false;
        // The exact type is compared, because a class derived from the coupon could compute its
        // amount another way.
        if (typeid(flow) == typeid(FixedRateCoupon)) return true;
        if (typeid(flow) != typeid(IborCoupon)) return false;
        const auto& coupon = static_cast<const IborCoupon&>(flow);
        const auto& pricer = coupon.pricer();
        if (coupon.is_in_arrears() || pricer == nullptr || typeid(*pricer) != typeid(BlackIborCouponPricer))
            return false;
        const Handle<YieldTermStructure>& forwarding = coupon.ibor_index().forwarding_term_structure();
        if (forwarding.is_empty() || forwarding.current_link().get() != &curve) return false;
        // Payment before the settled time is not enough, since the forecast window can end later:
        // with a settled time of 2.0, a coupon paid at 1.99 whose window ends at 2.01 still moves
        // with the solve.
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
    // The cast of a null engine is null too, so a swap without an engine is turned down by the
    // same test.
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
    // A raw pointer is kept, so the engine's settings must outlive the solve; the flag read next
    // is likewise fixed until the next recording.
    settings_ = engine->settings().get();
    include_ = settings_->include_reference_date_events();
    const Date ref = curve.reference_date();
    ref_time_ = curve.time_from_reference(ref);
    // Both legs share this vector, one after the other, and each head's plan_begin and plan_end
    // mark its part.
    tail_.clear();
    for (std::size_t l = 0; l < 2; ++l) {
        const Leg& leg = swap.leg(l);
        LegHead& head = heads_[l];
        head = LegHead{};
        // An empty leg keeps its zeroed head, and par_rate gives it zero NPV and BPS.
        if (leg.empty()) continue;
        head.start = CashFlows::start_date(leg);
        head.end = CashFlows::maturity_date(leg);
        // the engine's start and end discounts, for their failures (which
        // depend on dates alone: once passed, they pass for the whole solve)
        if (!(head.start < ref)) (void)curve.discount_date(head.start);
        if (!(head.end < ref)) (void)curve.discount_date(head.end);
        LegMeasures m;
        if (plan(curve, leg, head, ref)) {
            // the planned flows read before the settled time are summed now
            std::size_t settled_end = head.plan_begin;
            while (settled_end < head.plan_end && tail_[settled_end].last_time < settled_time_) ++settled_end;
            add_planned(curve, head.plan_begin, settled_end, m);
            // Later pricings start from here; without this step the settled flows would be counted
            // twice.
            head.plan_begin = settled_end;
        } else {
            while (head.size < leg.size() && settled(curve, *leg[head.size])) ++head.size;
            CashFlows::accumulate(leg, 0, head.size, curve, *settings_, include_, ref, m);
        }
        // These are raw sums, not yet divided by the discount factor at the reference date.
        // par_rate divides once, after adding the remaining flows, so the rounding matches a
        // single pass over the leg.
        head.npv = m.npv;
        head.bps = m.bps;
        head.non_coupon_npv = m.non_coupon_npv;
    }
    return true;
}

bool SettledHead::plan(const YieldTermStructure& curve, const Leg& leg, LegHead& head, Date ref) {
    const std::size_t begin = tail_.size();
    head.plan_begin = head.plan_end = begin;
    // The time at which discount_date(d) reads the curve; none before the
    // reference date (discount_date fails there). The range check is
    // monotone in t, so the leg's earliest and latest times stand for all.
    Real earliest = std::numeric_limits<Real>::infinity();
    Real latest = -earliest;
    const auto time_of = [&](Date d, Real& t) {
        if (d < ref) return false;
        t = curve.time_from_reference(d);
        // std::min and std::max would silently drop a NaN passed as their second argument, and the
        // range checks below would never see it.
        if (std::isnan(t)) return false;
        earliest = std::min(earliest, t);
        latest = std::max(latest, t);
        return true;
    };
    bool planned = true;
    try {
        for (std::size_t k = 0; k < leg.size() && planned; ++k) {
            const CashFlow& flow = *leg[k];
            // Flows that do not survive get no entry, so a position in tail_ is not a position in
            // the leg.
            if (!cash_flows_detail::survives(flow, *settings_, include_, ref)) continue;
            TailFlow f{};
            // Set to false before the flow is examined, so that every break below leaves the leg
            // unplanned; it turns true again once the flow's numbers are complete.
            planned = false;
            if (!time_of(flow.date(), f.pay_time)) break;
            f.last_time = f.pay_time;
            if (typeid(flow) == typeid(FixedRateCoupon)) {
                const auto& coupon = static_cast<const FixedRateCoupon&>(flow);
                f.nominal = coupon.nominal();
                f.accrual = coupon.accrual_period();
                // A fixed coupon's amount does not depend on the curve, so it can be read once for
                // the whole solve.
                f.amount = coupon.amount();
                f.floating = false;
            } else if (typeid(flow) == typeid(IborCoupon)) {
                const auto& coupon = static_cast<const IborCoupon&>(flow);
                const auto& pricer = coupon.pricer();
                if (coupon.is_in_arrears() || pricer == nullptr || typeid(*pricer) != typeid(BlackIborCouponPricer))
                    break;
                const IborIndex& index = coupon.ibor_index();
                const Handle<YieldTermStructure>& forwarding = index.forwarding_term_structure();
                if (forwarding.is_empty() || forwarding.current_link().get() != &curve) break;
                if (coupon.has_fixed()) {
                    // from the history: the same number all through the solve
                    f.known_fixing = coupon.index_fixing();
                    f.forecast = false;
                } else {
                    const IborCoupon::ForecastWindow window = coupon.forecast_fixing_dates();
                    // A window that starts before the reference date also ends the plan, and the
                    // whole leg then goes through CashFlows::accumulate.
                    if (!time_of(window.value_date, f.start_time) || !time_of(window.end_date, f.end_time)) break;
                    // record compares this one time with the settled time, so it has to cover all
                    // three reads: payment at 2.0 with a window from 1.5 to 2.01 gives 2.01.
                    f.last_time = std::max({f.pay_time, f.start_time, f.end_time});
                    f.spanning_time = window.spanning_time;
                    f.forecast = true;
                }
                f.gearing = coupon.gearing();
                f.spread = coupon.spread();
                f.nominal = coupon.nominal();
                f.accrual = coupon.accrual_period();
                f.base_nominal = coupon.coupon_base().nominal;
                f.floating = true;
                // the pricer as pricing the coupon would leave it
                coupon.initialize_own_pricer();
            } else {
                break;
            }
            planned = true;
            tail_.push_back(f);
        }
        // With no surviving flow the two bounds are still infinite and there is nothing to check;
        // the leg still counts as planned, with zero sums.
        if (planned && tail_.size() > begin) {
            curve.check_range_time(earliest, false);
            curve.check_range_time(latest, false);
        }
        // Checked separately because par_rate reads discount_impl at this time for each planned
        // leg, even one without flows.
        if (planned) curve.check_range_time(ref_time_, false);
        if (planned) {
            head.plan_end = tail_.size();
            head.planned = true;
            return true;
        }
    } catch (const CoreError&) {
    } catch (const FatalError&) {
    }
    // Drops the entries of a half-planned leg but keeps those of the leg before it, which lie
    // ahead of begin.
    tail_.resize(begin);
    head.plan_begin = head.plan_end = begin;
    return false;
}

void SettledHead::add_planned(const YieldTermStructure& curve, std::size_t first, std::size_t last,
                              LegMeasures& m) const {
    // discount(t) is the range check, passed by every planned time when the
    // plan was made (nothing it reads moves during the solve), then
    // discount_impl(t); the curve being bootstrapped is already calculating.
    for (std::size_t k = first; k < last; ++k) {
        const TailFlow& f = tail_[k];
        // CashFlows::accumulate on a coupon
        const Real discount = curve.discount_impl(f.pay_time);
        // The sum is left without the basis point, which par_rate applies at the end: 0.95 on a
        // nominal of 1,000,000 over 0.5 years adds 475,000, later 47.5.
        m.bps += discount * f.nominal * f.accrual;
        if (f.floating) {
            // IborIndex::forecast_fixing_between, the Black pricer's swaplet
            // rate and FloatingRateCoupon::amount
            Real fixing = f.known_fixing;
            if (f.forecast) {
                const Real d1 = curve.discount_impl(f.start_time);
                const Real d2 = curve.discount_impl(f.end_time);
                // The simple rate over the window: discounts of 0.98 and 0.96 over 0.5 years give
                // (0.98 / 0.96 - 1) / 0.5, about 0.04167.
                fixing = (d1 / d2 - 1.0) / f.spanning_time;
            }
            const Real rate = f.gearing * fixing + f.spread;
            // The parentheses form the coupon's amount before it is discounted; regrouping the
            // product could change the last bits.
            m.npv += discount * (rate * f.accrual * f.base_nominal);
        } else {
            m.npv += discount * f.amount;
        }
    }
}

Real SettledHead::par_rate(const YieldTermStructure& curve, const Swap& swap, const Handle<Quote>& spread) {
    if (!armed_) return rate_helper_detail::par_rate(curve, swap, spread);
    // Comes before the recording and the direct discount_impl reads, which rely on a curve that is
    // already calculated or calculating.
    require_calculated(curve);
    // The swap is recognised by its address, and begin clears ready_, so a new solve or another
    // swap records afresh.
    if (!ready_ || swap_ != &swap) {
        ready_ = true;
        swap_ = &swap;
        try {
            // The outcome is kept whether true or false, so a swap that was turned down is not
            // examined again at each pricing of the solve.
            usable_ = record(curve, swap);
        } catch (const CoreError&) {
            usable_ = false;
        } catch (const FatalError&) {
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
                // Starting from the stored sums and adding the remaining flows keeps the order of
                // one pass over the leg.
                LegMeasures m{head.npv, head.bps, head.non_coupon_npv, 0.0};
                if (head.planned) {
                    add_planned(curve, head.plan_begin, head.plan_end, m);
                    m.npv_date_discount = curve.discount_impl(ref_time_);
                } else {
                    CashFlows::accumulate(leg, head.size, leg.size(), curve, *settings_, include_, ref, m);
                    m.npv_date_discount = curve.discount_date(ref);
                }
                npv = m.npv / m.npv_date_discount;
                bps = m.bps * 0.0001 / m.npv_date_discount;
            }
            const Real sign = swap.payer()[l];
            leg_npv[l] = npv * sign;
            leg_bps[l] = bps * sign;
        }
    } catch (const CoreError&) {
        // the whole swap again, for the engine's own report of the failure
        usable_ = false;
        // With usable_ now false, later pricings of this swap take this same route until begin is
        // called or another swap is priced.
        return rate_helper_detail::par_rate(curve, swap, spread);
    }
    constexpr Real basis_point = 1.0e-4;
    const Real spread_value = spread.is_empty() ? 0.0 : spread.current_link()->value();
    // Keep this expression, and its order of operations, in step with the free par_rate; otherwise
    // the two routes would return different rates for the same curve.
    return -(leg_npv[1] + spread_value * leg_bps[1] / basis_point) / (leg_bps[0] / basis_point);
}

}  // namespace rate_helper_detail

// These two definitions match the extern template declarations in the header, which stop other
// units from instantiating the classes implicitly; removing them would leave such units with
// unresolved symbols at link time.
template class BootstrapHelperBase<YieldTermStructure>;
template class BootstrapHelper<YieldTermStructure>;

}  // namespace orvane
