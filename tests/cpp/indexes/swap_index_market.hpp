// A flat EUR market with a six-month Euribor and the ten-year (or other
// tenor) annual 30/360 swap index on it, shared by the swap index and
// swaption tests.
#pragma once

#include <memory>

#include "core/indexes/currency.hpp"
#include "core/indexes/ibor/euribor.hpp"
#include "core/indexes/ibor_index.hpp"
#include "core/indexes/swap_index.hpp"
#include "core/patterns/handle.hpp"
#include "core/settings.hpp"
#include "core/termstructures/yield/flat_forward.hpp"
#include "core/time/calendars/target.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "core/time/daycounters/thirty360.hpp"

namespace orvane::swap_index_test {

// The rate is continuously compounded on Actual/365 (Fixed), so the discount factor after n days
// is exp(-rate * n / 365).
inline Handle<YieldTermStructure> flat(Date reference, Real rate) {
    return Handle<YieldTermStructure>(
        FlatForward::with_rate(reference, rate, Actual365Fixed::make(), Compounding::Continuous, Frequency::Annual));
}

// Settings is created by its member initializer, before the constructor body runs. The body then
// sets the evaluation date, builds the curve on that same date and hands both to the Euribor
// index, so the order of those steps matters.
struct SwapMarket {
    std::shared_ptr<Settings> settings = Settings::make();
    Date today;
    Handle<YieldTermStructure> curve;
    std::shared_ptr<IborIndex> euribor;

    explicit SwapMarket(Date today_ = Date(10, Month::January, 2024), Real rate = 0.03) : today(today_) {
        settings->set_evaluation_date(today);
        curve = flat(today, rate);
        euribor = Euribor::six_months(curve, settings);
    }
    // Each call builds a new index, but the results share this market's Euribor index and
    // Settings, so a later change of evaluation date reaches them all.
    std::shared_ptr<SwapIndex> swap_index(Period tenor = Period(10, TimeUnit::Years)) const {
        return SwapIndex::make("EuriborSwapIsdaFixA", tenor, 2, Currency::eur(), Target::make(),
                               Period(1, TimeUnit::Years), BusinessDayConvention::ModifiedFollowing,
                               Thirty360::with_convention(Thirty360::Convention::BondBasis), euribor, settings);
    }
};

}  // namespace orvane::swap_index_test
