/*
 * Values a credit default swap by integrating discount and survival curves in closed form between
 * nodes, taking forward and hazard rates as flat within a step. A calculation first checks that
 * curves, evaluation date and contract terms fit the method, then builds one node grid. The
 * protection leg walks that grid to maturity; the premium leg adds surviving coupons and the
 * accrual paid on default, walking the same nodes inside a coupon when the piecewise setting is
 * on. The unsigned legs, with any upfront and rebate still to be paid, go to set_cds_results for
 * signs and quotes.
 */
#include "core/pricingengines/credit/isda_cds_engine.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "core/error.hpp"
#include "core/instruments/claim.hpp"
#include "core/pricingengines/credit/isda_node_grid.hpp"
#include "core/settings.hpp"
#include "core/time/daycounters/actual360.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"

namespace orvane {

namespace {

// Recognised by type first: comparing names would build strings per call.
bool is_actual_365_fixed(const DayCounter& day_counter) {
    // The name comparison is the fallback for an implementation of another class that reports the
    // same name.
    return dynamic_cast<const Actual365Fixed*>(day_counter.impl().get()) != nullptr ||
           day_counter.name() == "Actual/365 (Fixed)";
}

// Actual/365 (Fixed), Actual/360, or Actual/360 counting the last day.
bool is_isda_coupon_day_counter(const DayCounter& day_counter) {
    const DayCounterImpl* impl = day_counter.impl().get();
    if (dynamic_cast<const Actual365Fixed*>(impl) != nullptr || dynamic_cast<const Actual360*>(impl) != nullptr)
        return true;
    const std::string name = day_counter.name();
    return name == "Actual/365 (Fixed)" || name == "Actual/360" || name == "Actual/360 (inc)";
}

// The truncated series of the protection integral over one interval.
Real isda_protection_taylor(Real x) {
    // Approximates (1 - exp(-x)) / x, which is 0/0 at x = 0, where the series gives 1. At x = 0.1
    // it gives 0.951626, equal to the exact value to six digits.
    return 1.0 - x / 2.0 + x * x / 6.0 - x * x * x / 24.0 + x * x * x * x / 120.0;
}

// A point of an integration walk: its time (accrual only), discount factor
// and survival probability.
struct IsdaPoint {
    Real t;
    Real discount;
    Real survival;
};

}  // namespace

void require_act_365_fixed(std::string_view label, const std::optional<DayCounter>& day_counter) {
    // The empty case is tested first because the next check dereferences the optional.
    ORV_REQUIRE(day_counter.has_value(), "{} term structure day counter (none) should be Act/365(Fixed)", label);
    ORV_REQUIRE(is_actual_365_fixed(*day_counter), "{} term structure day counter ({}) should be Act/365(Fixed)",
                label, day_counter->name());
}

std::shared_ptr<IsdaCdsEngine> IsdaCdsEngine::make(Handle<DefaultProbabilityTermStructure> probability,
                                                   Handle<YieldTermStructure> discount,
                                                   std::optional<bool> include_settlement_date_flows,
                                                   std::shared_ptr<Settings> settings, Real recovery_rate) {
    return std::make_shared<IsdaCdsEngine>(Key(), std::move(probability), std::move(discount),
                                           include_settlement_date_flows, std::move(settings), recovery_rate);
}

IsdaCdsEngine::IsdaCdsEngine(Key, Handle<DefaultProbabilityTermStructure> probability,
                             Handle<YieldTermStructure> discount, std::optional<bool> include_settlement_date_flows,
                             std::shared_ptr<Settings> settings, Real recovery_rate)
    : CdsEngineBase(std::move(probability), std::move(discount), include_settlement_date_flows, std::move(settings),
                    recovery_rate) {}

void IsdaCdsEngine::calculate() {
    const std::shared_ptr<YieldTermStructure> discount_curve_ptr = discount_curve();
    const std::shared_ptr<DefaultProbabilityTermStructure> probability_curve_ptr = probability_curve();
    const YieldTermStructure& yts = *discount_curve_ptr;
    const DefaultProbabilityTermStructure& dts = *probability_curve_ptr;

    require_act_365_fixed("yield", yts.day_counter());
    require_act_365_fixed("probability", dts.day_counter());
    const std::optional<Date> evaluation_date = settings()->evaluation_date();
    ORV_REQUIRE(evaluation_date.has_value(), "no evaluation date set: the ISDA CDS engine needs today's date");
    const Date today = *evaluation_date;
    const Date yield_reference = yts.reference_date();
    // Both curves must start today: times and discount factors are read from one, survival from
    // the other, and they are combined as seen from the same day.
    ORV_REQUIRE(yield_reference == today, "yield term structure reference date ({}) should be evaluation date ({})",
                yield_reference, today);
    const Date probability_reference = dts.reference_date();
    ORV_REQUIRE(probability_reference == today,
                "probability term structure reference date ({}) should be evaluation date ({})",
                probability_reference, today);

    const CdsArguments& args = arguments_;
    ORV_REQUIRE(args.settles_accrual, "ISDA engine not compatible with non accrual paying CDS");
    ORV_REQUIRE(args.pays_at_default_time, "ISDA engine not compatible with end period payment");
    require_claim(args);
    require_recovery_rate();
    ORV_REQUIRE(dynamic_cast<const FaceValueClaim*>(args.claim->as_any()) != nullptr,
                "ISDA engine not compatible with non face value claim");
    ORV_REQUIRE(args.maturity && args.protection_start, "maturity or protection start date not set");
    const Date maturity = *args.maturity;
    // Today is never protected.
    const Date protection_start = std::max(*args.protection_start, today + 1);

    // Both legs use these dates. They have to be in ascending order, as the protection loop stops
    // at the first node past maturity and the accrual walk uses a binary search.
    const std::vector<Date> nodes = isda_node_grid(discount(), probability(), maturity);

    const bool taylor = numerical_fix_ == NumericalFix::Taylor;
    // Where neither curve moves over a step, x is 0 and the closed form would be 0/0; adding 1e-50
    // makes it 0, and the term vanishes in rounding for ordinary x. The Taylor branch takes such
    // steps itself and needs no such term.
    const Real eps = taylor ? 0.0 : 1e-50;
    require_side_notional_spread(args);
    require_upfront_payment(args);
    const Real notional = *args.notional;

    auto point_at = [&](Date d) {
        return IsdaPoint{0.0, yts.discount_date(d), dts.survival_probability_date(d)};
    };

    // Protection: the default density integrated node to node, rates and
    // hazard rates flat in between.
    Real protection_sum = 0.0;
    // The walk starts one day early because a default on day D is the drop in survival from D - 1
    // to D; starting on protection_start would lose the first protected day.
    Date walked_to = protection_start - 1;
    IsdaPoint p0 = point_at(walked_to);
    auto protection_step = [&](Date to) {
        const IsdaPoint p1 = point_at(to);
        const Real f = std::log(p0.discount) - std::log(p1.discount);
        // f and lambda are the step's integrated forward rate and hazard rate. With the discount
        // going from 1 to 0.97 and survival from 1 to 0.98, f is 0.03046, lambda 0.02020 and x
        // 0.05066, so the closed form below adds 0.0494 * 0.02020 / 0.05066, about 0.0197.
        const Real lambda = std::log(p0.survival) - std::log(p1.survival);
        const Real x = f + lambda;
        // For small x the closed form subtracts two nearly equal products and divides by a tiny
        // number, which loses digits; the series avoids the subtraction.
        if (taylor && x < 1e-4)
            protection_sum += p0.discount * p0.survival * lambda * isda_protection_taylor(x);
        else
            protection_sum += (p0.discount * p0.survival - p1.discount * p1.survival) * lambda / (x + eps);
        p0 = p1;
        walked_to = to;
    };
    for (const Date node : nodes) {
        // Nodes up to the protection start are passed over, so the first step runs from the day
        // before it to the first later node.
        if (!(node > protection_start)) continue;
        // The step is cut at maturity. If an earlier node fell exactly on maturity, the next one
        // repeats that date, lambda is 0 and nothing is added twice.
        protection_step(std::min(node, maturity));
        if (node > maturity) break;
    }
    // Curves whose last pillars come before the maturity (extrapolated) still
    // protect up to it.
    if (walked_to < maturity) protection_step(maturity);
    // Only a face value claim gets this far, so a single amount, asked for with a null date,
    // scales the whole integral.
    const Real protection = protection_sum * args.claim->amount(Date(), notional, recovery_rate());

    // Premium: surviving coupons, and the coupon accrued up to a default
    // inside its period.
    const Real bias = accrual_bias_ == AccrualBias::HalfDayBias ? 0.5 / 365.0 : 0.0;
    const bool piecewise = forwards_in_coupon_period_ == ForwardsInCouponPeriod::Piecewise;
    Real coupons = 0.0;
    Real accrual_on_default = 0.0;
    for (std::size_t i = 0; i < args.leg.size(); ++i) {
        // Each flow must be a coupon with an accepted day counter, even one already paid, since
        // both checks come before the tests on dates.
        const Coupon& coupon = premium_coupon(*args.leg[i], i + 1);
        const DayCounter coupon_day_counter = coupon.day_counter();
        ORV_REQUIRE(is_isda_coupon_day_counter(coupon_day_counter),
                    "ISDA engine requires a coupon day counter Act/365Fixed or Act/360 ({})",
                    coupon_day_counter.name());
        const Date payment = coupon.date();
        // Judged at the protection start and not today, so a coupon settled by then adds nothing.
        // A live one counts in full, weighted by survival to the day before its payment.
        if (is_live(coupon, protection_start)) {
            coupons += coupon.amount() * yts.discount_date(payment) * dts.survival_probability_date(payment - 1);
        }
        const Date accrual_end = coupon.accrual_end_date();
        // Separate from the test above: a coupon whose accrual is over can still be awaiting
        // payment, but no default can interrupt it any more.
        if (!(accrual_end > protection_start)) continue;

        const Date accrual_start = coupon.accrual_start_date();
        // One day early for the same reason as the protection walk. With accrual from day 100 and
        // protection from day 131, start is day 130 while t_start is day 99, so 31 days have
        // accrued when the walk begins.
        const Date start = std::max(accrual_start, protection_start) - 1;
        const Date end = payment - 1;
        // Subtracting the half-day bias moves the accrual origin back, which lengthens each
        // accrued time by 0.5 / 365 of a year.
        const Real t_start = yts.time_from_reference(accrual_start - 1) - bias;
        IsdaPoint a0 = point_at(start);
        a0.t = yts.time_from_reference(start);
        Real sum = 0.0;
        auto accrual_step = [&](Date to) {
            IsdaPoint a1 = point_at(to);
            a1.t = yts.time_from_reference(to);
            const Real f = std::log(a0.discount) - std::log(a1.discount);
            const Real lambda = std::log(a0.survival) - std::log(a1.survival);
            const Real x = f + lambda;
            // dt0 is the time accrued before the step begins and dt the time that accrues within
            // it; the two are weighted differently below.
            const Real dt0 = a0.t - t_start;
            const Real dt = a1.t - a0.t;
            // The same small-x switch as for protection. The first bracket is the series of (1 -
            // exp(-x)) / x, the second that of (1 - exp(-x) - x exp(-x)) / x^2, which tends to
            // 1/2: with flat curves a default falls on average halfway through the step.
            if (taylor && x < 1e-4) {
                sum += lambda * a0.discount * a0.survival *
                       (dt0 * (1.0 - x / 2.0 + x * x / 6.0 - x * x * x / 24.0) +
                        dt * (1.0 / 2.0 - x / 3.0 + x * x / 8.0 - x * x * x / 30.0));
            } else {
                const Real dq0 = a0.discount * a0.survival;
                const Real dq1 = a1.discount * a1.survival;
                // The first term pays dt0 on a default anywhere in the step, the second the part
                // of dt accrued by the time of default. One factor lambda / x takes the share of
                // the decay that is due to default and not to discounting.
                sum += lambda / (x + eps) * (dt0 * (dq0 - dq1) + dt * ((dq0 - dq1) / (x + eps) - dq1));
            }
            a0 = a1;
        };
        if (piecewise) {
            // upper_bound finds the first node after start, and nodes on or past end are left out,
            // so no step has zero length here. Without the piecewise setting the whole period is
            // one step at its average rates.
            for (auto it = std::upper_bound(nodes.begin(), nodes.end(), start); it != nodes.end() && *it < end; ++it)
                accrual_step(*it);
        }
        // Closes the walk in both modes, from the last node used, or from start, to the day before
        // payment.
        accrual_step(end);
        // The sum is in years of 365 days, and the factor restates it on a 360-day basis: 73 days
        // are 0.2 years, and 0.2 * 365 / 360 = 0.20278 = 73 / 360.
        accrual_on_default += notional * sum * coupon.rate() * 365.0 / 360.0;
    }

    CdsLegValues legs;
    legs.coupon_leg = accrual_on_default + coupons;
    legs.default_leg = protection;
    // Upfront and rebate are judged at today, unlike the coupons. A paid upfront leaves both its
    // value and its discount at 0.
    if (const std::optional<Real> d = live_discount(*args.upfront_payment, yts, today)) {
        const Real amount = args.upfront_payment->amount();
        // Recorded even when the amount is 0, because the fair upfront divides by it.
        legs.upfront_discount = *d;
        legs.upfront_npv = amount == 0.0 ? 0.0 : *d * amount;
    }
    if (args.accrual_rebate && args.accrual_rebate->amount() != 0.0) {
        if (const std::optional<Real> d = live_discount(*args.accrual_rebate, yts, today)) {
            legs.accrual_rebate_npv = *d * args.accrual_rebate->amount();
        }
    }
    // The flag is the divisor of the fair upfront tested against 0, so a paid upfront or a zero
    // notional leaves that result unset.
    set_cds_results(args, legs, notional * legs.upfront_discount != 0.0, results_);
}

}  // namespace orvane
