/*
 * Prices a future on an overnight rate by walking its reference period day by day.
 * perform_calculations takes the evaluation date from the index's settings and gets the accrued
 * amount from compounded_accrual or averaged_accrual. It then annualises that amount and quotes it
 * as a price after the convexity adjustment. Both accruals use stored fixings before the
 * evaluation date, a stored fixing on that date if there is one, and the forwarding curve after
 * it. adjust_date and next_date do the calendar steps for both.
 */
#include "core/instruments/overnight_index_future.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/cashflows/event.hpp"
#include "core/error.hpp"
#include "core/indexes/overnight_index.hpp"
#include "core/settings.hpp"
#include "core/termstructures/yield/yield_term_structure.hpp"
#include "support/assert.hpp"
#include "support/fatal.hpp"

namespace orvane {

namespace overnight_index_future_detail {

const OvernightIndex& require_index(const std::shared_ptr<const OvernightIndex>& index) {
    ORV_ASSERT(index != nullptr, "an overnight-index future needs an index");
    return *index;
}

bool in_date_range(Date d) {
    return d.serial_number() >= Date::MIN_SERIAL && d.serial_number() <= Date::MAX_SERIAL;
}

}  // namespace overnight_index_future_detail

std::shared_ptr<OvernightIndexFuture> OvernightIndexFuture::make(std::shared_ptr<const OvernightIndex> index,
                                                                 Date value_date, Date maturity_date,
                                                                 Handle<Quote> convexity_adjustment,
                                                                 RateAveraging averaging_method) {
    overnight_index_future_detail::require_index(index);
    // Together the three tests put both dates in range: the earlier one is not below the minimum,
    // the later one not above the maximum. The strict order also keeps the period from being
    // empty.
    ORV_REQUIRE(value_date < maturity_date && value_date.serial_number() >= Date::MIN_SERIAL &&
                    maturity_date.serial_number() <= Date::MAX_SERIAL,
                "invalid overnight future reference dates");
    return std::make_shared<OvernightIndexFuture>(Key(), std::move(index), value_date, maturity_date,
                                                  std::move(convexity_adjustment), averaging_method);
}

OvernightIndexFuture::OvernightIndexFuture(Key, std::shared_ptr<const OvernightIndex> index, Date value_date,
                                           Date maturity_date, Handle<Quote> convexity_adjustment,
                                           RateAveraging averaging_method)
    : index_(std::move(index)),
      convexity_(std::move(convexity_adjustment)),
      value_date_(value_date),
      maturity_date_(maturity_date),
      averaging_(averaging_method) {
    // Registers through the members, as the parameters were moved into them above.
    register_with(index_->observable());
    register_with(*convexity_.observable());
    register_with(index_->settings()->observable());
}

// A roll past the first or last supported date (a value date on the
// holiday of 1 January 1901, say) is an error of the step.
Date OvernightIndexFuture::adjust_date(const OvernightIndex& index, Date date, BusinessDayConvention convention) {
    try {
        return index.base().fixing_calendar().adjust(date, convention);
    } catch (const FatalError&) {
        ORV_FAIL("overnight future dates outside supported range");
    }
}

// Steps over closed days, so on a weekend calendar both Friday and Saturday give Monday. A step
// out of the supported range gives the same error as in adjust_date.
Date OvernightIndexFuture::next_date(const OvernightIndex& index, Date date) {
    try {
        return index.base().fixing_calendar().advance(date, 1, TimeUnit::Days, BusinessDayConvention::Following,
                                                      false);
    } catch (const FatalError&) {
        ORV_FAIL("overnight future dates outside supported range");
    }
}

Real OvernightIndexFuture::historical_rate(const OvernightIndex& index, Date date) {
    const std::optional<Real> stored = index.past_fixing(date);
    if (!stored) ORV_FAIL("missing rate on {} for index {}", debug(date), index.name());
    return *stored;
}

Date OvernightIndexFuture::latest_forecast_date(std::optional<Date> today) const {
    const OvernightIndex& index = *index_;
    // On an open maturity the daily steps land exactly on it, so no forecast reads beyond.
    if (index.base().fixing_calendar().is_business_day(maturity_date_)) return maturity_date_;
    // the period's last fixing date, and the end of the rate forecast for it
    const Date last_fixing = adjust_date(index, maturity_date_, BusinessDayConvention::Preceding);
    const Date after = adjust_date(index, maturity_date_, BusinessDayConvention::Following);
    if (!today) return after;
    // Say the maturity is a Saturday, so the last fixing is Friday's. With today on Friday that
    // fixing may not be stored yet, and its forecast runs to Monday. From Saturday on it must be a
    // stored one, and nothing is read past the maturity.
    if (averaging_ == RateAveraging::Simple) return last_fixing < *today ? maturity_date_ : after;
    // Compounded, the forecast runs from the first open day on or after today,
    // or the one after it once its fixing is stored, to the maturity: past it
    // only from the last fixing date on.
    return adjust_date(index, *today, BusinessDayConvention::Following) < last_fixing ? maturity_date_ : after;
}

Real OvernightIndexFuture::convexity_adjustment() const {
    if (convexity_.is_empty()) return 0.0;
    const Real c = convexity_.current_link()->value();
    ORV_REQUIRE(std::isfinite(c), "convexity adjustment must be finite");
    return c;
}

bool OvernightIndexFuture::is_expired() const { return date_has_occurred(maturity_date_, *index_->settings()); }

// Returns the growth of 1 over the period, less 1. Known fixings are compounded one by one up to
// forecast_start; the curve supplies the rest in a single ratio.
Real OvernightIndexFuture::compounded_accrual(Date today) const {
    const OvernightIndex& index = *index_;
    const DayCounter& dc = index.day_counter();
    Real growth = 1.0;
    Date forecast_start = value_date_;
    if (value_date_ < today) {
        const Date first_open = adjust_date(index, today, BusinessDayConvention::Following);
        // A value date on a closed day takes the fixing of the open day before it, but accrues
        // only from the value date. For a Saturday start, Friday's rate is applied from Saturday
        // to Monday.
        Date fixing = adjust_date(index, value_date_, BusinessDayConvention::Preceding);
        Date d = value_date_;
        while (d < first_open) {
            const Real r = historical_rate(index, fixing);
            const Date n = next_date(index, d);
            // With a 360-day year, a rate of 0.036 gives a factor of 1.0001 for one day and 1.0003
            // for a Friday-to-Monday step.
            growth *= 1.0 + r * dc.year_fraction(d, n);
            d = n;
            fixing = n;
        }
        // The loop ends exactly here, because each step lands on an open day and first_open is
        // one.
        forecast_start = first_open;
        if (first_open < maturity_date_) {
            // This fixing may not be published yet, so its absence is no error: the forecast then
            // starts at first_open instead of the next open day.
            if (const std::optional<Real> r = index.past_fixing(first_open)) {
                const Date n = next_date(index, first_open);
                growth *= 1.0 + *r * dc.year_fraction(first_open, n);
                forecast_start = n;
            }
        }
    } else if (value_date_ == today && index.valid_fixing_date(today)) {
        // The first fixing is published on the start date itself: once stored
        // it is known, as in the averaged rule and the OIS coupons.
        if (const std::optional<Real> r = index.past_fixing(today)) {
            const Date n = next_date(index, today);
            growth *= 1.0 + *r * dc.year_fraction(today, n);
            forecast_start = n;
        }
    }
    const std::shared_ptr<YieldTermStructure> curve = index.forwarding_term_structure().current_link();
    // Daily forecast growth telescopes into one discount ratio. With growth 1.0004 and discounts
    // 0.99 and 0.98, the result is 1.0004 × 1.010204 − 1, about 0.010608. If the last known fixing
    // ran past a closed maturity, forecast_start is the later date and the ratio takes the extra
    // days back out.
    const Real ratio = curve->discount_date(forecast_start, false) / curve->discount_date(maturity_date_, false);
    return growth * ratio - 1.0;
}

// Returns the sum of each daily rate times its own day fraction, without interest on interest.
Real OvernightIndexFuture::averaged_accrual(Date today) const {
    const OvernightIndex& index = *index_;
    const DayCounter& dc = index.day_counter();
    std::shared_ptr<YieldTermStructure> curve;
    const auto forecast = [&](Date from, Date to) {
        // The curve is fetched at the first forecast, so a period whose fixings are all stored
        // never asks for it.
        if (!curve) curve = index.forwarding_term_structure().current_link();
        return curve->forward_rate_between(from, to, dc, Compounding::Simple, Frequency::Annual, false).rate();
    };
    Real accrued = 0.0;
    Date fixing = adjust_date(index, value_date_, BusinessDayConvention::Preceding);
    Date d = value_date_;
    while (d < maturity_date_) {
        const Date n = next_date(index, d);
        Real r;
        if (fixing < today) {
            r = historical_rate(index, fixing);
        } else if (fixing == today) {
            // Today's fixing is used once stored and forecast until then, whereas a missing
            // earlier one is an error.
            const std::optional<Real> stored = index.past_fixing(fixing);
            r = stored ? *stored : forecast(fixing, n);
        } else {
            r = forecast(fixing, n);
        }
        // The last step is cut at the maturity. For a Saturday maturity, Friday's rate is read or
        // forecast for its full span to Monday but weighted only from Friday to Saturday.
        accrued += r * dc.year_fraction(d, std::min(n, maturity_date_));
        d = n;
        fixing = n;
    }
    return accrued;
}

void OvernightIndexFuture::perform_calculations() const {
    const std::optional<Date> today = index_->settings()->evaluation_date();
    ORV_REQUIRE(today.has_value(), "evaluation date is not set");
    // Checked before the accruals, which do calendar steps from this date.
    ORV_REQUIRE(overnight_index_future_detail::in_date_range(*today), "invalid evaluation date");

    const Real accrued =
        averaging_ == RateAveraging::Compound ? compounded_accrual(*today) : averaged_accrual(*today);
    const Real accrual_time = index_->day_counter().year_fraction(value_date_, maturity_date_);
    const Real c = convexity_adjustment();
    // The convexity adjustment is in rate units. An accrual of 0.0125 over 0.25 years is a rate of
    // 0.05; with an adjustment of 0.001 the price is (1 − 0.05 − 0.001) × 100 = 94.9.
    const Real price = ((1.0 - accrued / accrual_time) - c) * 100.0;
    ORV_REQUIRE(std::isfinite(price), "overnight future price must be finite");

    InstrumentResults results;
    results.npv = price;
    store_results(results);
}

}  // namespace orvane
