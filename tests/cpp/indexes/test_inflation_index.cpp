/*
 * Tests zero and year-on-year inflation indexes, which return a stored figure for past periods and
 * a curve forecast for later ones. The evaluation date less the availability lag separates the
 * two, and a date is first reduced to the start of its period. Stored figures live in Settings
 * under the index name, so index objects with the same name share them. The tests also cover
 * notification, the difference between attaching a curve and cloning, and the errors for missing
 * figures, null dates and dates out of range. Most tests start from a fixture with today set to 15
 * March 2023.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/indexes/cpi.hpp"
#include "core/indexes/inflation/uk_rpi.hpp"
#include "core/indexes/inflation_index.hpp"
#include "core/settings.hpp"
#include "core/termstructures/inflation/interpolated_yoy_inflation_curve.hpp"
#include "core/termstructures/inflation/interpolated_zero_inflation_curve.hpp"
#include "core/instruments/zero_coupon_inflation_swap.hpp"
#include "core/termstructures/inflation/kerkhof_seasonality.hpp"
#include "core/termstructures/inflation/multiplicative_price_seasonality.hpp"
#include "core/termstructures/inflation/seasonality.hpp"
#include "core/time/calendars/null_calendar.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "tests/cpp/termstructures/term_structure_test_helpers.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace inflation_index_test {
namespace {

using termstructure_testing::Watch;
using ZeroHandle = RelinkableHandle<ZeroInflationTermStructure>;
using YoYHandle = RelinkableHandle<YoYInflationTermStructure>;

Date day(int d, Month m, int y) { return Date(d, m, y); }
const Date TODAY(15, Month::March, 2023);

// The curve has two nodes, at the base date and two years later, and is flat at 2 % unless told
// otherwise. The second node is also its last date, which the range check further down relies on.
std::shared_ptr<ZeroInflationTermStructure> zero_curve(Date base, std::vector<Real> rates = {0.02, 0.02}) {
    return InterpolatedZeroInflationCurve<Linear>::make(TODAY, {base, base.advance(2, TimeUnit::Years)},
                                                        std::move(rates), Frequency::Monthly, Actual365Fixed::make());
}

// Same two-node layout for year-on-year rates. Interpolation is linear in time, so different end
// rates give a value that can be worked out by hand.
std::shared_ptr<YoYInflationTermStructure> yoy_curve(Date base, Real first, Real second) {
    return InterpolatedYoYInflationCurve<Linear>::make(TODAY, {base, base.advance(2, TimeUnit::Years)},
                                                       {first, second}, Frequency::Monthly, Actual365Fixed::make());
}

// A monthly index with a one-month availability lag, today 15 March 2023.
struct InflationIndexFixture : ::testing::Test {
    InflationIndexFixture() { settings->set_evaluation_date(TODAY); }
    // Must stay above rpi: members are initialised in declaration order, and the index is built
    // from these Settings.
    std::shared_ptr<Settings> settings = Settings::make();
    std::shared_ptr<ZeroInflationIndex> rpi = UkRpi::make(settings);
};

using ZeroInflationIndexTest = InflationIndexFixture;
using YoYInflationIndexTest = InflationIndexFixture;

// 15 March less the one-month lag is 15 February, so February is the latest publishable period.
// Earlier periods always count as history, even with no figure stored, and later ones are always
// forecast. February itself depends on whether its figure is there.
TEST_F(ZeroInflationIndexTest, HistoryOrForecastFollowsTheLatestPublishablePeriod) {
    EXPECT_FALSE(rpi->needs_forecast(day(1, Month::January, 2023)));
    EXPECT_FALSE(rpi->needs_forecast(day(31, Month::January, 2023)));
    EXPECT_TRUE(rpi->needs_forecast(day(1, Month::March, 2023)));
    EXPECT_TRUE(rpi->needs_forecast(day(20, Month::April, 2023)));
    // February is publishable: history once its figure is stored.
    EXPECT_TRUE(rpi->needs_forecast(day(10, Month::February, 2023)));
    rpi->add_fixing(day(1, Month::February, 2023), 101.0);
    EXPECT_FALSE(rpi->needs_forecast(day(10, Month::February, 2023)));

    rpi->add_fixing(day(5, Month::January, 2023), 100.0);
    // Attaching a curve does not displace history: January and February still return their stored
    // figures exactly.
    rpi = ZeroInflationIndex::with_term_structure(rpi, ZeroHandle(zero_curve(day(1, Month::January, 2023))));
    EXPECT_EQ(rpi->fixing(day(20, Month::January, 2023)), 100.0);
    EXPECT_EQ(rpi->fixing(day(20, Month::February, 2023)), 101.0);
    // March is forecast from January's figure.
    EXPECT_NEAR(rpi->fixing(day(31, Month::March, 2023)), 100.0 * std::pow(1.02, 59.0 / 365.0), 1e-12);
}

TEST_F(ZeroInflationIndexTest, ForecastCompoundsTheBaseFigureBetweenPeriodStarts) {
    rpi->add_fixing(day(1, Month::January, 2023), 100.0);
    rpi = ZeroInflationIndex::with_term_structure(rpi, ZeroHandle(zero_curve(day(1, Month::January, 2023))));
    // From 1 January 2023 to 1 January 2024 is 365 days, one full year of growth at 2 %: 100
    // becomes 102.
    EXPECT_NEAR(rpi->fixing(day(1, Month::January, 2024)), 102.0, 1e-12);
    // The forecast is taken at the start of the period, so each day of January 2024 gives the same
    // level.
    EXPECT_EQ(rpi->fixing(day(20, Month::January, 2024)), rpi->fixing(day(1, Month::January, 2024)));
    EXPECT_EQ(rpi->fixing(day(20, Month::January, 2024), true), rpi->fixing(day(1, Month::January, 2024)));
}

TEST_F(ZeroInflationIndexTest, ARateAtOrBelowMinusOneForecastsZero) {
    rpi->add_fixing(day(1, Month::January, 2023), 100.0);
    // Starting at -150 %, the curve is still below -100 % in March.
    rpi = ZeroInflationIndex::with_term_structure(rpi,
                                                  ZeroHandle(zero_curve(day(1, Month::January, 2023), {-1.5, 0.5})));
    // The rates climb from -1.5 to 0.5 over 731 days, so on 1 March, 59 days in, the rate is about
    // -1.34. One plus that is negative, and std::pow with a fractional exponent would return NaN,
    // so the index gives zero instead.
    EXPECT_EQ(rpi->fixing(day(1, Month::March, 2023)), 0.0);
}

TEST_F(ZeroInflationIndexTest, FailuresNameThePeriodAndTheCurveBase) {
    // January counts as history, so its absence is an error and not a reason to forecast. The
    // message names the first day of the period, not the date asked for.
    EXPECT_CORE_ERROR((void)rpi->fixing(day(20, Month::January, 2023)), "Missing UK RPI fixing for 2023-01-01");
    EXPECT_CORE_ERROR((void)rpi->fixing(day(1, Month::June, 2023)), "empty Handle cannot be dereferenced");
    // A forecast grows from the figure at the curve's base date. March is not publishable yet, so
    // that base has no figure to start from, and the error differs from that for a missing past
    // figure.
    rpi = ZeroInflationIndex::with_term_structure(rpi, ZeroHandle(zero_curve(day(1, Month::March, 2023))));
    EXPECT_CORE_ERROR((void)rpi->fixing(day(1, Month::June, 2023)),
                      "UK RPI index fixing at base date 2023-03-01 is not available");
    // A base in the middle of January is reduced to its period as well, so the figure looked for
    // is that of 1 January.
    rpi = ZeroInflationIndex::with_term_structure(rpi, ZeroHandle(zero_curve(day(15, Month::January, 2023))));
    EXPECT_CORE_ERROR((void)rpi->fixing(day(1, Month::June, 2023)), "Missing UK RPI fixing for 2023-01-01");
    rpi->add_fixing(day(1, Month::January, 2023), 100.0);
    // The curve's range check passes through: no extrapolation is asked for.
    EXPECT_CORE_ERROR((void)rpi->fixing(day(1, Month::February, 2025)),
                      "date (2025-02-01) is past max curve date (2025-01-15)");

    // Uses its own Settings without an evaluation date, because the fixture's object already has
    // one.
    const auto no_date = UkRpi::make(Settings::make());
    EXPECT_CORE_ERROR((void)no_date->needs_forecast(TODAY),
                      "no evaluation date set: an index fixing needs a reference date");
    EXPECT_CORE_ERROR((void)no_date->fixing(TODAY), "no evaluation date set: an index fixing needs a reference date");
    // An index with an unsupported frequency can be built; the error comes only when a fixing
    // needs the period of a date.
    const auto weekly = ZeroInflationIndex::make("CPI", Region("X", "X"), false, Frequency::Weekly,
                                                 Period(1, TimeUnit::Months), Currency::eur(), settings);
    EXPECT_CORE_ERROR((void)weekly->fixing(TODAY), "frequency not handled: Weekly");
}

TEST_F(ZeroInflationIndexTest, AFigureIsStoredOnEveryDayOfItsPeriod) {
    const auto quarterly = ZeroInflationIndex::make("CPI", Region("Quarterland", "QL"), false, Frequency::Quarterly,
                                                    Period(1, TimeUnit::Months), Currency::eur(), settings);
    // 10 May lies in the second quarter, so the figure is stored from 1 April to 30 June. The
    // index and the raw Settings history must agree on those days, and 1 July must stay empty.
    quarterly->add_fixing(day(10, Month::May, 2022), 95.5);
    for (const Date d : {day(1, Month::April, 2022), day(10, Month::May, 2022), day(30, Month::June, 2022)}) {
        EXPECT_EQ(quarterly->past_fixing(d), 95.5);
        EXPECT_EQ(settings->fixing("Quarterland CPI", d), 95.5);
    }
    EXPECT_EQ(settings->fixing("Quarterland CPI", day(1, Month::July, 2022)), std::nullopt);
    EXPECT_EQ(quarterly->past_fixing(day(1, Month::July, 2022)), std::nullopt);
    // The same value again is accepted; a different one is refused at the
    // period's first day and stores nothing.
    EXPECT_NO_THROW(quarterly->add_fixing(day(1, Month::April, 2022), 95.5));
    EXPECT_CORE_ERROR(quarterly->add_fixing(day(20, Month::June, 2022), 96.0),
                      fmt("duplicated fixing 96 on {} while 95.5 is already present",
                          debug(day(1, Month::April, 2022))));
    EXPECT_EQ(quarterly->past_fixing(day(30, Month::June, 2022)), 95.5);
    // The refused figure has left no trace: the latest period still starts on 1 April.
    EXPECT_EQ(quarterly->last_fixing_date(), day(1, Month::April, 2022));
}

TEST_F(ZeroInflationIndexTest, LastFixingDateIsThePeriodStartOfTheLatestFigure) {
    EXPECT_CORE_ERROR((void)rpi->last_fixing_date(), "no fixings stored for UK RPI");
    // The later month is added first, so the answer must come from the dates and not from the
    // order of insertion.
    rpi->add_fixing(day(15, Month::July, 2022), 100.0);
    rpi->add_fixing(day(15, Month::March, 2022), 99.0);
    // Settings sees a figure on each day of July and reports the 31st. The index turns that into
    // the start of the period, 1 July.
    EXPECT_EQ(settings->last_fixing_date("UK RPI"), day(31, Month::July, 2022));
    EXPECT_EQ(rpi->last_fixing_date(), day(1, Month::July, 2022));
}

TEST_F(ZeroInflationIndexTest, NotifiesOnEvaluationDateFixingsAndItsHandle) {
    Watch watch(rpi->observable());
    settings->set_evaluation_date(day(16, Month::March, 2023));
    EXPECT_EQ(watch.count(), 1);
    // Another object of the same name shares the history and the notifier.
    UkRpi::make(settings)->add_fixing(day(1, Month::January, 2023), 100.0);
    // The figure is stored on 31 days but causes a single notification.
    EXPECT_EQ(watch.count(), 2);
    EXPECT_EQ(rpi->past_fixing(day(9, Month::January, 2023)), 100.0);

    ZeroHandle handle;
    // rpi is reassigned here, yet the watch set up earlier goes on counting, so the index keeps
    // its observable when it takes a new handle.
    rpi = ZeroInflationIndex::with_term_structure(rpi, handle);
    const auto curve = zero_curve(day(1, Month::January, 2023));
    handle.link_to(curve);
    EXPECT_EQ(watch.count(), 3);
    // Setting a null seasonality still notifies, although the curve had none before. That makes it
    // a simple way to trigger the curve.
    curve->set_seasonality(nullptr);  // the curve notifies through the handle
    EXPECT_EQ(watch.count(), 4);
    // A replaced handle is no longer heard.
    rpi = ZeroInflationIndex::with_term_structure(rpi, ZeroHandle());
    handle.link_to(nullptr);
    EXPECT_EQ(watch.count(), 4);
}

TEST_F(ZeroInflationIndexTest, ClonesShareTheHistoryButNotTheObservers) {
    rpi->add_fixing(day(1, Month::January, 2023), 100.0);
    ZeroHandle handle;
    // Unlike with_term_structure(), this gives a separate index: the original keeps its empty
    // handle and its own observable. The clone holds the caller's relinkable handle, so a curve
    // linked later reaches it.
    const auto clone = rpi->clone_linked_to(handle);
    EXPECT_EQ(clone->name(), "UK RPI");
    EXPECT_EQ(clone->availability_lag(), Period(1, TimeUnit::Months));
    EXPECT_EQ(clone->past_fixing(day(2, Month::January, 2023)), 100.0);
    EXPECT_TRUE(rpi->zero_inflation_term_structure().is_empty());
    Watch original(rpi->observable());
    Watch copied(clone->observable());
    handle.link_to(zero_curve(day(1, Month::January, 2023)));
    EXPECT_EQ(original.count(), 0);
    EXPECT_EQ(copied.count(), 1);
    // The base figure of 100 was stored through the original, and the clone grows it for one year
    // at 2 %.
    EXPECT_NEAR(clone->fixing(day(1, Month::January, 2024)), 102.0, 1e-12);
}

TEST_F(ZeroInflationIndexTest, StepsOutsideTheDateRangeAreCoreErrors) {
    // Going back one month from 15 January 1901 gives 15 December 1900, serial number 350. That is
    // below the first allowed number, 367, so the lag step fails before any comparison is made.
    settings->set_evaluation_date(day(15, Month::January, 1901));
    EXPECT_CORE_ERROR(
        (void)rpi->needs_forecast(day(15, Month::January, 1901)),
        "Date's serial number (350) outside allowed range [367-109574], i.e. [1901-01-01, 2199-12-31]");
}

TEST_F(YoYInflationIndexTest, RatioFormDerivesItsHistoryFromTheUnderlying) {
    // A ratio index takes its region, frequency and currency from the price index it wraps, and
    // puts YYR_ before the family name.
    const auto yoy = YoYInflationIndex::from_underlying(rpi);
    EXPECT_TRUE(yoy->ratio());
    EXPECT_EQ(yoy->name(), "UK YYR_RPI");
    EXPECT_EQ(yoy->family_name(), "YYR_RPI");
    EXPECT_EQ(yoy->region().code, "UK");
    EXPECT_EQ(yoy->frequency(), Frequency::Monthly);
    EXPECT_EQ(yoy->currency(), Currency::gbp());
    EXPECT_EQ(yoy->underlying(), rpi);

    Watch watch(yoy->observable());
    rpi->add_fixing(day(1, Month::January, 2022), 100.0);
    rpi->add_fixing(day(1, Month::January, 2023), 105.0);
    // The figures were added to the price index, and each addition also notified the ratio index
    // built on it.
    EXPECT_EQ(watch.count(), 2);
    // The rate is the level over the level a year earlier, less one: 105 / 100 - 1 = 0.05.
    EXPECT_NEAR(yoy->fixing(day(20, Month::January, 2023)), 0.05, 1e-15);
    EXPECT_NEAR(*yoy->past_fixing(day(20, Month::January, 2023)), 0.05, 1e-15);
    // Values stored on the ratio index are kept but never read.
    yoy->add_fixing(day(1, Month::January, 2023), 0.5);
    EXPECT_EQ(settings->fixing("UK YYR_RPI", day(1, Month::January, 2023)), 0.5);
    // The 0.5 just stored under the ratio index's own name has no effect, as the rate is still
    // computed from the two price levels.
    EXPECT_NEAR(yoy->fixing(day(20, Month::January, 2023)), 0.05, 1e-15);
    EXPECT_EQ(yoy->last_fixing_date(), day(1, Month::January, 2023));

    // The underlying decides history or forecast.
    EXPECT_TRUE(yoy->needs_forecast(day(1, Month::February, 2023)));
    rpi->add_fixing(day(1, Month::February, 2023), 106.0);
    EXPECT_FALSE(yoy->needs_forecast(day(1, Month::February, 2023)));
    // February 2023 now counts as history, but the ratio also needs February 2022.
    // needs_forecast() looks only at the later period, so the gap shows up as an error here.
    EXPECT_CORE_ERROR((void)yoy->fixing(day(1, Month::February, 2023)), "Missing UK RPI fixing for 2022-02-01");

    // Forecasts come from the year-on-year curve.
    const auto linked = YoYInflationIndex::with_term_structure(
        YoYInflationIndex::from_underlying(rpi), YoYHandle(yoy_curve(day(1, Month::January, 2023), 0.05, 0.03)));
    // 10 March is reduced to 1 March, 59 days into a curve of 731 days, and the rate has fallen
    // from 5 % by that share of two points, to about 4.84 %.
    EXPECT_NEAR(linked->fixing(day(10, Month::March, 2023)), 0.05 - 0.02 * 59.0 / 731.0, 1e-14);
    // Cloning with an empty handle drops the curve but keeps the ratio form and the same
    // underlying index.
    const auto clone = linked->clone_linked_to(YoYHandle());
    EXPECT_TRUE(clone->ratio());
    EXPECT_EQ(clone->underlying(), rpi);
}

TEST_F(YoYInflationIndexTest, QuotedFormKeepsItsOwnHistory) {
    const auto yoy = YoYInflationIndex::make("CPI", Region("Generic", "GENERIC"), true, Frequency::Monthly,
                                             Period(1, TimeUnit::Months), Currency::eur(), settings);
    EXPECT_FALSE(yoy->ratio());
    EXPECT_TRUE(yoy->revised());
    EXPECT_CORE_ERROR((void)yoy->fixing(day(5, Month::January, 2023)), "Missing Generic CPI fixing for 2023-01-01");
    EXPECT_CORE_ERROR((void)yoy->last_fixing_date(), "no fixings stored for Generic CPI");
    yoy->add_fixing(day(5, Month::January, 2023), 0.031);
    // The figure was added on the 5th and is read on the 25th: a quoted index also stores a rate
    // for the whole period.
    EXPECT_EQ(yoy->fixing(day(25, Month::January, 2023)), 0.031);
    EXPECT_EQ(yoy->last_fixing_date(), day(1, Month::January, 2023));
    // April is after the latest publishable period, so the index turns to its curve and finds an
    // empty handle.
    EXPECT_CORE_ERROR((void)yoy->fixing(day(1, Month::April, 2023)), "empty Handle cannot be dereferenced");
    const auto linked = YoYInflationIndex::with_term_structure(
        yoy, YoYHandle(yoy_curve(day(1, Month::January, 2023), 0.031, 0.031)));
    EXPECT_EQ(linked->fixing(day(1, Month::April, 2023)), 0.031);
    // with_term_structure() returns the object it was given, so yoy has the curve too from here
    // on. Use clone_linked_to() when the original must stay as it was.
    EXPECT_EQ(linked, yoy);
}

// A null date reaching the inflation core is the caller's error: each entry
// point refuses it with a CoreError, never a fatal assertion.
TEST_F(InflationIndexFixture, NullDatesAreRefusedWithPlainErrors) {
    // A default-constructed Date is the null date.
    const Date null;
    const Period lag(2, TimeUnit::Months);
    const auto yoy = YoYInflationIndex::make("CPI", Region("Generic", "GENERIC"), true, Frequency::Monthly,
                                             Period(1, TimeUnit::Months), Currency::eur(), settings);
    // No January figure is stored for this curve's base, so the null date has to be refused before
    // the forecast looks for one.
    const auto linked = rpi->clone_linked_to(ZeroHandle(zero_curve(day(1, Month::January, 2023))));
    const std::vector<Real> twelve(12, 1.0);
    // Returns a callable for the table below. It captures the dates by value because start and
    // maturity are parameters of the outer lambda and are gone once it returns. rpi and settings
    // are fixture members, reached through this.
    auto swap_from = [&](Date start, Date maturity) {
        return [=, this] {
            (void)ZeroCouponInflationSwap::make(SwapType::Payer, 1e6, start, maturity, NullCalendar::make(),
                                                BusinessDayConvention::Following, Actual365Fixed::make(), 0.02, rpi,
                                                Period(3, TimeUnit::Months), CpiInterpolationType::Flat, std::nullopt,
                                                std::nullopt, settings);
        };
    };
    // Each call is kept as a function so that it runs inside the check at the end, not while the
    // table is being built. The lambdas that capture by reference are fine here because the table
    // does not outlive the locals they use.
    struct Case {
        const char* label;
        std::function<void()> call;
        const char* message;
    };
    const Case cases[] = {
        {"zero index fixing", [&] { (void)rpi->fixing(null, false); }, "null fixing date"},
        {"linked zero index fixing", [&] { (void)linked->fixing(null, true); }, "null fixing date"},
        {"zero index past fixing", [&] { (void)rpi->past_fixing(null); }, "null date has no inflation period"},
        {"zero index add_fixing", [&] { rpi->add_fixing(null, 100.0); }, "cannot add fixing on a null date"},
        {"year-on-year index fixing", [&] { (void)yoy->fixing(null, false); }, "null fixing date"},
        {"year-on-year index add_fixing", [&] { yoy->add_fixing(null, 0.02); }, "cannot add fixing on a null date"},
        {"flat lagged fixing", [&] { (void)Cpi::lagged_fixing(*rpi, null, lag, CpiInterpolationType::Flat); },
         "null lagged fixing date"},
        {"linear lagged fixing", [&] { (void)Cpi::lagged_fixing(*rpi, null, lag, CpiInterpolationType::Linear); },
         "null lagged fixing date"},
        {"multiplicative seasonality",
         [&] { (void)MultiplicativePriceSeasonality::make(null, Frequency::Monthly, twelve); },
         "null seasonality base date"},
        {"Kerkhof seasonality", [&] { (void)KerkhofSeasonality::make(null, twelve); }, "null seasonality base date"},
        {"zero-coupon swap, null start", swap_from(null, day(15, Month::January, 2025)), "null start date"},
        {"zero-coupon swap, null maturity", swap_from(day(15, Month::January, 2023), null), "null maturity date"},
    };
    for (const Case& c : cases) {
        // The label tells which entry point failed, as all rows share one check.
        SCOPED_TRACE(c.label);
        EXPECT_CORE_ERROR(c.call(), c.message);
    }
}

}  // namespace
}  // namespace inflation_index_test
}  // namespace orvane
