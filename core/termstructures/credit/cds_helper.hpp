// The CDS bootstrap helpers of default-probability curves: SpreadCdsHelper
// quotes the running spread of a standard CDS, UpfrontCdsHelper its upfront
// at a fixed running spread. Each reprices a contract of its own (notional
// 100, protection bought) on the curve being bootstrapped, through the
// mid-point or the ISDA engine, and reports its fair spread or fair upfront.
//
// The helpers follow the evaluation date of their Settings: when it moves
// they rebuild their schedule and contract, or keep the error and report it
// from implied_quote until a later move succeeds. The contract and its
// engine are built once per curve link or evaluation-date change; each
// implied_quote recalculates the same contract on the curve's current nodes.
// The helper reaches the curve only through a weakly linked handle of its
// own, and observes its quote, the discount curve and the evaluation date.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <optional>

#include "core/error.hpp"
#include "core/instruments/credit_default_swap.hpp"
#include "core/patterns/handle.hpp"
#include "core/quotes/quote.hpp"
#include "core/termstructures/bootstrap_helper.hpp"
#include "core/termstructures/credit/default_probability_helper.hpp"
#include "core/termstructures/credit/default_probability_term_structure.hpp"
#include "core/termstructures/yield/yield_term_structure.hpp"
#include "core/time/business_day_convention.hpp"
#include "core/time/calendar.hpp"
#include "core/time/date.hpp"
#include "core/time/date_generation.hpp"
#include "core/time/day_counter.hpp"
#include "core/time/frequency.hpp"
#include "core/time/period.hpp"
#include "core/time/schedule.hpp"
#include "core/types.hpp"

namespace orvane {

class Settings;

// The optional terms of a CDS helper's contract.
struct CdsHelperTerms {
    // The schedule's start (and the reference of the maturity roll); none:
    // the protection start.
    std::optional<Date> start_date;
    std::optional<DayCounter> last_period_day_counter;
    PricingModel model = PricingModel::Midpoint;
    bool settles_accrual = true;
    bool pays_at_default_time = true;
    bool rebates_accrual = true;
};

// What the spread and upfront helpers share: the contract's conventions,
// the dates that follow the evaluation date, and the contract with its
// engine (or the error that stands in for it).
class CdsHelperBase : public DefaultProbabilityHelper, public RelativeDateRateHelper {
public:
    [[nodiscard]] const DefaultProbabilityHelperBase& base() const override { return base_; }
    // What else tells it from a helper of the same description: its
    // conventions and recovery rate.
    [[nodiscard]] std::vector<HelperDetail> details() const override;
    // Links the curve weakly, relinks the helper's credit handle to it and
    // rebuilds the contract and its engine (nothing to rebuild when the
    // contract already prices on that curve).
    void set_term_structure(const std::shared_ptr<DefaultProbabilityTermStructure>& curve) const override;
    // The evaluation-date step: new dates, then a new contract; a failure is
    // kept and reported by implied_quote until a later step succeeds.
    void initialize_dates() override;

