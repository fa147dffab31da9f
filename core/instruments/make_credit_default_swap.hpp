// MakeCreditDefaultSwap: builds a CreditDefaultSwap on the standard market
// conventions from a maturity quotation (a term date, a tenor or an explicit
// schedule) and a running spread. Unless set, the trade date is the
// evaluation date at build time, cash settles three weekday business days
// later, protection starts on the trade date and the premium is paid
// quarterly on Actual/360 (the last period counting its last day), rolled
// Following on the CDS dates. Every contract built here carries an upfront
// (0 unless set).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <variant>

#include "core/instruments/claim.hpp"
#include "core/instruments/credit_default_swap.hpp"
#include "core/time/business_day_convention.hpp"
#include "core/time/date.hpp"
#include "core/time/date_generation.hpp"
#include "core/time/day_counter.hpp"
#include "core/time/period.hpp"
#include "core/time/schedule.hpp"
#include "core/types.hpp"

namespace orvane {

class Settings;

class MakeCreditDefaultSwap {
public:
    // The maturity: a term date, a tenor from the trade date, or the premium
    // schedule itself.
    using Quotation = std::variant<Date, Period, Schedule>;

    // The common creator; the options take the defaults listed above.
    [[nodiscard]] static MakeCreditDefaultSwap with_quotation(Quotation quotation, std::shared_ptr<Settings> settings,
                                                              Real running_spread);
    [[nodiscard]] static MakeCreditDefaultSwap from_term_date(Date term_date, Real running_spread,
                                                              std::shared_ptr<Settings> settings);
    [[nodiscard]] static MakeCreditDefaultSwap from_tenor(const Period& tenor, Real running_spread,
                                                          std::shared_ptr<Settings> settings);
    [[nodiscard]] static MakeCreditDefaultSwap from_schedule(const Schedule& schedule, Real running_spread,
                                                             std::shared_ptr<Settings> settings);

    MakeCreditDefaultSwap& with_protection_start(Date d);
    // The cash-settlement date of the upfront and the accrual rebate.
    MakeCreditDefaultSwap& with_upfront_date(Date d);
    MakeCreditDefaultSwap& with_trade_date(Date d);
    MakeCreditDefaultSwap& with_coupon_tenor(const Period& tenor);
    MakeCreditDefaultSwap& with_day_counter(const DayCounter& day_counter);
    MakeCreditDefaultSwap& with_last_period_day_counter(const DayCounter& day_counter);
    MakeCreditDefaultSwap& with_nominal(Real nominal);
    // A fraction of the nominal.
    MakeCreditDefaultSwap& with_upfront_rate(Real upfront_rate);
    MakeCreditDefaultSwap& with_claim(std::shared_ptr<const Claim> claim);
    MakeCreditDefaultSwap& with_cash_settlement_days(std::int32_t days);
    MakeCreditDefaultSwap& with_side(ProtectionSide side);
    MakeCreditDefaultSwap& with_settles_accrual(bool flag);
    MakeCreditDefaultSwap& with_pays_at_default_time(bool flag);
    MakeCreditDefaultSwap& with_rebates_accrual(bool flag);
    MakeCreditDefaultSwap& with_payment_convention(BusinessDayConvention convention);
    MakeCreditDefaultSwap& with_rule(DateGeneration rule);

    // Fails with "no evaluation date set: MakeCreditDefaultSwap needs one to
    // derive the trade date" (no trade date set and none in the settings),
    // "a {} CDS2015 contract traded on {} has already matured" (a tenor
    // quotation cds_maturity finds matured), and the errors of cds_maturity
    // and CreditDefaultSwap::build.
    [[nodiscard]] std::shared_ptr<CreditDefaultSwap> build() const;

private:
    MakeCreditDefaultSwap(Quotation quotation, std::shared_ptr<Settings> settings, Real running_spread);

    Quotation quotation_;
    Real running_spread_;
    std::shared_ptr<Settings> settings_;
    std::optional<Date> protection_start_;
    std::optional<Date> upfront_date_;
    std::optional<Date> trade_date_;
    Period coupon_tenor_;
    DayCounter day_counter_;
    DayCounter last_period_day_counter_;
    Real nominal_ = 1.0;
    Real upfront_rate_ = 0.0;
    std::shared_ptr<const Claim> claim_;
    std::int32_t cash_settlement_days_ = 3;
    ProtectionSide side_ = ProtectionSide::Buyer;
    bool settles_accrual_ = true;
    bool pays_at_default_time_ = true;
    bool rebates_accrual_ = true;
    BusinessDayConvention payment_convention_ = BusinessDayConvention::Following;
    DateGeneration rule_ = DateGeneration::CDS;
};

}  // namespace orvane
