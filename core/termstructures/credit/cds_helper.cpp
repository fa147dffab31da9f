/*
 * Prices a credit default swap of the helper's own on the curve being bootstrapped and returns its
 * fair spread or fair upfront as the implied quote. Control runs in two stages: compute_dates
 * turns the evaluation date into a schedule and the earliest and latest dates, then reset_engine
 * builds the contract on those dates and installs an engine reading the helper's credit handle.
 * The factories run the first stage only; set_term_structure runs the second, and initialize_dates
 * repeats both. In those later steps a CoreError is stored rather than thrown, and contract()
 * throws it when a price is asked for.
 */
#include "core/termstructures/credit/cds_helper.hpp"

#include <cstdint>
#include <tuple>
#include <utility>

#include "core/instruments/cds_maturity.hpp"
#include "core/pricingengines/credit/isda_cds_engine.hpp"
#include "core/pricingengines/credit/mid_point_cds_engine.hpp"
#include "core/settings.hpp"
#include "core/time/checked_date.hpp"
#include "core/time/time_unit.hpp"
#include "support/assert.hpp"
#include "support/fatal.hpp"

namespace orvane {

namespace {

// Notional and running spread of the spread helper's contract, upfront of
// the upfront helper's.
constexpr Real CDS_HELPER_NOTIONAL = 100.0;
constexpr Real CDS_HELPER_SPREAD = 0.01;
// The market quote never enters the contract: implied_quote reads a fair value back, so a moved
// quote needs no new contract.
constexpr Real CDS_HELPER_UPFRONT = 0.01;
// Goes into both kinds of contract through contract_terms, whatever settlement_days the helper was
// given; that number shifts the protection start instead.
constexpr std::int32_t CDS_HELPER_CASH_SETTLEMENT_DAYS = 3;

// Returned as a value, not thrown, so that the constructor can store it in contract_error_ and
// contract() has something to throw before the first build.
CoreError cds_helper_not_built() {
    return ORV_ERROR(
        "the helper's credit default swap is built when the bootstrapping curve is set: a curve bootstraps, and "
        "sets its helpers, at its first read (its nodes, a probability or a rate), not at its construction");
}

// Runs the date steps of `steps`. The steps that user input can push out
// of the supported range are checked; anything left (a calendar roll past
// 2199, a schedule that cannot be generated) becomes a CoreError with the
// same text, so that no evaluation date or tenor reaches a fatal assertion.
template <class F>
decltype(auto) cds_helper_dated(F&& steps) {
    try {
        return std::forward<F>(steps)();
    } catch (const FatalError& e) {
        // The text is passed as an argument, not as the format string, so braces inside it are not
        // read as placeholders.
        ORV_FAIL("{}", e.text());
    }
}

// Sets the settings' include-today's-cash-flows flag for a scope, restoring
// the previous value on every exit.
class IncludeTodaysCashFlows {
public:
    // The old value is read in the initializer list, before the body overwrites it.
    explicit IncludeTodaysCashFlows(Settings& settings)
        : settings_(settings), previous_(settings.include_todays_cash_flows()) {
        settings_.set_include_todays_cash_flows(true);
    }
    ~IncludeTodaysCashFlows() { settings_.set_include_todays_cash_flows(previous_); }
    // A copy would restore the flag a second time, possibly over a newer value.
    IncludeTodaysCashFlows(const IncludeTodaysCashFlows&) = delete;
    IncludeTodaysCashFlows& operator=(const IncludeTodaysCashFlows&) = delete;

private:
    // A reference, so the Settings object must outlive the guard.
    Settings& settings_;
    // Optional because the flag may be unset, and that state has to come back as unset rather than
    // as false.
    std::optional<bool> previous_;
};

// A discount curve moving on its own Settings would roll on another date
// than the helper's contract.
void require_discount_settings(const Handle<YieldTermStructure>& discount, const std::shared_ptr<Settings>& settings) {
    ORV_REQUIRE(share_settings(followed_settings(discount), settings), "helper and discount curve must share settings");
}

}  // namespace

// ---- CdsHelperBase ---------------------------------------------------------------

CdsHelperBase::CdsHelperBase(Handle<Quote> quote, const Period& tenor, std::int32_t settlement_days,
                             Calendar calendar, Frequency frequency, BusinessDayConvention payment_convention,
                             DateGeneration rule, Real recovery_rate, DayCounter day_counter,
                             Handle<YieldTermStructure> discount, std::shared_ptr<Settings> settings,
                             CdsHelperTerms terms, std::function<void()> relink)
    : base_(DefaultProbabilityHelperBase::new_relative(std::move(quote), settings, true, std::move(relink))),
      tenor_(tenor),
      settlement_days_(settlement_days),
      calendar_(std::move(calendar)),
      frequency_(frequency),
      payment_convention_(payment_convention),
      rule_(rule),
      recovery_rate_(recovery_rate),
      day_counter_(std::move(day_counter)),
      discount_(std::move(discount)),
      settings_(std::move(settings)),
      terms_(std::move(terms)),
      schedule_(Schedule::from_dates({})),
      contract_error_(cds_helper_not_built()) {
    // The member is tested because the parameter has been moved from by now. base_ is initialized
    // first and takes its own copy of the pointer before that move.
    ORV_ASSERT(settings_ != nullptr, "a CDS helper needs a Settings object");
    // A change of the discount curve reaches the curves bootstrapped on this helper.
    discount_.register_observer(base_.forwarder());
}

// Works on locals until every date step has succeeded, then writes the members together, so a
// throw leaves the previous dates whole. Three cases arise. CDS and CDS2015 take the start as it
// is and a rolled maturity; OldCDS takes an adjusted start and a rolled maturity; the other rules
// take an adjusted start and a maturity found by adding the tenor.
void CdsHelperBase::compute_dates() {
    const std::optional<Date> today = base_.relative_state()->borrow()->evaluation_date;
    ORV_REQUIRE(today.has_value(), "a relative-date helper always tracks an evaluation date");
    // Plain calendar days with no roll: Friday 7 March 2025 plus 1 is Saturday 8 March. The stored
    // protection start keeps that date even when the schedule's start is adjusted below.
    const Date protection_start = checked_add_days(*today, settlement_days_);

    const auto [schedule, earliest, latest] = cds_helper_dated([&] {
        const bool cds_rule = rule_ == DateGeneration::CDS || rule_ == DateGeneration::CDS2015;
        Date start = terms_.start_date.value_or(protection_start);
        if (!cds_rule) start = calendar_.adjust(start, payment_convention_);

        Date maturity;
        if (cds_rule || rule_ == DateGeneration::OldCDS) {
            // The roll is looked up from the evaluation date itself, not from the protection
            // start, unless the terms give a start date.
            const Date reference = terms_.start_date.value_or(*today);
            const std::optional<Date> rolled = cds_maturity(reference, tenor_, rule_);
            ORV_REQUIRE(rolled.has_value(), "the CDS2015 contract quoted at a zero tenor on {} has already matured",
                        reference);
            maturity = *rolled;
        } else {
            // Counted from the unadjusted date. With no start date, 1 settlement day and a 5-year
            // tenor, Friday 7 March 2025 gives 8 March 2030, although the start may have been
            // rolled to Monday 10 March.
            maturity = checked_add(checked_add_days(terms_.start_date.value_or(*today), settlement_days_), tenor_);
        }

        Schedule generated(start, maturity, Period(frequency_), calendar_, payment_convention_,
                           BusinessDayConvention::Unadjusted, rule_, false);
        // Read back from the schedule rather than taken from start, so the earliest date is the
        // one the generation rule settled on.
        const Date first = generated.start_date();
        // The schedule leaves its end date unadjusted, so the roll is done here. With a Following
        // convention and a weekend-only calendar, an end on Saturday 20 December 2025 gives Monday
        // 22 December, and the ISDA model then makes it 23 December.
        Date last = calendar_.adjust(generated.end_date(), payment_convention_);
        // The ISDA engine protects up to the end of the last accrual day.
        if (terms_.model == PricingModel::Isda) last = checked_add_days(last, 1);
        // The schedule is moved out last, after both of its end dates have been read.
        return std::tuple<Schedule, Date, Date>(std::move(generated), first, last);
    });

    // Kept for contract_terms, which uses it as the trade date, and for
    // UpfrontCdsHelper::compute_dates, which counts the upfront settlement from it.
    evaluation_date_ = *today;
    protection_start_ = protection_start;
    schedule_ = schedule;
    base_.set_earliest_date(earliest);
    base_.set_latest_date(latest);
}

// The call to compute_dates is virtual, so an upfront helper also renews its upfront date here. A
// CoreError ends in the stored errors instead of reaching the caller.
void CdsHelperBase::initialize_dates() {
    try {
        compute_dates();
        // Must be cleared before reset_engine runs, which refuses to build while a dating error is
        // held.
        dates_error_.reset();
    } catch (const CoreError& e) {
        // Kept apart from contract_error_ so that linking a curve later cannot build a contract on
        // dates that failed. It also covers the case where the base dates succeeded and only the
        // upfront date did not.
        dates_error_ = e;
        contract_.reset();
        contract_error_ = e;
        return;
    }
    // Outside the try block because reset_engine stores its own build errors.
    reset_engine();
}

// Leaves upfront_date untouched; UpfrontCdsHelper::build_contract fills it in on its own copy.
CdsTerms CdsHelperBase::contract_terms() const {
    CdsTerms terms;
    terms.protection_start = protection_start_;
    // The date of the last dating, not a fresh read of the settings, so that trade date and
    // schedule belong together.
    terms.trade_date = evaluation_date_;
    terms.cash_settlement_days = CDS_HELPER_CASH_SETTLEMENT_DAYS;
    terms.last_period_day_counter = terms_.last_period_day_counter;
    terms.settles_accrual = terms_.settles_accrual;
    terms.pays_at_default_time = terms_.pays_at_default_time;
    terms.rebates_accrual = terms_.rebates_accrual;
    return terms;
}

// Leaves either a contract with its engine or an error, not both. It is const because the const
// set_term_structure calls it, and it writes only the mutable contract_ and contract_error_.
void CdsHelperBase::reset_engine() const {
    // Stale dates would price a contract that no longer exists.
    if (dates_error_) {
        contract_.reset();
        contract_error_ = *dates_error_;
        return;
    }
    try {
        // Built in a local and published only once the engine is installed, so a failure part way
        // cannot expose a contract without an engine.
        std::shared_ptr<CreditDefaultSwap> contract = cds_helper_dated([&] { return build_contract(); });
        std::shared_ptr<PricingEngine> engine;
        if (terms_.model == PricingModel::Isda) {
            auto isda = IsdaCdsEngine::make(probability_, discount_, false, settings_, recovery_rate_);
            // These choices are made through the concrete type, before the pointer is narrowed to
            // PricingEngine.
            isda->set_numerical_fix(NumericalFix::Taylor);
            isda->set_accrual_bias(AccrualBias::HalfDayBias);
            isda->set_forwards_in_coupon_period(ForwardsInCouponPeriod::Piecewise);
            engine = std::move(isda);
        } else {
            engine = MidPointCdsEngine::make(probability_, discount_, std::nullopt, settings_, recovery_rate_);
        }
        contract->set_pricing_engine(std::move(engine));
        contract_ = std::move(contract);
        contract_error_.reset();
    } catch (const CoreError& e) {
        contract_.reset();
        contract_error_ = e;
    }
}

// The weak link means the helper does not keep the curve alive. When the curve is unchanged but
// the last build failed, contract_ is null and the build is tried again.
void CdsHelperBase::set_term_structure(const std::shared_ptr<DefaultProbabilityTermStructure>& curve) const {
    // Has to be worked out before the relink below, after which the comparison would always hold.
    // The emptiness test comes first so that only a linked handle is followed.
    const bool same_curve = !probability_.is_empty() && probability_.current_link() == curve;
    base_.set_term_structure(curve);
    // Each bootstrap run links its curve again: keep a contract already on it.
    if (same_curve && contract_) return;
    // Relinked before the rebuild, because reset_engine hands this handle to the new engine.
    probability_.link_to_weak(curve);
    reset_engine();
}

// Throws a copy and keeps the original, so each call fails the same way until a rebuild succeeds.
std::shared_ptr<CreditDefaultSwap> CdsHelperBase::contract() const {
    if (contract_error_) throw *contract_error_;
    return contract_;
}

std::shared_ptr<CreditDefaultSwap> CdsHelperBase::contract_to_price() const {
    // Comes first so that a stored error is thrown without starting the curve's bootstrap.
    std::shared_ptr<CreditDefaultSwap> contract = this->contract();
    // a survival probability, not max_date(): that one swallows a refusal,
    // which the contract's engine would then meet by running the bootstrap
    // again inside its own calculation
    if (!probability_.is_empty()) (void)probability_.current_link()->survival_probability(0.0, true);
    return contract;
}

// ---- SpreadCdsHelper --------------------------------------------------------------

std::shared_ptr<SpreadCdsHelper> SpreadCdsHelper::make(Handle<Quote> spread, const Period& tenor,
                                                       std::int32_t settlement_days, Calendar calendar,
                                                       Frequency frequency, BusinessDayConvention payment_convention,
                                                       DateGeneration rule, Real recovery_rate,
                                                       DayCounter day_counter, Handle<YieldTermStructure> discount,
                                                       std::shared_ptr<Settings> settings) {
    return with_terms(std::move(spread), tenor, settlement_days, std::move(calendar), frequency, payment_convention,
                      rule, recovery_rate, std::move(day_counter), std::move(discount), std::move(settings),
                      CdsHelperTerms());
}

std::shared_ptr<SpreadCdsHelper> SpreadCdsHelper::with_terms(
    Handle<Quote> spread, const Period& tenor, std::int32_t settlement_days, Calendar calendar, Frequency frequency,
    BusinessDayConvention payment_convention, DateGeneration rule, Real recovery_rate, DayCounter day_counter,
    Handle<YieldTermStructure> discount, std::shared_ptr<Settings> settings, CdsHelperTerms terms) {
    // Checked while both parameters still hold their values; the call below moves from them.
    require_discount_settings(discount, settings);
    auto helper = make_self_linked<SpreadCdsHelper>(Key(), std::move(spread), tenor, settlement_days,
                                                     std::move(calendar), frequency, payment_convention, rule,
                                                     recovery_rate, std::move(day_counter), std::move(discount),
                                                     std::move(settings), std::move(terms));
    // Run after construction because a virtual call inside the base constructor would not reach an
    // override. Here errors propagate, unlike in initialize_dates, so a helper that cannot be
    // dated is not returned.
    helper->compute_dates();
    return helper;
}

// Key is private and its constructor explicit, so outside code cannot name it or pass empty
// braces, and creation goes through the factories. The self link supplies the callback that
// re-dates the helper.
SpreadCdsHelper::SpreadCdsHelper(Key, Handle<Quote> spread, const Period& tenor, std::int32_t settlement_days,
                                 Calendar calendar, Frequency frequency, BusinessDayConvention payment_convention,
                                 DateGeneration rule, Real recovery_rate, DayCounter day_counter,
                                 Handle<YieldTermStructure> discount, std::shared_ptr<Settings> settings,
                                 CdsHelperTerms terms, const SelfLink<SpreadCdsHelper>& self)
    : CdsHelperBase(std::move(spread), tenor, settlement_days, std::move(calendar), frequency, payment_convention,
                    rule, recovery_rate, std::move(day_counter), std::move(discount), std::move(settings),
                    std::move(terms), self.relink()) {}

std::shared_ptr<CreditDefaultSwap> SpreadCdsHelper::build_contract() const {
    return CreditDefaultSwap::build(ProtectionSide::Buyer, std::nullopt, schedule(), payment_convention(),
                                    day_counter(), contract_terms(), CDS_HELPER_NOTIONAL, CDS_HELPER_SPREAD,
                                    settings());
}

Real SpreadCdsHelper::implied_quote() const {
    const std::shared_ptr<CreditDefaultSwap> contract = contract_to_price();
    // The contract object stays the same while the curve's nodes change, so results from an
    // earlier call cannot be reused.
    contract->recalculate();
    return contract->fair_spread();
}

// ---- UpfrontCdsHelper -------------------------------------------------------------

std::shared_ptr<UpfrontCdsHelper> UpfrontCdsHelper::with_terms(
    Handle<Quote> upfront, const Period& tenor, std::int32_t settlement_days, Calendar calendar, Frequency frequency,
    BusinessDayConvention payment_convention, DateGeneration rule, Real recovery_rate, Real running_spread,
    DayCounter day_counter, Handle<YieldTermStructure> discount, CdsHelperTerms terms,
    std::uint32_t upfront_settlement_days, std::shared_ptr<Settings> settings) {
    require_discount_settings(discount, settings);
    auto helper = make_self_linked<UpfrontCdsHelper>(
        Key(), std::move(upfront), tenor, settlement_days, std::move(calendar), frequency, payment_convention, rule,
        recovery_rate, running_spread, std::move(day_counter), std::move(discount), std::move(terms),
        upfront_settlement_days, std::move(settings));
    // Dispatches to the override below, which adds the upfront date to the base dates.
    helper->compute_dates();
    return helper;
}

// The parameter order differs from SpreadCdsHelper: the terms come before the upfront settlement
// days, and the settings come last.
UpfrontCdsHelper::UpfrontCdsHelper(Key, Handle<Quote> upfront, const Period& tenor, std::int32_t settlement_days,
                                   Calendar calendar, Frequency frequency, BusinessDayConvention payment_convention,
                                   DateGeneration rule, Real recovery_rate, Real running_spread,
                                   DayCounter day_counter, Handle<YieldTermStructure> discount, CdsHelperTerms terms,
                                   std::uint32_t upfront_settlement_days, std::shared_ptr<Settings> settings,
                                   const SelfLink<UpfrontCdsHelper>& self)
    : CdsHelperBase(std::move(upfront), tenor, settlement_days, std::move(calendar), frequency, payment_convention,
                    rule, recovery_rate, std::move(day_counter), std::move(discount), std::move(settings),
                    std::move(terms), self.relink()),
      running_spread_(running_spread),
      upfront_settlement_days_(upfront_settlement_days) {}

void UpfrontCdsHelper::compute_dates() {
    // Must run first, since evaluation_date() returns what this call stores; read earlier, it
    // would give the date of the previous dating.
    CdsHelperBase::compute_dates();
    const Date today = evaluation_date();
    // More business days than the supported range has days cannot fit.
    if (upfront_settlement_days_ > static_cast<std::uint32_t>(Date::MAX_SERIAL))
        (void)checked_add_days(today, upfront_settlement_days_);
    // Counts business days, unlike the protection start: 3 days from Friday 7 March 2025 on a
    // weekend-only calendar is Wednesday 12 March.
    upfront_date_ = cds_helper_dated([&] {
        return calendar().advance(today, static_cast<std::int32_t>(upfront_settlement_days_), TimeUnit::Days,
                                  payment_convention(), false);
    });
}

// Unlike the spread helper, the running spread is the caller's, because the fair upfront depends
// on it; only the upfront amount is a fixed constant.
std::shared_ptr<CreditDefaultSwap> UpfrontCdsHelper::build_contract() const {
    CdsTerms terms = contract_terms();
    terms.upfront_date = upfront_date_;
    return CreditDefaultSwap::build(ProtectionSide::Buyer, CDS_HELPER_UPFRONT, schedule(), payment_convention(),
                                    day_counter(), terms, CDS_HELPER_NOTIONAL, running_spread_, settings());
}

Real UpfrontCdsHelper::implied_quote() const {
    const std::shared_ptr<CreditDefaultSwap> contract = contract_to_price();
    // Created after contract_to_price, so the curve is brought up to date under the caller's own
    // flag. It needs a name: an unnamed temporary would restore the flag at the end of this
    // statement, before the calculation. It lives until the fair upfront has been read.
    const IncludeTodaysCashFlows include(*settings());
    contract->recalculate();
    return contract->fair_upfront();
}

std::string SpreadCdsHelper::description() const { return fmt("{} CDS, running spread", tenor()); }

std::string UpfrontCdsHelper::description() const { return fmt("{} CDS, upfront", tenor()); }

// Neither the optional terms nor the discount curve are listed, so helpers that differ only in
// pricing model give the same details.
std::vector<HelperDetail> CdsHelperBase::details() const {
    return {{"calendar", calendar_.name()},
            {"day counter", day_counter_.name()},
            {"frequency", fmt("{}", frequency_)},
            {"convention", fmt("{}", payment_convention_)},
            {"rule", fmt("{}", rule_)},
            {"settlement days", fmt("{}", settlement_days_)},
            {"recovery rate", fmt("{}", short_form(recovery_rate_))}};
}

std::vector<HelperDetail> UpfrontCdsHelper::details() const {
    // Starts from the base list so that the shared entries keep their order and the two upfront
    // entries follow them.
    std::vector<HelperDetail> details = CdsHelperBase::details();
    details.push_back({"running spread", fmt("{}", short_form(running_spread_))});
    details.push_back({"upfront settlement days", fmt("{}", upfront_settlement_days_)});
    return details;
}

}  // namespace orvane