    [[nodiscard]] const Period& tenor() const noexcept { return tenor_; }
    [[nodiscard]] std::int32_t settlement_days() const noexcept { return settlement_days_; }
    [[nodiscard]] const Calendar& calendar() const noexcept { return calendar_; }
    [[nodiscard]] Frequency frequency() const noexcept { return frequency_; }
    [[nodiscard]] BusinessDayConvention payment_convention() const noexcept { return payment_convention_; }
    [[nodiscard]] DateGeneration rule() const noexcept { return rule_; }
    [[nodiscard]] const DayCounter& day_counter() const noexcept { return day_counter_; }
    [[nodiscard]] Real recovery_rate() const noexcept { return recovery_rate_; }
    [[nodiscard]] const Handle<YieldTermStructure>& discount_curve() const noexcept { return discount_; }
    [[nodiscard]] const std::shared_ptr<Settings>& settings() const noexcept { return settings_; }
    [[nodiscard]] const CdsHelperTerms& terms() const noexcept { return terms_; }
    [[nodiscard]] PricingModel model() const noexcept { return terms_.model; }
    // The helper's own handle on the curve being bootstrapped; empty until
    // a curve is set.
    [[nodiscard]] const RelinkableHandle<DefaultProbabilityTermStructure>& probability() const noexcept {
        return probability_;
    }
    // The schedule and protection start of the last successful dating.
    [[nodiscard]] const Schedule& schedule() const noexcept { return schedule_; }
    [[nodiscard]] Date protection_start() const noexcept { return protection_start_; }
    // The helper's contract, or the error that stands in for it ("the
    // helper's credit default swap is built when the bootstrapping curve is
    // set" until then).
    [[nodiscard]] std::shared_ptr<CreditDefaultSwap> contract() const;

protected:
    // Builds the relative-date base on the quote and the settings (`relink`
    // re-dates the helper: its SelfLink's relink), observes the discount
    // handle. The concrete helper dates itself next
    // (compute_dates), which fails its construction on error.
    CdsHelperBase(Handle<Quote> quote, const Period& tenor, std::int32_t settlement_days, Calendar calendar,
                  Frequency frequency, BusinessDayConvention payment_convention, DateGeneration rule,
                  Real recovery_rate, DayCounter day_counter, Handle<YieldTermStructure> discount,
                  std::shared_ptr<Settings> settings, CdsHelperTerms terms, std::function<void()> relink);

    // Protection start, schedule, earliest and latest dates from the
    // evaluation date; nothing changes on failure. Date steps leaving
    // 1901-2199 fail with the date range message.
    virtual void compute_dates();
    // The helper's contract on the current dates, without its engine.
    [[nodiscard]] virtual std::shared_ptr<CreditDefaultSwap> build_contract() const = 0;
    // The contract with its engine installed, or the stored error.
    void reset_engine() const;
    // The contract to price now: the stored error is thrown; a linked curve
    // is brought up to date first, so that its bootstrap (which asks this
    // helper too) does not run inside the contract's calculation, and a
    // refused curve's refusal is thrown.
    [[nodiscard]] std::shared_ptr<CreditDefaultSwap> contract_to_price() const;

    // The evaluation date the dates were computed for, and the terms shared
    // by both contracts.
    [[nodiscard]] Date evaluation_date() const noexcept { return evaluation_date_; }
    [[nodiscard]] CdsTerms contract_terms() const;

private:
    DefaultProbabilityHelperBase base_;
    Period tenor_;
    std::int32_t settlement_days_;
    Calendar calendar_;
    Frequency frequency_;
    BusinessDayConvention payment_convention_;
    DateGeneration rule_;
    Real recovery_rate_;
    DayCounter day_counter_;
    Handle<YieldTermStructure> discount_;
    std::shared_ptr<Settings> settings_;
    CdsHelperTerms terms_;
    RelinkableHandle<DefaultProbabilityTermStructure> probability_;

    Date evaluation_date_;
    Date protection_start_;
    Schedule schedule_;
    // The failure of the last dating, until a dating succeeds.
    std::optional<CoreError> dates_error_;
    mutable std::shared_ptr<CreditDefaultSwap> contract_;
    mutable std::optional<CoreError> contract_error_;
};

class SpreadCdsHelper final : public CdsHelperBase {
    struct Key {
        explicit Key() = default;
    };

public:
    // Default terms: the mid-point model, the three flags set, no start
    // date, no last-period day counter.
    [[nodiscard]] static std::shared_ptr<SpreadCdsHelper> make(
        Handle<Quote> spread, const Period& tenor, std::int32_t settlement_days, Calendar calendar,
        Frequency frequency, BusinessDayConvention payment_convention, DateGeneration rule, Real recovery_rate,
        DayCounter day_counter, Handle<YieldTermStructure> discount, std::shared_ptr<Settings> settings);
    // Fails with "a relative-date helper always tracks an evaluation date",
    // "the CDS2015 contract quoted at a zero tenor on {} has already
    // matured", the errors of cds_maturity and the date range message.
    [[nodiscard]] static std::shared_ptr<SpreadCdsHelper> with_terms(
        Handle<Quote> spread, const Period& tenor, std::int32_t settlement_days, Calendar calendar,
        Frequency frequency, BusinessDayConvention payment_convention, DateGeneration rule, Real recovery_rate,
        DayCounter day_counter, Handle<YieldTermStructure> discount, std::shared_ptr<Settings> settings,
        CdsHelperTerms terms);

