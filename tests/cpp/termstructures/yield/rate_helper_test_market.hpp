// A small EUR market for the rate-helper tests: a Settings object, Euribor
// indexes on empty forwarding handles, flat curves, and the allocation
// counter of the test binary.
#pragma once

#include <cstddef>
#include <memory>

#include "core/indexes/ibor/euribor.hpp"
#include "core/quotes/simple_quote.hpp"
#include "core/settings.hpp"
#include "core/termstructures/yield/flat_forward.hpp"
#include "core/time/calendars/target.hpp"
#include "core/time/daycounters/actual360.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"

namespace orvane::opt::global_test {
std::size_t allocation_count() noexcept;
}

namespace orvane::rate_helper_testing {

using opt::global_test::allocation_count;

struct Market {
    std::shared_ptr<Settings> settings = Settings::make();
    std::shared_ptr<IborIndex> euribor3m;
    std::shared_ptr<IborIndex> euribor6m;

    // The evaluation date is set before the indexes are made, and both indexes share this Settings
    // object, so a test that later moves the date through `settings` moves it for the helpers
    // built on them too.
    explicit Market(Date today) {
        settings->set_evaluation_date(today);
        euribor3m = Euribor::three_months(Handle<YieldTermStructure>(), settings);
        euribor6m = Euribor::six_months(Handle<YieldTermStructure>(), settings);
    }
};

[[nodiscard]] inline Handle<Quote> handle_of(const std::shared_ptr<SimpleQuote>& quote) {
    // The pointer is converted to the base type without copying the quote, so the handle shares
    // ownership with the caller, who can still change the value through its own pointer.
    return Handle<Quote>(std::shared_ptr<Quote>(quote));
}

// With the defaults, a rate of 0.035 discounts one 365-day year by exp(-0.035); the annual
// frequency plays no part under continuous compounding.
[[nodiscard]] inline std::shared_ptr<YieldTermStructure> flat_curve(Date reference, Real rate,
                                                                    Compounding compounding = Compounding::Continuous,
                                                                    DayCounter day_counter = Actual365Fixed::make()) {
    return FlatForward::with_rate(reference, rate, std::move(day_counter), compounding, Frequency::Annual);
}

}  // namespace orvane::rate_helper_testing
