/*
 * Checks the inputs of a BMA swap helper, derives a swap and its curve dates from the evaluation
 * date, and prices that swap off the curve being bootstrapped. Construction leaves the swap and
 * dates unset; make fills them at once through try_initialize_dates and passes a failure to its
 * caller, while initialize_dates runs the same code and keeps the failure inside. A rebuild works
 * on local variables and commits them only after every date is known. A curve has to be linked
 * through set_term_structure before implied_quote can price anything.
 */
#include "core/termstructures/yield/bma_swap_rate_helper.hpp"

#include <cstdint>
#include <utility>

#include "core/indexes/bma_index.hpp"
#include "core/indexes/ibor_index.hpp"
#include "core/instruments/bma_swap.hpp"
#include "core/pricingengines/swap/discounting_swap_engine.hpp"
#include "core/settings.hpp"
#include "core/time/calendars/joint_calendar.hpp"
#include "core/time/date_generation.hpp"
#include "core/time/schedule.hpp"
#include "support/assert.hpp"
#include "support/fatal.hpp"

namespace orvane {

namespace bma_swap_rate_helper_detail {

// Beyond this many days every date computation leaves 1901..2199.
constexpr std::int64_t DAY_LIMIT = 109208;
// 1901-01-15 and 2199-12-17: the evaluation dates whose weekly fixings the
// BMA index can still represent.
constexpr Date::serial_type FIRST_EVALUATION_SERIAL = 381;
constexpr Date::serial_type LAST_EVALUATION_SERIAL = 109560;

// The fewest days one unit can span, 28 for a February and 365 for a common year, so a length
// times this value never overstates a period. The default branch stands for years only because
// check_period has already refused the other units.
std::int64_t minimum_days(TimeUnit unit) {
    switch (unit) {
        case TimeUnit::Days: return 1;
        case TimeUnit::Weeks: return 7;
        case TimeUnit::Months: return 28;
        default: return 365;
    }
}

void check_period(const Period& p) {
    const TimeUnit unit = p.unit();
    ORV_REQUIRE(unit == TimeUnit::Days || unit == TimeUnit::Weeks || unit == TimeUnit::Months ||
                    unit == TimeUnit::Years,
                "BMA periods must use calendar units");
    // The cast keeps the product in 64 bits for large lengths. As the product is a lower bound, it
    // refuses only hopeless periods: 299 years give 109135 and pass, 300 years give 109500 and
    // fail. A period that passes can still run out of the date range from a late start, which
    // try_initialize_dates reports.
    ORV_REQUIRE(p.length() > 0 && static_cast<std::int64_t>(p.length()) * minimum_days(unit) < DAY_LIMIT,
                "BMA periods must be positive and within supported range");
}

CoreError invalid_range() {
    return ORV_ERROR("invalid BMA schedule or date range");
}

}  // namespace bma_swap_rate_helper_detail

std::shared_ptr<BMASwapRateHelper> BMASwapRateHelper::make(Handle<Quote> quote, Period tenor,
                                                           std::uint32_t settlement_days, Calendar calendar,
                                                           Period bma_period, BusinessDayConvention bma_convention,
                                                           DayCounter bma_day_counter,
                                                           std::shared_ptr<const BMAIndex> bma_index,
                                                           std::shared_ptr<const IborIndex> libor_index) {
    namespace d = bma_swap_rate_helper_detail;
    // Has to come first, since the checks below read both indexes.
    ORV_ASSERT(bma_index != nullptr && libor_index != nullptr, "a BMA swap helper needs its two indexes");
    ORV_REQUIRE(!quote.is_empty(), "BMA fraction quote is empty");
    // Both indexes must hold the same Settings object: the base, the swap and its engine all take
    // the BMA index's one, so the two legs share an evaluation date.
    ORV_REQUIRE(bma_index->settings() == libor_index->settings(), "BMA and Ibor indexes must share settings");
    // This bound also keeps the later cast to a signed 32-bit day count lossless.
    ORV_REQUIRE(settlement_days < d::DAY_LIMIT, "BMA settlement days outside supported range");
    d::check_period(tenor);
    d::check_period(bma_period);
    d::check_period(libor_index->tenor());
    auto helper = make_self_linked<BMASwapRateHelper>(Key(), std::move(quote), tenor, settlement_days,
                                                      std::move(calendar), bma_period, bma_convention,
                                                      std::move(bma_day_counter), std::move(bma_index),
                                                      std::move(libor_index));
    // The throwing variant, so a helper whose first dates fail is never handed out.
    helper->try_initialize_dates();
    return helper;
}

// Initialisation follows the member order in the class. base_ reads the parameter bma_index before
// it is moved from; the entries after the moves read bma_index_, libor_index_ and base_ instead.
// Reordering the members would read empty pointers or an unbuilt base.
BMASwapRateHelper::BMASwapRateHelper(Key, Handle<Quote> quote, Period tenor, std::uint32_t settlement_days,
                                     Calendar calendar, Period bma_period, BusinessDayConvention bma_convention,
                                     DayCounter bma_day_counter, std::shared_ptr<const BMAIndex> bma_index,
                                     std::shared_ptr<const IborIndex> libor_index,
                                     SelfLink<BMASwapRateHelper> self)
    : base_(RateHelperBase::new_relative(std::move(quote), bma_index->settings(), true,
                                         // the outcome is stored for implied_quote
                                         self.relink())),
      tenor_(tenor),
      bma_period_(bma_period),
      calendar_(std::move(calendar)),
      bma_day_counter_(std::move(bma_day_counter)),
      bma_index_(std::move(bma_index)),
      libor_index_(std::move(libor_index)),
      bma_reads_(*bma_index_, base_.forwarder()),
      libor_reads_(*libor_index_, base_.forwarder()),
      settings_(bma_index_->settings()),
      settlement_days_(settlement_days),
      bma_convention_(bma_convention) {
    // what the indexes' own notifiers pass on besides the evaluation date
    // and the fixings, which are heard already
    bma_index_->forwarding_term_structure().register_observer(base_.forwarder());
    libor_index_->forwarding_term_structure().register_observer(base_.forwarder());
}

void BMASwapRateHelper::initialize_dates() {
    try {
        try_initialize_dates();
    } catch (const CoreError&) {
        // stored by try_initialize_dates
    }
}

// Two nested try blocks split the work: the inner one turns a fatal date fault into an ordinary
// error, the outer one stores whichever ordinary error arises and passes it on. Results are
// declared outside both so the commit after them can use them.
void BMASwapRateHelper::try_initialize_dates() {
    namespace d = bma_swap_rate_helper_detail;
    std::shared_ptr<BMASwap> swap;
    Date start, maturity, latest;
    std::vector<Date> bma_reads, libor_reads;
    try {
        const std::optional<Date> today = base_.relative_state()->borrow()->evaluation_date;
        ORV_REQUIRE(today.has_value(), "evaluation date is not set");
        // Tested before any date arithmetic, so an extreme evaluation date gets its own message
        // and not the general range error.
        ORV_REQUIRE(today->serial_number() >= d::FIRST_EVALUATION_SERIAL &&
                        today->serial_number() <= d::LAST_EVALUATION_SERIAL,
                    "BMA evaluation date outside supported range");
        try {
            // A day counts as a holiday if either calendar has it, so the reference is a business
            // day for both. Settlement days are then counted on calendar_ alone. From a Saturday,
            // with the Monday a holiday only for the IBOR calendar, the reference is Tuesday, and
            // two settlement days normally give Thursday.
            const Calendar joint = JointCalendar::of_two(calendar_, libor_index_->fixing_calendar(),
                                                         JointCalendarRule::JoinHolidays);
            const Date reference = joint.adjust(*today, BusinessDayConvention::Following);
            start = calendar_.advance(reference, static_cast<std::int32_t>(settlement_days_), TimeUnit::Days,
                                      BusinessDayConvention::Following, false);
            const Date end = start + tenor_;

            // This index forecasts through the helper's own handle, not the curve of bma_index_.
            // On the first run from make the handle is still empty; set_term_structure links it
            // later and the swap need not be rebuilt.
            auto index = BMAIndex::make(term_structure_handle_, settings_);
            // Generated backward from the end, so an uneven period falls at the start. The two
            // legs have separate calendars, conventions and periods.
            const Schedule bma_schedule(start, end, bma_period_, index->fixing_calendar(), bma_convention_,
                                        bma_convention_, DateGeneration::Backward, false);
            const Schedule libor_schedule(start, end, libor_index_->tenor(), libor_index_->fixing_calendar(),
                                          libor_index_->business_day_convention(),
                                          libor_index_->business_day_convention(), DateGeneration::Backward,
                                          libor_index_->end_of_month());
            swap = BMASwap::make(SwapType::Payer, 100.0, libor_schedule, 0.75, 0.0, libor_index_,
                                 libor_index_->day_counter(), bma_schedule, index, bma_day_counter_, settings_);
            swap->set_pricing_engine(DiscountingSwapEngine::make(libor_index_->forwarding_term_structure(),
                                                                 std::nullopt, std::nullopt, std::nullopt,
                                                                 settings_));
            maturity = swap->maturity_date();
            // the fixing of the first Wednesday strictly after the adjusted maturity
            const Date adjusted = calendar_.adjust(maturity, BusinessDayConvention::Following);
            // Adding 7 days before stepping back makes the result strictly later. An adjusted
            // maturity on a Wednesday gives the Wednesday a week on, a Thursday gives the one 6
            // days on, and a Tuesday gives the next day. A holiday there moves to the following
            // business day.
            const Date wednesday = index->fixing_calendar().adjust(previous_wednesday(adjusted + 7),
                                                                   BusinessDayConvention::Following);
            latest = index->value_date(wednesday);
            // fixings of today or earlier are read from the history
            fixing_reads_detail::append_history_dates(swap->bma_leg(), *today, bma_reads);
            fixing_reads_detail::append_history_dates(swap->libor_leg(), *today, libor_reads);
        } catch (const FatalError&) {
            // Thrown from the inner handler, this is caught by the outer one, so it is stored like
            // other failures.
            throw d::invalid_range();
        }
    } catch (const CoreError& e) {
        *initialization_error_.borrow_mut() = e;
        throw;
    }
    *swap_.borrow_mut() = std::move(swap);
    // The new swap is already in place; its fixings and dates must follow so that all of them
    // belong to one evaluation date.
    bma_reads_.read(std::move(bma_reads));
    libor_reads_.read(std::move(libor_reads));
    base_.set_earliest_date(start);
    base_.set_maturity_date(maturity);
    // The last BMA fixing reaches past the swap's maturity, so the curve's node goes at this later
    // date.
    base_.set_latest_date(latest);
    base_.set_latest_relevant_date(latest);
    base_.set_pillar_date(latest);
    // Cleared last, so an earlier error stands until the new state is complete.
    initialization_error_.borrow_mut()->reset();
}

Real BMASwapRateHelper::implied_quote() const {
    if (auto error = *initialization_error_.borrow()) throw *error;
    // a stale curve bootstraps first, so a refused one answers with its refusal
    rate_helper_detail::require_calculated(*base_.term_structure());
    // The local pointer keeps this swap alive while it is priced, even if swap_ is replaced
    // meanwhile.
    const std::shared_ptr<BMASwap> swap = *swap_.borrow();
    // nothing tells the swap that the curve's trial nodes moved
    swap->deep_update();
    return swap->fair_libor_fraction();
}

// The swap's BMA index reads this same handle, so linking it redirects the forecasts.
void BMASwapRateHelper::set_term_structure(const std::shared_ptr<YieldTermStructure>& curve) const {
    rate_helper_detail::link_weakly(term_structure_handle_, curve);
    base_.set_term_structure(curve);
}

std::string BMASwapRateHelper::description() const { return fmt("{} BMA swap", tenor_); }

std::vector<HelperDetail> BMASwapRateHelper::details() const {
    return {{"calendar", calendar_.name()},
            {"index", libor_index_->name()},
            {"BMA day counter", bma_day_counter_.name()},
            {"BMA convention", fmt("{}", bma_convention_)},
            {"BMA period", fmt("{}", bma_period_)},
            {"settlement days", fmt("{}", settlement_days_)}};
}

}  // namespace orvane
