/*
 * Turns an interest-rate future into a bootstrap helper over a window that stays fixed. Each
 * factory checks the start date, derives a maturity in its own way, measures the year fraction
 * once and hands the results to the constructor, which stores them in the base. During a bootstrap
 * implied_quote reads two discount factors off the curve, forms the simple forward, adds the
 * convexity adjustment and converts the sum to a price. Changes in either quote reach observers
 * through one shared forwarder.
 */
#include "core/termstructures/yield/futures_rate_helper.hpp"

#include <utility>

#include "core/error.hpp"
#include "core/indexes/ibor_index.hpp"
#include "core/time/imm.hpp"
#include "core/time/period.hpp"
#include "support/assert.hpp"

namespace orvane {

namespace futures_rate_helper_detail {

// Throws when the start breaks the convention of its type; Custom accepts any date. The false flag
// lets IMM dates fall in any month, not just the quarterly ones.
void check_start(Date start, FuturesType type) {
    switch (type) {
        case FuturesType::Imm:
            ORV_REQUIRE(imm::is_imm_date(start, false), "{} is not a valid IMM date", start);
            return;
        case FuturesType::Asx: {
            const std::int32_t day = start.day_of_month();
            // Days 8 to 14 hold exactly one Friday, the second of the month. If the month begins
            // on a Friday, its Fridays start 1, 8, 15 and only the 8th passes.
            ORV_REQUIRE(start.weekday() == Weekday::Friday && day >= 8 && day <= 14, "{} is not a valid ASX date",
                        start);
            return;
        }
        case FuturesType::Custom: return;
    }
}

// The n-th IMM (ASX) date after d.
Date nth_next_date(Date d, FuturesType type, int n) {
    // Any type other than Imm steps through ASX dates, so callers must not pass Custom;
    // from_end_date handles that type before it gets here.
    for (int k = 0; k < n; ++k) d = type == FuturesType::Imm ? imm::next_date(d, false) : asx::next_date(d, false);
    return d;
}

std::shared_ptr<FuturesRateHelper> assemble(Handle<Quote> price, Date start, Date maturity,
                                            const DayCounter& day_counter, Handle<Quote> convexity);

}  // namespace futures_rate_helper_detail

std::shared_ptr<FuturesRateHelper> FuturesRateHelper::make(Handle<Quote> price, Date start_date,
                                                           std::uint32_t length_in_months, Calendar calendar,
                                                           BusinessDayConvention convention, bool end_of_month,
                                                           const DayCounter& day_counter,
                                                           Handle<Quote> convexity_adjustment, FuturesType type) {
    namespace detail = futures_rate_helper_detail;
    return rate_helper_detail::guard_dates([&] {
        // Runs before the maturity is computed, so a bad start date is reported ahead of an
        // out-of-range length.
        detail::check_start(start_date, type);
        // a month count past 32 bits cannot stay inside the date range anyway
        if (length_in_months > static_cast<std::uint32_t>(Date::MAX_SERIAL)) throw rate_helper_detail::dates_out_of_range();
        // The cast cannot change the value, because the check above has capped the month count at
        // the largest date serial.
        const Date maturity = calendar.advance(start_date, static_cast<std::int32_t>(length_in_months),
                                               TimeUnit::Months, convention, end_of_month);
        // The window doubles as the reference period, which matters to day counters that measure
        // against one, such as Actual/Actual (ISMA). The same call is used in each factory, so
        // their year fractions are comparable.
        const Real tau = day_counter.year_fraction_ref(start_date, maturity, start_date, maturity);
        return std::make_shared<FuturesRateHelper>(Key(), std::move(price), start_date, maturity, tau,
                                                   std::move(convexity_adjustment));
    });
}

std::shared_ptr<FuturesRateHelper> FuturesRateHelper::from_index(Handle<Quote> price, Date start_date,
                                                                 const std::shared_ptr<const IborIndex>& index,
                                                                 Handle<Quote> convexity_adjustment,
                                                                 FuturesType type) {
    namespace detail = futures_rate_helper_detail;
    // Checked outside the guarded block, so a null index stays a programming fault and is not
    // handled as a date error.
    ORV_ASSERT(index != nullptr, "a futures helper needs an index");
    return rate_helper_detail::guard_dates([&] {
        detail::check_start(start_date, type);
        const Date maturity = index->base().fixing_calendar().advance_by_period(
            start_date, index->tenor(), index->business_day_convention(), false);
        const Real tau = index->day_counter().year_fraction_ref(start_date, maturity, start_date, maturity);
        return std::make_shared<FuturesRateHelper>(Key(), std::move(price), start_date, maturity, tau,
                                                   std::move(convexity_adjustment));
    });
}

std::shared_ptr<FuturesRateHelper> FuturesRateHelper::from_end_date(Handle<Quote> price, Date start_date,
                                                                    std::optional<Date> end_date,
                                                                    const DayCounter& day_counter,
                                                                    Handle<Quote> convexity_adjustment,
                                                                    FuturesType type) {
    namespace detail = futures_rate_helper_detail;
    // A null date counts as no date at all: Imm and Asx then use the default maturity, and Custom
    // fails with the missing end date message.
    if (end_date && end_date->is_null()) end_date.reset();
    return rate_helper_detail::guard_dates([&] {
        detail::check_start(start_date, type);
        Date maturity;
        if (type == FuturesType::Custom) {
            ORV_REQUIRE(end_date.has_value(), "a Custom futures helper requires an explicit end date");
            maturity = *end_date;
        } else if (end_date) {
            // The comparison is strict, so an end date equal to the start is refused as well; it
            // would leave an empty window and no time to divide by.
            ORV_REQUIRE(*end_date > start_date, "end date ({}) must be greater than start date ({})", *end_date,
                        start_date);
            maturity = *end_date;
        } else {
            // Serial months count, so a March start steps through April and May to the June date,
            // roughly a three-month window.
            maturity = detail::nth_next_date(start_date, type, 3);
        }
        const Real tau = day_counter.year_fraction_ref(start_date, maturity, start_date, maturity);
        return std::make_shared<FuturesRateHelper>(Key(), std::move(price), start_date, maturity, tau,
                                                   std::move(convexity_adjustment));
    });
}

// The dates are set once here and no other method changes them. Latest, maturity, latest relevant
// and pillar dates are all the maturity, so the helper's curve node sits at the end of the window.
FuturesRateHelper::FuturesRateHelper(Key, Handle<Quote> price, Date start, Date maturity, Real year_fraction,
                                     Handle<Quote> convexity_adjustment)
    : base_([&] {
          auto [observable, forwarder] = ResetThenNotify::forwarder();
          // Registration uses the parameter before it is moved into convexity_ below. The same
          // forwarder then goes to the base with the price, so a move in either quote notifies the
          // same observable.
          convexity_adjustment.register_observer(forwarder);
          return RateHelperBase::assemble(std::move(price), std::move(observable), std::move(forwarder), nullptr);
      }()),
      convexity_(std::move(convexity_adjustment)),
      year_fraction_(year_fraction) {
    base_.set_earliest_date(start);
    base_.set_latest_date(maturity);
    base_.set_maturity_date(maturity);
    base_.set_latest_relevant_date(maturity);
    base_.set_pillar_date(maturity);
}

Real FuturesRateHelper::convexity_adjustment() const {
    if (convexity_.is_empty()) return 0.0;
    return convexity_.current_link()->value();
}

Real FuturesRateHelper::implied_quote() const {
    const auto curve = base_.term_structure();
    // a stale curve bootstraps first, so a refused one answers with its refusal
    rate_helper_detail::require_calculated(*curve);
    const Real forward =
        (curve->discount_date(earliest_date(), false) / curve->discount_date(maturity_date(), false) - 1.0) /
        year_fraction_;
    // The adjustment is a decimal rate, not price points. With discounts 0.99 and 0.98 over 0.25
    // years the forward is 0.040816; an adjustment of 0.001 gives 100 * (1 - 0.041816), about
    // 95.82.
    return 100.0 * (1.0 - (forward + convexity_adjustment()));
}

std::string FuturesRateHelper::description() const {
    return fmt("future from {} to {}", base_.earliest_date(), base_.maturity_date());
}

// The year fraction is listed because two futures over the same dates but with different day
// counters share a description.
std::vector<HelperDetail> FuturesRateHelper::details() const {
    return {{"convexity adjustment", rate_helper_detail::quote_text(convexity_)},
            {"year fraction", fmt("{}", short_form(year_fraction_))}};
}

}  // namespace orvane
