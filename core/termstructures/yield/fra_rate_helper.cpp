/*
 * Fits a forward-rate agreement to a quoted rate while a yield curve is bootstrapped. The
 * factories end in build, which links the helper to itself, stores an explicit window if one was
 * given and runs initialize_dates; the throwing ones then rethrow what that run left in status_.
 * The bootstrap passes its curve through set_term_structure, which feeds both the private index
 * clone and the base. implied_quote then prices the stored window, so it depends on a successful
 * date computation and a linked curve.
 */
#include "core/termstructures/yield/fra_rate_helper.hpp"

#include <limits>
#include <utility>

#include "core/indexes/ibor_index.hpp"
#include "core/quotes/simple_quote.hpp"
#include "support/assert.hpp"

namespace orvane {

// Shared by the factories. It throws the constructor's Period addition error, but a date failure
// only lands in status_, so each caller decides whether to raise it.
std::shared_ptr<FraRateHelper> FraRateHelper::build(Handle<Quote> quote, std::optional<Period> period_to_start,
                                                    const std::shared_ptr<const IborIndex>& index,
                                                    bool use_indexed_coupon, Pillar pillar, Date custom_pillar_date,
                                                    Date start, Date end) {
    // Must come first, because the next statement dereferences the index.
    ORV_ASSERT(index != nullptr, "an FRA helper needs an index");
    auto helper = make_self_linked<FraRateHelper>(Key(), std::move(quote), period_to_start, *index,
                                                  use_indexed_coupon, pillar, custom_pillar_date);
    // initialize_dates reads an explicit window back from the base, so both dates have to be
    // stored before it runs. A relative window ignores start and end, which is why those callers
    // pass null dates.
    if (!period_to_start) {
        helper->base_.set_earliest_date(start);
        helper->base_.set_maturity_date(end);
    }
    helper->initialize_dates();
    return helper;
}

std::shared_ptr<FraRateHelper> FraRateHelper::try_new(Handle<Quote> quote, Period period_to_start,
                                                      const std::shared_ptr<const IborIndex>& index,
                                                      bool use_indexed_coupon, Pillar pillar,
                                                      Date custom_pillar_date) {
    auto helper = build(std::move(quote), period_to_start, index, use_indexed_coupon, pillar, custom_pillar_date,
                        Date(), Date());
    // Throwing here drops the only reference to the helper, so a caller never receives one whose
    // first dates failed.
    if (helper->status_) throw *helper->status_;
    return helper;
}

std::shared_ptr<FraRateHelper> FraRateHelper::from_rate(Real rate, Period period_to_start,
                                                        const std::shared_ptr<const IborIndex>& index,
                                                        bool use_indexed_coupon, Pillar pillar,
                                                        Date custom_pillar_date) {
    // status_ is deliberately left unchecked: a helper built with no evaluation date set is still
    // returned, and a later successful initialize_dates clears the error.
    return build(make_quote_handle(rate), period_to_start, index, use_indexed_coupon, pillar, custom_pillar_date,
                 Date(), Date());
}

std::shared_ptr<FraRateHelper> FraRateHelper::try_from_rate(Real rate, Period period_to_start,
                                                            const std::shared_ptr<const IborIndex>& index,
                                                            bool use_indexed_coupon, Pillar pillar,
                                                            Date custom_pillar_date) {
    return try_new(make_quote_handle(rate), period_to_start, index, use_indexed_coupon, pillar, custom_pillar_date);
}

std::shared_ptr<FraRateHelper> FraRateHelper::try_from_months(Handle<Quote> quote, std::uint64_t months_to_start,
                                                              const std::shared_ptr<const IborIndex>& index,
                                                              bool use_indexed_coupon, Pillar pillar,
                                                              Date custom_pillar_date) {
    // Checked before the narrowing cast below: 2147483647 still fits a signed 32-bit count, while
    // 2147483648 would turn negative and move the start before spot.
    ORV_REQUIRE(months_to_start <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()),
                "months to start exceed supported range");
    return try_new(std::move(quote), Period(static_cast<std::int32_t>(months_to_start), TimeUnit::Months), index,
                   use_indexed_coupon, pillar, custom_pillar_date);
}

std::shared_ptr<FraRateHelper> FraRateHelper::try_from_dates(Handle<Quote> quote, Date start_date, Date end_date,
                                                             const std::shared_ptr<const IborIndex>& index,
                                                             bool use_indexed_coupon, Pillar pillar,
                                                             Date custom_pillar_date) {
    // The empty period marks the window as explicit, both for initialize_dates and for the base,
    // which is told whether the dates are relative.
    auto helper = build(std::move(quote), std::nullopt, index, use_indexed_coupon, pillar, custom_pillar_date,
                        start_date, end_date);
    if (helper->status_) throw *helper->status_;
    return helper;
}

