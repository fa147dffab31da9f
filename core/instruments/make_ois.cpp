/*
 * Derives the dates of an overnight indexed swap, builds one schedule for both legs and attaches a
 * discounting engine. The setters pass the builder along by move and mostly store values
 * unchecked, leaving conflicts between options to build(). That method refuses unsupported
 * options, finds the start, the end-of-month flag and the end in that order, since each depends on
 * the one before, and validates them before generating the schedule. assemble() then creates the
 * priced swap, once for a given rate and twice when the par rate must first be found. Swap, index,
 * curve and engine have to work from one Settings object.
 */
#include "core/instruments/make_ois.hpp"

#include <utility>

#include "core/error.hpp"
#include "core/indexes/overnight_index.hpp"
#include "core/instruments/overnight_indexed_swap.hpp"
#include "core/instruments/schedule_inputs.hpp"
#include "core/pricingengines/swap/discounting_swap_engine.hpp"
#include "core/settings.hpp"
#include "core/time/schedule.hpp"
#include "support/assert.hpp"
#include "support/fatal.hpp"

namespace orvane {

namespace make_ois_detail {

// Callers use this for the check alone and ignore the reference. It has to run before the first
// dereference of the index.
const OvernightIndex& require_index(const std::shared_ptr<const OvernightIndex>& index) {
    ORV_ASSERT(index != nullptr, "MakeOIS needs an overnight index");
    return *index;
}

// Only `name` is upper-cased, so `family` must be passed in capitals: "sonia" matches "SONIA", but
// nothing would match "Sonia". The length test comes first and keeps family[i] within range.
bool same_family(std::string_view name, std::string_view family) {
    if (name.size() != family.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != family[i]) return false;
    }
    return true;
}

// Runs a step of the date and schedule derivation, reporting the faults of
// date arithmetic and schedule generation (a date stepped past the supported
// range, a schedule collapsing to one date) as errors of the build.
template <class F>
auto schedule_step(F&& step) {
    // The result is returned by value, so a step may hand back a local Date or Schedule. The
    // prefix tells these faults from the errors of later steps.
    try {
        return step();
    } catch (const FatalError& e) {
        ORV_FAIL("MakeOIS: invalid schedule: {}", e.text());
    }
}

}  // namespace make_ois_detail

// The whole name has to match. A longer name that merely begins with "SONIA" falls through to 2
// days.
std::uint32_t ois_default_settlement_days(std::string_view family_name) {
    if (make_ois_detail::same_family(family_name, "SONIA")) return 0;
    if (make_ois_detail::same_family(family_name, "CORRA")) return 1;
    return 2;
}

// The checks read the members because the parameters have been moved from. The index is tested for
// null before its settings are asked for, and those are compared by pointer: a second Settings
// object with equal contents is refused.
MakeOis::MakeOis(Period swap_tenor, std::shared_ptr<const OvernightIndex> overnight_index,
                 std::optional<Real> fixed_rate, Period forward_start, std::shared_ptr<Settings> settings)
    : swap_tenor_(swap_tenor),
      overnight_index_(std::move(overnight_index)),
      settings_(std::move(settings)),
      fixed_rate_(fixed_rate),
      forward_start_(forward_start) {
    make_ois_detail::require_index(overnight_index_);
    ORV_ASSERT(settings_ != nullptr, "MakeOIS needs a Settings object");
    // build() checks again, through the swap, after with_settings or
    // with_overnight_index
    ORV_REQUIRE(overnight_index_->settings() == settings_, "swap and index must share settings");
}