    SpreadCdsHelper(Key, Handle<Quote> spread, const Period& tenor, std::int32_t settlement_days, Calendar calendar,
                    Frequency frequency, BusinessDayConvention payment_convention, DateGeneration rule,
                    Real recovery_rate, DayCounter day_counter, Handle<YieldTermStructure> discount,
                    std::shared_ptr<Settings> settings, CdsHelperTerms terms,
                    const SelfLink<SpreadCdsHelper>& self);

    // The fair spread of the contract recalculated on the linked curve;
    // "fair spread not available" when the engine gives none.
    [[nodiscard]] Real implied_quote() const override;
    // What the helper is, as bootstrap messages name it.
    [[nodiscard]] std::string description() const override;

private:
    [[nodiscard]] std::shared_ptr<CreditDefaultSwap> build_contract() const override;
};

class UpfrontCdsHelper final : public CdsHelperBase {
    struct Key {
        explicit Key() = default;
    };

public:
    // The upfront is settled `upfront_settlement_days` business days of the
    // helper's calendar after the evaluation date. Fails as
    // SpreadCdsHelper::with_terms does.
    [[nodiscard]] static std::shared_ptr<UpfrontCdsHelper> with_terms(
        Handle<Quote> upfront, const Period& tenor, std::int32_t settlement_days, Calendar calendar,
        Frequency frequency, BusinessDayConvention payment_convention, DateGeneration rule, Real recovery_rate,
        Real running_spread, DayCounter day_counter, Handle<YieldTermStructure> discount, CdsHelperTerms terms,
        std::uint32_t upfront_settlement_days, std::shared_ptr<Settings> settings);

    UpfrontCdsHelper(Key, Handle<Quote> upfront, const Period& tenor, std::int32_t settlement_days, Calendar calendar,
                     Frequency frequency, BusinessDayConvention payment_convention, DateGeneration rule,
                     Real recovery_rate, Real running_spread, DayCounter day_counter,
                     Handle<YieldTermStructure> discount, CdsHelperTerms terms,
                     std::uint32_t upfront_settlement_days, std::shared_ptr<Settings> settings,
                     const SelfLink<UpfrontCdsHelper>& self);

    // The fair upfront of the contract recalculated on the linked curve,
    // with the settings' include-today's-cash-flows flag set for the
    // calculation and restored afterwards, whatever happens; "fair upfront
    // not available" when the engine gives none.
    [[nodiscard]] Real implied_quote() const override;
    // What the helper is, as bootstrap messages name it.
    [[nodiscard]] std::string description() const override;
    // What else tells it from a helper of the same description.
    [[nodiscard]] std::vector<HelperDetail> details() const override;

    [[nodiscard]] Real running_spread() const noexcept { return running_spread_; }
    [[nodiscard]] std::uint32_t upfront_settlement_days() const noexcept { return upfront_settlement_days_; }
    [[nodiscard]] Date upfront_date() const noexcept { return upfront_date_; }

private:
    void compute_dates() override;
    [[nodiscard]] std::shared_ptr<CreditDefaultSwap> build_contract() const override;

    Real running_spread_;
    std::uint32_t upfront_settlement_days_;
    Date upfront_date_;
};

}  // namespace orvane
