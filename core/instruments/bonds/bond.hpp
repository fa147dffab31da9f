// Bond: the instrument every bond type shares. It holds its cash flows
// (coupons and redemption payments, sorted by payment date, equal dates in
// the order given), the notional schedule derived from the coupons, the
// settlement conventions and the Settings object that supplies the
// evaluation date. It answers the quantities that need no curve (notional,
// accrued amount, maturity, next payment date) and, through its engine, the
// valuation: NPV, settlement value, clean and dirty price.
//
// Prices and accrued amounts are per 100 of the notional in force at the
// settlement date. The bond observes its Settings object and every cash
// flow, including the redemptions added after construction.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/cashflows/cash_flow.hpp"
#include "core/instruments/instrument.hpp"
#include "core/instruments/instrument_results.hpp"
#include "core/pricingengines/pricing_engine.hpp"
#include "core/time/calendar.hpp"
#include "core/time/date.hpp"
#include "core/types.hpp"

namespace orvane {

class Settings;

// What a bond engine needs: the settlement date, the flows (shared with the
// bond) and the calendar. Empty (null calendar) when the engine is built.
class BondArguments : public Arguments {
public:
    BondArguments();

    Leg cashflows;
    std::optional<Date> settlement_date;
    Calendar calendar;

    // "no settlement date provided", then "no cash flow provided".
    void validate() const override;
};

// The valuation record followed by the settlement value.
class BondResults : public InstrumentResults {
public:
    // Value of the surviving flows at the settlement date, in currency units.
    std::optional<Real> settlement_value;

    void reset() override;
    // The valuation part, then "non-finite settlement value: {}".
    void require_finite() const override;
};

class Bond : public Instrument {
public:
    // Sorts the flows by payment date (stably), refuses an issue date that is
    // not earlier than the first payment ("issue date must be earlier than
    // first payment date"), takes the last payment date as maturity and
    // observes `settings` and every flow. A null `settings` is a fatal fault.
    Bond(std::uint32_t settlement_days, Calendar calendar, std::optional<Date> issue_date, Leg cashflows,
         std::shared_ptr<Settings> settings);
    [[nodiscard]] static std::shared_ptr<Bond> make(std::uint32_t settlement_days, Calendar calendar,
                                                    std::optional<Date> issue_date, Leg cashflows,
                                                    std::shared_ptr<Settings> settings);

    // Derives the notional schedule from the coupons and adds one repayment
    // per notional step: redemption i (per 100, the last entry repeated,
    // 100 when none is given) of the step's drop, an AmortizingPayment for
    // intermediate steps and a Redemption for the last. Each follows the
    // coupons paying on its date. "no coupons provided" without coupons.
    // Nothing changes when the call fails. The bond constructors call it
    // once; the repayments of an earlier call stay among the cash flows.
    void add_redemptions_to_cashflows(const std::vector<Real>& redemptions);

    // The evaluation date advanced by the settlement days in business days
    // (Following), floored at the issue date: "no evaluation date set: a
    // bond needs a settlement date" without an evaluation date.
    [[nodiscard]] Date settlement_date() const;
    // The notional in force on `date` (default: the settlement date); a
    // repayment on that date has already reduced it; 0 after the last
    // notional date. "no notional schedule provided" without a schedule.
    [[nodiscard]] Real notional(std::optional<Date> date = std::nullopt) const;
    // The stored maturity, else the latest date of the flows ("empty leg").
    [[nodiscard]] Date maturity_date() const;
    // Interest accrued at `date` (default: the settlement date) per 100 of
    // the notional then in force; 0 at zero notional. "accrued amount must be
    // finite".
    [[nodiscard]] Real accrued_amount(std::optional<Date> date = std::nullopt) const;
    // The date of the first flow still to come at `date` (default: the
    // settlement date; flows paid on it count as paid); none after the last.
    [[nodiscard]] std::optional<Date> next_cash_flow_date(std::optional<Date> date = std::nullopt) const;

    // The engine's settlement value: "settlement value not provided".
    [[nodiscard]] Real settlement_value() const;
    // Settlement value per 100 of the notional at the settlement date; 0
    // without calculating when that notional is 0.
    [[nodiscard]] Real dirty_price() const;
    // dirty_price() less the accrued amount at the settlement date.
    [[nodiscard]] Real clean_price() const;

    // Every flow has occurred at the evaluation date (a bond without flows
    // is expired); fails as has_occurred does without an evaluation date.
    [[nodiscard]] bool is_expired() const override;

    // Marks the bond for recalculation on its next use, as a notification
    // from an input would (observers are told unless the bond is frozen):
    // for inputs that notify nobody, such as the Settings flags.
    void update() const;

    [[nodiscard]] std::uint32_t settlement_days() const noexcept { return settlement_days_; }
    [[nodiscard]] const Calendar& calendar() const noexcept { return calendar_; }
    [[nodiscard]] std::optional<Date> issue_date() const noexcept { return issue_date_; }
    [[nodiscard]] const Leg& cashflows() const noexcept { return cashflows_; }
    [[nodiscard]] const Leg& redemptions() const noexcept { return redemptions_; }
    // Dates at which the notional changes, the first one null.
    [[nodiscard]] const std::vector<Date>& notional_schedule() const noexcept { return notional_schedule_; }
    // The notional in force up to the matching schedule date; the last is 0.
    [[nodiscard]] const std::vector<Real>& notionals() const noexcept { return notionals_; }
    [[nodiscard]] const std::shared_ptr<Settings>& settings() const noexcept { return settings_; }

protected:
    // The instrument's zero state with a settlement value of 0.
    void setup_expired() const override;
    // "wrong argument type" unless the record is exactly BondArguments.
    void setup_arguments(Arguments& arguments) const override;
    // "wrong result type" unless the record is exactly BondResults.
    void fetch_results(const Results& results) const override;

private:
    friend class FixedRateBond;
    friend class FloatingRateBond;
    friend struct ZeroCouponBond;

    mutable std::optional<Real> settlement_value_;
    std::vector<Date> notional_schedule_;
    std::vector<Real> notionals_;
    Leg cashflows_;
    Leg redemptions_;
    std::optional<Date> maturity_date_;
    std::optional<Date> issue_date_;
    std::shared_ptr<Settings> settings_;
    Calendar calendar_;
    std::uint32_t settlement_days_;
};

}  // namespace orvane
