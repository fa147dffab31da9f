// A small inflation market shared by the inflation bootstrap tests: a
// monthly "UK RPI" whose figures grow 0.25 % a month from January 2020 to the
// last published month, a quoted year-on-year index on the same terms, a 3 %
// nominal curve, today 17 June 2024, and swap helpers observing with a
// 3-month lag.
#pragma once

#include <cmath>
#include <memory>
#include <vector>

#include "core/indexes/inflation_index.hpp"
#include "core/patterns/cell.hpp"
#include "core/patterns/handle.hpp"
#include "core/patterns/observer.hpp"
#include "core/quotes/simple_quote.hpp"
#include "core/settings.hpp"
#include "core/termstructures/inflation/year_on_year_inflation_swap_helper.hpp"
#include "core/termstructures/inflation/zero_coupon_inflation_swap_helper.hpp"
#include "core/termstructures/yield/flat_forward.hpp"
#include "core/time/business_day_convention.hpp"
#include "core/time/calendars/null_calendar.hpp"
#include "core/time/date.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "core/time/period.hpp"

namespace orvane::inflation_test {

inline const Date TODAY(17, Month::June, 2024);
inline const Period THREE_MONTHS(3, TimeUnit::Months);

struct Counter final : Observer {
    int count = 0;
    void update() override { ++count; }
};

inline Handle<Quote> quote_handle(const std::shared_ptr<SimpleQuote>& quote) {
    return Handle<Quote>(std::shared_ptr<Quote>(quote));
}

// The figure of the month starting on `first` (0.25 % a month from 100 in
// January 2020).
inline Real rpi_level(Date first) {
    const int months = (first.year() - 2020) * 12 + (static_cast<int>(first.month()) - 1);
    return 100.0 * std::pow(1.0025, months);
}

struct InflationMarket {
    explicit InflationMarket(Period availability = Period(1, TimeUnit::Months), bool with_fixings = true,
                             bool with_evaluation_date = true)
        : rpi(ZeroInflationIndex::make("RPI", Region("UK", "UK"), false, Frequency::Monthly, availability,
                                       Currency::gbp(), settings)) {
        if (with_evaluation_date) settings->set_evaluation_date(TODAY);
        if (with_fixings) add_fixings(Date(1, Month::May, 2024));
    }

    // Figures for every month from January 2020 to the month of `last`.
    void add_fixings(Date last) const {
        for (Date d(1, Month::January, 2020); d <= last; d = d + Period(1, TimeUnit::Months))
            rpi->add_fixing(d, rpi_level(d));
    }

    // A zero-coupon swap helper maturing `years` after today, quoting `rate`.
    std::shared_ptr<ZeroCouponInflationSwapHelper> zc_helper(
        int years, Real rate, CpiInterpolationType interpolation = CpiInterpolationType::Flat,
        Pillar pillar = Pillar::MaturityDate) {
        quotes.push_back(SimpleQuote::make(rate));
        return ZeroCouponInflationSwapHelper::make(quote_handle(quotes.back()), THREE_MONTHS,
                                                   TODAY + Period(years, TimeUnit::Years), NullCalendar::make(),
                                                   BusinessDayConvention::Following, Actual365Fixed::make(), *rpi,
                                                   interpolation, pillar, Date(), settings);
    }

    // Helpers maturing 1 to `count` years out, quoting 2 % rising by 0.05 % a year.
    std::vector<std::shared_ptr<ZeroInflationHelper>> zc_strip(
        int count, CpiInterpolationType interpolation = CpiInterpolationType::Flat) {
        std::vector<std::shared_ptr<ZeroInflationHelper>> helpers;
        for (int y = 1; y <= count; ++y) helpers.push_back(zc_helper(y, 0.02 + 0.0005 * (y - 1), interpolation));
        return helpers;
    }

    // A year-on-year swap helper maturing `years` after today, quoting `rate`.
    std::shared_ptr<YearOnYearInflationSwapHelper> yoy_helper(
        int years, Real rate, CpiInterpolationType interpolation = CpiInterpolationType::Flat) {
        quotes.push_back(SimpleQuote::make(rate));
        return YearOnYearInflationSwapHelper::make(quote_handle(quotes.back()), THREE_MONTHS,
                                                   TODAY + Period(years, TimeUnit::Years), NullCalendar::make(),
                                                   BusinessDayConvention::Following, Actual365Fixed::make(), *yyrpi,
                                                   interpolation, nominal, Pillar::MaturityDate, Date(), settings);
    }

    // Helpers maturing 1 to `count` years out, quoting 3 % falling by 0.05 % a year.
    std::vector<std::shared_ptr<YoYInflationHelper>> yoy_strip(int count) {
        std::vector<std::shared_ptr<YoYInflationHelper>> helpers;
        for (int y = 1; y <= count; ++y) helpers.push_back(yoy_helper(y, 0.03 - 0.0005 * (y - 1)));
        return helpers;
    }

    std::shared_ptr<Settings> settings = Settings::make();
    std::shared_ptr<ZeroInflationIndex> rpi;
    std::shared_ptr<YoYInflationIndex> yyrpi = YoYInflationIndex::make(
        "YYRPI", Region("UK", "UK"), false, Frequency::Monthly, Period(1, TimeUnit::Months), Currency::gbp(), settings);
    Handle<YieldTermStructure> nominal{
        FlatForward::with_rate(TODAY, 0.03, Actual365Fixed::make(), Compounding::Continuous, Frequency::Annual)};
    std::vector<std::shared_ptr<SimpleQuote>> quotes;
};

}  // namespace orvane::inflation_test
