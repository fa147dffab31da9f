/*
 * Fits a curve to the price of a bond by giving the bond an engine that discounts on the helper's
 * own handle and reading back its dirty or clean price. FixedRateBondHelper::make only builds a
 * bond and passes it to BondHelper::make, which derives the dates before constructing the helper.
 * set_term_structure has to link a curve before implied_quote is called. The bond is shared, so a
 * caller who keeps it sees the engine installed here.
 */
#include "core/termstructures/yield/bond_helper.hpp"

#include <utility>

#include "core/instruments/bonds/bond.hpp"
#include "core/instruments/bonds/fixed_rate_bond.hpp"
#include "core/pricingengines/bond/discounting_bond_engine.hpp"
#include "core/settings.hpp"
#include "support/assert.hpp"

namespace orvane {

std::shared_ptr<BondHelper> BondHelper::make(Handle<Quote> price, std::shared_ptr<Bond> bond,
                                             BondPriceType price_type) {
    ORV_ASSERT(bond != nullptr, "a bond helper needs a bond");
    const Leg& flows = bond->cashflows();
    // The last flow in the leg is taken as the latest one. An empty leg, or a bond with no flow
    // still to come, gives a default Date and not an error. Both dates are read before the bond is
    // moved.
    const Date latest = flows.empty() ? Date() : flows.back()->date();
    const Date earliest = bond->next_cash_flow_date().value_or(Date());
    return std::make_shared<BondHelper>(Key(), std::move(price), std::move(bond), price_type, earliest, latest);
}

BondHelper::BondHelper(Key, Handle<Quote> price, std::shared_ptr<Bond> bond, BondPriceType price_type, Date earliest,
                       Date latest)
    : base_([&] {
          // Both halves come from a single forwarder() call, so what the forwarder hears is passed
          // on by the observable given to the base.
          auto [observable, forwarder] = ResetThenNotify::forwarder();
          return RateHelperBase::assemble(std::move(price), std::move(observable), std::move(forwarder), nullptr);
      }()),
      bond_(std::move(bond)),
      price_type_(price_type) {
    // The engine holds discount_, which links no curve yet. The parameter has been moved from, so
    // bond_ is used.
    bond_->set_pricing_engine(DiscountingBondEngine::make(discount_, std::nullopt, bond_->settings()));
    // the bond settles from the evaluation date, so its price follows it
    bond_->settings()->observable().register_observer(base_.forwarder());
    base_.set_earliest_date(earliest);
    base_.set_latest_date(latest);
}

std::shared_ptr<Settings> BondHelper::pricing_settings() const { return bond_->settings(); }

Real BondHelper::implied_quote() const {
    // a stale curve bootstraps before the bond holds its engine
    rate_helper_detail::require_calculated(*base_.term_structure());
    // Forces a fresh price, so each trial curve of the bootstrap is measured and not an earlier
    // result.
    bond_->recalculate();
    // The quote must be of the same type: with 1.5 of accrued interest, a clean price of 99 is a
    // dirty price of 100.5.
    return price_type_ == BondPriceType::Dirty ? bond_->dirty_price() : bond_->clean_price();
}

void BondHelper::set_term_structure(const std::shared_ptr<YieldTermStructure>& curve) const {
    // The engine installed at construction reads this handle, so a new curve needs no new engine.
    rate_helper_detail::link_weakly(discount_, curve);
    base_.set_term_structure(curve);
}

std::shared_ptr<BondHelper> FixedRateBondHelper::make(
    Handle<Quote> price, std::uint32_t settlement_days, const Schedule& schedule, const std::vector<Real>& coupons,
    const DayCounter& day_counter, BusinessDayConvention payment_convention, std::optional<Date> issue_date,
    Real face_amount, Real redemption, std::optional<Calendar> payment_calendar,
    std::optional<Period> ex_coupon_period, const Calendar& ex_coupon_calendar,
    BusinessDayConvention ex_coupon_convention, bool ex_coupon_end_of_month, BondPriceType price_type,
    std::shared_ptr<Settings> settings) {
    // The settings go into the bond, and the helper later takes them back from it.
    auto bond = FixedRateBond::make(settlement_days, face_amount, schedule, coupons, day_counter, payment_convention,
                                    redemption, issue_date, std::move(payment_calendar), ex_coupon_period,
                                    ex_coupon_calendar, ex_coupon_convention, ex_coupon_end_of_month, std::nullopt,
                                    std::move(settings));
    return BondHelper::make(std::move(price), std::move(bond).into_bond(), price_type);
}

std::string BondHelper::description() const { return fmt("bond maturing {}", bond_->maturity_date()); }

}  // namespace orvane
