/*
 * Strips cap term volatilities into a volatility per caplet and checks the result by pricing the
 * quoted caps again. Quotes feed a surface, the stripper inverts price differences between caps of
 * growing length when it is first asked, and an adapter serves the result to a pricing engine.
 * Other tests cover which strikes are stripped from caps and which from floors, how failed
 * inversions are reported or turned into zeros, and how a change of quote or evaluation date leads
 * to a new strip. The last one holds a whole grid to stored numbers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "core/pricingengines/capfloor/bachelier_cap_floor_engine.hpp"
#include "core/termstructures/volatility/optionlet/optionlet_stripper1.hpp"
#include "core/termstructures/volatility/optionlet/stripped_optionlet_adapter.hpp"
#include "core/time/calendars/target.hpp"
#include "support/format.hpp"
#include "tests/cpp/cashflows/coupon_test_market.hpp"
#include "tests/cpp/termstructures/volatility/optionlet/stripping_test_market.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace optionlet_stripper1_test {

using namespace stripping_test;

TEST(OptionletStripper1, FlatTermVolatilitiesStripToTheSameCapletVolatility) {
    // With one volatility for all caps, the differences between cap prices are caplet prices at
    // that same volatility, so the right answer is known without another model.
    const Strip s(0.2);
    // A looser accuracy than the fixture's default; the check below allows ten times as much.
    const auto stripper = s.stripper({}, 1e-8);
    // 5Y holds 20 quarters, and the first gets no optionlet.
    ASSERT_EQ(stripper->optionlet_maturities(), 19u);
    for (std::size_t i = 0; i < 19; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(stripper->optionlet_strikes(i), strikes());
        for (const Real v : stripper->optionlet_volatilities(i)) EXPECT_NEAR(v, 0.2, 1e-7);
    }
    // Fixing times are the surface's times of the last coupons' fixing dates.
    const std::vector<Date> dates = stripper->optionlet_fixing_dates();
    const std::vector<Real> times = stripper->optionlet_fixing_times();
    ASSERT_EQ(dates.size(), 19u);
    for (std::size_t i = 0; i < 19; ++i) EXPECT_EQ(times[i], s.surface->time_from_reference(dates[i]));
    EXPECT_LT(dates.front(), dates.back());
    // 19 is the first index past the end; the strikes accessor has the same check.
    EXPECT_CORE_ERROR((void)stripper->optionlet_volatilities(19), "optionlet index 19 out of range");
    EXPECT_CORE_ERROR((void)stripper->optionlet_strikes(25), "optionlet index 25 out of range");
}

TEST(OptionletStripper1, BlackEngineOnTheAdapterRepricesEveryQuotedCap) {
    Strip s;
    // The quotes are set before the stripper is asked for anything, so the first strip already
    // sees the smile.
    s.set(smile());
    const auto stripper = s.stripper();
    const auto adapter = StrippedOptionletAdapter::make(stripper, s.m.settings);
    const auto engine = BlackCapFloorEngine::make(s.m.curve, Handle<OptionletVolatilityStructure>(adapter));
    for (std::size_t i = 0; i < tenors().size(); ++i)
        for (std::size_t j = 0; j < strikes().size(); ++j) {
            SCOPED_TRACE(i);
            SCOPED_TRACE(j);
            // Taken from the surface at a node, and compared with the table first, so that a
            // repricing error below cannot come from the surface's interpolation.
            const Real term_vol = s.surface->volatility_tenor(tenors()[i], strikes()[j]);
            EXPECT_NEAR(term_vol, smile()[i][j], 1e-15);
            // A strike's column is stripped from caps or from floors, not both. Repricing both
            // types shows that the volatilities also hold for the side that was not used.
            for (const CapFloorType type : {CapFloorType::Cap, CapFloorType::Floor}) {
                const Real expected = s.flat_price(type, tenors()[i], strikes()[j], term_vol);
                EXPECT_NEAR(s.price(type, tenors()[i], strikes()[j], engine), expected, 1e-10);
            }
        }
}

TEST(OptionletStripper1, SwitchStrike) {
    Strip s;
    s.set(smile());
    const auto stripper = s.stripper();
    const std::vector<Real> atm = stripper->atm_optionlet_rates();
    const Real mean = std::accumulate(atm.begin(), atm.end(), 0.0) / static_cast<Real>(atm.size());
    // The default switch strike is the plain mean of the at-the-money rates. The sum here starts
    // from 0.0 and follows their order, which makes an exact comparison possible.
    EXPECT_EQ(stripper->switch_strike(), mean);
    EXPECT_GT(mean, 0.02);
    EXPECT_LT(mean, 0.04);
    // A given switch strike is answered without stripping.
    s.quotes[0][0]->set_value(-1.0);
    EXPECT_EQ(s.stripper({0.021, false})->switch_strike(), 0.021);
}

// Flat 20% but at 5%, where the term volatility falls from 80% (1Y) to 10%:
// there the optionlets that longer caps add have negative call prices, and
// put prices (by parity) below their intrinsic value. The inversion's message
// tells which side the column was stripped from.
std::vector<std::vector<Real>> falling_at_five_percent() {
    // Four tenors by five strikes, to fit Strip::set; column 4 is the 5% strike.
    std::vector<std::vector<Real>> v(4, std::vector<Real>(5, 0.2));
    v[0][4] = 0.8;
    v[1][4] = v[2][4] = v[3][4] = 0.1;
    return v;
}

bool starts_with(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

TEST(OptionletStripper1, StrikeAtTheSwitchIsStrippedFromCaps) {
    Strip s;
    s.set(falling_at_five_percent());
    // Forces the strip with calculate() and returns the error text. A fresh stripper is made for
    // each switch strike, on the same quotes.
    const auto message = [&](Real switch_strike) {
        try {
            s.stripper({switch_strike, false})->calculate();
        } catch (const CoreError& e) {
            return e.message();
        }
        return std::string("no error");
    };
    // the refusal names the instrument the column is stripped from, then gives the inversion's message
    const std::string at = message(0.05);
    EXPECT_TRUE(starts_with(at, "the 15M cap at strike 0.05 ")) << at;
    EXPECT_NE(at.find(": option price (-"), std::string::npos) << at;
    // The next double above 0.05 puts the strike just below the switch, which is enough to move
    // the column to floors.
    const std::string above = message(std::nextafter(0.05, 1.0));
    EXPECT_TRUE(starts_with(above, "the 15M floor at strike 0.05 ")) << above;
    EXPECT_NE(above.find(": negative complementary-option price ("), std::string::npos) << above;
}

TEST(OptionletStripper1, DontThrowGivesZeroWhereTheInversionFails) {
    Strip s;
    s.set(falling_at_five_percent());

    // The switch strike is left to its default, and the second option asks for zeros in place of
    // errors.
    const auto lenient = s.stripper({std::nullopt, true});
    std::size_t zeros = 0;
    for (std::size_t i = 0; i < lenient->optionlet_maturities(); ++i) {
        const std::vector<Real> v = lenient->optionlet_volatilities(i);
        // Failures in the 5% column must not spill into the other four, which still strip to their
        // flat 20%.
        for (std::size_t j = 0; j < 4; ++j) EXPECT_NEAR(v[j], 0.2, 1e-9);
        EXPECT_GE(v[4], 0.0);
        // An exact zero is the mark of a failed inversion.
        if (v[4] == 0.0) ++zeros;
    }
    EXPECT_GT(zeros, 0u);

    const auto strict = s.stripper();
    std::string first;
    try {
        (void)strict->optionlet_volatilities(0);
        // Row 0 is asked for, yet the failure sits at the 15M cap, in row 3: a query strips the
        // whole grid, not one row.
        ADD_FAILURE() << "expected the strip to fail";
    } catch (const CoreError& e) {
        first = e.message();
    }
    // Not cached: the next query strips again and fails again.
    EXPECT_CORE_ERROR((void)strict->optionlet_volatilities(0), first);
    // The same stripper recovers once its quotes can be stripped, without being rebuilt.
    s.set(smile());
    EXPECT_NO_THROW((void)strict->optionlet_volatilities(0));
    EXPECT_GT(strict->optionlet_volatilities(10)[2], 0.1);
}

TEST(OptionletStripper1, QuoteAndDateChangesRestripTheGrid) {
    Strip s(0.2);
    const auto stripper = s.stripper();
    const auto counter = make_shared_cell<coupon_test::Counter>();
    stripper->observable().register_observer(counter);
    // Row 18 is the last caplet of the 5Y cap, so it depends on the 5Y quote that is changed next.
    const std::vector<Real> before = stripper->optionlet_volatilities(18);
    // The 5Y quote at 3% goes from 0.20 to 0.25. The shorter caps stay put, so the later caplets
    // have to carry the whole increase.
    s.quotes[3][2]->set_value(0.25);
    EXPECT_GE(counter->borrow()->count, 1);
    const std::vector<Real> after = stripper->optionlet_volatilities(18);
    EXPECT_GT(after[2], before[2] + 0.01);

    const std::vector<Date> dates = stripper->optionlet_fixing_dates();
    const int notified = counter->borrow()->count;
    s.m.settings->set_evaluation_date(Date(10, Month::April, 2024));
    // Compared with the count read just before the move, so earlier notifications do not satisfy
    // it.
    EXPECT_GT(counter->borrow()->count, notified);
    const std::vector<Date> moved = stripper->optionlet_fixing_dates();
    EXPECT_GT(moved.front(), dates.front());
    // The number of rows comes from tenors and frequency, so a new date shifts the grid without
    // resizing it.
    EXPECT_EQ(moved.size(), dates.size());
}

TEST(OptionletStripper1, NormalStripperReturnsNormalVolatilities) {
    // In the Normal model 0.008 is an absolute rate volatility of 80 basis points, not a fraction
    // of the forward.
    const Strip s(0.008);
    const auto stripper = s.stripper({}, 1e-12, VolatilityType::Normal);
    // The first, a middle and the last of the 19 rows.
    for (const std::size_t i : {0u, 7u, 18u}) {
        SCOPED_TRACE(i);
        for (const Real v : stripper->optionlet_volatilities(i)) EXPECT_NEAR(v, 0.008, 1e-9);
    }
    // Bachelier engine on the adapter reprices the quoted caps.
    const auto adapter = StrippedOptionletAdapter::make(stripper, s.m.settings);
    // The adapter must pass the type on, since the engine has to match it: Bachelier for Normal
    // volatilities.
    EXPECT_EQ(adapter->volatility_type(), VolatilityType::Normal);
    const auto engine = BachelierCapFloorEngine::make(s.m.curve, Handle<OptionletVolatilityStructure>(adapter));
    const auto flat = BachelierCapFloorEngine::with_flat_vol(s.m.curve, Handle<Quote>(SimpleQuote::make(0.008)),
                                                             Actual365Fixed::make(), s.m.settings);
    EXPECT_NEAR(s.price(CapFloorType::Cap, years(5), 0.03, engine),
                s.price(CapFloorType::Cap, years(5), 0.03, flat), 1e-10);
}

// From a spot on the 29th to the 31st each market cap, rolled back from its
// own maturity, ends its coupons on another day of the month than the next
// one (the 18-month cap's on the 28th, the 1-year cap's on the 29th or 31st):
// the strip still reprices every quoted cap, whatever the spot date.
TEST(OptionletStripper1, QuotedCapsRepriceFromEverySpotDate) {
    // One market is kept for all the dates, so each step also tests that moving the evaluation
    // date leads to a new strip.
    SixMonthMarket m(Date(3, Month::June, 2019));
    std::vector<Date> days = Target::make().business_day_list(Date(3, Month::June, 2019), Date(29, Month::May, 2020));
    // Spot on 31 August 2021 and on 29 February 2024 (a leap day) too.
    days.insert(days.end(), {Date(26, Month::August, 2021), Date(27, Month::August, 2021),
                             Date(27, Month::February, 2024)});
    for (const Date d : days) {
        SCOPED_TRACE(fmt("evaluation date {}", d));
        m.settings->set_evaluation_date(d);
        // The bound is on the worst relative error over 18 quoted caps, 6 tenors by 3 strikes.
        EXPECT_LE(m.worst_repricing_error(), 1e-6);
    }
}

// Where the market caps nest already (spot 16 August 2019) the strip is the
// one they gave.
TEST(OptionletStripper1, StripFromNestingCapsIsUnchanged) {
    const SixMonthMarket m(Date(14, Month::August, 2019));
    // One row per optionlet in six-month steps, columns for 2%, 3% and 4%.
    const std::vector<std::vector<Real>> expected{
        {0.30165290507161274, 0.27148761456441889, 0.2815427114001377},
        {0.28638335275264304, 0.25169830847852309, 0.26502325957149209},
        {0.27335833087351569, 0.23753400087030405, 0.25172138462176669},
        {0.26699242335498485, 0.2322444561436027, 0.24567947521207376},
        {0.26222354754471539, 0.22811011683584775, 0.24108876070602434},
        {0.25330488720839023, 0.21832909223288979, 0.23195887666926401},
        {0.24338113621376317, 0.20741932605937757, 0.22176477329927316},
        {0.23493474830088279, 0.19833357246675973, 0.21312022041192005},
        {0.22975834737004155, 0.1927880092010561, 0.20774212958168473},
        {0.22859258501669771, 0.19165206787085687, 0.20644276562223743},
        {0.22878002119920302, 0.19271913028116711, 0.20683839548372393},
        {0.22879928472214409, 0.19493336248428245, 0.20768155541042799},
        {0.22779706729212051, 0.19789023409916662, 0.2083436960167942},
        {0.225307458317974, 0.20125845683738794, 0.20844439448069285},
        {0.22247098622431286, 0.20492953858104385, 0.20853881395061993},
        {0.21959767606975761, 0.20868701084396415, 0.2086949769965093},
        {0.21671817649361755, 0.21223070450155587, 0.20878133046131736},
        {0.21379584833499451, 0.21524025857358201, 0.2086375121016929},
        {0.21086776995093257, 0.21739115717578383, 0.20812437734552766},
    };
    // A fatal check, because the loop uses the row numbers of the stored table as optionlet
    // indices.
    ASSERT_EQ(m.stripper->optionlet_maturities(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "row " << i);
        // Compared bit for bit, so even a change in the order of the arithmetic shows up here.
        EXPECT_EQ(m.stripper->optionlet_volatilities(i), expected[i]);
    }
    const std::vector<Date> dates = m.stripper->optionlet_fixing_dates();
    // Spot plus six months is Sunday 16 February 2020, which rolls to Monday the 17th; fixing two
    // business days earlier gives Thursday the 13th.
    EXPECT_EQ(dates.front(), Date(13, Month::February, 2020));
    // The last coupon of the 10Y cap starts on Friday 16 February 2029 and fixes two business days
    // before.
    EXPECT_EQ(dates.back(), Date(14, Month::February, 2029));
}

}  // namespace optionlet_stripper1_test
}  // namespace orvane
