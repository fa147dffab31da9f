/*
 * Turns a tenor, a floating index and optional overrides into dates, two schedules and a swap with
 * a discounting engine attached. The constructor seeds calendars and floating conventions from the
 * index, and the setters overwrite single members through the shared set() helper. build() checks
 * for contradictory choices, resolves start and end, fills in the fixed-leg defaults, validates
 * both legs' inputs, generates the schedules and passes them to assemble(). floating_leg() follows
 * the same date and schedule helpers, so its coupons rest on the same floating schedule as those
 * of the swap.
 */
#include "core/instruments/make_vanilla_swap.hpp"

#include <utility>

#include "core/cashflows/ibor_coupon.hpp"
#include "core/cashflows/ibor_leg.hpp"
#include "core/error.hpp"
#include "core/indexes/currency.hpp"
#include "core/indexes/ibor_index.hpp"
#include "core/instruments/schedule_inputs.hpp"
#include "core/instruments/vanilla_swap.hpp"
#include "core/pricingengines/swap/discounting_swap_engine.hpp"
#include "core/settings.hpp"
#include "core/time/daycounters/actual360.hpp"
#include "core/time/daycounters/thirty360.hpp"
#include "core/time/schedule.hpp"
#include "support/assert.hpp"
#include "support/fatal.hpp"

