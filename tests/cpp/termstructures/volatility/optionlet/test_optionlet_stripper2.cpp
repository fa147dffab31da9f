/*
 * Checks a second stripping stage, which takes the optionlet volatilities of a first stripper and
 * adds strikes at the at-the-money rates of caps quoted on a separate volatility curve. For a cap
 * tenor it solves a volatility spread that makes the optionlets reprice the cap at its curve
 * volatility, then stores the first stripper's volatility plus that spread in the rows the cap
 * covers. The solve runs when results are read, so a failed one shows up at the read and not at
 * construction. The tests move from construction errors to grid shape, repricing, notification,
 * bracket failure and coinciding strikes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/termstructures/volatility/optionlet/optionlet_stripper2.hpp"
#include "core/termstructures/volatility/optionlet/stripped_optionlet_adapter.hpp"
#include "core/time/daycounters/actual360.hpp"
#include "tests/cpp/cashflows/coupon_test_market.hpp"
#include "tests/cpp/termstructures/volatility/optionlet/stripping_test_market.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace optionlet_stripper2_test {

using namespace stripping_test;

const std::vector<Period> ATM_TENORS{years(1), years(2), years(5)};

TEST(OptionletStripper2, ConstructionChecks) {
    const Strip s;
    const auto atm = s.m.flat_curve(ATM_TENORS, 0.2);
    // The curve is valid here and the volatility type is the one bad input, so the error can come
    // from that check alone. The second case turns this round: a good stripper with a curve on
    // Actual360.
    EXPECT_CORE_ERROR((void)OptionletStripper2::make(s.stripper({}, 1e-8, VolatilityType::Normal), atm),
                      "OptionletStripper2 requires shifted-lognormal volatility");
    const auto act360 = CapFloorTermVolCurve::moving(
        0, Target::make(), BusinessDayConvention::Following, ATM_TENORS,
        {Handle<Quote>(SimpleQuote::make(0.2)), Handle<Quote>(SimpleQuote::make(0.2)),
         Handle<Quote>(SimpleQuote::make(0.2))},
        Actual360::make(), s.m.settings);
    EXPECT_CORE_ERROR((void)OptionletStripper2::make(s.stripper(), act360), "different day counters provided");
}

TEST(OptionletStripper2, FlatInputsNeedNoSpread) {
    const Strip s(0.2);
    const auto first = s.stripper({}, 1e-10);
    const auto second = OptionletStripper2::make(first, s.m.flat_curve(ATM_TENORS, 0.2));
    const std::vector<Real> spreads = second->spreads_vol();
    ASSERT_EQ(spreads.size(), 3u);
    // A flat 0.2 surface strips to 0.2 optionlets, which already reprice caps quoted at 0.2, so
    // the solved spreads vanish up to numerical error.
    for (const Real spread : spreads) EXPECT_NEAR(spread, 0.0, 1e-6);
    const std::vector<Real> atm_strikes = second->atm_cap_floor_strikes();
    const std::vector<Real> atm_prices = second->atm_cap_floor_prices();
    ASSERT_EQ(atm_strikes.size(), 3u);
    ASSERT_EQ(atm_prices.size(), 3u);
    EXPECT_LT(atm_prices[0], atm_prices[1]);
    // A 1Y cap has 3 coupons (rows 0 to 3 corrected), a 2Y cap 7, a 5Y cap 19.
    const auto inserted = [&](std::size_t row) { return second->optionlet_strikes(row).size() - strikes().size(); };
    // The lambda takes the grid size off the row's strike count, leaving the number of added ATM
    // strikes. Row 3 is the last one the 1Y cap reaches, so row 4 keeps the 2Y and 5Y strikes, and
    // from row 8 on the 5Y strike stands alone.
    EXPECT_EQ(inserted(0), 3u);
    EXPECT_EQ(inserted(3), 3u);
    EXPECT_EQ(inserted(4), 2u);
    EXPECT_EQ(inserted(7), 2u);
    EXPECT_EQ(inserted(8), 1u);
    EXPECT_EQ(inserted(18), 1u);
    // Row 0 carries all three added strikes and row 8 just the 5Y one, so both a crowded and a
    // sparse row are checked for order and for matching strike and volatility counts.
    for (std::size_t row : {0u, 8u}) {
        const std::vector<Real> k = second->optionlet_strikes(row);
        const std::vector<Real> v = second->optionlet_volatilities(row);
        ASSERT_EQ(k.size(), v.size());
        EXPECT_TRUE(std::is_sorted(k.begin(), k.end()));
        for (const Real vol : v) EXPECT_NEAR(vol, 0.2, 1e-6);
    }
    // There are 19 rows, numbered 0 to 18, so 19 is the first index past the end.
    EXPECT_CORE_ERROR((void)second->optionlet_strikes(19), "optionlet index out of range");
    EXPECT_CORE_ERROR((void)second->optionlet_volatilities(19), "optionlet index out of range");
    // Everything else is the first stripper's.
    EXPECT_EQ(second->optionlet_fixing_dates(), first->optionlet_fixing_dates());
    EXPECT_EQ(second->optionlet_fixing_times(), first->optionlet_fixing_times());
    EXPECT_EQ(second->atm_optionlet_rates(), first->atm_optionlet_rates());
    EXPECT_EQ(second->optionlet_maturities(), 19u);
    EXPECT_EQ(second->settlement_days(), 0u);
}

TEST(OptionletStripper2, CorrectedGridRepricesTheAtmCaps) {
    Strip s;
    s.set(smile());
    std::vector<std::shared_ptr<SimpleQuote>> atm_quotes;
    // The curve hands back its quotes through the last argument, so that the 2Y one can be moved
    // further down.
    const auto atm = s.m.flat_curve(ATM_TENORS, 0.22, &atm_quotes);
    const auto second = OptionletStripper2::make(s.stripper(), atm);
    const auto adapter = StrippedOptionletAdapter::make(second, s.m.settings);
    // The engine reads the corrected grid through the adapter, so its cap prices depend on the
    // second stripper's strikes and volatilities together.
    const auto engine = BlackCapFloorEngine::make(s.m.curve, Handle<OptionletVolatilityStructure>(adapter));
    const std::vector<Real> k = second->atm_cap_floor_strikes();
    const std::vector<Real> p = second->atm_cap_floor_prices();
    for (std::size_t i = 0; i < ATM_TENORS.size(); ++i) {
        SCOPED_TRACE(i);
        // The target prices must be plain flat-volatility cap prices at the curve's 0.22, whatever
        // the smile in the first stripper. Only rounding separates the two, hence the tight
        // tolerance.
        EXPECT_NEAR(s.flat_price(CapFloorType::Cap, ATM_TENORS[i], k[i], 0.22), p[i], 1e-15);
        // The corrected grid prices the ATM cap close to its flat price
        // (exactly only where no other tenor's strike sits nearby).
        EXPECT_NEAR(s.price(CapFloorType::Cap, ATM_TENORS[i], k[i], engine), p[i], 2e-4 * p[i]);
    }
    // A change of the curve reaches the corrected grid's observers.
    const auto counter = make_shared_cell<coupon_test::Counter>();
    second->observable().register_observer(counter);
    // Index 1 is the 2Y cap. Its spread has to be read before the quote moves, as the later read
    // solves again with the new volatility.
    const Real before = second->spreads_vol()[1];
    atm_quotes[1]->set_value(0.24);
    EXPECT_GE(counter->borrow()->count, 1);
    // The quote rises by 0.02 while the stripped smile stays put, so the spread has to take up the
    // rise; asking for more than 0.01 leaves room for the solve.
    EXPECT_GT(second->spreads_vol()[1], before + 0.01);
}

TEST(OptionletStripper2, SpreadOutsideTheBracketFails) {
    const Strip s(0.2);
    // Optionlets at 0.2 need a spread of about 0.3 to reach a cap volatility of 0.5, far beyond
    // the 0.1 end of the bracket. Construction stays outside the try block because it must
    // succeed.
    const auto second = OptionletStripper2::make(s.stripper(), s.m.flat_curve(ATM_TENORS, 0.5));
    try {
        (void)second->spreads_vol();
        ADD_FAILURE() << "expected the bracket to fail";
    } catch (const CoreError& e) {
        // A result of 0 from rfind with start position 0 means the message begins with this text.
        // Just the prefix is compared, so whatever follows the bracket may vary.
        EXPECT_EQ(e.message().rfind("root not bracketed: f[-0.1, 0.1]", 0), 0u) << e.message();
    }
}

TEST(OptionletStripper2, AnAtmStrikeOnAGridStrikeTakesTheCorrection) {
    // First learn the 1Y ATM strike, then strip a grid that holds it.
    const Strip probe(0.2);
    // The ATM strike comes from the rate curve and not from the volatilities, so the value learned
    // at 0.2 also holds for the 0.22 curve used below.
    const Real k_atm =
        OptionletStripper2::make(probe.stripper(), probe.m.flat_curve(ATM_TENORS, 0.2))->atm_cap_floor_strikes()[0];
    const Market m;
    const std::vector<Real> grid{0.02, 0.025, k_atm, 0.04, 0.05};
    // This proves that the learned strike really falls between 0.025 and 0.04; otherwise the grid
    // would be out of order and the rest of the test meaningless.
    ASSERT_TRUE(std::is_sorted(grid.begin(), grid.end()));
    const auto surface = m.flat_surface(tenors(), grid, 0.2);
    const auto first = OptionletStripper1::make_with_options(surface, m.index, Handle<YieldTermStructure>(), 1000,
                                                             VolatilityType::ShiftedLognormal, std::nullopt, {},
                                                             1e-12, 0.0);
    const auto second = OptionletStripper2::make(first, m.flat_curve(ATM_TENORS, 0.22));
    const std::vector<Real> atm_strikes = second->atm_cap_floor_strikes();
    // Exact equality is required: a strike off by one rounding step would count as a new node and
    // the case under test would not arise. The other two must differ, or the expected node count
    // would change.
    ASSERT_EQ(atm_strikes[0], k_atm);
    ASSERT_NE(atm_strikes[1], k_atm);
    ASSERT_NE(atm_strikes[2], k_atm);
    // One node at the shared strike, the other two ATM strikes added beside it.
    const std::vector<Real> k = second->optionlet_strikes(0);
    const std::vector<Real> v = second->optionlet_volatilities(0);
    // Five grid strikes plus the 2Y and 5Y ones give 7 nodes; adding the 1Y strike a second time
    // would give 8.
    EXPECT_EQ(k.size(), grid.size() + 2);
    EXPECT_EQ(std::count(k.begin(), k.end(), k_atm), 1);
    const auto at = static_cast<std::size_t>(std::find(k.begin(), k.end(), k_atm) - k.begin());
    const Real spread = second->spreads_vol()[0];
    // The cap is quoted at 0.22 over optionlets at 0.2, so the spread must be clearly positive. A
    // zero spread would let the next check pass without any correction.
    EXPECT_GT(spread, 0.01);
    EXPECT_NEAR(v[at], 0.2 + spread, 1e-9);
    // The grid is served: the ATM volatility is the corrected one.
    const auto adapter = StrippedOptionletAdapter::make(second, m.settings);
    // The read passes false for extrapolation, so it must succeed inside the normal strike range.
    // A repeated strike would leave linear interpolation with a segment of zero width at this very
    // point.
    EXPECT_NEAR(adapter->volatility(second->optionlet_fixing_times()[0], k_atm, false), 0.2 + spread, 1e-9);
}

TEST(OptionletStripper2, CapsSharingAnAtmStrikeShareOneNode) {
    // On this flat curve the 1Y and 2Y caps have the very same ATM rate.
    const SixMonthMarket m(Date(5, Month::March, 2025));
    std::vector<Handle<Quote>> quotes;
    for (const Real vol : {0.27, 0.25, 0.24}) quotes.emplace_back(SimpleQuote::make(vol));
    const auto atm = CapFloorTermVolCurve::moving(2, Target::make(), BusinessDayConvention::Following,
                                                  {years(1), years(2), years(3)}, quotes, Actual365Fixed::make(),
                                                  m.settings);
    const auto second = OptionletStripper2::make(m.stripper, atm);
    const std::vector<Real> atm_strikes = second->atm_cap_floor_strikes();
    const std::vector<Real> spreads = second->spreads_vol();
    // These preconditions make the case: two caps on one strike, a third apart from them, and two
    // different spreads, without which it could not be seen whose correction the shared node took.
    ASSERT_EQ(atm_strikes[0], atm_strikes[1]);
    ASSERT_NE(atm_strikes[1], atm_strikes[2]);
    ASSERT_NE(spreads[0], spreads[1]);
    const Real shared = atm_strikes[0];
    const std::vector<Real> times = second->optionlet_fixing_times();
    // The 1Y cap (one coupon) corrects rows 0 and 1, the 2Y cap (three) rows 0 to 3, the 3Y cap rows 0 to 5.
    const auto node = [&](std::size_t row) {
        const std::vector<Real> k = second->optionlet_strikes(row);
        // Searching neighbours with greater_equal finds the first pair that does not strictly
        // increase, so reaching the end also rules out duplicates, which is_sorted would let
        // through.
        EXPECT_TRUE(std::adjacent_find(k.begin(), k.end(), std::greater_equal<>()) == k.end()) << row;
        const auto at = std::find(k.begin(), k.end(), shared);
        EXPECT_NE(at, k.end()) << row;
        return second->optionlet_volatilities(row)[static_cast<std::size_t>(at - k.begin())];
    };
    for (std::size_t row = 0; row < 4; ++row) {
        SCOPED_TRACE(row);
        // Rows 0 to 3 hold the three grid strikes, the shared node and the 3Y strike. Were the 1Y
        // and 2Y strikes both inserted, rows 0 and 1 would have 6.
        EXPECT_EQ(second->optionlet_strikes(row).size(), 5u);
        const Real uncorrected = m.adapter->volatility(times[row], shared, true);
        // In rows 0 and 1 both caps apply and the shorter one's spread wins; the two are not added
        // up. Rows 2 and 3 lie past the 1Y cap, so the 2Y spread is used there.
        EXPECT_DOUBLE_EQ(node(row), (row < 2 ? spreads[0] : spreads[1]) + uncorrected);
    }
    // Past the 2Y cap's rows the shared strike is gone, which leaves the three grid strikes and
    // the 3Y one.
    EXPECT_EQ(second->optionlet_strikes(4).size(), 4u);
    const auto adapter = StrippedOptionletAdapter::make(second, m.settings);
    // A NaN from a zero-width strike segment would also fail this comparison, since NaN is not
    // greater than anything.
    EXPECT_GT(adapter->volatility(times[0], shared, false), 0.0);
}

}  // namespace optionlet_stripper2_test
}  // namespace orvane
