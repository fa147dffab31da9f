/*
 * Ties a market swap quote to the curve being bootstrapped. The factory checks its inputs,
 * constructs the helper and runs the first rebuild, which derives the swap, its dates and the
 * fixings it reads. A curve then arrives through set_term_structure, which repoints the handles
 * the swap was built on, and implied_quote prices that same swap. Factory and pricing share
 * status_: a rebuild that fails leaves its error there, and both throw it.
 */
#include "core/termstructures/yield/swap_rate_helper.hpp"

#include <algorithm>
#include <utility>

#include "core/cashflows/ibor_coupon.hpp"
#include "core/indexes/ibor_index.hpp"
#include "core/instruments/make_vanilla_swap.hpp"
#include "core/instruments/vanilla_swap.hpp"
#include "core/settings.hpp"
#include "support/assert.hpp"

namespace orvane {

// Only the first rebuild can fail the caller here. Later calls of initialize_dates just record
// their error, which then surfaces from implied_quote.
std::shared_ptr<SwapRateHelper> SwapRateHelper::try_with_details(
    Handle<Quote> quote, Period tenor, Calendar calendar, Frequency fixed_frequency,
    BusinessDayConvention fixed_convention, DayCounter fixed_day_counter, const std::shared_ptr<const IborIndex>& index,
    Handle<Quote> spread, Period forward_start, std::optional<Handle<YieldTermStructure>> exogenous_discount,
    Pillar pillar, Date custom_pillar_date) {
    // Must come first: the settings check and the constructor call below both dereference index.
    ORV_ASSERT(index != nullptr, "a swap helper needs an index");
    // a discount curve moving on its own Settings would roll on another date
    ORV_REQUIRE(!exogenous_discount || share_settings(followed_settings(*exogenous_discount), index->settings()),
                "helper and discount curve must share settings");
    auto helper = make_self_linked<SwapRateHelper>(
        Key(), std::move(quote), tenor, std::move(calendar), fixed_frequency, fixed_convention,
        std::move(fixed_day_counter), *index, std::move(spread), forward_start, std::move(exogenous_discount), pillar,
        custom_pillar_date);
    // Runs on the finished object, so the members it reads are all set; the recorded error becomes
    // an exception before the helper is handed out.
    helper->initialize_dates();
    if (helper->status_) throw *helper->status_;
    return helper;
}

// Initialization follows the declaration order in the class, and some members feed later ones:
// forwarding_ must exist before index_ is cloned onto it, and index_ and base_ before
// fixing_reads_ takes both. Reordering the declarations would read unconstructed members.
SwapRateHelper::SwapRateHelper(Key, Handle<Quote> quote, Period tenor, Calendar calendar, Frequency fixed_frequency,
                               BusinessDayConvention fixed_convention, DayCounter fixed_day_counter,
                               const IborIndex& index, Handle<Quote> spread, Period forward_start,
                               std::optional<Handle<YieldTermStructure>> exogenous_discount, Pillar pillar,
                               Date custom_pillar_date, SelfLink<SwapRateHelper> self)
    : pillar_(pillar),
      custom_pillar_date_(custom_pillar_date),
      tenor_(tenor),
      forward_start_(forward_start),
      index_(index.clone_with(forwarding_)),
      base_(RateHelperBase::new_relative(std::move(quote), index.settings(), true, self.relink())),
      fixing_reads_(*index_, base_.forwarder()),
      spread_(std::move(spread)),
      settings_(index.settings()),
      calendar_(std::move(calendar)),
      fixed_day_counter_(std::move(fixed_day_counter)),
      exogenous_discount_(std::move(exogenous_discount)),
      fixed_frequency_(fixed_frequency),
      fixed_convention_(fixed_convention) {
    // A curve bootstrapped against the exogenous curve, or quoting through
    // the spread, must hear when either changes.
    spread_.register_observer(base_.forwarder());
    if (exogenous_discount_) exogenous_discount_->register_observer(base_.forwarder());
}

// Works in two phases: everything that can fail fills local variables inside the capture, and
// members are written only once all of it has succeeded. New steps that may throw belong in the
// first phase, or a failure could leave new dates beside an old swap.
void SwapRateHelper::initialize_dates() {
    std::shared_ptr<VanillaSwap> swap;
    Date earliest, maturity, latest_relevant, pillar;
    std::vector<Date> reads;
    auto failure = rate_helper_detail::capture([&] {
        // A leg that pays once has a single period as long as the swap: a 5-year tenor gives one
        // 5-year fixed period.
        const Period fixed_tenor = fixed_frequency_ == Frequency::Once ? tenor_ : Period(fixed_frequency_);
        // The fixed rate can be 0.0 because the par rate comes from the floating leg's NPV and the
        // fixed leg's BPS, and neither depends on it.
        swap = MakeVanillaSwap(tenor_, index_, 0.0, forward_start_, settings_)
                   .with_discounting_term_structure(discounting_)
                   .with_fixed_leg_day_count(fixed_day_counter_)
                   .with_fixed_leg_tenor(fixed_tenor)
                   .with_fixed_convention(fixed_convention_)
                   .with_fixed_termination_convention(fixed_convention_)
                   .with_fixed_calendar(calendar_)
                   .with_float_calendar(calendar_)
                   .with_fixed_end_of_month(false)
                   .with_float_end_of_month(false)
                   .build();
        const Schedule& fixed = swap->fixed_schedule();
        const Schedule& floating = swap->float_schedule();
        // The two legs have separate schedules whose ends may differ, so the helper spans from the
        // earlier start to the later end.
        earliest = std::min(fixed.start_date(), floating.start_date());
        maturity = std::max(fixed.end_date(), floating.end_date());
        const Leg& floating_leg = swap->floating_leg();
        // Guards the call to back() below, which is undefined on an empty leg.
        ORV_REQUIRE(!floating_leg.empty(), "empty floating leg");
        const auto last = std::dynamic_pointer_cast<const IborCoupon>(floating_leg.back());
        ORV_REQUIRE(last != nullptr, "empty floating leg");
        // The last coupon's forecast period can end after the swap does: with maturity on 15 June
        // and a fixing end on 17 June, the curve is needed up to 17 June.
        latest_relevant = std::max(maturity, last->forecast_fixing_dates().end_date);
        pillar = resolve_pillar(pillar_, custom_pillar_date_, earliest, maturity, latest_relevant);
        // a coupon fixing today or earlier reads the history
        fixing_reads_detail::append_history_dates(floating_leg, rate_helper_detail::evaluation_date(base_), reads);
    });
    // Returning here leaves base_, swap_ and fixing_reads_ as the last successful rebuild set
    // them, still consistent with each other.
    if (failure) {
        status_ = std::move(failure);
        return;
    }
    base_.set_earliest_date(earliest);
    base_.set_maturity_date(maturity);
    base_.set_latest_relevant_date(latest_relevant);
    base_.set_pillar_date(pillar);
    base_.set_latest_date(pillar);
    swap_ = std::move(swap);
    fixing_reads_.read(std::move(reads));
    // Clears the error of an earlier failed rebuild, so implied_quote prices again.
    status_.reset();
}

Real SwapRateHelper::implied_quote() const {
    // Checked before swap_ is dereferenced, since it is null after a failed first rebuild and out
    // of date after a later one.
    if (status_) throw *status_;
    // Needs a curve from set_term_structure first, as the pointer held by base_ is dereferenced.
    return head_.par_rate(*base_.term_structure(), *swap_, spread_);
}

// The index copy and the swap were built on these two handles, so relinking them moves the
// existing swap to the new curve without a rebuild.
void SwapRateHelper::set_term_structure(const std::shared_ptr<YieldTermStructure>& curve) const {
    rate_helper_detail::link_weakly(forwarding_, curve);
    rate_helper_detail::link_discounting(discounting_, exogenous_discount_, curve);
    base_.set_term_structure(curve);
}

std::string SwapRateHelper::description() const {
    return fmt("{}, {}", rate_helper_detail::tenor_description(tenor_, "swap", forward_start_),
               rate_helper_detail::frequency_word(fixed_frequency_));
}

// Reads only members set by the constructor, so it also works while status_ holds an error.
std::vector<HelperDetail> SwapRateHelper::details() const {
    return {{"calendar", calendar_.name()},
            {"index", index_->name()},
            {"fixed day counter", fixed_day_counter_.name()},
            {"fixed convention", fmt("{}", fixed_convention_)},
            {"spread", rate_helper_detail::quote_text(spread_)},
            {"index calendar", index_->fixing_calendar().name()},
            {"index convention", fmt("{}", index_->business_day_convention())},
            {"fixing days", fmt("{}", index_->fixing_days())},
            {"discounting", rate_helper_detail::discounting_text(exogenous_discount_.has_value())}};
}

}  // namespace orvane