namespace orvane {

namespace make_vanilla_swap_detail {

// Called from the constructor's initializer list, where the index is dereferenced before the
// constructor body could check it.
const IborIndex& require_index(const std::shared_ptr<IborIndex>& index) {
    ORV_ASSERT(index != nullptr, "MakeVanillaSwap needs an index");
    return *index;
}

// A null stub date counts as none.
std::optional<Date> stub(const std::optional<Date>& d) { return d && !d->is_null() ? d : std::nullopt; }

// Checks one leg's inputs before its schedule is generated. The stub dates pass through stub(), so
// a null date set by the caller is treated like an unset one.
void validate(Date start, Date end, const Period& tenor, DateGeneration rule, bool end_of_month,
              const std::optional<Date>& first, const std::optional<Date>& next_to_last) {
    validate_schedule_inputs(start, end, tenor.length(), tenor.unit(), rule, end_of_month, stub(first),
                             stub(next_to_last));
}

// Schedule generation treats inputs it cannot honour as faults (a rule that
// snaps a short period onto a single date passes the input checks): report
// them as errors of the builder.
template <class F>
Schedule generate(F&& make) {
    // The schedule is constructed by the callback, inside this try block. Passing a finished
    // Schedule instead would let its fault escape before the handler was in place.
    try {
        return make();
    } catch (const FatalError& e) {
        ORV_FAIL("MakeVanillaSwap: invalid schedule: {}", e.text());
    }
}

}  // namespace make_vanilla_swap_detail

// Members are initialized in the order the class declares them, so ibor_index_ is already filled
// when the calendars and conventions read it. They must read the member, since the parameter has
// been moved from. The first use goes through require_index(), which makes the later plain
// dereferences valid.
MakeVanillaSwap::MakeVanillaSwap(Period swap_tenor, std::shared_ptr<IborIndex> ibor_index,
                                 std::optional<Real> fixed_rate, Period forward_start,
                                 std::shared_ptr<Settings> settings)
    : swap_tenor_(swap_tenor),
      ibor_index_(std::move(ibor_index)),
      settings_(std::move(settings)),
      fixed_rate_(fixed_rate),
      forward_start_(forward_start),
      fixed_calendar_(make_vanilla_swap_detail::require_index(ibor_index_).fixing_calendar()),
      float_calendar_(ibor_index_->fixing_calendar()),
      float_convention_(ibor_index_->business_day_convention()),
      float_termination_convention_(ibor_index_->business_day_convention()) {
    ORV_ASSERT(settings_ != nullptr, "MakeVanillaSwap needs a Settings object");
    // build() checks again, through the swap, after with_settings or
    // with_ibor_index
    ORV_REQUIRE(ibor_index_->settings() == settings_, "swap and index must share settings");
}

// Like its siblings, this goes through set(), which assigns to the member named by the pointer and
// moves the builder out. For an optional member, assigning a plain value also marks it as set, and
// build() later tells a choice from a default that way.
MakeVanillaSwap MakeVanillaSwap::with_swap_tenor(Period tenor) && {
    return std::move(*this).set(&MakeVanillaSwap::swap_tenor_, tenor);
}
// Swaps the index alone. The calendars and floating conventions copied from the earlier index in
// the constructor stay as they are, while tenor, day counter, currency and forwarding curve are
// read from the new index at build time.
MakeVanillaSwap MakeVanillaSwap::with_ibor_index(std::shared_ptr<IborIndex> index) && {
    ORV_ASSERT(index != nullptr, "MakeVanillaSwap needs an index");
    return std::move(*this).set(&MakeVanillaSwap::ibor_index_, std::move(index));
}
// The match with the index is not tested here, so settings and index can be replaced one after the
// other.
MakeVanillaSwap MakeVanillaSwap::with_settings(std::shared_ptr<Settings> settings) && {
    ORV_ASSERT(settings != nullptr, "MakeVanillaSwap needs a Settings object");
    return std::move(*this).set(&MakeVanillaSwap::settings_, std::move(settings));
}
// Passing nullopt clears an earlier rate and returns the builder to the par-swap path.
MakeVanillaSwap MakeVanillaSwap::with_fixed_rate(std::optional<Real> rate) && {
    return std::move(*this).set(&MakeVanillaSwap::fixed_rate_, rate);
}
MakeVanillaSwap MakeVanillaSwap::with_forward_start(Period forward_start) && {
    return std::move(*this).set(&MakeVanillaSwap::forward_start_, forward_start);
}
// build() refuses this together with an effective date. floating_leg() lacks that check, and there
// the effective date wins because start_date() looks at it first.
MakeVanillaSwap MakeVanillaSwap::with_settlement_days(std::uint32_t days) && {
    return std::move(*this).set(&MakeVanillaSwap::settlement_days_, days);
}
MakeVanillaSwap MakeVanillaSwap::with_effective_date(Date date) && {
    return std::move(*this).set(&MakeVanillaSwap::effective_date_, date);
}
MakeVanillaSwap MakeVanillaSwap::with_termination_date(Date date) && {
    return std::move(*this).set(&MakeVanillaSwap::termination_date_, date);
}
MakeVanillaSwap MakeVanillaSwap::with_fixed_leg_tenor(Period tenor) && {
    return std::move(*this).set(&MakeVanillaSwap::fixed_leg_tenor_, tenor);
}
MakeVanillaSwap MakeVanillaSwap::with_fixed_calendar(Calendar calendar) && {
    return std::move(*this).set(&MakeVanillaSwap::fixed_calendar_, std::move(calendar));
}
MakeVanillaSwap MakeVanillaSwap::with_float_calendar(Calendar calendar) && {
    return std::move(*this).set(&MakeVanillaSwap::float_calendar_, std::move(calendar));
}
MakeVanillaSwap MakeVanillaSwap::with_nominal(Real nominal) && {
    return std::move(*this).set(&MakeVanillaSwap::nominal_, nominal);
}
MakeVanillaSwap MakeVanillaSwap::with_fixed_leg_day_count(DayCounter day_counter) && {
    return std::move(*this).set(&MakeVanillaSwap::fixed_leg_day_count_, std::move(day_counter));
}
// The curve replaces the index's forwarding curve as the one handed to the discounting engine; the
// index itself is unchanged.
MakeVanillaSwap MakeVanillaSwap::with_discounting_term_structure(Handle<YieldTermStructure> curve) && {
    return std::move(*this).set(&MakeVanillaSwap::discounting_term_structure_, std::move(curve));
}
MakeVanillaSwap MakeVanillaSwap::with_fixed_first_date(Date date) && {
    return std::move(*this).set(&MakeVanillaSwap::fixed_first_date_, date);
}
MakeVanillaSwap MakeVanillaSwap::with_fixed_next_to_last_date(Date date) && {
    return std::move(*this).set(&MakeVanillaSwap::fixed_next_to_last_date_, date);
}
MakeVanillaSwap MakeVanillaSwap::with_float_first_date(Date date) && {
    return std::move(*this).set(&MakeVanillaSwap::float_first_date_, date);
}
MakeVanillaSwap MakeVanillaSwap::with_float_next_to_last_date(Date date) && {
    return std::move(*this).set(&MakeVanillaSwap::float_next_to_last_date_, date);
}
MakeVanillaSwap MakeVanillaSwap::with_fixed_end_of_month(bool flag) && {
    return std::move(*this).set(&MakeVanillaSwap::fixed_end_of_month_, flag);
}
MakeVanillaSwap MakeVanillaSwap::with_float_end_of_month(bool flag) && {
    return std::move(*this).set(&MakeVanillaSwap::float_end_of_month_, flag);
}
MakeVanillaSwap MakeVanillaSwap::with_indexed_coupons(bool flag) && {
    return std::move(*this).set(&MakeVanillaSwap::indexed_coupons_, flag);
}
MakeVanillaSwap MakeVanillaSwap::with_fixed_convention(BusinessDayConvention convention) && {
    return std::move(*this).set(&MakeVanillaSwap::fixed_convention_, convention);
}
MakeVanillaSwap MakeVanillaSwap::with_fixed_termination_convention(BusinessDayConvention convention) && {
    return std::move(*this).set(&MakeVanillaSwap::fixed_termination_convention_, convention);
}
MakeVanillaSwap MakeVanillaSwap::with_float_convention(BusinessDayConvention convention) && {
    return std::move(*this).set(&MakeVanillaSwap::float_convention_, convention);
}
MakeVanillaSwap MakeVanillaSwap::with_float_termination_convention(BusinessDayConvention convention) && {
    return std::move(*this).set(&MakeVanillaSwap::float_termination_convention_, convention);
}
MakeVanillaSwap MakeVanillaSwap::with_fixed_rule(DateGeneration rule) && {
    return std::move(*this).set(&MakeVanillaSwap::fixed_rule_, rule);
}
MakeVanillaSwap MakeVanillaSwap::with_float_rule(DateGeneration rule) && {
    return std::move(*this).set(&MakeVanillaSwap::float_rule_, rule);
}

// Resolves the start in order of precedence: an explicit effective date, then spot plus the
// forward start. An explicit date returns early, so it needs no evaluation date and is neither
// adjusted nor shifted.
Date MakeVanillaSwap::start_date() const {
    if (effective_date_) return *effective_date_;
    const auto today = settings_->evaluation_date();
    ORV_REQUIRE(today.has_value(),
                "no evaluation date set: MakeVanillaSwap needs a reference date to derive the start date");
    Date spot;
    // Settlement days are counted on the floating calendar from an adjusted today. With 2 days and
    // weekends as the sole holidays, a Saturday is first moved to Monday and spot falls on
    // Wednesday.
    if (settlement_days_) {
        const Date adjusted = float_calendar_.adjust(*today, BusinessDayConvention::Following);
        spot = float_calendar_.advance(adjusted, static_cast<std::int32_t>(*settlement_days_), TimeUnit::Days,
                                       BusinessDayConvention::Following, false);
    } else {
        // Without settlement days the index's own value-date rule decides spot. Today is first
        // rolled on the index's fixing calendar, so value_date() receives a business day of that
        // calendar.
        const Date fixing = ibor_index_->fixing_calendar().adjust(*today, BusinessDayConvention::Following);
        spot = ibor_index_->value_date(fixing);
    }
    // The sign of the forward start picks the rolling direction, so an adjustment moves the start
    // away from spot. If the sum lands on a Sunday, a negative period goes back to Friday and a
    // positive one on to Monday, given ordinary weekends. A zero length leaves spot untouched.
    const Date start = spot + forward_start_;
    if (forward_start_.length() < 0) return float_calendar_.adjust(start, BusinessDayConvention::Preceding);
    if (forward_start_.length() > 0) return float_calendar_.adjust(start, BusinessDayConvention::Following);
    return start;
}

// Gives the one end date both legs use. It is not rolled to a business day here; each schedule
// receives its own termination convention for that.
Date MakeVanillaSwap::end_date(Date start) const {
    if (termination_date_) return *termination_date_;
    const Date end = start + swap_tenor_;
    // Month-end handling applies to positive tenors in months or years. For a start on the
    // calendar's month end, say 30 April, adding 3 months gives 30 July, and end_of_month() then
    // moves it to the end of July. Only the floating flag and calendar are consulted, even though
    // the fixed leg ends on the same date.
    const bool monthly = swap_tenor_.length() > 0 &&
                         (swap_tenor_.unit() == TimeUnit::Months || swap_tenor_.unit() == TimeUnit::Years);
    if (float_end_of_month_ && monthly && float_calendar_.is_end_of_month(start))
        return float_calendar_.end_of_month(end);
    return end;
}

// Shared by build() and floating_leg(), which both validate the inputs beforehand. Unset stub
// dates are passed as null dates, the counterpart of stub() reading a null date as none.
Schedule MakeVanillaSwap::float_schedule(Date start, Date end) const {
    return make_vanilla_swap_detail::generate([&] {
        return Schedule(start, end, ibor_index_->tenor(), float_calendar_, float_convention_,
                        float_termination_convention_, float_rule_, float_end_of_month_,
                        float_first_date_.value_or(Date()), float_next_to_last_date_.value_or(Date()));
    });
}

// Makes one complete swap with its own engine from finished schedules. It is const and leaves the
// builder's state alone, which lets build() call it twice with different rates.
std::shared_ptr<VanillaSwap> MakeVanillaSwap::assemble(const Schedule& fixed_schedule,
                                                       const DayCounter& fixed_day_count,
                                                       const Schedule& float_schedule, Real fixed_rate) const {
    // checked before the swap registers with its index
    ORV_REQUIRE(!discounting_term_structure_ || share_settings(followed_settings(*discounting_term_structure_), settings_),
                "swap and discount curve must share settings");
    auto swap = VanillaSwap::make(SwapType::Payer, fixed_schedule, fixed_day_count, float_schedule, ibor_index_,
                                  ibor_index_->day_counter(), nominal_, fixed_rate, 0.0, std::nullopt, settings_);
    // Without a separate discount curve the index's forwarding curve is used for discounting as
    // well.
    auto engine = DiscountingSwapEngine::make(
        discounting_term_structure_ ? *discounting_term_structure_ : ibor_index_->forwarding_term_structure(),
        std::nullopt, std::nullopt, std::nullopt, settings_);
    swap->set_pricing_engine(std::move(engine));
    return swap;
}

// The contradiction checks come first, before any date is derived. Dates precede the fixed-leg
// defaults, and validation needs both.
std::shared_ptr<VanillaSwap> MakeVanillaSwap::build() && {
    ORV_REQUIRE(!(effective_date_ && settlement_days_),
                "cannot set both an explicit effective date and settlement days; use one or the other");
    // Indexed coupons and at-par coupons are opposite modes.
    ORV_REQUIRE(!(indexed_coupons_ && *indexed_coupons_ == settings_->using_at_par_coupons()),
                "with_indexed_coupons({}) conflicts with Settings::using_at_par_coupons(): a per-swap override is "
                "not available, so the coupon mode must match Settings",
                *indexed_coupons_ ? "true" : "false");

    const Date start = start_date();
    const Date end = end_date(start);

    const Currency& currency = ibor_index_->currency();
    const bool eur = currency == Currency::eur();
    const bool usd = currency == Currency::usd();
    Period fixed_tenor;
    // The two fixed-leg defaults exist for EUR and USD. For another currency the caller must set
    // both the tenor and the day count, as each is checked separately.
    if (fixed_leg_tenor_) {
        fixed_tenor = *fixed_leg_tenor_;
    } else {
        ORV_REQUIRE(eur || usd, "unknown fixed leg default tenor for {}", currency);
        fixed_tenor = Period(1, TimeUnit::Years);
    }
    std::optional<DayCounter> fixed_day_count = fixed_leg_day_count_;
    if (!fixed_day_count) {
        ORV_REQUIRE(eur || usd, "unknown fixed leg day counter for {}", currency);
        // EUR gets 30/360 bond basis and USD gets Actual/360; the requirement above has excluded
        // other currencies.
        fixed_day_count = eur ? Thirty360::with_convention(Thirty360::Convention::BondBasis) : Actual360::make();
    }

    // Both legs are validated before either schedule is generated, so a bad floating input is
    // reported before work on the fixed schedule starts.
    make_vanilla_swap_detail::validate(start, end, fixed_tenor, fixed_rule_, fixed_end_of_month_, fixed_first_date_,
                                       fixed_next_to_last_date_);
    make_vanilla_swap_detail::validate(start, end, ibor_index_->tenor(), float_rule_, float_end_of_month_,
                                       float_first_date_, float_next_to_last_date_);

    const Schedule fixed_schedule = make_vanilla_swap_detail::generate([&] {
        return Schedule(start, end, fixed_tenor, fixed_calendar_, fixed_convention_, fixed_termination_convention_,
                        fixed_rule_, fixed_end_of_month_, fixed_first_date_.value_or(Date()),
                        fixed_next_to_last_date_.value_or(Date()));
    });
    const Schedule floating = float_schedule(start, end);

    // The test is whether a rate was set, not its value, so an explicit 0.0 gives a swap at zero
    // and not a par swap.
    if (fixed_rate_) return assemble(fixed_schedule, *fixed_day_count, floating, *fixed_rate_);
    // The temporary swap lives until the end of this statement, and asking for its fair rate is
    // what requires usable curves. The final swap is assembled afresh from the same schedules.
    const Real fair_rate = assemble(fixed_schedule, *fixed_day_count, floating, 0.0)->fair_rate();
    return assemble(fixed_schedule, *fixed_day_count, floating, fair_rate);
}

// Repeats the date and floating-schedule steps of build() without creating a swap or an engine.
// The fixed-leg inputs are not validated, and the currency needs no known defaults.
std::vector<std::shared_ptr<IborCoupon>> MakeVanillaSwap::floating_leg() const {
    const Date start = start_date();
    const Date end = end_date(start);
    make_vanilla_swap_detail::validate(start, end, ibor_index_->tenor(), float_rule_, float_end_of_month_,
                                       float_first_date_, float_next_to_last_date_);
    const Schedule schedule = float_schedule(start, end);
    // Payment dates are adjusted with the convention carried by the schedule.
    const BusinessDayConvention convention = schedule.convention();
    return IborLeg(schedule, ibor_index_)
        .with_notionals({nominal_})
        .with_payment_day_counter(ibor_index_->day_counter())
        .with_payment_adjustment(convention)
        .with_spreads({0.0})
        .coupons();
}

}  // namespace orvane