// Like the setters below, this moves the builder out of *this, so the caller must go on with the
// returned value and not with the old variable.
MakeOis MakeOis::with_swap_tenor(Period tenor) && { return std::move(*this).set(&MakeOis::swap_tenor_, tenor); }
// Agreement with the settings is not tested here, so that index and settings can be replaced one
// after the other.
MakeOis MakeOis::with_overnight_index(std::shared_ptr<const OvernightIndex> index) && {
    make_ois_detail::require_index(index);
    return std::move(*this).set(&MakeOis::overnight_index_, std::move(index));
}
MakeOis MakeOis::with_settings(std::shared_ptr<Settings> settings) && {
    ORV_ASSERT(settings != nullptr, "MakeOIS needs a Settings object");
    return std::move(*this).set(&MakeOis::settings_, std::move(settings));
}
// Passing an empty optional brings back the par swap. A rate of 0 is a real rate and is kept.
MakeOis MakeOis::with_fixed_rate(std::optional<Real> rate) && {
    return std::move(*this).set(&MakeOis::fixed_rate_, rate);
}
MakeOis MakeOis::with_forward_start(Period forward_start) && {
    return std::move(*this).set(&MakeOis::forward_start_, forward_start);
}
MakeOis MakeOis::with_settlement_days(std::uint32_t days) && {
    return std::move(*this).set(&MakeOis::settlement_days_, days);
}
// With a date given here, the settlement days, the forward start and the evaluation date no longer
// play a part in the start.
MakeOis MakeOis::with_effective_date(Date date) && { return std::move(*this).set(&MakeOis::effective_date_, date); }
// This date replaces the swap tenor and skips the end-of-month and roll-forward handling in
// build(). The schedule still applies its termination convention to it.
MakeOis MakeOis::with_termination_date(Date date) && {
    return std::move(*this).set(&MakeOis::termination_date_, date);
}
MakeOis MakeOis::with_nominal(Real nominal) && { return std::move(*this).set(&MakeOis::nominal_, nominal); }
MakeOis MakeOis::with_overnight_spread(Real spread) && {
    return std::move(*this).set(&MakeOis::overnight_spread_, spread);
}
MakeOis MakeOis::with_fixed_leg_day_count(DayCounter day_counter) && {
    return std::move(*this).set(&MakeOis::fixed_leg_day_count_, std::move(day_counter));
}
MakeOis MakeOis::with_discounting_term_structure(Handle<YieldTermStructure> curve) && {
    // refused where the curve is given; assemble() checks again for a later
    // with_settings or a relinked handle
    ORV_REQUIRE(share_settings(followed_settings(curve), settings_), "swap and discount curve must share settings");
    return std::move(*this).set(&MakeOis::discounting_term_structure_, std::move(curve));
}
MakeOis MakeOis::with_payment_calendar(Calendar calendar) && {
    return std::move(*this).set(&MakeOis::payment_calendar_, std::move(calendar));
}
MakeOis MakeOis::with_payment_lag(std::uint32_t lag) && { return std::move(*this).set(&MakeOis::payment_lag_, lag); }
// The frequency sets the step of the schedule shared by both legs, so it changes the accrual
// periods as well as the payments.
MakeOis MakeOis::with_payment_frequency(Frequency frequency) && {
    return std::move(*this).set(&MakeOis::payment_frequency_, frequency);
}
MakeOis MakeOis::with_averaging_method(RateAveraging method) && {
    return std::move(*this).set(&MakeOis::averaging_method_, method);
}
MakeOis MakeOis::with_swap_type(SwapType type) && { return std::move(*this).set(&MakeOis::swap_type_, type); }
// Either value, true or false, stops build() from deriving the flag from the start date.
MakeOis MakeOis::with_end_of_month(bool flag) && { return std::move(*this).set(&MakeOis::end_of_month_, flag); }
MakeOis MakeOis::with_payment_adjustment(BusinessDayConvention convention) && {
    return std::move(*this).set(&MakeOis::payment_adjustment_, convention);
}
MakeOis MakeOis::with_convention(BusinessDayConvention convention) && {
    return std::move(*this).set(&MakeOis::convention_, convention);
}
MakeOis MakeOis::with_termination_date_convention(BusinessDayConvention convention) && {
    return std::move(*this).set(&MakeOis::termination_date_convention_, convention);
}
MakeOis MakeOis::with_rule(DateGeneration rule) && { return std::move(*this).set(&MakeOis::rule_, rule); }
MakeOis MakeOis::with_telescopic_value_dates(bool flag) && {
    return std::move(*this).set(&MakeOis::telescopic_value_dates_, flag);
}
// Even 0 counts as set, and build() then refuses it.
MakeOis MakeOis::with_lookback_days(std::int32_t days) && {
    return std::move(*this).set(&MakeOis::lookback_days_, days);
}
MakeOis MakeOis::with_lockout_days(std::uint32_t days) && {
    return std::move(*this).set(&MakeOis::lockout_days_, days);
}
MakeOis MakeOis::with_observation_shift(bool flag) && {
    return std::move(*this).set(&MakeOis::observation_shift_, flag);
}

// Works from the evaluation date to spot and then to the forward start. An effective date is
// returned untouched, neither rolled nor checked for null.
Date MakeOis::start_date(const Calendar& calendar) const {
    if (effective_date_) return *effective_date_;
    const std::uint32_t days = settlement_days_.value_or(ois_default_settlement_days(overnight_index_->family_name()));
    const auto today = settings_->evaluation_date();
    ORV_REQUIRE(today.has_value(), "no evaluation date set: MakeOIS needs a reference date to derive the start date");
    // Rolling before counting makes the lag run from a business day. From a Saturday in a week
    // without holidays, 0 days gives Monday and 2 days gives Wednesday.
    const Date adjusted = calendar.adjust(*today, BusinessDayConvention::Following);
    const Date spot = calendar.advance(adjusted, static_cast<std::int32_t>(days), TimeUnit::Days,
                                       BusinessDayConvention::Following, false);
    const Date start = spot + forward_start_;
    // A backward start rolls backward too. Two days before a Monday spot is Saturday, which
    // becomes Friday, whereas Following would bring it back to the spot date itself.
    return calendar.adjust(start, forward_start_.length() < 0 ? BusinessDayConvention::Preceding
                                                              : BusinessDayConvention::Following);
}

