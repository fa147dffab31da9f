/*
 * Fits a curve to the quoted rate of an overnight indexed swap. Construction clones the index onto
 * a forwarding handle and subscribes to the inputs; initialize_dates builds the swap and its
 * dates, set_term_structure links the handles to the curve being fitted, and implied_quote prices
 * the swap on that curve. A failed rebuild is stored in status_ while the previous swap and dates
 * stay in place, and implied_quote throws the stored error until a rebuild succeeds.
 */
#include "core/termstructures/yield/ois_rate_helper.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

#include "core/indexes/overnight_index.hpp"
#include "core/instruments/make_ois.hpp"
#include "core/instruments/overnight_indexed_swap.hpp"
#include "core/settings.hpp"
#include "support/assert.hpp"

namespace orvane {

namespace ois_rate_helper_detail {
// Must match the start of the builder's message exactly: initialize_dates recognises schedule
// failures by this text alone.
constexpr std::string_view INVALID_SCHEDULE = "MakeOIS: invalid schedule: ";
}  // namespace ois_rate_helper_detail

std::shared_ptr<OISRateHelper> OISRateHelper::try_new(
    std::uint32_t settlement_days, Period tenor, Handle<Quote> quote, const std::shared_ptr<const OvernightIndex>& index,
    std::optional<Handle<YieldTermStructure>> exogenous_discount, std::uint32_t payment_lag,
    BusinessDayConvention payment_convention, Frequency payment_frequency, Period forward_start,
    Handle<Quote> overnight_spread, Pillar pillar, Date custom_pillar_date, RateAveraging averaging_method,
    std::shared_ptr<Settings> settings) {
    ORV_ASSERT(index != nullptr, "an OIS helper needs an index");
    ORV_ASSERT(settings != nullptr, "an OIS helper needs a Settings object");
    // the dates the helper watches follow `settings`, the fixings its price
    // reads the index's: one object, or a fixing would leave the curve stale
    ORV_REQUIRE(index->settings() == settings, "helper and index must share settings");
    // Without an exogenous curve there is nothing to compare, and the check passes.
    ORV_REQUIRE(!exogenous_discount || share_settings(followed_settings(*exogenous_discount), settings),
                "helper and discount curve must share settings");
    auto helper = make_self_linked<OISRateHelper>(
        Key(), settlement_days, tenor, std::move(quote), *index, std::move(exogenous_discount), payment_lag,
        payment_convention, payment_frequency, forward_start, std::move(overnight_spread), pillar,
        custom_pillar_date, averaging_method, std::move(settings));
    // initialize_dates records a CoreError instead of throwing it, so it is rethrown here;
    // otherwise the caller could receive a helper whose swap was never built.
    helper->initialize_dates();
    if (helper->status_) throw *helper->status_;
    return helper;
}

// Members are initialised in the order the class declares them, and some rely on earlier ones:
// index_ needs forwarding_, fixing_reads_ needs index_ and base_, and base_ must read settings
// before settings_ moves it away. Keep that order when changing the declarations.
OISRateHelper::OISRateHelper(Key, std::uint32_t settlement_days, Period tenor, Handle<Quote> quote,
                             const OvernightIndex& index, std::optional<Handle<YieldTermStructure>> exogenous_discount,
                             std::uint32_t payment_lag, BusinessDayConvention payment_convention,
                             Frequency payment_frequency, Period forward_start, Handle<Quote> overnight_spread,
                             Pillar pillar, Date custom_pillar_date, RateAveraging averaging_method,
                             std::shared_ptr<Settings> settings, SelfLink<OISRateHelper> self)
    : pillar_(pillar),
      custom_pillar_date_(custom_pillar_date),
      tenor_(tenor),
      forward_start_(forward_start),
      index_(index.clone_with(forwarding_)),
      base_(RateHelperBase::new_relative(std::move(quote), settings, true, self.relink())),
      fixing_reads_(*index_, base_.forwarder()),
      spread_(std::move(overnight_spread)),
      settings_(std::move(settings)),
      exogenous_discount_(std::move(exogenous_discount)),
      settlement_days_(settlement_days),
      payment_lag_(payment_lag),
      payment_frequency_(payment_frequency),
      averaging_method_(averaging_method),
      payment_convention_(payment_convention) {
    // The spread enters the implied quote just as the swap does, so its changes go through the
    // same forwarder as the other inputs.
    spread_.register_observer(base_.forwarder());
    // a curve discounted on the exogenous curve must hear when it changes
    if (exogenous_discount_) exogenous_discount_->register_observer(base_.forwarder());
}

void OISRateHelper::initialize_dates() {
    // Everything is worked out in locals and committed only after the whole block succeeds, so a
    // failure halfway cannot leave a new swap beside old dates.
    std::shared_ptr<OvernightIndexedSwap> swap;
    Date earliest, maturity, latest_relevant, pillar;
    std::vector<Date> reads;
    auto failure = rate_helper_detail::capture([&] {
        try {
            // The swap takes the discounting_ handle, not a curve, so it can be built before
            // set_term_structure has linked one.
            swap = MakeOis(tenor_, index_, 0.0, forward_start_, settings_)
                       .with_settlement_days(settlement_days_)
                       .with_discounting_term_structure(discounting_)
                       .with_payment_lag(payment_lag_)
                       .with_payment_frequency(payment_frequency_)
                       .with_payment_adjustment(payment_convention_)
                       .with_averaging_method(averaging_method_)
                       .with_nominal(1.0)
                       .build();
        } catch (const CoreError& e) {
            // the builder's report of a date leaving the range or a schedule
            // that cannot be generated
            if (e.message().starts_with(ois_rate_helper_detail::INVALID_SCHEDULE))
                throw rate_helper_detail::dates_out_of_range();
            // Other builder errors keep their own text.
            throw;
        }
        const Schedule& fixed = swap->fixed_schedule();
        const Schedule& floating = swap->float_schedule();
        earliest = std::min(fixed.start_date(), floating.start_date());
        maturity = std::max(fixed.end_date(), floating.end_date());
        latest_relevant = maturity;
        // Payments can fall after the schedules end. If both schedules end on the 10th and the
        // payment lag puts the last payment on the 12th, latest_relevant moves to the 12th; a last
        // fixing period ending on the 11th then leaves it there. The empty check is needed because
        // back() on an empty leg is undefined.
        for (const Leg* leg : {&swap->overnight_leg(), &swap->fixed_leg()})
            if (!leg->empty()) latest_relevant = std::max(latest_relevant, leg->back()->date());
        latest_relevant = std::max(latest_relevant, swap->last_fixing_end_date());
        // Resolved last because it takes the earliest, maturity and latest relevant dates as
        // inputs.
        pillar = resolve_pillar(pillar_, custom_pillar_date_, earliest, maturity, latest_relevant);
        // a swap settling today (or earlier, from a holiday) reads the history
        fixing_reads_detail::append_history_dates(swap->overnight_leg(), rate_helper_detail::evaluation_date(base_),
                                                  reads);
    });
    if (failure) {
        status_ = std::move(failure);
        return;
    }
    base_.set_earliest_date(earliest);
    base_.set_maturity_date(maturity);
    base_.set_latest_relevant_date(latest_relevant);
    base_.set_pillar_date(pillar);
    // The latest date follows the last date the swap depends on, not the pillar, which is resolved
    // separately.
    base_.set_latest_date(latest_relevant);
    swap_ = std::move(swap);
    // Replaces the watched fixings with those of the new swap. The status is cleared after this,
    // once swap, dates and fixings all belong to the same build.
    fixing_reads_.read(std::move(reads));
    status_.reset();
}

Real OISRateHelper::implied_quote() const {
    // Checked first because after a failure swap_ may be null or belong to an earlier evaluation
    // date.
    if (status_) throw *status_;
    return rate_helper_detail::par_rate(*base_.term_structure(), *swap_, spread_);
}

void OISRateHelper::set_term_structure(const std::shared_ptr<YieldTermStructure>& curve) const {
    // The index clone forecasts through forwarding_, so relinking it moves the existing swap to
    // the new curve without a rebuild. The link is weak because the curve holds its helpers, and a
    // strong one would form an ownership cycle.
    rate_helper_detail::link_weakly(forwarding_, curve);
    rate_helper_detail::link_discounting(discounting_, exogenous_discount_, curve);
    base_.set_term_structure(curve);
}

std::string OISRateHelper::description() const {
    return rate_helper_detail::tenor_description(tenor_, "OIS", forward_start_);
}

// Lists terms that the description leaves out, so that helpers with the same tenor and forward
// start can be told apart. The last entry depends only on whether an exogenous curve was given,
// not on which one.
std::vector<HelperDetail> OISRateHelper::details() const {
    return {{"index", index_->name()},
            {"calendar", index_->fixing_calendar().name()},
            {"settlement days", fmt("{}", settlement_days_)},
            {"payment frequency", rate_helper_detail::frequency_word(payment_frequency_)},
            {"payment convention", fmt("{}", payment_convention_)},
            {"payment lag", fmt("{}", payment_lag_)},
            {"averaging", averaging_method_ == RateAveraging::Simple ? "simple" : "compound"},
            {"spread", rate_helper_detail::quote_text(spread_)},
            {"discounting", rate_helper_detail::discounting_text(exogenous_discount_.has_value())}};
}

}  // namespace orvane
