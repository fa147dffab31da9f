/*
 * Gives credit-default-swap engines their common start and finish. Construction ties the engine to
 * two curves and one Settings object; during a valuation an engine fetches the linked curves, runs
 * the argument checks it needs and asks which flows are still to be paid. It then hands its
 * unsigned legs to set_cds_results, which applies the side's signs and derives the quoted figures.
 * The checks matter because that last step dereferences side, notional and spread without testing
 * them.
 */
#include "core/pricingengines/credit/cds_engine_base.hpp"

#include <utility>

#include "core/error.hpp"
#include "core/settings.hpp"
#include "support/assert.hpp"

namespace orvane {

void set_cds_results(const CdsArguments& arguments, CdsLegValues legs, bool fair_upfront_defined,
                     CdsResults& results) {
    const Real notional = *arguments.notional;
    const Real spread = *arguments.spread;
    Real sigma;
    // The legs were passed by value, so the sign changes stay inside this function. What the side
    // pays becomes negative, and the sums below need no further case for it.
    if (*arguments.side == ProtectionSide::Buyer) {
        legs.coupon_leg = -legs.coupon_leg;
        legs.upfront_npv = -legs.upfront_npv;
        sigma = -1.0;
    } else {
        legs.default_leg = -legs.default_leg;
        legs.accrual_rebate_npv = -legs.accrual_rebate_npv;
        sigma = 1.0;
    }

    results.npv = ((legs.coupon_leg + legs.default_leg) + legs.upfront_npv) + legs.accrual_rebate_npv;
    if (legs.coupon_leg != 0.0) {
        // The spread that would make premium and rebate offset the protection. A buyer at spread
        // 0.01 with coupon leg -40000, default leg 30000 and no rebate gets -30000 * 0.01 / -40000
        // = 0.0075. The contract's upfront is left out.
        results.fair_spread = -legs.default_leg * spread / (legs.coupon_leg + legs.accrual_rebate_npv);
    }
    if (fair_upfront_defined) {
        // Multiplying by -sigma undoes the side's sign, so buyer and seller get the same quote.
        // With those legs, a notional of 1000000 and a discount of 1, the buyer has 1 * -10000 /
        // 1000000 = -0.01 and the seller -1 * 10000 / 1000000 = -0.01.
        results.fair_upfront = -sigma * (legs.coupon_leg + legs.default_leg + legs.accrual_rebate_npv) /
                               (notional * legs.upfront_discount);
    }
    // The leg's value per basis point of spread: -40000 at 0.01 gives -400.
    if (spread != 0.0) results.coupon_leg_bps = legs.coupon_leg * 1e-4 / spread;
    results.coupon_leg_npv = legs.coupon_leg;
    results.default_leg_npv = legs.default_leg;
    if (arguments.upfront && *arguments.upfront != 0.0) {
        results.upfront_bps = legs.upfront_npv * 1e-4 / *arguments.upfront;
    }
    results.upfront_npv = legs.upfront_npv;
    results.accrual_rebate_npv = legs.accrual_rebate_npv;
}

CdsEngineBase::CdsEngineBase(Handle<DefaultProbabilityTermStructure> probability,
                             Handle<YieldTermStructure> discount, std::optional<bool> include_settlement_date_flows,
                             std::shared_ptr<Settings> settings, Real recovery_rate)
    : probability_(std::move(probability)),
      discount_(std::move(discount)),
      settings_(std::move(settings)),
      recovery_rate_(recovery_rate),
      include_settlement_date_flows_(include_settlement_date_flows) {
    // From here on the members are read, as the parameters they were built from have been moved
    // away.
    ORV_ASSERT(settings_ != nullptr, "a CDS engine needs a Settings object");
    // a curve moving on another Settings rolls on another evaluation date
    ORV_REQUIRE(share_settings(followed_settings(probability_), settings_),
                "engine and probability curve must share settings");
    ORV_REQUIRE(share_settings(followed_settings(discount_), settings_), "engine and discount curve must share settings");
    probability_.register_observer(forwarder());
    discount_.register_observer(forwarder());
}

std::shared_ptr<YieldTermStructure> CdsEngineBase::discount_curve() const {
    ORV_REQUIRE(!discount_.is_empty(), "no discount term structure set");
    // The caller receives a shared pointer, so the curve stays alive for the whole valuation even
    // if the handle is relinked.
    return discount_.current_link();
}

std::shared_ptr<DefaultProbabilityTermStructure> CdsEngineBase::probability_curve() const {
    ORV_REQUIRE(!probability_.is_empty(), "no probability term structure set");
    return probability_.current_link();
}

void CdsEngineBase::require_side_notional_spread(const CdsArguments& arguments) {
    ORV_REQUIRE(arguments.side && arguments.notional && arguments.spread, "side, notional or spread not set");
}

void CdsEngineBase::require_recovery_rate() const {
    // Written so that NaN fails too; above 1 the protection leg changes sign.
    ORV_REQUIRE(recovery_rate_ >= 0.0 && recovery_rate_ <= 1.0, "recovery rate must be in [0, 1], not {}",
                recovery_rate_);
}

void CdsEngineBase::require_claim(const CdsArguments& arguments) {
    ORV_REQUIRE(arguments.claim != nullptr, "claim not set");
}

void CdsEngineBase::require_protection_start(const CdsArguments& arguments) {
    ORV_REQUIRE(arguments.protection_start.has_value(), "protection start date not set");
}

void CdsEngineBase::require_upfront_payment(const CdsArguments& arguments) {
    ORV_REQUIRE(arguments.upfront_payment != nullptr, "upfront payment not set");
}

bool CdsEngineBase::is_live(const CashFlow& flow, Date reference_date) const {
    // An include override without a value is passed on as it is, which leaves the choice to the
    // settings.
    return !flow.has_occurred(*settings_, reference_date, include_settlement_date_flows_);
}

std::optional<Real> CdsEngineBase::live_discount(const CashFlow& flow, const YieldTermStructure& curve,
                                                 Date reference_date) const {
    // Returning none, not 0, lets a caller tell a paid flow from a discount factor. The curve is
    // not asked about a paid flow, whose date may lie before its reference date.
    if (!is_live(flow, reference_date)) return std::nullopt;
    return curve.discount_date(flow.date());
}

const Coupon& CdsEngineBase::premium_coupon(const CashFlow& flow, std::size_t position) {
    // The position serves the error message only; callers count from 1.
    const Coupon* coupon = flow.as_coupon();
    ORV_REQUIRE(coupon != nullptr, "premium leg flow #{} is not a coupon", position);
    return *coupon;
}

}  // namespace orvane