// The index is cloned onto forwarding_, so its forecasts come from the curve being built and not
// from the caller's. forwarding_ is declared before index_ and is therefore ready when the clone
// is made.
FraRateHelper::FraRateHelper(Key, Handle<Quote> quote, std::optional<Period> period_to_start,
                             const IborIndex& index, bool use_indexed_coupon, Pillar pillar, Date custom_pillar_date,
                             SelfLink<FraRateHelper> self)
    : index_(index.clone_with(forwarding_)),
      pillar_(pillar),
      custom_pillar_date_(custom_pillar_date),
      period_to_start_(period_to_start),
      // a pair of units that cannot be added is a construction error
      period_to_end_(period_to_start ? *period_to_start + index.tenor() : Period()),
      base_(RateHelperBase::new_relative(std::move(quote), index.settings(), period_to_start.has_value(),
                                         self.relink())),
      use_indexed_coupon_(use_indexed_coupon) {}

// Computes everything into locals and commits only after the whole block succeeds, so a failure
// halfway cannot leave a new start beside an old maturity.
void FraRateHelper::initialize_dates() {
    Date start, end, latest_relevant, pillar, fixing;
    Real spanning_time = 0.0;
    auto failure = rate_helper_detail::capture([&] {
        if (period_to_start_) {
            const Date today = rate_helper_detail::evaluation_date(base_);
            const Calendar& calendar = index_->base().fixing_calendar();
            // value_date needs a fixing business day. With two fixing days and no holidays, an
            // evaluation date on Saturday rolls to Monday and gives a Wednesday spot.
            const Date reference = calendar.adjust(today, BusinessDayConvention::Following);
            const Date spot = index_->value_date(reference);
            const BusinessDayConvention convention = index_->business_day_convention();
            const bool eom = index_->end_of_month();
            start = calendar.advance_by_period(spot, *period_to_start_, convention, eom);
            // Advanced from spot by the summed period, not from start. With spot on 30 January, a
            // one-month start and a three-month tenor, start is 28 February but the end is 30 May,
            // where advancing from start would give 28 May (weekends and end-of-month rule aside).
            end = calendar.advance_by_period(spot, period_to_end_, convention, eom);
        } else {
            start = base_.earliest_date();
            end = maturity_date();
        }
        spanning_time = index_->day_counter().year_fraction(start, end);
        // The index maturity of start can differ from end, since it is advanced from start. The
        // pillar is resolved against this date, so it must be known first.
        latest_relevant = use_indexed_coupon_ ? index_->maturity_date(start) : end;
        pillar = resolve_pillar(pillar_, custom_pillar_date_, start, end, latest_relevant);
        fixing = index_->fixing_date(start);
    });
    // Leaves the previous dates, fixing date and spanning time in place; only the status changes.
    if (failure) {
        status_ = std::move(failure);
        return;
    }
    base_.set_earliest_date(start);
    base_.set_maturity_date(end);
    base_.set_latest_relevant_date(latest_relevant);
    base_.set_pillar_date(pillar);
    base_.set_latest_date(pillar);
    fixing_date_ = fixing;
    spanning_time_ = spanning_time;
    // Cleared last, once the fields all belong to the same computation; this lets implied_quote
    // answer again after an earlier failure.
    status_.reset();
}

Real FraRateHelper::implied_quote() const {
    // The stored dates may be out of date after a failed recomputation, so the recorded error is
    // thrown instead of a rate on the old window.
    if (status_) throw *status_;
    const auto curve = base_.term_structure();
    // a stale curve bootstraps first, so a refused one answers with its refusal
    rate_helper_detail::require_calculated(*curve);
    // The true flag forecasts even a fixing due today, which keeps the quote dependent on the
    // curve being fitted and not on a published value.
    if (use_indexed_coupon_) return index_->fixing(fixing_date_, true);
    // With discounts 0.99 at start and 0.98 at maturity over 0.25 years, 0.99 / 0.98 - 1 =
    // 0.010204, giving a rate of about 0.0408. The false flags refuse extrapolation beyond the
    // curve.
    return (curve->discount_date(earliest_date(), false) / curve->discount_date(maturity_date(), false) - 1.0) /
           spanning_time_;
}

// Both links are needed: the cloned index forecasts through forwarding_, while implied_quote takes
// its curve from the base.
void FraRateHelper::set_term_structure(const std::shared_ptr<YieldTermStructure>& curve) const {
    rate_helper_detail::link_weakly(forwarding_, curve);
    base_.set_term_structure(curve);
}

std::string FraRateHelper::description() const {
    if (!period_to_start_) return fmt("FRA from {} to {}", base_.earliest_date(), base_.maturity_date());
    const auto start = rate_helper_detail::months_of(*period_to_start_);
    const auto end = rate_helper_detail::months_of(period_to_end_);
    // A start of 3 months on a 6-month index reads "3x9 FRA", the second number being the end
    // counted from spot. Periods that do not both convert to months fall through to the longer
    // wording.
    if (start && end) return fmt("{}x{} FRA", *start, *end);
    return fmt("FRA on the {} index starting {} after spot", index_->tenor(), *period_to_start_);
}

std::vector<HelperDetail> FraRateHelper::details() const {
    return {{"index", index_->name()},
            {"calendar", index_->fixing_calendar().name()},
            {"convention", fmt("{}", index_->business_day_convention())},
            {"end of month", index_->end_of_month() ? "yes" : "no"},
            {"fixing days", fmt("{}", index_->fixing_days())},
            {"coupon", use_indexed_coupon_ ? "indexed" : "par"}};
}

}  // namespace orvane
