/*
 * Prices a credit default swap by one pass over its premium flows. The curves, the evaluation date
 * and the arguments are checked first, then the upfront payment and the accrual rebate are
 * discounted, and the loop adds each live period's coupon, accrual and default claim to a local
 * CdsLegValues. These sums reach results_ only in the last call, so an error on the way leaves the
 * results untouched.
 */
#include "core/pricingengines/credit/mid_point_cds_engine.hpp"

#include <algorithm>
#include <utility>

#include "core/error.hpp"
#include "core/settings.hpp"

namespace orvane {

std::shared_ptr<MidPointCdsEngine> MidPointCdsEngine::make(Handle<DefaultProbabilityTermStructure> probability,
                                                           Handle<YieldTermStructure> discount,
                                                           std::optional<bool> include_settlement_date_flows,
                                                           std::shared_ptr<Settings> settings, Real recovery_rate) {
    return std::make_shared<MidPointCdsEngine>(Key(), std::move(probability), std::move(discount),
                                               include_settlement_date_flows, std::move(settings), recovery_rate);
}

MidPointCdsEngine::MidPointCdsEngine(Key, Handle<DefaultProbabilityTermStructure> probability,
                                     Handle<YieldTermStructure> discount,
                                     std::optional<bool> include_settlement_date_flows,
                                     std::shared_ptr<Settings> settings, Real recovery_rate)
    : CdsEngineBase(std::move(probability), std::move(discount), include_settlement_date_flows, std::move(settings),
                    recovery_rate) {}

void MidPointCdsEngine::calculate() {
    const std::shared_ptr<YieldTermStructure> discount = discount_curve();
    const std::shared_ptr<DefaultProbabilityTermStructure> probability = probability_curve();
    const std::optional<Date> evaluation_date = settings()->evaluation_date();
    ORV_REQUIRE(evaluation_date.has_value(), "no evaluation date set: the mid-point CDS engine needs today's date");
    const Date today = *evaluation_date;
    // Two dates are at work and may differ: settlement decides which flows are still live, while
    // today cuts the default window of a running period.
    const Date settlement = discount->reference_date();

    const CdsArguments& args = arguments_;
    require_side_notional_spread(args);
    require_claim(args);
    require_protection_start(args);
    require_upfront_payment(args);
    require_recovery_rate();

    CdsLegValues legs;
    // An empty answer leaves both upfront fields at their initial values. The discount is kept
    // beside the value because the final call tests whether it is positive.
    if (const std::optional<Real> d = live_discount(*args.upfront_payment, *discount, settlement)) {
        legs.upfront_discount = *d;
        legs.upfront_npv = *d * args.upfront_payment->amount();
    }
    if (args.accrual_rebate) {
        if (const std::optional<Real> d = live_discount(*args.accrual_rebate, *discount, settlement)) {
            legs.accrual_rebate_npv = *d * args.accrual_rebate->amount();
        }
    }

    const Real notional = *args.notional;
    const Claim& claim = *args.claim;
    for (std::size_t i = 0; i < args.leg.size(); ++i) {
        const CashFlow& flow = *args.leg[i];
        if (!is_live(flow, settlement)) continue;
        const Coupon& coupon = premium_coupon(flow, i + 1);

        const Date payment = coupon.date();
        const Date end = coupon.accrual_end_date();
        // The first period protects from the protection start, not from its coupon's accrual
        // start. If accrual has ended but the payment is still live, the nominal start is kept
        // below, since moving it to today would put the start after the end.
        const Date nominal_start = i == 0 ? *args.protection_start : coupon.accrual_start_date();
        // A running period can only default from today on.
        const Date start = today > end ? nominal_start : std::max(nominal_start, today);
        // The single date at which a default in this period is placed: a window of 30 days gives
        // start + 15.
        const Date default_date = start + (end - start) / 2;
        // A coupon paid by the day after the trade is not the buyer's, as the
        // accrual rebate has it, unless it is the last (rebated in full): its
        // period still protects but charges neither coupon nor accrual.
        const bool owed = !args.trade_date || payment - *args.trade_date > 1 || i + 1 == args.leg.size();

        // Survival is read at the payment date but default over the accrual window, so the two
        // need not add up to one when payment lags the accrual end.
        const Real survival = probability->survival_probability_date(payment);
        const Real default_probability = probability->default_probability_between_dates(start, end);
        const Real amount = coupon.amount();
        const Real payment_discount = discount->discount_date(payment);
        if (owed) legs.coupon_leg += survival * amount * payment_discount;

        // Without payment at default, a default settles on the payment date and the accrual term
        // below charges the full coupon. With it, a default probability of 0.02, an accrued amount
        // of 0.5 and a discount of 0.995 add 0.02 * 0.5 * 0.995 = 0.00995 to the coupon leg.
        const Real default_discount = args.pays_at_default_time ? discount->discount_date(default_date) : payment_discount;
        if (args.settles_accrual && owed) {
            const Real accrued = args.pays_at_default_time ? coupon.accrued_amount(default_date) : amount;
            legs.coupon_leg += default_probability * accrued * default_discount;
        }
        const Real claim_amount = claim.amount(default_date, notional, recovery_rate());
        legs.default_leg += default_probability * claim_amount * default_discount;
    }

    set_cds_results(args, legs, legs.upfront_discount > 0.0, results_);
}

}  // namespace orvane
