/*
 * Fits the spread between two IBOR indexes by pricing a swap of one floating leg against the
 * other. One index is cloned onto the curve being built, and the other keeps its own forwarding
 * curve; a separate curve discounts both legs. rebuild derives the dates and a fresh swap from the
 * evaluation date, and commits them only when everything has succeeded. implied_quote then
 * reprices that swap on the current curve and returns the base-leg spread that brings its value to
 * zero. A failed rebuild is held in status_ and blocks quoting until a later one succeeds.
 */
#include "core/termstructures/yield/ibor_ibor_basis_swap_rate_helper.hpp"

#include <algorithm>

#include "core/cashflows/ibor_coupon.hpp"
#include "core/cashflows/ibor_leg.hpp"
#include "core/indexes/ibor_index.hpp"
#include "core/instruments/swap.hpp"
#include "core/pricingengines/swap/discounting_swap_engine.hpp"
#include "core/settings.hpp"
#include "core/time/date_generation.hpp"
#include "core/time/schedule.hpp"
#include "support/assert.hpp"
#include "support/fatal.hpp"

namespace orvane {

namespace {

// The largest day count that can still lead from one supported date to another.
constexpr std::int64_t MAX_DAY_SPAN = 109207;

// Rejects a period that could not fit between two supported dates. Each unit counts at its
// shortest length, so only hopeless periods fail: 299 years give 109135 days and pass, 300 give
// 109500 and fail. Passing does not prove that the dates fit from a given spot; rebuild still
// handles that failure.
void check_period(const Period& period) {
    std::int64_t days_per_unit = 0;
    switch (period.unit()) {
        case TimeUnit::Days: days_per_unit = 1; break;
        case TimeUnit::Weeks: days_per_unit = 7; break;
        case TimeUnit::Months: days_per_unit = 28; break;
        case TimeUnit::Years: days_per_unit = 365; break;
        default: ORV_FAIL("basis swap periods must use days, weeks, months or years");
    }
    // Widened to 64 bits before multiplying, since a large 32-bit length times 365 would overflow.
    ORV_REQUIRE(period.length() > 0 && static_cast<std::int64_t>(period.length()) * days_per_unit <= MAX_DAY_SPAN,
                "basis swap periods must be positive and within the supported date range");
}

}  // namespace

// Validates the inputs before building anything, then computes the first dates and swap. An error
// in that first run is thrown to the caller, so a helper that is returned has a swap to price.
std::shared_ptr<IborIborBasisSwapRateHelper> IborIborBasisSwapRateHelper::try_new(
    Handle<Quote> quote, Period tenor, std::uint32_t settlement_days, Calendar calendar,
    BusinessDayConvention convention, bool end_of_month, const std::shared_ptr<const IborIndex>& base_index,
    const std::shared_ptr<const IborIndex>& other_index, Handle<YieldTermStructure> discount,
    bool bootstrap_base_curve) {
    ORV_ASSERT(base_index != nullptr && other_index != nullptr, "a basis swap helper needs two indexes");
    ORV_REQUIRE(!quote.is_empty(), "basis quote handle is empty");
    ORV_REQUIRE(!discount.is_empty(), "discount curve handle is empty");
    // The helper takes its evaluation date from the base index's settings, so the other index and
    // the discount curve have to follow the same ones or the legs would be valued on different
    // dates.
    ORV_REQUIRE(base_index->settings() == other_index->settings(), "basis indices must share settings");
    ORV_REQUIRE(share_settings(followed_settings(discount), base_index->settings()), "helper and discount curve must share settings");
    // Also keeps the later cast of this count to a signed 32-bit number exact.
    ORV_REQUIRE(settlement_days <= MAX_DAY_SPAN, "settlement days exceed the supported date range");
    check_period(tenor);
    check_period(base_index->tenor());
    check_period(other_index->tenor());
    ORV_REQUIRE(base_index->fixing_days() <= MAX_DAY_SPAN && other_index->fixing_days() <= MAX_DAY_SPAN,
                "index fixing days exceed the supported date range");

    auto helper = make_self_linked<IborIborBasisSwapRateHelper>(
        Key(), std::move(quote), tenor, settlement_days, std::move(calendar), convention, end_of_month, base_index,
        other_index, std::move(discount), bootstrap_base_curve);
    // Called after construction, not inside the constructor, so the helper is complete before its
    // dates and swap are computed.
    helper->try_initialize_dates();
    return helper;
}

// Just one index is cloned onto bootstrap_handle_, chosen by bootstrap_base_curve. The two reads
// members use the chosen indexes and the base's forwarder, so those must be initialised before
// them.
IborIborBasisSwapRateHelper::IborIborBasisSwapRateHelper(
    Key, Handle<Quote> quote, Period tenor, std::uint32_t settlement_days, Calendar calendar,
    BusinessDayConvention convention, bool end_of_month, const std::shared_ptr<const IborIndex>& base_index,
    const std::shared_ptr<const IborIndex>& other_index, Handle<YieldTermStructure> discount,
    bool bootstrap_base_curve, SelfLink<IborIborBasisSwapRateHelper> self)
    : base_(RateHelperBase::new_relative(std::move(quote), base_index->settings(), true, self.relink())),
      calendar_(std::move(calendar)),
      discount_(std::move(discount)),
      base_index_(bootstrap_base_curve ? base_index->clone_with(bootstrap_handle_) : base_index),
      other_index_(bootstrap_base_curve ? other_index : other_index->clone_with(bootstrap_handle_)),
      base_reads_(*base_index_, base_.forwarder()),
      other_reads_(*other_index_, base_.forwarder()),
      settings_(base_index->settings()),
      tenor_(tenor),
      settlement_days_(settlement_days),
      convention_(convention),
      end_of_month_(end_of_month),
      bootstrap_base_curve_(bootstrap_base_curve) {
    // the other index forecasts on its own curve; its fixings and the
    // evaluation date are heard already
    const IborIndex& exogenous = bootstrap_base_curve ? *other_index_ : *base_index_;
    // The curve under construction is not registered here, only the one the uncloned index
    // forecasts on.
    exogenous.forwarding_term_structure().register_observer(base_.forwarder());
    discount_.register_observer(base_.forwarder());
}

// The quiet form of try_initialize_dates. Catching CoreError is enough, because that method turns
// a FatalError into one before throwing.
void IborIborBasisSwapRateHelper::initialize_dates() {
    try {
        try_initialize_dates();
    } catch (const CoreError&) {
        // recorded in the status, reported by implied_quote
    }
}

void IborIborBasisSwapRateHelper::try_initialize_dates() {
    try {
        rebuild();
    } catch (const CoreError& e) {
        // Recorded before rethrowing, so implied_quote reports the same error even when
        // initialize_dates swallows it.
        status_ = e;
        throw;
    } catch (const FatalError& e) {
        // a date leaving the supported range: a clean error, never an abort
        status_ = e.text().empty() ? ORV_ERROR("invalid basis swap schedule") : ORV_ERROR("{}", e.text());
        throw *status_;
    }
}

// Works on locals until the last date is known. An exception before the first setter leaves the
// previous dates, swap and history reads untouched.
void IborIborBasisSwapRateHelper::rebuild() {
    const std::optional<Date> today = base_.relative_state()->borrow()->evaluation_date;
    ORV_REQUIRE(today.has_value(), "evaluation date is not set");
    // Checked before any calendar arithmetic starts from this date.
    ORV_REQUIRE(today->serial_number() >= Date::MIN_SERIAL && today->serial_number() <= Date::MAX_SERIAL,
                "evaluation date is outside the supported range");

    const Date spot = calendar_.advance(*today, static_cast<std::int32_t>(settlement_days_), TimeUnit::Days,
                                        BusinessDayConvention::Following, false);
    // End of month is off here even when end_of_month_ is set; that flag applies only to the
    // coupon schedules built in leg.
    const Date maturity = calendar_.advance_by_period(spot, tenor_, convention_, false);
    ORV_REQUIRE(maturity > spot, "basis swap maturity must follow its spot date");

    // The base leg must stay first, because implied_quote reads its sensitivity as leg 0.
    auto [base_leg, base_end] = leg(base_index_, spot, maturity);
    auto [other_leg, other_end] = leg(other_index_, spot, maturity);
    // coupons fixing today or earlier read the history
    std::vector<Date> base_reads, other_reads;
    fixing_reads_detail::append_history_dates(base_leg, *today, base_reads);
    fixing_reads_detail::append_history_dates(other_leg, *today, other_reads);
    auto swap = Swap::two_leg(std::move(base_leg), std::move(other_leg), settings_);
    swap->set_pricing_engine(DiscountingSwapEngine::make(discount_, std::nullopt, std::nullopt, std::nullopt, settings_));

    // A last coupon's forecast period can end after the swap does. If maturity is the 10th and one
    // index forecasts to the 12th, the pillar is the 12th, so the curve reaches every date that
    // the final coupons read.
    const Date latest = std::max({maturity, base_end, other_end});
    base_.set_earliest_date(spot);
    base_.set_maturity_date(maturity);
    base_.set_latest_date(latest);
    base_.set_latest_relevant_date(latest);
    base_.set_pillar_date(latest);
    swap_ = std::move(swap);
    // The reads are replaced along with the swap, so they match the coupons that now take their
    // fixings from history.
    base_reads_.read(std::move(base_reads));
    other_reads_.read(std::move(other_reads));
    status_.reset();
}

// Builds one floating leg and returns it with the end of its last coupon's forecast period, which
// rebuild needs for the pillar.
std::pair<Leg, Date> IborIborBasisSwapRateHelper::leg(const std::shared_ptr<const IborIndex>& index, Date start,
                                                      Date end) const {
    // Dates run forward from start in steps of the index tenor, so a swap tenor that is not a
    // multiple leaves its short period at the end: 7 months on a 3-month index gives 3, 3 and 1.
    const Schedule schedule = MakeSchedule()
                                  .with_effective_date(start)
                                  .with_termination_date(end)
                                  .with_tenor(index->tenor())
                                  .with_calendar(calendar_)
                                  .with_convention(convention_)
                                  .with_termination_convention(convention_)
                                  .with_rule(DateGeneration::Forward)
                                  .with_end_of_month(end_of_month_)
                                  .build();
    // The notional has no effect on the quote, since it scales both the value and the basis-point
    // sensitivity that implied_quote divides.
    const std::vector<std::shared_ptr<IborCoupon>> coupons = IborLeg(schedule, index).with_notional(100.0).coupons();
    // Guards the call to back() below, which is undefined on an empty vector.
    ORV_REQUIRE(!coupons.empty(), "basis swap leg is empty");
    const Date fixing_end = coupons.back()->forecast_fixing_dates().end_date;
    return {Leg(coupons.begin(), coupons.end()), fixing_end};
}

Real IborIborBasisSwapRateHelper::implied_quote() const {
    // After a failed rebuild swap_ still holds the previous swap, so this check prevents a quote
    // for an outdated window.
    if (status_) throw *status_;
    // A stale curve bootstraps here, before the swap's engine runs: a
    // bootstrap started from inside the engine would re-enter it.
    rate_helper_detail::require_calculated(*base_.term_structure());
    // a copy: a notification during pricing may rebuild the swap
    const std::shared_ptr<Swap> swap = swap_;
    // the nodes change during a bootstrap without notifications
    swap->recalculate();
    const Real npv = swap->npv();
    constexpr Real basis_point = 1.0e-4;
    // leg_bps is the value of one basis point on the base leg, so the ratio counts basis points
    // and the factor makes it a decimal spread. The sign flips because the spread has to offset
    // the value: npv 0.05 with leg_bps -0.04 gives -1.25, then 0.000125, or 1.25 basis points.
    return npv / swap->leg_bps(0) * -basis_point;
}

// The cloned index forecasts through bootstrap_handle_ and implied_quote checks the base's curve,
// so both must point to the same one.
void IborIborBasisSwapRateHelper::set_term_structure(const std::shared_ptr<YieldTermStructure>& curve) const {
    rate_helper_detail::link_weakly(bootstrap_handle_, curve);
    base_.set_term_structure(curve);
}

// Supplies everything but the two indexes, so one configuration can serve several pairs.
// Validation and errors are those of try_new.
std::shared_ptr<IborIborBasisSwapRateHelper> BasisSwapHelperConfig::build_with(
    const std::shared_ptr<const IborIndex>& base, const std::shared_ptr<const IborIndex>& other) const {
    return IborIborBasisSwapRateHelper::try_new(quote, tenor, settlement_days, calendar, convention, end_of_month,
                                                base, other, discount, bootstrap_base_curve);
}

std::string IborIborBasisSwapRateHelper::description() const {
    return fmt("{} {}/{} basis swap", tenor_, base_index_->tenor(), other_index_->tenor());
}

// The description shows only tenors, so index names and the side being bootstrapped are needed to
// separate two swaps with equal tenors.
std::vector<HelperDetail> IborIborBasisSwapRateHelper::details() const {
    return {{"indexes", fmt("{}/{}", base_index_->name(), other_index_->name())},
            {"calendar", calendar_.name()},
            {"settlement days", fmt("{}", settlement_days_)},
            {"convention", fmt("{}", convention_)},
            {"end of month", end_of_month_ ? "yes" : "no"},
            {"curve built", bootstrap_base_curve_ ? "the base index's" : "the other index's"}};
}

}  // namespace orvane
