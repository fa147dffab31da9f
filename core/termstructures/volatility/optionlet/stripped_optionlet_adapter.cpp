/*
 * Presents a stripped caplet grid as a volatility surface over time and strike. calculate() caches
 * one strike interpolation per row together with the fixing dates and times; volatility_impl()
 * evaluates every row at the strike and then interpolates those values across the fixing times.
 * smile_section_impl() samples that lookup strike by strike and hands the points to a cubic smile.
 * A stale cache is rebuilt by the next volatility lookup.
 */
#include "core/termstructures/volatility/optionlet/stripped_optionlet_adapter.hpp"

#include <utility>

#include "core/error.hpp"
#include "core/settings.hpp"
#include "core/termstructures/volatility/optionlet/optionlet_cubic_smile.hpp"

namespace orvane {

StrippedOptionletAdapter::StrippedOptionletAdapter(Key, TermStructureBase base,
                                                   std::shared_ptr<StrippedOptionletBase> stripper,
                                                   std::size_t rows, Real min_strike, Real max_strike)
    : base_(std::move(base)),
      stripper_(std::move(stripper)),
      lazy_(LazyObject::make(false)),
      updater_(capfloor_detail::StaleMarker::make(lazy_)),
      rows_(rows),
      min_strike_(min_strike),
      max_strike_(max_strike) {}

std::shared_ptr<StrippedOptionletAdapter> StrippedOptionletAdapter::make(
    std::shared_ptr<StrippedOptionletBase> stripper, std::shared_ptr<Settings> settings) {
    // the reference date follows `settings`, the stripped grid the stripper's
    ORV_REQUIRE(stripper->settings() == settings, "adapter and stripper must share settings");
    const std::uint32_t settlement_days = stripper->settlement_days();
    std::optional<Calendar> calendar = stripper->calendar();
    ORV_REQUIRE(calendar.has_value(), "stripped-optionlet adapter needs a calendar from the stripper");
    std::optional<DayCounter> day_counter = stripper->day_counter();
    const std::size_t rows = stripper->optionlet_maturities();
    // The first row's front and back strikes become the adapter's strike range, which relies on
    // the row being in ascending order.
    const std::vector<Real> strikes = stripper->optionlet_strikes(0);
    ORV_REQUIRE(!strikes.empty(), "stripped-optionlet adapter needs at least one strike");
    ORV_REQUIRE(!stripper->optionlet_fixing_dates().empty(),
                "stripped-optionlet adapter needs at least one fixing date");
    auto adapter = std::make_shared<StrippedOptionletAdapter>(
        Key{},
        TermStructureBase::moving(settlement_days, std::move(*calendar), std::move(day_counter), std::move(settings)),
        std::move(stripper), rows, strikes.front(), strikes.back());
    // Stripper news reach the adapter's observers through its own notifier,
    // which also marks the interpolations stale.
    adapter->base_.observable()->register_observer(adapter->updater_);
    adapter->stripper_->observable().register_observer(adapter->base_.updater());
    return adapter;
}

void StrippedOptionletAdapter::calculate() const {
    LazyObject::calculate(lazy_, [this] {
        // The cache is built aside and assigned last, so a stripper that fails part-way leaves the
        // previous interpolations whole.
        Cache fresh;
        fresh.rows.reserve(rows_);
        for (std::size_t i = 0; i < rows_; ++i) {
            LinearInterpolation row(stripper_->optionlet_strikes(i), stripper_->optionlet_volatilities(i));
            // The strike range comes from row 0 alone, and rows may hold different strikes, so a
            // row has to answer beyond its own end nodes.
            row.set_allow_extrapolation(true);
            fresh.rows.push_back(std::move(row));
        }
        fresh.fixing_dates = stripper_->optionlet_fixing_dates();
        fresh.fixing_times = stripper_->optionlet_fixing_times();
        auto scratch = scratch_.borrow_mut();
        scratch->values.assign(rows_, 0.0);
        *cache_.borrow_mut() = std::move(fresh);
    });
}

Date StrippedOptionletAdapter::last_fixing_date() const {
    // Calculated means the stripper's dates are the cached ones: any change
    // of them would have marked the adapter stale.
    if (lazy_->borrow()->calculated()) {
        const auto cache = cache_.borrow();
        if (!cache->fixing_dates.empty()) return cache->fixing_dates.back();
    }
    // While the cache is stale this asks the stripper, which may strip, but leaves the
    // interpolations unbuilt.
    const std::vector<Date> dates = stripper_->optionlet_fixing_dates();
    ORV_REQUIRE(!dates.empty(), "stripper has no fixing dates");
    return dates.back();
}

// A stripper failure becomes a default Date here, so asking for the last date does not throw a
// CoreError; max_time() lets the same failure through.
Date StrippedOptionletAdapter::max_date() const {
    try {
        return last_fixing_date();
    } catch (const CoreError&) {
        return Date();
    }
}

Real StrippedOptionletAdapter::max_time() const { return time_from_reference(last_fixing_date()); }

// A date before the reference is refused even with extrapolation, which opens the far end alone;
// the last fixing date itself is in range. That date is fetched before the extrapolation test, so
// a stripper that cannot supply it fails the check even when extrapolating.
void StrippedOptionletAdapter::check_range_date(Date date, bool extrapolate) const {
    const Date reference = reference_date();
    ORV_REQUIRE(date >= reference, "date ({}) before reference date ({})", date, reference);
    const Date last = last_fixing_date();
    if (extrapolate || allows_extrapolation() || date <= last) return;
    ORV_FAIL("date ({}) is past max curve date ({})", date, last);
}

BusinessDayConvention StrippedOptionletAdapter::business_day_convention() const {
    return stripper_->business_day_convention();
}

Real StrippedOptionletAdapter::volatility_impl(Real option_time, Real strike) const {
    // This comes before the borrows because it takes mutable borrows of the same cache and
    // scratch.
    calculate();
    const auto cache = cache_.borrow();
    auto scratch = scratch_.borrow_mut();
    std::vector<Real>& values = scratch->values;
    for (std::size_t i = 0; i < rows_; ++i) values[i] = cache->rows[i].value(strike);
    // The interpolation over time is kept between calls and refilled, since its values change with
    // the strike; extrapolation is switched on once, when it is first made.
    if (scratch->across.has_value()) {
        scratch->across->assign(cache->fixing_times, values);
    } else {
        scratch->across.emplace(cache->fixing_times, values);
        scratch->across->set_allow_extrapolation(true);
    }
    return scratch->across->value(option_time);
}

std::shared_ptr<SmileSection> StrippedOptionletAdapter::smile_section_impl(Real option_time) const {
    // The first row's strikes serve as nodes at every expiry. They go to volatility_impl()
    // directly, without check_strike, and the expiry is left to the public smile queries to check.
    std::vector<Real> strikes = stripper_->optionlet_strikes(0);
    std::vector<Real> volatilities;
    volatilities.reserve(strikes.size());
    for (const Real strike : strikes) volatilities.push_back(volatility_impl(option_time, strike));
    return OptionletCubicSmile::make(std::move(strikes), std::move(volatilities), stripper_->volatility_type(),
                                     option_time, stripper_->displacement());
}

}  // namespace orvane
