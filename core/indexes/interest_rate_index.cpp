/*
 * Builds the shared state of an interest-rate index and answers its fixing requests from stored
 * history or a forecast. The constructor turns family, tenor and day counter into a name, and the
 * name into the key that both the fixing lookups and the change notifications use. Date validity,
 * the base state and the forecast come through virtual calls, so a type that replaces the date
 * test changes it for reading, storing and value dates alike.
 */
#include "core/indexes/interest_rate_index.hpp"

#include <utility>

#include "core/error.hpp"
#include "core/settings.hpp"
#include "core/termstructures/yield/yield_term_structure.hpp"
#include "core/upper_case.hpp"
#include "support/assert.hpp"

namespace orvane {

namespace {

// The name is built from the result, so 12M and 1Y lead to one name and one fixing history. Only
// months are converted: a tenor in days or weeks keeps its unit.
Period normalized_index_tenor(const Period& tenor) {
    if (tenor.unit() == TimeUnit::Months && tenor.length() % 12 == 0)
        return Period(tenor.length() / 12, TimeUnit::Years);
    return tenor;
}

}  // namespace

// Turns the fatal fault caught by value_date_within_range into an ordinary error that names the
// fixing date.
void interest_rate_index_detail::fail_value_date_out_of_range(Date fixing_date, const FatalError& e) {
    ORV_FAIL("value date of fixing date {} out of range: {}", debug(fixing_date), e.text());
}

std::shared_ptr<Settings> interest_rate_index_detail::forwarding_settings(const Handle<YieldTermStructure>& forwarding,
                                                                          std::shared_ptr<Settings> settings) {
    // Taking and returning the pointer lets this check run while a constructor's arguments are
    // formed, ahead of any registration.
    ORV_REQUIRE(share_settings(followed_settings(forwarding), settings), "index and forwarding curve must share settings");
    return settings;
}

std::string index_tenor_text(const Period& tenor, std::uint32_t fixing_days) {
    // Exactly one day; units finer than a day never read as one.
    if (tenor.unit() == TimeUnit::Days && tenor.length() == 1) {
        // A one-day tenor with three or more fixing days drops out of the switch and gets the
        // ordinary period text.
        switch (fixing_days) {
            case 0: return "ON";
            case 1: return "TN";
            case 2: return "SN";
            default: break;
        }
    }
    return fmt("{}", tenor);
}

InterestRateIndexBase::InterestRateIndexBase(std::string family_name, Period tenor, std::uint32_t fixing_days,
                                             Currency currency, Calendar fixing_calendar, DayCounter day_counter,
                                             std::shared_ptr<Settings> settings)
    : family_name_(std::move(family_name)),
      tenor_(normalized_index_tenor(tenor)),
      fixing_days_(fixing_days),
      currency_(std::move(currency)),
      fixing_calendar_(std::move(fixing_calendar)),
      day_counter_(std::move(day_counter)),
      settings_(std::move(settings)) {
    ORV_ASSERT(settings_ != nullptr, "an index needs a Settings object");
    // Order matters: the name reads the already normalised tenor, the key comes from the name, and
    // the registration below needs the key.
    name_ = fmt("{}{} {}", family_name_, index_tenor_text(tenor_, fixing_days_), day_counter_.name());
    key_ = to_upper_case(name_);
    auto [observable, forwarder] = ResetThenNotify::forwarder();
    observable_ = std::move(observable);
    forwarder_ = std::move(forwarder);
    settings_->observable().register_observer(forwarder_);
    settings_->fixing_notifier(key_)->register_observer(forwarder_);
}

bool InterestRateIndex::valid_fixing_date(Date date) const { return base().fixing_calendar().is_business_day(date); }

Date InterestRateIndex::value_date(Date fixing_date) const {
    ORV_REQUIRE(valid_fixing_date(fixing_date), "{} is not a valid fixing date", debug(fixing_date));
    const auto days = static_cast<std::int32_t>(base().fixing_days());
    // The advance can run past the last supported date, so it is passed as a callable and runs
    // inside the wrapper's try block.
    return value_date_within_range(fixing_date, [&] {
        return base().fixing_calendar().advance(fixing_date, days, TimeUnit::Days, BusinessDayConvention::Following,
                                                false);
    });
}

Date InterestRateIndex::fixing_date(Date value_date) const {
    // The count is unsigned; without the cast to a signed type the minus below would wrap around.
    const auto days = static_cast<std::int32_t>(base().fixing_days());
    return base().fixing_calendar().advance(value_date, -days, TimeUnit::Days, BusinessDayConvention::Following,
                                            false);
}

Real InterestRateIndex::fixing(Date date, bool forecast_todays_fixing) const {
    ORV_REQUIRE(!date.is_null(), "null fixing date");
    ORV_REQUIRE(valid_fixing_date(date), "Fixing date {} is not valid", debug(date));
    const InterestRateIndexBase& b = base();
    const Settings& settings = *b.settings();
    const std::optional<Date> today = settings.evaluation_date();
    ORV_REQUIRE(today.has_value(), "no evaluation date set: an index fixing needs a reference date");
    // Past this line the date is before today, or is today with no forecast demanded, so a stored
    // fixing takes precedence.
    if (date > *today || (date == *today && forecast_todays_fixing)) return forecast_fixing(date);
    const std::optional<Real> stored = settings.fixing_by_key(b.fixing_key(), date);
    // Tests presence and not value, so a stored rate of zero is returned.
    if (stored) return *stored;
    // With nothing stored, an earlier date fails; today falls through to the forecast unless the
    // settings insist on history.
    if (date < *today || settings.todays_fixing_from_history())
        ORV_FAIL("Missing {} fixing for {}", b.name(), debug(date));
    return forecast_fixing(date);
}

std::optional<Real> InterestRateIndex::past_fixing(Date date) const {
    ORV_REQUIRE(!date.is_null(), "null fixing date");
    ORV_REQUIRE(valid_fixing_date(date), "{} is not a valid fixing date", debug(date));
    // No comparison with today is made: a date without a stored figure gives an empty result, not
    // an error.
    return base().settings()->fixing_by_key(base().fixing_key(), date);
}

void InterestRateIndex::add_fixing(Date date, Real value) const {
    const std::pair<Date, Real> pair{date, value};
    add_fixings(std::span<const std::pair<Date, Real>>(&pair, 1));
}

void InterestRateIndex::add_fixings(std::span<const std::pair<Date, Real>> pairs) const {
    // The whole batch is checked before the store is touched, so one bad date leaves the history
    // unchanged.
    for (const auto& [date, value] : pairs) {
        ORV_REQUIRE(!date.is_null(), "cannot add fixing on a null date");
        ORV_REQUIRE(valid_fixing_date(date), "{} is not a valid fixing date", debug(date));
    }
    base().settings()->add_fixings(base().name(), pairs);
}

}  // namespace orvane
