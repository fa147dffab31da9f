// BondFunctions: stateless conversions between a bond's prices, yields and
// z-spreads at a settlement date, computed from its cash flows alone: they
// never run the bond's lazy calculation nor touch its engine.
//
// Each resolves the settlement date (absent: the bond's, which fails with
// "no evaluation date set: a bond needs a settlement date" without an
// evaluation date), requires the bond to be tradable there, and values the
// flows with CashFlows: flows paid on the settlement date excluded (unless
// the Settings rule for today's flows keeps them when it is the evaluation
// date), the settlement date as NPV date. Prices are per 100 of the notional
// in force at the settlement date; clean = dirty − accrued amount.
//
// Those given a discount curve first refuse one that follows another
// Settings object than the bond ("bond and discount curve must share
// settings"): the settlement and the discounting would read two dates.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>

#include "core/instruments/bonds/bond.hpp"
#include "core/instruments/bonds/bond_price_type.hpp"
#include "core/patterns/handle.hpp"
#include "core/time/compounding.hpp"
#include "core/time/date.hpp"
#include "core/time/day_counter.hpp"
#include "core/time/frequency.hpp"
#include "core/time/interest_rate.hpp"
#include "core/types.hpp"

namespace orvane {

class Settings;
class YieldTermStructure;

struct BondFunctions {
    BondFunctions() = delete;

    // "bond and discount curve must share settings" when the curve follows
    // another Settings object than the bond (a null one goes with any).
    static void require_curve_settings(const Bond& bond, const std::shared_ptr<Settings>& curve_settings);
    static void require_curve_settings(const Bond& bond, const YieldTermStructure& discount_curve);
    static void require_curve_settings(const Bond& bond, const Handle<YieldTermStructure>& discount_curve);

    // The notional at `settlement_date`: "bond notional must be finite";
    // "non tradable at {date} settlement date (maturity being {maturity})"
    // when it is 0.
    [[nodiscard]] static Real require_tradable(const Bond& bond, Date settlement_date);

    // ---- on a discount curve ----
    // "dirty price must be finite".
    [[nodiscard]] static Real dirty_price(const Bond& bond, const YieldTermStructure& discount_curve,
                                          std::optional<Date> settlement_date = std::nullopt);
    // "clean price must be finite".
    [[nodiscard]] static Real clean_price(const Bond& bond, const YieldTermStructure& discount_curve,
                                          std::optional<Date> settlement_date = std::nullopt);

    // ---- at a flat yield ----
    // "yield rate must be finite", "yield NPV must be finite", "dirty price
    // must be finite".
    [[nodiscard]] static Real dirty_price_at_yield(const Bond& bond, const InterestRate& yield,
                                                   std::optional<Date> settlement_date = std::nullopt);
    // As dirty_price_at_yield, then "clean price must be finite".
    [[nodiscard]] static Real clean_price_at_yield(const Bond& bond, const InterestRate& yield,
                                                   std::optional<Date> settlement_date = std::nullopt);
    // The yield built from its conventions first (its errors are returned).
    [[nodiscard]] static Real dirty_price_from_yield(const Bond& bond, const DayCounter& day_counter,
                                                     Compounding compounding, Frequency frequency, Real yield,
                                                     std::optional<Date> settlement_date = std::nullopt);
    [[nodiscard]] static Real clean_price_from_yield(const Bond& bond, const DayCounter& day_counter,
                                                     Compounding compounding, Frequency frequency, Real yield,
                                                     std::optional<Date> settlement_date = std::nullopt);

    // ---- at a z-spread over a curve ----
    // "z-spread must be finite", "dirty price must be finite".
    [[nodiscard]] static Real dirty_price_at_z_spread(const Bond& bond, Handle<YieldTermStructure> discount_curve,
                                                      Compounding compounding, Frequency frequency, Real z_spread,
                                                      std::optional<Date> settlement_date = std::nullopt);
    // As dirty_price_at_z_spread, then "clean price must be finite".
    [[nodiscard]] static Real clean_price_at_z_spread(const Bond& bond, Handle<YieldTermStructure> discount_curve,
                                                      Compounding compounding, Frequency frequency, Real z_spread,
                                                      std::optional<Date> settlement_date = std::nullopt);

    // ---- solves ----
    // The flat yield at which the flows are worth the price (a clean price
    // has the accrued amount added), by CashFlows::solve_yield (defaults:
    // accuracy 1e-10, 100 evaluations, guess 0.05).
    [[nodiscard]] static Real yield_rate(const Bond& bond, Real price, BondPriceType price_type,
                                         const DayCounter& day_counter, Compounding compounding, Frequency frequency,
                                         std::optional<Date> settlement_date = std::nullopt,
                                         std::optional<Real> accuracy = std::nullopt,
                                         std::optional<std::size_t> max_evaluations = std::nullopt,
                                         std::optional<Real> guess = std::nullopt);
    // The spread over the curve's zero rates at which the flows are worth
    // the price, by CashFlows::z_spread (defaults: accuracy 1e-10, 100
    // evaluations, guess 0). Checked before any valuation, in this order:
    // "bond price must be finite", "accuracy must be finite and positive",
    // "maximum evaluations must be positive", "z-spread guess must be
    // finite"; then "dirty price must be finite", "target NPV must be finite".
    [[nodiscard]] static Real z_spread(const Bond& bond, Real price, BondPriceType price_type,
                                       Handle<YieldTermStructure> discount_curve, Compounding compounding,
                                       Frequency frequency, std::optional<Date> settlement_date = std::nullopt,
                                       std::optional<Real> accuracy = std::nullopt,
                                       std::optional<std::size_t> max_evaluations = std::nullopt,
                                       std::optional<Real> guess = std::nullopt);
};

}  // namespace orvane