// Members are copied, not moved, because a par build calls this twice and the second swap needs
// the same inputs.
std::shared_ptr<OvernightIndexedSwap> MakeOis::assemble(const Schedule& schedule, const DayCounter& fixed_day_count,
                                                        Real fixed_rate) const {
    // checked before the swap registers with its index: with_settings or a
    // relinked handle may have parted the curve from the settings
    ORV_REQUIRE(!discounting_term_structure_ || share_settings(followed_settings(*discounting_term_structure_), settings_),
                "swap and discount curve must share settings");
    auto swap = OvernightIndexedSwap::with_nominal(swap_type_, schedule, fixed_day_count, schedule, overnight_index_,
                                                   payment_lag_, payment_adjustment_, nominal_, fixed_rate,
                                                   overnight_spread_, payment_calendar_, averaging_method_, settings_);
    // Without a discount curve of its own, the swap is discounted on the curve that forecasts the
    // index.
    auto engine = DiscountingSwapEngine::make(
        discounting_term_structure_ ? *discounting_term_structure_ : overnight_index_->forwarding_term_structure(),
        std::nullopt, std::nullopt, std::nullopt, settings_);
    swap->set_pricing_engine(std::move(engine));
    return swap;
}

std::shared_ptr<OvernightIndexedSwap> MakeOis::build() && {
    // These options are refused before any date work, so that a caller who set one gets an error
    // and not a swap that ignores it.
    ORV_REQUIRE(!telescopic_value_dates_,
                "MakeOIS: telescopic value dates are not supported by this builder; only the default false is "
                "accepted");
    ORV_REQUIRE(!lookback_days_.has_value(),
                "MakeOIS: lookback days are not supported by this builder; only the unset default is accepted");
    ORV_REQUIRE(lockout_days_ == 0,
                "MakeOIS: lockout days are not supported by this builder; only the default 0 is accepted");
    ORV_REQUIRE(!observation_shift_,
                "MakeOIS: observation shift is not supported by this builder; only the default false is accepted");

    // The index's fixing calendar governs the start, the end and the schedule. The payment
    // calendar is separate and goes straight to the swap.
    const Calendar calendar = overnight_index_->fixing_calendar();
    const Date start = make_ois_detail::schedule_step([&] { return start_date(calendar); });
    // A null start is left to the schedule input check.
    const bool end_of_month = end_of_month_ ? *end_of_month_ : !start.is_null() && calendar.is_end_of_month(start);
    // Two cases move the plain end. If the start, 28 February, is its month's last business day,
    // one month gives 28 March, which moves to the end of March. If a one-day swap starts on
    // Friday the 30th and the month ends on Saturday the 31st, modified-following would return to
    // that Friday, so the end becomes the next business day in the new month.
    const Date end = make_ois_detail::schedule_step([&] {
        // No tenor is added to a null start. The null date travels on to the input check, which
        // reports it.
        if (termination_date_ || start.is_null()) return termination_date_.value_or(Date());
        const Date plain = start + swap_tenor_;
        if (end_of_month && calendar.is_end_of_month(start) && allows_end_of_month(swap_tenor_))
            return calendar.end_of_month(plain);
        // An end the schedule's roll would bring back onto the start (a day
        // on the weekend that closes a month, rolled modified-following into
        // it) rolls forward instead: the swap then runs to the next business
        // day. Every other end is left to the schedule's roll.
        if (plain > start && !(calendar.adjust(plain, termination_date_convention_) > start))
            return calendar.adjust(plain, BusinessDayConvention::Following);
        // A zero or negative tenor can arrive here with an end not after the start, which the
        // input check below refuses.
        return plain;
    });
    const Period tenor(payment_frequency_);

    // Schedule generation treats inconsistent inputs as faults: refuse them
    // here first, with the builders' common messages.
    validate_schedule_inputs(start, end, tenor.length(), tenor.unit(), rule_, end_of_month, std::nullopt,
                             std::nullopt);
    const Schedule schedule = make_ois_detail::schedule_step([&] {
        return Schedule(start, end, tenor, calendar, convention_, termination_date_convention_, rule_, end_of_month);
    });
    // The fixed leg accrues on the index's own day count unless another was set.
    const DayCounter fixed_day_count = fixed_leg_day_count_.value_or(overnight_index_->day_counter());

    if (fixed_rate_) return assemble(schedule, fixed_day_count, *fixed_rate_);
    // The temporary swap needs its engine to give a fair rate, so it goes through assemble() as
    // well. If it prices at 0.03, the swap returned is a new one built with 0.03 as its fixed
    // rate, and the zero-rate one is already gone.
    const Real fair_rate = assemble(schedule, fixed_day_count, 0.0)->fair_rate();
    return assemble(schedule, fixed_day_count, fair_rate);
}

}  // namespace orvane
