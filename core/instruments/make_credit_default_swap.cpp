/*
 * Collects the terms of a credit default swap and turns them into a finished instrument. Each
 * creator stores one of three maturity quotations in a variant, the chained setters overwrite
 * members in place without checking them, and build() does the deriving. It resolves the trade
 * date first, because the upfront date, the default protection start and a tenor's maturity hang
 * on it, then picks or generates the premium schedule and passes everything to
 * CreditDefaultSwap::build. As build() is const and copies what it uses, one builder can produce
 * several contracts.
 */
#include "core/instruments/make_credit_default_swap.hpp"

#include <utility>

#include "core/error.hpp"
#include "core/instruments/cds_maturity.hpp"
#include "core/settings.hpp"
#include "core/time/calendars/weekends_only.hpp"
#include "core/time/daycounters/actual360.hpp"
#include "core/time/time_unit.hpp"
#include "support/assert.hpp"
#include "support/fatal.hpp"

namespace orvane {

namespace {

// Runs the date steps of the build. A term date, trade date or tenor taken
// from the caller can make schedule generation or date arithmetic fail
// (a termination not after the start, a date past 2199): that is an error
// of the build, reported with the same text, not a broken invariant.
template <class F>
decltype(auto) make_cds_dated(F&& steps) {
    // Only FatalError is translated here. An exception of another type passes through with its own
    // message.
    try {
        return std::forward<F>(steps)();
    } catch (const FatalError& e) {
        ORV_FAIL("{}", e.text());
    }
}

}  // namespace

// The quotation and the settings are moved into the members, so the null check in the body has to
// read settings_, as the parameter is already empty by then. The claim stays null unless
// with_claim sets it.
MakeCreditDefaultSwap::MakeCreditDefaultSwap(Quotation quotation, std::shared_ptr<Settings> settings,
                                             Real running_spread)
    : quotation_(std::move(quotation)),
      running_spread_(running_spread),
      settings_(std::move(settings)),
      coupon_tenor_(3, TimeUnit::Months),
      day_counter_(Actual360::make()),
      last_period_day_counter_(Actual360::with_last_day(true)) {
    ORV_ASSERT(settings_ != nullptr, "MakeCreditDefaultSwap needs a Settings object");
}

// The constructor is private, so the three creators below all come through here. The type of the
// first argument selects the variant alternative, and with it the branch build() takes. Note that
// this function takes the settings before the spread, while the other creators take them after it.
MakeCreditDefaultSwap MakeCreditDefaultSwap::with_quotation(Quotation quotation, std::shared_ptr<Settings> settings,
                                                            Real running_spread) {
    return MakeCreditDefaultSwap(std::move(quotation), std::move(settings), running_spread);
}

MakeCreditDefaultSwap MakeCreditDefaultSwap::from_term_date(Date term_date, Real running_spread,
                                                            std::shared_ptr<Settings> settings) {
    return with_quotation(term_date, std::move(settings), running_spread);
}

MakeCreditDefaultSwap MakeCreditDefaultSwap::from_tenor(const Period& tenor, Real running_spread,
                                                        std::shared_ptr<Settings> settings) {
    return with_quotation(tenor, std::move(settings), running_spread);
}

MakeCreditDefaultSwap MakeCreditDefaultSwap::from_schedule(const Schedule& schedule, Real running_spread,
                                                           std::shared_ptr<Settings> settings) {
    return with_quotation(schedule, std::move(settings), running_spread);
}

MakeCreditDefaultSwap& MakeCreditDefaultSwap::with_protection_start(Date d) {
    protection_start_ = d;
    return *this;
}
MakeCreditDefaultSwap& MakeCreditDefaultSwap::with_upfront_date(Date d) {
    upfront_date_ = d;
    return *this;
}
MakeCreditDefaultSwap& MakeCreditDefaultSwap::with_trade_date(Date d) {
    trade_date_ = d;
    return *this;
}
MakeCreditDefaultSwap& MakeCreditDefaultSwap::with_coupon_tenor(const Period& tenor) {
    coupon_tenor_ = tenor;
    return *this;
}
MakeCreditDefaultSwap& MakeCreditDefaultSwap::with_day_counter(const DayCounter& day_counter) {
    day_counter_ = day_counter;
    return *this;
}
MakeCreditDefaultSwap& MakeCreditDefaultSwap::with_last_period_day_counter(const DayCounter& day_counter) {
    last_period_day_counter_ = day_counter;
    return *this;
}
MakeCreditDefaultSwap& MakeCreditDefaultSwap::with_nominal(Real nominal) {
    nominal_ = nominal;
    return *this;
}
MakeCreditDefaultSwap& MakeCreditDefaultSwap::with_upfront_rate(Real upfront_rate) {
    upfront_rate_ = upfront_rate;
    return *this;
}
MakeCreditDefaultSwap& MakeCreditDefaultSwap::with_claim(std::shared_ptr<const Claim> claim) {
    claim_ = std::move(claim);
    return *this;
}
// The day count places the upfront date only when with_upfront_date was not used, but it is handed
// to the contract's terms in both cases.
MakeCreditDefaultSwap& MakeCreditDefaultSwap::with_cash_settlement_days(std::int32_t days) {
    cash_settlement_days_ = days;
    return *this;
}
MakeCreditDefaultSwap& MakeCreditDefaultSwap::with_side(ProtectionSide side) {
    side_ = side;
    return *this;
}
MakeCreditDefaultSwap& MakeCreditDefaultSwap::with_settles_accrual(bool flag) {
    settles_accrual_ = flag;
    return *this;
}
MakeCreditDefaultSwap& MakeCreditDefaultSwap::with_pays_at_default_time(bool flag) {
    pays_at_default_time_ = flag;
    return *this;
}
MakeCreditDefaultSwap& MakeCreditDefaultSwap::with_rebates_accrual(bool flag) {
    rebates_accrual_ = flag;
    return *this;
}
MakeCreditDefaultSwap& MakeCreditDefaultSwap::with_payment_convention(BusinessDayConvention convention) {
    payment_convention_ = convention;
    return *this;
}
// Besides generating the schedule, the rule decides the default protection start and whether a
// tenor goes through cds_maturity. Changing it can therefore move both ends of the contract.
MakeCreditDefaultSwap& MakeCreditDefaultSwap::with_rule(DateGeneration rule) {
    rule_ = rule;
    return *this;
}

// The evaluation date is read on each call and not stored, so a builder without an explicit trade
// date follows later changes to its Settings.
std::shared_ptr<CreditDefaultSwap> MakeCreditDefaultSwap::build() const {
    std::optional<Date> trade_date = trade_date_;
    if (!trade_date) trade_date = settings_->evaluation_date();
    ORV_REQUIRE(trade_date.has_value(),
                "no evaluation date set: MakeCreditDefaultSwap needs one to derive the trade date");

    const Calendar weekends_only = WeekendsOnly::make();
    return make_cds_dated([&] {
        // Only weekends are skipped, not holidays. With the default three days, a trade on
        // Thursday counts Friday, Monday and Tuesday, and settles on Tuesday.
        const Date upfront_date =
            upfront_date_ ? *upfront_date_
                          : weekends_only.advance(*trade_date, cash_settlement_days_, TimeUnit::Days,
                                                  BusinessDayConvention::Following, false);

        // OldCDS is left out on purpose of this flag's two uses: its protection starts the day
        // after the trade, as for the non-CDS rules, yet its tenors still need cds_maturity and
        // are tested for separately below.
        const bool cds_rule = rule_ == DateGeneration::CDS || rule_ == DateGeneration::CDS2015;
        const Schedule* given_schedule = std::get_if<Schedule>(&quotation_);
        Date protection_start;
        // An explicit date wins over the start of a given schedule, which wins over the rule's
        // default. For a trade on the 10th that default is the 10th under CDS or CDS2015 and the
        // 11th under the other rules.
        if (protection_start_) {
            protection_start = *protection_start_;
        } else if (given_schedule != nullptr) {
            protection_start = given_schedule->start_date();
        } else {
            protection_start = cds_rule ? *trade_date : *trade_date + 1;
        }

        // The payment convention also rolls the schedule's dates, while the termination date is
        // left unadjusted and no end-of-month rule applies.
        const auto premium_schedule = [&](Date termination) {
            return Schedule(protection_start, termination, coupon_tenor_, weekends_only, payment_convention_,
                            BusinessDayConvention::Unadjusted, rule_, false);
        };
        // Called on the spot so that the schedule can be const although it has several sources. A
        // given schedule is used as it is: the coupon tenor and the rule do not reshape it, even
        // when the protection start was overridden.
        const Schedule schedule = [&]() -> Schedule {
            if (given_schedule != nullptr) return *given_schedule;
            if (const Date* term_date = std::get_if<Date>(&quotation_)) return premium_schedule(*term_date);
            const Period& tenor = std::get<Period>(quotation_);
            // Under the non-CDS rules the tenor is simply added to the trade date: five years from
            // 15 May is 15 May five years later. The CDS rules let cds_maturity choose the date.
            if (!cds_rule && rule_ != DateGeneration::OldCDS) return premium_schedule(*trade_date + tenor);
            const std::optional<Date> maturity = cds_maturity(*trade_date, tenor, rule_);
            ORV_REQUIRE(maturity.has_value(), "a {} CDS2015 contract traded on {} has already matured", tenor,
                        *trade_date);
            return premium_schedule(*maturity);
        }();

        // These are the resolved dates, not the optional members, so the contract sees the same
        // trade date and protection start that shaped its schedule.
        CdsTerms terms;
        terms.protection_start = protection_start;
        terms.upfront_date = upfront_date;
        terms.trade_date = *trade_date;
        terms.claim = claim_;
        terms.last_period_day_counter = last_period_day_counter_;
        terms.cash_settlement_days = cash_settlement_days_;
        terms.settles_accrual = settles_accrual_;
        terms.pays_at_default_time = pays_at_default_time_;
        terms.rebates_accrual = rebates_accrual_;
        return CreditDefaultSwap::build(side_, upfront_rate_, schedule, payment_convention_, day_counter_, terms,
                                        nominal_, running_spread_, settings_);
    });
}

}  // namespace orvane
