/*
 * Keeps inflation fixings by whole period and decides for a given date between stored history and
 * a curve forecast. InflationIndexBase holds the terms, the Settings link and the period logic;
 * the zero and year-on-year indexes each wrap one and add a forecasting handle, attached through
 * with_term_structure. The zero index forecasts by growing its fixing at the curve's base date,
 * while the year-on-year index reads a rate straight off its curve. A year-on-year index built on
 * an underlying zero index leaves both the history and the choice to forecast to that index.
 */
#include "core/indexes/inflation_index.hpp"

#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include "core/error.hpp"
#include "core/indexes/inflation_period.hpp"
#include "core/settings.hpp"
#include "core/time/calendars/null_calendar.hpp"
#include "core/upper_case.hpp"
#include "support/assert.hpp"

namespace orvane {

// ---- InflationIndexBase -------------------------------------------------------

InflationIndexBase::InflationIndexBase(std::string family_name, Region region, bool revised, Frequency frequency,
                                       Period availability_lag, Currency currency,
                                       std::shared_ptr<Settings> settings)
    : family_name_(std::move(family_name)),
      region_(std::move(region)),
      revised_(revised),
      frequency_(frequency),
      availability_lag_(availability_lag),
      currency_(std::move(currency)),
      settings_(std::move(settings)) {
    ORV_ASSERT(settings_ != nullptr, "an inflation index needs a Settings object");
    name_ = region_.name + " " + family_name_;
    // Fixings are filed under the upper-case name, so "Generic YY_CPI" uses the key "GENERIC
    // YY_CPI", and names that differ in case alone share one history.
    key_ = to_upper_case(name_);
    auto [observable, forwarder] = ResetThenNotify::forwarder();
    observable_ = std::move(observable);
    forwarder_ = std::move(forwarder);
    // One forwarder listens to two sources: the Settings object's general observable and the
    // fixings stored under this index's key. The key must therefore be set before this point.
    settings_->observable().register_observer(forwarder_);
    settings_->register_fixing_observer(key_, forwarder_);
}

std::pair<Date, Date> InflationIndexBase::period(Date date) const { return inflation_period(date, frequency_); }

// The newest period that can have been published by the evaluation date. With a one-month lag and
// monthly periods, 15 May goes back to 15 April and gives 1 to 30 April.
std::pair<Date, Date> InflationIndexBase::latest_period() const {
    const std::optional<Date> today = settings_->evaluation_date();
    ORV_REQUIRE(today.has_value(), "no evaluation date set: an index fixing needs a reference date");
    return period(subtract_within_range(*today, availability_lag_));
}

// Expects the first day of a period. If the latest period is April, March counts as history even
// when nothing is stored, May needs a forecast, and April needs one until its fixing is stored.
bool InflationIndexBase::needs_forecast(Date period_start, const std::pair<Date, Date>& latest) const {
    if (period_start < latest.first) return false;
    if (period_start > latest.second) return true;
    return !stored(period_start).has_value();
}

std::optional<Real> InflationIndexBase::stored(Date date) const { return settings_->fixing_by_key(key_, date); }

// Writes the value on each day of the period containing the date, so a monthly fixing added on 15
// April fills 1 to 30 April. Lookups can then use the period's first day, whichever day the caller
// gave.
void InflationIndexBase::store(Date date, Real value) const {
    ORV_REQUIRE(!date.is_null(), "cannot add fixing on a null date");
    const auto [first, last] = period(date);
    std::vector<std::pair<Date, Real>> days;
    // Both ends belong to the period, hence the extra one: 30 April minus 1 April is 29, for 30
    // days.
    days.reserve(static_cast<std::size_t>(last - first) + 1);
    for (Date d = first; d <= last; d = d + 1) {
        days.emplace_back(d, value);
        if (d == last) break;  // the day after 31 December 2199 does not exist
    }
    settings_->add_fixings(key_, days);
}

Date InflationIndexBase::last_fixing_date() const {
    const std::optional<Date> latest = settings_->last_fixing_date(key_);
    ORV_REQUIRE(latest.has_value(), "no fixings stored for {}", name_);
    // Stored values fill whole periods, so the latest stored day is normally a period's end; the
    // caller gets its start, 1 April rather than 30 April.
    return period(*latest).first;
}

// ---- InflationIndex -----------------------------------------------------------

Calendar InflationIndex::fixing_calendar() const { return NullCalendar::make(); }

void InflationIndex::add_fixing(Date date, Real value) const { base().store(date, value); }

// History and forecast meet in one fixing, so the curve must follow the same Settings as the
// index; otherwise the two could work from different evaluation dates.
void InflationIndex::require_forecast_settings(const TermStructure& curve) const {
    ORV_REQUIRE(share_settings(curve.followed_settings(), settings()), "index and forwarding curve must share settings");
}

// ---- ZeroInflationIndex ---------------------------------------------------------

std::shared_ptr<ZeroInflationIndex> ZeroInflationIndex::make(std::string family_name, Region region, bool revised,
                                                             Frequency frequency, Period availability_lag,
                                                             Currency currency, std::shared_ptr<Settings> settings) {
    return std::make_shared<ZeroInflationIndex>(Key{}, std::move(family_name), std::move(region), revised, frequency,
                                                availability_lag, std::move(currency), std::move(settings));
}

ZeroInflationIndex::ZeroInflationIndex(Key, std::string family_name, Region region, bool revised,
                                       Frequency frequency, Period availability_lag, Currency currency,
                                       std::shared_ptr<Settings> settings)
    : base_(std::move(family_name), std::move(region), revised, frequency, availability_lag, std::move(currency),
            std::move(settings)) {}

// Changes the given index in place and returns the same pointer, not a copy.
std::shared_ptr<ZeroInflationIndex> ZeroInflationIndex::with_term_structure(
    std::shared_ptr<ZeroInflationIndex> index, Handle<ZeroInflationTermStructure> handle) {
    ORV_ASSERT(index != nullptr, "null inflation index");
    // Checked before anything is changed, so a curve with other Settings leaves the old handle and
    // its registration as they were. An empty handle has no curve to check.
    if (!handle.is_empty()) index->require_forecast_settings(*handle.current_link());
    // The forwarder must leave the old handle before that handle is overwritten, or changes to the
    // old curve could still reach this index.
    index->term_structure_.unregister_observer(index->base_.forwarder());
    handle.register_observer(index->base_.forwarder());
    index->term_structure_ = std::move(handle);
    return index;
}

// The copy keeps the name and the Settings object, so it reads the same stored fixings; this index
// keeps its own handle.
std::shared_ptr<ZeroInflationIndex> ZeroInflationIndex::clone_linked_to(
    Handle<ZeroInflationTermStructure> handle) const {
    auto copy = make(base_.family_name(), base_.region(), base_.revised(), base_.frequency(),
                     base_.availability_lag(), base_.currency(), base_.settings());
    return with_term_structure(std::move(copy), std::move(handle));
}

bool ZeroInflationIndex::needs_forecast(Date date) const {
    const auto latest = base_.latest_period();
    const Date s = base_.period(date).first;
    return base_.needs_forecast(s, latest);
}

Date ZeroInflationIndex::last_fixing_date() const { return base_.last_fixing_date(); }

std::optional<Real> ZeroInflationIndex::past_fixing(Date date) const {
    return base_.stored(base_.period(date).first);
}

Real ZeroInflationIndex::history(Date date) const {
    const Date s = base_.period(date).first;
    const std::optional<Real> value = base_.stored(s);
    ORV_REQUIRE(value.has_value(), "Missing {} fixing for {}", base_.name(), s);
    return *value;
}

// The unnamed flag, a request to forecast today's fixing, has no effect here: the choice depends
// on the publication period and the stored data.
Real ZeroInflationIndex::fixing(Date fixing_date, bool) const {
    ORV_REQUIRE(!fixing_date.is_null(), "null fixing date");
    if (!needs_forecast(fixing_date)) return history(fixing_date);
    const auto curve = term_structure_.current_link();
    const Date b = curve->try_base_date();
    // The forecast grows from the fixing at the curve's base date, so that fixing has to be
    // history; forecasting it would need the same base again.
    ORV_REQUIRE(!needs_forecast(b), "{} index fixing at base date {} is not available", base_.name(), b);
    const Real base_fixing = history(b);
    const Date s = base_.period(fixing_date).first;
    // The curve is read at the period's start, so dates within one period share a single forecast.
    const Real z = curve->zero_rate_date(s, false);
    const Real t = inflation_year_fraction(base_.frequency(), false, curve->require_day_counter(), b, s);
    // A rate at or below -100 % has wiped the index out.
    if (z <= -1.0) return 0.0;
    // For example, a base fixing of 100 with a zero rate of 2 % over t = 2 gives 100 * 1.02 * 1.02
    // = 104.04. The return above keeps zero or negative bases out of the power.
    return base_fixing * std::pow(1.0 + z, t);
}

// ---- YoYInflationIndex ----------------------------------------------------------

std::shared_ptr<YoYInflationIndex> YoYInflationIndex::make(std::string family_name, Region region, bool revised,
                                                           Frequency frequency, Period availability_lag,
                                                           Currency currency, std::shared_ptr<Settings> settings) {
    return std::make_shared<YoYInflationIndex>(Key{}, std::move(family_name), std::move(region), revised, frequency,
                                               availability_lag, std::move(currency), std::move(settings), nullptr);
}

// Takes its terms and Settings from the underlying index. The prefix gives it a separate name and
// key: over "EU HICP" it becomes "EU YYR_HICP".
std::shared_ptr<YoYInflationIndex> YoYInflationIndex::from_underlying(
    std::shared_ptr<const ZeroInflationIndex> underlying) {
    ORV_ASSERT(underlying != nullptr, "null underlying inflation index");
    const InflationIndexBase& u = underlying->base();
    return std::make_shared<YoYInflationIndex>(Key{}, "YYR_" + u.family_name(), u.region(), u.revised(),
                                               u.frequency(), u.availability_lag(), u.currency(), u.settings(),
                                               std::move(underlying));
}

YoYInflationIndex::YoYInflationIndex(Key, std::string family_name, Region region, bool revised, Frequency frequency,
                                     Period availability_lag, Currency currency, std::shared_ptr<Settings> settings,
                                     std::shared_ptr<const ZeroInflationIndex> underlying)
    : base_(std::move(family_name), std::move(region), revised, frequency, availability_lag, std::move(currency),
            std::move(settings)),
      underlying_(std::move(underlying)) {
    // A ratio index depends on the underlying's fixings and curve, so it passes on that index's
    // notifications as well as its own.
    if (underlying_) underlying_->observable().register_observer(base_.forwarder());
}

std::shared_ptr<YoYInflationIndex> YoYInflationIndex::with_term_structure(std::shared_ptr<YoYInflationIndex> index,
                                                                          Handle<YoYInflationTermStructure> handle) {
    ORV_ASSERT(index != nullptr, "null inflation index");
    if (!handle.is_empty()) index->require_forecast_settings(*handle.current_link());
    index->term_structure_.unregister_observer(index->base_.forwarder());
    handle.register_observer(index->base_.forwarder());
    index->term_structure_ = std::move(handle);
    return index;
}

// Keeps the kind of index: a copy of a ratio index shares the same underlying, while a quoted one
// is rebuilt from its terms.
std::shared_ptr<YoYInflationIndex> YoYInflationIndex::clone_linked_to(Handle<YoYInflationTermStructure> handle) const {
    auto copy = underlying_ ? from_underlying(underlying_)
                            : make(base_.family_name(), base_.region(), base_.revised(), base_.frequency(),
                                   base_.availability_lag(), base_.currency(), base_.settings());
    return with_term_structure(std::move(copy), std::move(handle));
}

bool YoYInflationIndex::needs_forecast(Date date) const {
    const Date s = base_.period(date).first;
    // Ratio fixings are not stored under this index's own key, so the underlying index has to say
    // whether the period is published.
    if (underlying_) return underlying_->needs_forecast(s);
    return base_.needs_forecast(s, base_.latest_period());
}

Date YoYInflationIndex::last_fixing_date() const {
    if (underlying_) return underlying_->last_fixing_date();
    return base_.last_fixing_date();
}

std::optional<Real> YoYInflationIndex::past_fixing(Date date) const {
    if (!underlying_) return base_.stored(base_.period(date).first);
    const InflationIndexBase& u = underlying_->base();
    // For a ratio, both levels are taken at period starts one year apart: 103 now against 100 a
    // year earlier gives 0.03.
    const Real f1 = underlying_->fixing(u.period(date).first);
    const Real f0 = underlying_->fixing(u.period(subtract_within_range(date, Period(1, TimeUnit::Years))).first);
    return f1 / f0 - 1.0;
}

Real YoYInflationIndex::fixing(Date fixing_date, bool) const {
    ORV_REQUIRE(!fixing_date.is_null(), "null fixing date");
    const bool forecast = needs_forecast(fixing_date);
    const Date s = base_.period(fixing_date).first;
    // The curve gives the year-on-year rate itself, so unlike the zero index no base fixing is
    // needed, even when there is an underlying index.
    if (forecast) return term_structure_.current_link()->yoy_rate_date(s, false);
    const std::optional<Real> value = past_fixing(fixing_date);
    // Reached with no value when a quoted index lacks a fixing for a period before the latest one,
    // which needs_forecast treats as history without looking it up.
    ORV_REQUIRE(value.has_value(), "Missing {} fixing for {}", base_.name(), s);
    return *value;
}

}  // namespace orvane
