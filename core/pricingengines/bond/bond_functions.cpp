/*
 * Converts between bond prices per 100 of notional, yields and spreads over a discount curve,
 * leaving the discounting and root searches to CashFlows. A price is made by fixing the settlement
 * date, requiring a nonzero notional there, valuing the flows and scaling the result; the clean
 * price then subtracts the accrued amount. yield_rate and z_spread walk the same path backwards,
 * from a quoted price to a target amount to a solver. Functions that take a curve first require it
 * to share the bond's settings.
 */
#include "core/pricingengines/bond/bond_functions.hpp"

#include <cmath>
#include <utility>

#include "core/cashflows/cash_flows.hpp"
#include "core/error.hpp"
#include "core/settings.hpp"
#include "core/termstructures/yield/yield_term_structure.hpp"

namespace orvane {

namespace bond_functions_detail {

// Public functions resolve the date once and pass the result to the functions they call, so the
// dirty price and the accrued amount refer to the same day.
Date resolve(const Bond& bond, std::optional<Date> settlement_date) {
    return settlement_date ? *settlement_date : bond.settlement_date();
}

Real per_100(Real value, Real notional) {
    // A value of 1,050,000 on a notional of 1,000,000 gives 105. The notional must not be 0, which
    // callers ensure through require_tradable.
    const Real price = value / notional * 100.0;
    // Also catches a NaN or infinite present value, which dirty_price and dirty_price_at_z_spread
    // do not test themselves.
    ORV_REQUIRE(std::isfinite(price), "dirty price must be finite");
    return price;
}

Real less_accrued(const Bond& bond, Real dirty, Date settlement) {
    // The accrued amount is subtracted as it comes, so it has to be per 100 of notional like the
    // dirty price: 105 less 1.5 is 103.5.
    const Real clean = dirty - bond.accrued_amount(settlement);
    ORV_REQUIRE(std::isfinite(clean), "clean price must be finite");
    return clean;
}

}  // namespace bond_functions_detail


void BondFunctions::require_curve_settings(const Bond& bond, const std::shared_ptr<Settings>& curve_settings) {
    // the settlement and flows follow the bond's Settings, the discount
    // factors the curve's: one evaluation date
    ORV_REQUIRE(share_settings(curve_settings, bond.settings()), "bond and discount curve must share settings");
}

// This overload and the next only find the settings the curve follows; the comparison itself stays
// in the one above.
void BondFunctions::require_curve_settings(const Bond& bond, const YieldTermStructure& discount_curve) {
    require_curve_settings(bond, discount_curve.followed_settings());
}

void BondFunctions::require_curve_settings(const Bond& bond, const Handle<YieldTermStructure>& discount_curve) {
    require_curve_settings(bond, followed_settings(discount_curve));
}

// Hands back the notional it checked, so that callers scale by the very number known to be finite
// and nonzero.
Real BondFunctions::require_tradable(const Bond& bond, Date settlement_date) {
    const Real n = bond.notional(settlement_date);
    // Tested before the zero check, because NaN compares unequal to 0 and would pass as tradable.
    ORV_REQUIRE(std::isfinite(n), "bond notional must be finite");
    if (n == 0.0) {
        // Looked up only on failure, for the message.
        const Date maturity = bond.maturity_date();
        ORV_FAIL("non tradable at {} settlement date (maturity being {})", settlement_date, maturity);
    }
    return n;
}

Real BondFunctions::dirty_price(const Bond& bond, const YieldTermStructure& discount_curve,
                                std::optional<Date> settlement_date) {
    require_curve_settings(bond, discount_curve);
    const Date s = bond_functions_detail::resolve(bond, settlement_date);
    const Real n = require_tradable(bond, s);
    // The trailing false, s, s is the same in each CashFlows call here, pricing or solving.
    // Changing it in one place would stop a solved yield or spread from reproducing the price it
    // came from.
    const Real value = CashFlows::npv(bond.cashflows(), discount_curve, *bond.settings(), false, s, s);
    return bond_functions_detail::per_100(value, n);
}

Real BondFunctions::clean_price(const Bond& bond, const YieldTermStructure& discount_curve,
                                std::optional<Date> settlement_date) {
    require_curve_settings(bond, discount_curve);
    const Date s = bond_functions_detail::resolve(bond, settlement_date);
    // Passing s rather than settlement_date keeps dirty_price from resolving the date again.
    return bond_functions_detail::less_accrued(bond, dirty_price(bond, discount_curve, s), s);
}

Real BondFunctions::dirty_price_at_yield(const Bond& bond, const InterestRate& yield,
                                         std::optional<Date> settlement_date) {
    // No curve takes part in pricing at a yield, so there are no curve settings to compare.
    const Date s = bond_functions_detail::resolve(bond, settlement_date);
    const Real n = require_tradable(bond, s);
    // Checked before any flow is valued, so a bad rate is reported as such and not as a bad NPV.
    ORV_REQUIRE(std::isfinite(yield.rate()), "yield rate must be finite");
    const Real value = CashFlows::npv_at_yield(bond.cashflows(), yield, *bond.settings(), false, s, s);
    // per_100 would also reject this, but with a message about the dirty price.
    ORV_REQUIRE(std::isfinite(value), "yield NPV must be finite");
    return bond_functions_detail::per_100(value, n);
}

Real BondFunctions::clean_price_at_yield(const Bond& bond, const InterestRate& yield,
                                         std::optional<Date> settlement_date) {
    const Date s = bond_functions_detail::resolve(bond, settlement_date);
    return bond_functions_detail::less_accrued(bond, dirty_price_at_yield(bond, yield, s), s);
}

Real BondFunctions::dirty_price_from_yield(const Bond& bond, const DayCounter& day_counter, Compounding compounding,
                                           Frequency frequency, Real yield, std::optional<Date> settlement_date) {
    // Only bundles the rate with its conventions; the date is passed on unresolved and the checks
    // happen in the function called.
    return dirty_price_at_yield(bond, InterestRate(day_counter, compounding, frequency, yield), settlement_date);
}

Real BondFunctions::clean_price_from_yield(const Bond& bond, const DayCounter& day_counter, Compounding compounding,
                                           Frequency frequency, Real yield, std::optional<Date> settlement_date) {
    return clean_price_at_yield(bond, InterestRate(day_counter, compounding, frequency, yield), settlement_date);
}

Real BondFunctions::dirty_price_at_z_spread(const Bond& bond, Handle<YieldTermStructure> discount_curve,
                                            Compounding compounding, Frequency frequency, Real z_spread,
                                            std::optional<Date> settlement_date) {
    // Has to stay ahead of the std::move below, after which discount_curve must not be read.
    require_curve_settings(bond, discount_curve);
    const Date s = bond_functions_detail::resolve(bond, settlement_date);
    const Real n = require_tradable(bond, s);
    ORV_REQUIRE(std::isfinite(z_spread), "z-spread must be finite");
    const Real value = CashFlows::npv_at_z_spread(bond.cashflows(), std::move(discount_curve), z_spread, compounding,
                                                  frequency, *bond.settings(), false, s, s);
    return bond_functions_detail::per_100(value, n);
}

Real BondFunctions::clean_price_at_z_spread(const Bond& bond, Handle<YieldTermStructure> discount_curve,
                                            Compounding compounding, Frequency frequency, Real z_spread,
                                            std::optional<Date> settlement_date) {
    // dirty_price_at_z_spread repeats this check, but doing it here makes mismatched settings fail
    // before the bond is asked for its settlement date.
    require_curve_settings(bond, discount_curve);
    const Date s = bond_functions_detail::resolve(bond, settlement_date);
    const Real dirty = dirty_price_at_z_spread(bond, std::move(discount_curve), compounding, frequency, z_spread, s);
    // Uses only the bond and the date, since the curve handle has been moved away by now.
    return bond_functions_detail::less_accrued(bond, dirty, s);
}

Real BondFunctions::yield_rate(const Bond& bond, Real price, BondPriceType price_type, const DayCounter& day_counter,
                               Compounding compounding, Frequency frequency, std::optional<Date> settlement_date,
                               std::optional<Real> accuracy, std::optional<std::size_t> max_evaluations,
                               std::optional<Real> guess) {
    const Date s = bond_functions_detail::resolve(bond, settlement_date);
    const Real n = require_tradable(bond, s);
    Real dirty = price;
    // The flows include the full next coupon, so the solver needs the dirty price; a price quoted
    // dirty is used unchanged.
    if (price_type == BondPriceType::Clean) dirty += bond.accrued_amount(s);
    // The inverse of per_100: a clean 103.5 with 1.5 accrued on a notional of 1,000,000 becomes a
    // target of 1,050,000.
    const Real target = n / 100.0 * dirty;
    // The optional accuracy, evaluation limit and guess go on unresolved, unlike in z_spread,
    // which fills in its own defaults.
    return CashFlows::solve_yield(bond.cashflows(), target, day_counter, compounding, frequency, *bond.settings(),
                                  false, s, s, accuracy, max_evaluations, guess);
}

Real BondFunctions::z_spread(const Bond& bond, Real price, BondPriceType price_type,
                             Handle<YieldTermStructure> discount_curve, Compounding compounding, Frequency frequency,
                             std::optional<Date> settlement_date, std::optional<Real> accuracy,
                             std::optional<std::size_t> max_evaluations, std::optional<Real> guess) {
    require_curve_settings(bond, discount_curve);
    const Date s = bond_functions_detail::resolve(bond, settlement_date);
    const Real n = require_tradable(bond, s);
    ORV_REQUIRE(std::isfinite(price), "bond price must be finite");
    // Left out, the search settings become an accuracy of 1e-10, 100 evaluations and a starting
    // spread of 0. Values given by the caller and defaults go through the same checks.
    const Real tolerance = accuracy.value_or(1e-10);
    ORV_REQUIRE(std::isfinite(tolerance) && tolerance > 0.0, "accuracy must be finite and positive");
    const std::size_t evaluations = max_evaluations.value_or(100);
    ORV_REQUIRE(evaluations >= 1, "maximum evaluations must be positive");
    const Real start = guess.value_or(0.0);
    ORV_REQUIRE(std::isfinite(start), "z-spread guess must be finite");
    Real dirty = price;
    if (price_type == BondPriceType::Clean) dirty += bond.accrued_amount(s);
    // A finite price can still become non-finite once the accrued amount is added, and the product
    // with the notional can overflow, so each step is checked before the solver sees it.
    ORV_REQUIRE(std::isfinite(dirty), "dirty price must be finite");
    const Real target = n * dirty / 100.0;
    ORV_REQUIRE(std::isfinite(target), "target NPV must be finite");
    // The last use of discount_curve, so the handle can be moved into the solver.
    return CashFlows::z_spread(bond.cashflows(), target, std::move(discount_curve), compounding, frequency,
                               *bond.settings(), false, s, s, tolerance, evaluations, start);
}

}  // namespace orvane
