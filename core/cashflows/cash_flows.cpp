/*
 * Values legs on a discount curve, at a flat yield or at a spread over a curve, and solves for the
 * yield or spread that meets a price. Curve valuations fill one LegMeasures in measure(), which
 * npv() and atm_rate() turn into results. Yield valuations mostly go through walk_chain, which
 * steps from flow to flow and hands over each amount with its year fraction. solve_yield drives an
 * IrrFinder over npv_at_yield and the slopes; the finder remembers its last value and any
 * overflow, which decide whether a second solve is tried.
 */
#include "core/cashflows/cash_flows.hpp"

#include <cmath>
#include <limits>
#include <utility>

#include "core/cashflows/coupon.hpp"
#include "core/cashflows/event.hpp"
#include "core/error.hpp"
#include "core/math/solvers1d/brent.hpp"
#include "core/math/solvers1d/newton_safe.hpp"
#include "core/quotes/simple_quote.hpp"
#include "core/settings.hpp"
#include "core/termstructures/yield/flat_forward.hpp"
#include "core/termstructures/yield/yield_term_structure.hpp"
#include "core/termstructures/yield/zero_spreaded_term_structure.hpp"
#include "core/time/period.hpp"
#include "core/time/time_unit.hpp"

namespace orvane {

namespace cash_flows_detail {

// Marks a yield no trial has used: NaN compares unequal to everything, so the first derivative()
// cannot mistake IrrFinder's starting state for a stored value.
constexpr Real NaN = std::numeric_limits<Real>::quiet_NaN();

// The settlement date decides which flows still count; the NPV date is the one their value is
// stated at. The two may differ.
struct ResolvedDates {
    Date settlement;
    Date npv;
};

// The NPV date falls back to the settlement date already resolved, not to the evaluation date.
// With settlement on 10 March and no NPV date, both are 10 March even if the evaluation date is 8
// March.
ResolvedDates resolve_dates(const Settings& settings, std::optional<Date> settlement_date,
                            std::optional<Date> npv_date) {
    const Date settlement = event_reference_date(settings, settlement_date);
    return {settlement, npv_date.value_or(settlement)};
}

// Both tests get the same resolved settlement date, so they cannot judge a flow on different days.
// A flow that fails either is dropped whole, whereas walk_chain keeps an ex-coupon flow in its
// chain with amount 0.
bool survives(const CashFlow& flow, const Settings& settings, std::optional<bool> include, Date settlement) {
    return !flow.has_occurred(settings, settlement, include) && !flow.trading_ex_coupon(settings, settlement);
}

// The compounding chain of the yield valuations: visit(amount, dt) for each
// flow that has not occurred, dt the year fraction (yield day counter) from
// the previous date of the chain, which starts at the NPV date.
template <class Visit>
void walk_chain(const Leg& leg, const DayCounter& day_counter, const Settings& settings,
                std::optional<bool> include, Date settlement, Date npv_date, Visit&& visit) {
    Date last_date = npv_date;
    for (const auto& flow : leg) {
        // An occurred flow leaves last_date alone, so the first live flow is measured from the NPV
        // date.
        if (flow->has_occurred(settings, settlement, include)) continue;
        // An ex-coupon flow is still visited because its date splits the compounding: leaving it
        // out would merge two steps, and under simple compounding at 5% two half years grow by
        // 1.025 × 1.025 = 1.050625, not 1.05. Its amount() is not called, so it cannot fail here.
        const Real amount = flow->trading_ex_coupon(settings, settlement) ? 0.0 : flow->amount();
        const Date d = flow->date();
        Real dt;
        if (const Coupon* coupon = flow->as_coupon()) {
            const Date ref_start = coupon->reference_period_start();
            const Date ref_end = coupon->reference_period_end();
            const Date accrual_start = coupon->accrual_start_date();
            // The coupon starts where the chain stands, so one fraction over its reference period
            // is the whole step.
            if (last_date == accrual_start) {
                dt = day_counter.year_fraction_ref(last_date, d, ref_start, ref_end);
            } else {
                // The chain stands elsewhere, for instance inside the accrual period, so the step
                // is the difference of two fractions that share a start and a reference period. A
                // half-year coupon entered half way gives 0.5 − 0.25 = 0.25.
                dt = day_counter.year_fraction_ref(accrual_start, d, ref_start, ref_end) -
                     day_counter.year_fraction_ref(accrual_start, last_date, ref_start, ref_end);
            }
        } else {
            Date ref_start;
            // With no earlier flow to lean on, the year ending at the flow serves as reference
            // period. The test compares dates, so it also holds after flows that fall on the NPV
            // date itself.
            if (last_date == npv_date) {
                // A date in the first supported year cannot be moved back.
                ORV_REQUIRE(d.year() > Date::MIN_YEAR, "cash flow date {} cannot be moved back one year", d);
                ref_start = d - Period(1, TimeUnit::Years);
            } else {
                // After that the step is its own reference period.
                ref_start = last_date;
            }
            dt = day_counter.year_fraction_ref(last_date, d, ref_start, d);
        }
        // Moved for ex-coupon flows too, so that steps join without gaps and a second flow on the
        // same date starts from that date.
        last_date = d;
        visit(amount, dt);
    }
}

// Finds how low a yield may go, separately for the two ways of compounding: value bounds each step
// dt, as npv_at_yield compounds, and duration bounds the accumulated t, as duration() does. Under
// simple compounding 1 + r·dt is positive above r = −1/dt, so two steps of 0.5 put the value's
// bound near −2 and the duration's near −1.
YieldFloors yield_floors(const Leg& leg, const DayCounter& day_counter, Compounding compounding,
                         Frequency frequency, const Settings& settings, std::optional<bool> include,
                         Date settlement, Date npv_date) {
    YieldFloors floors;
    // Keeps the highest bound, since a yield has to clear the bound of every step. An absent bound
    // changes nothing, and a chain with none leaves the floor empty.
    const auto raise = [](std::optional<Real>& floor, std::optional<Real> lowest) {
        if (lowest && (!floor || *lowest > *floor)) floor = lowest;
    };
    Real t = 0.0;
    // The amount is ignored here but walk_chain still computes it, so a flow that cannot give one
    // throws; IrrFinder's constructor catches that.
    walk_chain(leg, day_counter, settings, include, settlement, npv_date, [&](Real, Real dt) {
        t += dt;  // as the duration accumulates it
        raise(floors.value, InterestRate::lowest_rate_with_positive_factor(compounding, frequency, dt));
        raise(floors.duration, InterestRate::lowest_rate_with_positive_factor(compounding, frequency, t));
    });
    return floors;
}

// The leg's value on the spreaded curve, moved to the NPV date; an empty leg
// gives 0. No finiteness check.
Real spreaded_npv(const Leg& leg, const YieldTermStructure& spreaded, const Settings& settings,
                  std::optional<bool> include, Date settlement, Date npv_date) {
    if (leg.empty()) return 0.0;
    Real sum = 0.0;
    for (const auto& flow : leg) {
        if (!survives(*flow, settings, include, settlement)) continue;
        // discount_date: exactly 1 at t = 0, exp(−z(t) t) otherwise.
        const Real discount = spreaded.discount_date(flow->date());
        sum += discount * flow->amount();
    }
    // Dividing by the NPV date's discount restates the sum as of that date: 95 over a discount of
    // 0.95 gives 100.
    return sum / spreaded.discount_date(npv_date);
}

// NaN gives 0 as well, because both comparisons are then false.
int sign_of(Real x) { return x > 0.0 ? 1 : (x < 0.0 ? -1 : 0); }

}  // namespace cash_flows_detail


// Compares addresses, not contents: two Settings with equal dates still differ. Flows that read no
// index return null and pass.
void CashFlows::require_index_settings(const Leg& leg, const Settings& settings) {
    for (const auto& flow : leg) {
        const Settings* index_settings = flow->index_settings();
        ORV_REQUIRE(index_settings == nullptr || index_settings == &settings,
                    "leg analytics and index must share settings");
    }
}

// A null curve_settings passes with whichever settings the caller uses; otherwise it must be the
// very same object.
void CashFlows::require_curve_settings(const std::shared_ptr<Settings>& curve_settings, const Settings& settings) {
    ORV_REQUIRE(curve_settings == nullptr || curve_settings.get() == &settings,
                "leg analytics and discount curve must share settings");
}

// Scans the whole leg instead of relying on its order. A coupon counts from its accrual start and
// another flow from its own date, so a coupon accruing from 1 January and paid on 1 July gives 1
// January.
Date CashFlows::start_date(const Leg& leg) {
    ORV_REQUIRE(!leg.empty(), "empty leg");
    Date earliest;
    for (const auto& flow : leg) {
        const Coupon* coupon = flow->as_coupon();
        const Date d = coupon != nullptr ? coupon->accrual_start_date() : flow->date();
        // A null date means nothing found yet; the leg is not empty, so the first flow replaces
        // it.
        if (earliest.is_null() || d < earliest) earliest = d;
    }
    return earliest;
}

// Uses the accrual end for coupons, so a payment made some days after the period does not push the
// maturity out.
Date CashFlows::maturity_date(const Leg& leg) {
    ORV_REQUIRE(!leg.empty(), "empty leg");
    Date latest;
    for (const auto& flow : leg) {
        const Coupon* coupon = flow->as_coupon();
        const Date d = coupon != nullptr ? coupon->accrual_end_date() : flow->date();
        if (latest.is_null() || d > latest) latest = d;
    }
    return latest;
}

// Returns a position in the leg, which is the earliest payment due only as long as the leg is in
// payment order. An ex-coupon flow is not skipped, since has_occurred is the only test.
std::optional<std::size_t> CashFlows::next_cash_flow(const Leg& leg, const Settings& settings,
                                                     std::optional<bool> include_settlement_date_flows,
                                                     std::optional<Date> settlement_date) {
    for (std::size_t i = 0; i < leg.size(); ++i)
        if (!leg[i]->has_occurred(settings, settlement_date, include_settlement_date_flows)) return i;
    return std::nullopt;
}

// Sums the accruals of the coupons that pay together with the next flow, as a leg may hold several
// coupons on one date. An empty leg or one with no flow left gives 0.
Real CashFlows::accrued_amount(const Leg& leg, const Settings& settings,
                               std::optional<bool> include_settlement_date_flows,
                               std::optional<Date> settlement_date) {
    if (leg.empty()) return 0.0;
    const auto next = next_cash_flow(leg, settings, include_settlement_date_flows, settlement_date);
    if (!next) return 0.0;
    const Date settlement = event_reference_date(settings, settlement_date);
    const Date payment = leg[*next]->date();
    Real result = 0.0;
    // Stops at the first different payment date, so flows sharing the date must stand next to each
    // other. A redemption among them adds nothing but does not end the run.
    for (std::size_t i = *next; i < leg.size() && leg[i]->date() == payment; ++i)
        if (const Coupon* coupon = leg[i]->as_coupon()) result += coupon->accrued_amount(settlement);
    return result;
}

// Fills the sums without dividing by the NPV date's discount, which is stored beside them.
// atm_rate needs them undivided, and npv divides by it.
LegMeasures CashFlows::measure(const Leg& leg, const YieldTermStructure& curve, const Settings& settings,
                               std::optional<bool> include_settlement_date_flows,
                               std::optional<Date> settlement_date, std::optional<Date> npv_date) {
    const auto dates = cash_flows_detail::resolve_dates(settings, settlement_date, npv_date);
    LegMeasures m;
    accumulate(leg, 0, leg.size(), curve, settings, include_settlement_date_flows, dates.settlement, m);
    m.npv_date_discount = curve.discount_date(dates.npv);
    return m;
}

// Adds the flows in [first, last) to m without clearing it, so successive ranges can be gathered
// in one LegMeasures. Flows that have occurred or trade ex-coupon at settlement are skipped before
// the curve is read.
void CashFlows::accumulate(const Leg& leg, std::size_t first, std::size_t last, const YieldTermStructure& curve,
                           const Settings& settings, std::optional<bool> include_settlement_date_flows,
                           Date settlement, LegMeasures& m) {
    for (std::size_t k = first; k < last; ++k) {
        const CashFlow& flow = *leg[k];
        if (!cash_flows_detail::survives(flow, settings, include_settlement_date_flows, settlement)) continue;
        const Real discount = curve.discount_date(flow.date());
        if (const Coupon* coupon = flow.as_coupon()) {
            // The sensitivity to a whole unit of rate, not to one basis point: nominal 100, period
            // 0.5 and discount 0.9 add 45. atm_rate divides by it directly.
            m.bps += discount * coupon->nominal() * coupon->accrual_period();
            m.npv += discount * coupon->amount();
        } else {
            const Real value = discount * flow.amount();
            m.npv += value;
            // Kept apart so that atm_rate can take out the part of the value that no coupon rate
            // can change.
            m.non_coupon_npv += value;
        }
    }
}

Real CashFlows::npv(const Leg& leg, const YieldTermStructure& curve, const Settings& settings,
                    std::optional<bool> include_settlement_date_flows, std::optional<Date> settlement_date,
                    std::optional<Date> npv_date) {
    // Returns before any date is resolved, so an empty leg gives 0 even when no evaluation date is
    // set.
    if (leg.empty()) return 0.0;
    const LegMeasures m = measure(leg, curve, settings, include_settlement_date_flows, settlement_date, npv_date);
    return m.npv / m.npv_date_discount;
}

// Finds the single rate that, paid on the coupons' nominals and periods, gives the coupon part of
// the value. With a bps of 45 and coupons worth 1.8 the result is 1.8 / 45 = 0.04.
Real CashFlows::atm_rate(const Leg& leg, const YieldTermStructure& curve, const Settings& settings,
                         std::optional<bool> include_settlement_date_flows, std::optional<Date> settlement_date,
                         std::optional<Date> npv_date, std::optional<Real> target_npv) {
    if (leg.empty()) return 0.0;
    const LegMeasures m = measure(leg, curve, settings, include_settlement_date_flows, settlement_date, npv_date);
    // A target is stated at the NPV date while the sums are not yet divided by its discount, so it
    // is brought to their footing first: 100 at a discount of 0.95 becomes 95.
    const Real value = target_npv ? *target_npv * m.npv_date_discount : m.npv;
    const Real numerator = value - m.non_coupon_npv;
    // Tested before bps, so a leg whose flows have all occurred gives 0 instead of failing on a
    // null bps.
    if (numerator == 0.0) return 0.0;
    ORV_REQUIRE(m.bps != 0.0, "null bps: impossible atm rate");
    return numerator / m.bps;
}

// Multiplies the step discounts along the chain, so a simple yield is compounded at each flow
// date. At 5% with two steps of 0.5 the second flow is discounted by 1 / 1.025² ≈ 0.9518, where
// discounted_flows uses 1 / 1.05 ≈ 0.9524.
Real CashFlows::npv_at_yield(const Leg& leg, const InterestRate& yield, const Settings& settings,
                             std::optional<bool> include_settlement_date_flows, std::optional<Date> settlement_date,
                             std::optional<Date> npv_date) {
    if (leg.empty()) return 0.0;
    const auto dates = cash_flows_detail::resolve_dates(settings, settlement_date, npv_date);
    Real npv = 0.0;
    Real discount = 1.0;
    cash_flows_detail::walk_chain(leg, yield.day_counter(), settings, include_settlement_date_flows, dates.settlement, dates.npv,
               [&](Real amount, Real dt) {
                   discount *= 1.0 / yield.compound_factor(dt);
                   npv += amount * discount;
               });
    return npv;
}

// Discounts on a flat curve that starts at the settlement date, not along the chain of
// npv_at_yield. Ex-coupon flows are dropped here.
Real CashFlows::bps_at_yield(const Leg& leg, const InterestRate& yield, const Settings& settings,
                             std::optional<bool> include_settlement_date_flows, std::optional<Date> settlement_date,
                             std::optional<Date> npv_date) {
    if (leg.empty()) return 0.0;
    const auto dates = cash_flows_detail::resolve_dates(settings, settlement_date, npv_date);
    // frequency() already reports NoFrequency for Simple and Continuous rates.
    const auto flat = FlatForward::with_rate(dates.settlement, yield.rate(), yield.day_counter(),
                                             yield.compounding(), yield.frequency());
    Real sum = 0.0;
    for (const auto& flow : leg) {
        if (!cash_flows_detail::survives(*flow, settings, include_settlement_date_flows, dates.settlement)) continue;
        const Real discount = flat->discount_date(flow->date());
        if (const Coupon* coupon = flow->as_coupon())
            sum += discount * coupon->nominal() * coupon->accrual_period();
        else
            (void)flow->amount();  // a flow that cannot give its amount fails the call
    }
    // The factor turns the sum per unit of rate into one per basis point: 45 becomes 0.0045, then
    // is moved to the NPV date. The bps that measure() sums carries no such factor.
    return sum * 0.0001 / flat->discount_date(dates.npv);
}

// Gives amount, time and discount for each flow still in the chain, with ex-coupon flows listed at
// amount 0. The discount compounds once over the whole accumulated time, the same convention as
// duration().
std::vector<DiscountedFlow> CashFlows::discounted_flows(const Leg& leg, const InterestRate& yield,
                                                        const Settings& settings,
                                                        std::optional<bool> include_settlement_date_flows,
                                                        std::optional<Date> settlement_date,
                                                        std::optional<Date> npv_date) {
    std::vector<DiscountedFlow> flows;
    if (leg.empty()) return flows;
    const auto dates = cash_flows_detail::resolve_dates(settings, settlement_date, npv_date);
    flows.reserve(leg.size());
    Real t = 0.0;
    cash_flows_detail::walk_chain(leg, yield.day_counter(), settings, include_settlement_date_flows, dates.settlement, dates.npv,
               [&](Real amount, Real dt) {
                   t += dt;
                   flows.push_back({amount, t, 1.0 / yield.compound_factor(t)});
               });
    return flows;
}

// Adds up the flows' value p and a weighted sum, then divides one by the other. In the modified
// case each weight g is minus the derivative of the flow's discount with respect to the rate, so
// the result is the relative loss of value per unit of rate. An empty leg gives 0 before the
// compounding is checked.
Real CashFlows::duration(const Leg& leg, const InterestRate& yield, DurationType type, const Settings& settings,
                         std::optional<bool> include_settlement_date_flows, std::optional<Date> settlement_date,
                         std::optional<Date> npv_date) {
    if (leg.empty()) return 0.0;
    const auto dates = cash_flows_detail::resolve_dates(settings, settlement_date, npv_date);
    const Real r = yield.rate();
    const Compounding compounding = yield.compounding();
    const Real n = static_cast<Real>(static_cast<int>(yield.frequency()));

    // The discounted flows of the chain are summed as they come, so that the
    // derivative of the yield solve allocates nothing.
    Real p = 0.0;
    Real sum = 0.0;
    Real t = 0.0;
    cash_flows_detail::walk_chain(leg, yield.day_counter(), settings, include_settlement_date_flows, dates.settlement, dates.npv,
               [&](Real c, Real dt) {
                   t += dt;
                   const Real b = 1.0 / yield.compound_factor(t);
                   p += c * b;
                   switch (type) {
                       case DurationType::Simple:
                           sum += c * t * b;
                           break;
                       case DurationType::Macaulay:
                           // The division is undone by the factor (1 + r / n) in the return below,
                           // so a Macaulay duration is the average time weighted by discounted
                           // amounts.
                           sum += c * t * b / (1.0 + r / n);
                           break;
                       default: {
                           Real g;
                           switch (compounding) {
                               case Compounding::Simple:
                                   // From b = 1 / (1 + r·t), whose slope is −t·b². At r = 0.05 and
                                   // t = 1 this gives 0.9070.
                                   g = t * (b * b);
                                   break;
                               case Compounding::Compounded:
                                   // From b = (1 + r / n)^(−n·t), whose slope is −t·b / (1 + r /
                                   // n).
                                   g = t * b / (1.0 + r / n);
                                   break;
                               case Compounding::Continuous:
                                   g = t * b;
                                   break;
                               case Compounding::SimpleThenCompounded:
                                   // Simple up to one period of 1 / n and compounded beyond it:
                                   // with n = 2 a flow at t = 0.5 takes the first form and one at
                                   // 0.75 the second.
                                   g = t <= 1.0 / n ? t * (b * b) : t * b / (1.0 + r / n);
                                   break;
                               case Compounding::CompoundedThenSimple:
                               default:
                                   // The other way round, compounded up to one period and simple
                                   // beyond it.
                                   g = t > 1.0 / n ? t * (b * b) : t * b / (1.0 + r / n);
                                   break;
                           }
                           sum += c * g;
                           break;
                       }
                   }
               });

    // Comes after the walk, so a flow that cannot be valued reports its own error first, and
    // before the zero test, so a worthless leg does not hide a wrong compounding.
    if (type == DurationType::Macaulay)
        ORV_REQUIRE(compounding == Compounding::Compounded, "compounded rate required for a Macaulay duration");
    // No flow left, or amounts that cancel exactly: the ratios below would divide by 0.
    if (p == 0.0) return 0.0;
    switch (type) {
        case DurationType::Simple:
            return sum / p;
        case DurationType::Macaulay:
            return (1.0 + r / n) * sum / p;
        default: {
            const Real dp_dy = -sum;
            return -dp_dy / p;
        }
    }
}

// Works out the yield floors at once, because solve_yield bounds its solver with them before the
// first trial and derivative() picks its formula by them.
IrrFinder::IrrFinder(const Leg& leg, Real npv, DayCounter day_counter, Compounding compounding, Frequency frequency,
                     const Settings& settings, std::optional<bool> include_settlement_date_flows,
                     Date settlement_date, Date npv_date, ValuationFailure& failure)
    : leg_(leg),
      npv_(npv),
      day_counter_(std::move(day_counter)),
      compounding_(compounding),
      frequency_(frequency),
      settings_(settings),
      include_settlement_date_flows_(include_settlement_date_flows),
      settlement_date_(settlement_date),
      npv_date_(npv_date),
      failure_(failure),
      last_yield_(cash_flows_detail::NaN),
      last_present_value_(cash_flows_detail::NaN) {
    try {
        floors_ = cash_flows_detail::yield_floors(leg_, day_counter_, compounding_, frequency_, settings_,
                                                  include_settlement_date_flows_, settlement_date_, npv_date_);
    } catch (const CoreError&) {
        // A leg that cannot be walked fails its first valuation the same way.
        floors_ = {};
    }
}

// The exact slope of npv_at_yield. The derivative of a product of step discounts is the product
// times minus the sum of c′/c over the steps, gathered in log_growth. At a simple 5% with two
// steps of 0.5, an amount of 100 at the end contributes −100 × 0.9518 × (2 × 0.5 / 1.025) ≈
// −92.86.
Real IrrFinder::step_derivative(const InterestRate& rate) const {
    const Real y = rate.rate();
    const Real f = frequency_value(rate.frequency());
    Real discount = 1.0;
    Real log_growth = 0.0;  // d/dy of the log of the chain's growth so far
    Real sum = 0.0;
    cash_flows_detail::walk_chain(leg_, day_counter_, settings_, include_settlement_date_flows_, settlement_date_,
                                  npv_date_, [&](Real amount, Real dt) {
                                      const Real c = rate.compound_factor(dt);
                                      discount *= 1.0 / c;
                                      if (compounding_ == Compounding::Continuous)
                                          log_growth += dt;
                                      else if (InterestRate::simple_over(compounding_, frequency_, dt))
                                          log_growth += dt / c;
                                      else
                                          log_growth += dt / (y / f + 1.0);
                                      sum -= amount * discount * log_growth;
                                  });
    return sum;
}

Real IrrFinder::present_value(Real y) const {
    const InterestRate rate(day_counter_, compounding_, frequency_, y);
    return CashFlows::npv_at_yield(leg_, rate, settings_, include_settlement_date_flows_, settlement_date_,
                                   npv_date_);
}

// The objective of the solve: the leg's value at y less the target price, so it is 0 at the yield
// sought. An error goes to failure_ together with the yield that raised it, and solve_yield
// consults that object afterwards.
Real IrrFinder::value(Real y) {
    try {
        const Real pv = present_value(y);
        // Stored only once the valuation has succeeded, so the pair always belongs together and
        // derivative() can reuse it at the same yield.
        last_yield_ = y;
        last_present_value_ = pv;
        const Real v = pv - npv_;
        if (!std::isfinite(v)) {
            met_nonfinite_ = true;
            // A later overflow replaces an earlier one; the retry searches upwards from the last.
            nonfinite_value_yield_ = y;
        }
        return v;
    } catch (const CoreError& e) {
        return failure_.keep(y, e);
    }
}

Real IrrFinder::derivative(Real y) {
    try {
        const InterestRate rate(day_counter_, compounding_, frequency_, y);
        // The duration compounds over the accumulated time, the NPV step by
        // step. Below the duration's floor some factor of the duration is not
        // positive though every step's is; well before it the duration's
        // slope of a simple factor already runs away from the NPV's (1 / c^2
        // against a product of steps), and the Newton steps it makes are too
        // short to be trusted as a sign of convergence. From half way to the
        // floor on, the NPV's own slope serves.
        Real slope;
        // With a duration floor of −1, yields below −0.5 take the slope of the chain. Without a
        // floor the duration is used throughout.
        if (floors_.duration && y < 0.5 * *floors_.duration) {
            slope = step_derivative(rate);
        } else {
            // The solver asks for the derivative where it has just asked for the value.
            const Real pv = y == last_yield_ ? last_present_value_
                                             : CashFlows::npv_at_yield(leg_, rate, settings_,
                                                                       include_settlement_date_flows_,
                                                                       settlement_date_, npv_date_);
            const Real modified = CashFlows::duration(leg_, rate, DurationType::Modified, settings_,
                                                      include_settlement_date_flows_, settlement_date_, npv_date_);
            // Modified duration is minus the slope divided by the value, so multiplying back gives
            // the slope: a duration of 1.9 on a value of 100 is −190.
            slope = -(modified * pv);
        }
        // Only the flag is set, not a yield: an overflowing slope calls for the retry, but gives
        // it no value overflow to search from.
        if (!std::isfinite(slope)) met_nonfinite_ = true;
        return slope;
    } catch (const CoreError& e) {
        return failure_.keep(y, e);
    }
}

// Bisects between a yield where the value overflows and one where it is finite. The upper end
// moves only to yields found finite, so the result is one that was tested. Gives nothing when the
// range is empty or the value at the upper end is not finite; the lower end is taken on the
// caller's word.
std::optional<Real> IrrFinder::lowest_finite_yield(Real below, Real above) const {
    const auto finite_at = [this](Real y) {
        try {
            return std::isfinite(present_value(y) - npv_);
        } catch (const CoreError&) {
            return false;
        }
    };
    if (!(below < above) || !finite_at(above)) return std::nullopt;
    for (;;) {
        const Real middle = below + (above - below) * 0.5;
        // The midpoint has rounded onto an end, so no representable yield lies between them and
        // the loop can stop.
        if (!(middle > below && middle < above)) return above;
        (finite_at(middle) ? above : below) = middle;
    }
}

// Solves for the yield at which npv_at_yield meets the price, first with a Newton solver that uses
// the slope, then, if a trial overflowed, with Brent. Legs whose signs rule out a yield are
// refused before any trial.
Real CashFlows::solve_yield(const Leg& leg, Real npv, const DayCounter& day_counter, Compounding compounding,
                            Frequency frequency, const Settings& settings,
                            std::optional<bool> include_settlement_date_flows, std::optional<Date> settlement_date,
                            std::optional<Date> npv_date, std::optional<Real> accuracy,
                            std::optional<std::size_t> max_evaluations, std::optional<Real> guess) {
    const auto dates = cash_flows_detail::resolve_dates(settings, settlement_date, npv_date);

    // The price counts as a payment the other way, placed before the flows. A price of 100 starts
    // at −1, so a first receipt of 5 is one change of sign; with a price of 0 the flows must
    // change sign among themselves. Amounts of 0 are passed over.
    int last_sign = -cash_flows_detail::sign_of(npv);
    int sign_changes = 0;
    for (const auto& flow : leg) {
        if (!cash_flows_detail::survives(*flow, settings, include_settlement_date_flows, dates.settlement)) continue;
        const int s = cash_flows_detail::sign_of(flow->amount());
        if (last_sign != 0 && s * last_sign < 0) ++sign_changes;
        if (s != 0) last_sign = s;
    }
    ORV_REQUIRE(!leg.empty() && sign_changes > 0,
                "the given cash flows cannot result in the given market price ({}) due to their sign", npv);

    const Real start = guess.value_or(0.05);
    const Real step = start / 10.0;
    // Shared with the finder, which records a failed valuation in it, so that the handler below
    // can tell such a failure from an overflow.
    ValuationFailure failure("yield", ORV_HERE);
    IrrFinder finder(leg, npv, day_counter, compounding, frequency, settings, include_settlement_date_flows,
                     dates.settlement, dates.npv, failure);
    const std::size_t evaluations = max_evaluations.value_or(100);
    const Real tolerance = accuracy.value_or(1e-10);
    NewtonSafe solver(evaluations);
    // Trials stay where the NPV can be taken, so that any yield it is taken
    // at is found again, however near the edge.
    if (const auto lowest = finder.lowest_yield()) solver.set_lower_bound(*lowest);
    Real root;
    try {
        root = solver.solve(finder, tolerance, start, step);
    } catch (const CoreError&) {
        // a failed valuation has said so; so has a solve that failed otherwise
        if (failure.failed() || !finder.met_nonfinite()) throw;
        // A trial overflowed: the price is huge and the yield near its edge.
        // Solve again with the trials kept where the NPV is finite, by Brent,
        // which needs no slope (the slope overflows before the NPV does).
        Brent retry(evaluations);
        // Set before enforce_bounds is called below, so that the start used as the finite end of
        // the search already respects this floor.
        if (const auto lowest = finder.lowest_yield()) retry.set_lower_bound(*lowest);
        if (const auto overflowed = finder.nonfinite_value_yield()) {
            const auto finite = finder.lowest_finite_yield(*overflowed, retry.enforce_bounds(start));
            // Rethrows the first solver's error, as the handler is still active.
            if (!finite) throw;
            retry.set_lower_bound(*finite);
        }
        root = retry.solve(finder, tolerance, start, step);
    }
    return root;
}

// Values the leg on the curve shifted by a fixed spread, wrapped in a quote because the spreaded
// curve takes one. Ex-coupon flows are dropped by spreaded_npv.
Real CashFlows::npv_at_z_spread(const Leg& leg, Handle<YieldTermStructure> discount_curve, Real z_spread,
                                Compounding compounding, Frequency frequency, const Settings& settings,
                                std::optional<bool> include_settlement_date_flows,
                                std::optional<Date> settlement_date, std::optional<Date> npv_date) {
    if (leg.empty()) return 0.0;
    ORV_REQUIRE(std::isfinite(z_spread), "z-spread must be finite");
    const Handle<Quote> spread(SimpleQuote::make(z_spread));
    const auto spreaded =
        ZeroSpreadedTermStructure::with_compounding(std::move(discount_curve), spread, compounding, frequency);
    const auto dates = cash_flows_detail::resolve_dates(settings, settlement_date, npv_date);
    const Real result =
        cash_flows_detail::spreaded_npv(leg, *spreaded, settings, include_settlement_date_flows, dates.settlement, dates.npv);
    // A strongly negative spread can overflow the discounts, and spreaded_npv leaves that for its
    // callers to catch.
    ORV_REQUIRE(std::isfinite(result), "spreaded NPV must be finite");
    return result;
}

// Solves for the spread at which the leg's value on the shifted curve meets the target, by Brent,
// so no slope is needed. The target is stated at the NPV date, like the value it is compared with.
Real CashFlows::z_spread(const Leg& leg, Real npv, Handle<YieldTermStructure> discount_curve,
                         Compounding compounding, Frequency frequency, const Settings& settings,
                         std::optional<bool> include_settlement_date_flows, std::optional<Date> settlement_date,
                         std::optional<Date> npv_date, std::optional<Real> accuracy,
                         std::optional<std::size_t> max_evaluations, std::optional<Real> guess) {
    ORV_REQUIRE(std::isfinite(npv), "target NPV must be finite");
    const auto dates = cash_flows_detail::resolve_dates(settings, settlement_date, npv_date);
    // Built once: each trial only moves the quote.
    const auto quote = SimpleQuote::make(0.0);
    const auto spreaded = ZeroSpreadedTermStructure::with_compounding(std::move(discount_curve),
                                                                      Handle<Quote>(quote), compounding, frequency);
    // Each trial must move the quote before revaluing, since the spreaded curve reads its spread
    // from there. The error is target less value: a target of 100 against a value of 98 gives 2.
    auto npv_error = [&](Real s) -> Real {
        quote->set_value(s);
        return npv - cash_flows_detail::spreaded_npv(leg, *spreaded, settings, include_settlement_date_flows,
                                                     dates.settlement, dates.npv);
    };
    ValuationFailure failure("z-spread", ORV_HERE);
    const Brent solver(max_evaluations.value_or(100));
    // The first step is fixed at 0.01 because the default guess of 0 offers no scale to take one
    // from. ValuationObjective ties the error function to the failure record.
    return solver.solve(ValuationObjective(npv_error, failure), accuracy.value_or(1e-10), guess.value_or(0.0), 0.01);
}

}  // namespace orvane
