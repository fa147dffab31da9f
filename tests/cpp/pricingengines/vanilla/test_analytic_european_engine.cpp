/*
 * Tests the analytic Black-Scholes engine for European options on a flat market, from single
 * numbers up to an option that reprices itself. Expected values come from closed forms written out
 * here or from a BlackCalculator fed with the forward, deviation and discount worked out by hand.
 * The tests also pin which year fraction each greek uses, the order in which bad input is refused,
 * and that a refused calculation leaves no results. The last test follows a market change through
 * the engine to the option, which must drop its value and compute it anew on request.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/instruments/one_asset_option.hpp"
#include "core/pricingengines/black_calculator.hpp"
#include "core/pricingengines/vanilla/analytic_european_engine.hpp"
#include "core/settings.hpp"
#include "core/termstructures/yield/yield_term_structure.hpp"
#include "core/time/daycounters/actual360.hpp"
#include "core/time/daycounters/thirty360.hpp"
#include "tests/cpp/pricingengines/vanilla/vanilla_engine_test_helpers.hpp"
#include "tests/cpp/processes/process_test_helpers.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace analytic_european_engine_test {

using vanilla_testing::additional_real;
using vanilla_testing::BlackScholesMarket;
using vanilla_testing::european;
using vanilla_testing::flat_curve;
using vanilla_testing::flat_vol;
using vanilla_testing::kExpiry;
using vanilla_testing::kToday;
using vanilla_testing::results_of;
using vanilla_testing::run;
using vanilla_testing::vanilla;

constexpr Real kNaN = std::numeric_limits<Real>::quiet_NaN();

// The normal distribution through erfc, which keeps its relative accuracy in the lower tail, where
// a form such as 1 + erf would cancel. It gives the tests a reference of their own.
Real cdf(Real x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }
Real pdf(Real x) { return std::exp(-0.5 * x * x) / std::sqrt(2.0 * M_PI); }

// A flat continuous curve whose year fractions come from Actual/365 Fixed but
// which reports no day counter of its own.
class CurveWithoutDayCounter final : public YieldTermStructure {
public:
    // Both optional settings of the base are left empty, so asking this curve for its day counter
    // fails.
    explicit CurveWithoutDayCounter(Real rate)
        : base_(TermStructureBase::with_reference_date(kToday, std::nullopt, std::nullopt)), rate_(rate) {}
    [[nodiscard]] const TermStructureBase& base() const override { return base_; }
    [[nodiscard]] Date max_date() const override { return Date(31, Month::December, 2199); }
    // Overridden so that turning dates into times, and with them discounting, works without a day
    // counter. Only code that asks for the counter itself meets the error.
    [[nodiscard]] Real time_from_reference(Date date) const override {
        return Actual365Fixed::make().year_fraction(kToday, date);
    }
    [[nodiscard]] Real discount_impl(Real t) const override { return std::exp(-rate_ * t); }

private:
    TermStructureBase base_;
    Real rate_;
};

TEST(AnalyticEuropeanEngine, MatchesTheBlackScholesClosedForms) {
    const BlackScholesMarket market;
    AnalyticEuropeanEngine engine(market.process);
    // Expiry is 365 days out, so T is exactly 1 under Actual/365 Fixed. Then d1 = (0 + 0.05 +
    // 0.02)/0.2 = 0.35, d2 = 0.15 and df ≈ 0.9512.
    const Real S = 100.0, K = 100.0, r = 0.05, sigma = 0.2, T = 1.0;
    const Real d1 = (std::log(S / K) + (r + 0.5 * sigma * sigma) * T) / (sigma * std::sqrt(T));
    const Real d2 = d1 - sigma * std::sqrt(T);
    const Real df = std::exp(-r * T);

    // Held by value because the engine runs again for the put below, and the parity check at the
    // end needs both sets of results.
    const OneAssetOptionResults call = run(engine, vanilla(OptionType::Call, K), european());
    EXPECT_NEAR(*call.npv, 10.450583572185567, 1e-12);
    EXPECT_NEAR(*call.delta, 0.6368306511756191, 1e-14);
    EXPECT_NEAR(*call.vega, 37.52403469169379, 1e-11);
    EXPECT_NEAR(*call.gamma, pdf(d1) / (S * sigma * std::sqrt(T)), 1e-14);
    EXPECT_NEAR(*call.rho, K * T * df * cdf(d2), 1e-11);
    // The dividend yield is zero, so its discount factor is 1 and drops out here, as does the
    // dividend term of theta in the next check.
    EXPECT_NEAR(*call.dividend_rho, -S * T * cdf(d1), 1e-11);
    EXPECT_NEAR(*call.theta, -S * pdf(d1) * sigma / (2.0 * std::sqrt(T)) - r * K * df * cdf(d2), 1e-11);
    // Exact equality: the daily figure must be theta divided by 365, not by a count of business
    // days.
    EXPECT_EQ(*call.theta_per_day, *call.theta / 365.0);
    EXPECT_NEAR(*call.itm_cash_probability, cdf(d2), 1e-14);
    // Sensitivity to the forward rather than the spot, so it carries the discount: 0.9512·0.6368 ≈
    // 0.6058.
    EXPECT_NEAR(*call.delta_forward, df * cdf(d1), 1e-14);
    EXPECT_NEAR(*call.elasticity, *call.delta * S / *call.npv, 1e-12);
    EXPECT_NEAR(*call.strike_sensitivity, -df * cdf(d2), 1e-14);
    // A closed form has no sampling error to report, and the engine leaves both of these fields
    // absent rather than zero.
    EXPECT_FALSE(call.error_estimate.has_value());
    EXPECT_FALSE(call.valuation_date.has_value());

    // The whole set of names is compared, so adding, dropping or renaming an entry in the engine
    // fails here; the counts of seven elsewhere depend on the same set.
    std::set<std::string> keys;
    for (const auto& [name, value] : call.additional_results) keys.insert(name);
    EXPECT_EQ(keys, (std::set<std::string>{"dividendDiscount", "forward", "riskFreeDiscount", "spot", "strike",
                                           "timeToExpiry", "volatility"}));
    EXPECT_NEAR(additional_real(call, "forward"), 105.1271096376024, 1e-12);
    // Near rather than equal, because the volatility is recovered as sqrt(variance / t) and may
    // differ in the last bits. The spot, strike and time below must match exactly.
    EXPECT_NEAR(additional_real(call, "volatility"), 0.2, 1e-15);
    EXPECT_EQ(additional_real(call, "timeToExpiry"), 1.0);
    EXPECT_EQ(additional_real(call, "spot"), 100.0);
    EXPECT_EQ(additional_real(call, "strike"), 100.0);
    EXPECT_EQ(additional_real(call, "dividendDiscount"), 1.0);
    EXPECT_DOUBLE_EQ(additional_real(call, "riskFreeDiscount"), df);

    const OneAssetOptionResults put = run(engine, vanilla(OptionType::Put, K), european());
    EXPECT_NEAR(*put.npv, 5.573526022256968, 1e-12);
    EXPECT_EQ(put.additional_results.size(), 7u);
    // Parity: C - P = Dr (F - K).
    EXPECT_NEAR(*call.npv - *put.npv, df * (additional_real(call, "forward") - K), 1e-12);
}

TEST(AnalyticEuropeanEngine, KeepsTheThreeClocksApart) {
    // Rho on the risk-free curve's Actual/360, dividend rho on the dividend
    // curve's 30/360 (360 days from 1 Jan 2026 to 1 Jan 2027), vega, theta and
    // the time to expiry on the volatility's Actual/365 Fixed.
    BlackScholesMarket market(100.0, 0.05, 0.02, 0.2);
    market.risk_free.link_to(flat_curve(0.05, kToday, Actual360::make()));
    market.dividend.link_to(flat_curve(0.02, kToday, Thirty360::with_convention(Thirty360::Convention::BondBasis)));
    AnalyticEuropeanEngine engine(market.process);
    const OneAssetOptionResults r = run(engine, vanilla(OptionType::Call, 95.0), european());

    // Actual/360 turns 365 days into about 1.0139 years, which affects the discount as well as
    // rho: dr ≈ 0.9506, and the forward is 100·0.9802/0.9506 ≈ 103.12.
    const Real tr = 365.0 / 360.0, tq = 1.0, t = 1.0;
    const Real dr = std::exp(-0.05 * tr), dq = std::exp(-0.02 * tq);
    const BlackCalculator black(OptionType::Call, 95.0, 100.0 * dq / dr, 0.2 * std::sqrt(t), dr);
    EXPECT_NEAR(*r.npv, black.value(), 1e-12);
    EXPECT_NEAR(*r.rho, black.rho(tr), 1e-12);
    EXPECT_NEAR(*r.dividend_rho, black.dividend_rho(tq), 1e-12);
    EXPECT_NEAR(*r.vega, black.vega(t), 1e-12);
    EXPECT_NEAR(*r.theta, black.theta(100.0, t), 1e-12);
    EXPECT_EQ(additional_real(r, "timeToExpiry"), t);
    EXPECT_NEAR(additional_real(r, "volatility"), 0.2, 1e-15);
    // Guards the test itself: if the two clocks gave the same rho, the checks above could not tell
    // which one the engine used.
    EXPECT_NE(*r.rho, black.rho(t));
}

// Rows that break two rules at once fix the order of the checks: exercise present, exercise kind,
// payoff present, volatility read, spot positive. Changing that order in the engine changes which
// message a caller sees.
TEST(AnalyticEuropeanEngine, RefusesBadArgumentsAndSpotsInOrder) {
    const auto bermudan = std::make_shared<const BermudanExercise>(std::vector<Date>{kToday + 100, kExpiry}, false);
    const auto american = std::make_shared<const AmericanExercise>(AmericanExercise::over(kToday, kExpiry));
    struct Case {
        const char* label;
        Real spot;
        bool empty_volatility;
        std::shared_ptr<const StrikedTypePayoff> payoff;
        std::shared_ptr<const Exercise> exercise;
        const char* message;
    };
    const Case cases[] = {
        {"no exercise", 100.0, false, nullptr, nullptr, "no exercise given"},
        // The exercise kind is refused before the (missing) payoff is read.
        {"bermudan", 100.0, false, nullptr, bermudan, "not an European option"},
        {"american", 100.0, false, nullptr, american, "not an European option"},
        {"no payoff", 100.0, false, nullptr, european(), "no payoff given"},
        {"zero spot", 0.0, false, vanilla(OptionType::Call, 100.0), european(), "negative or null underlying given"},
        {"negative spot", -1.0, false, vanilla(OptionType::Call, 100.0), european(),
         "negative or null underlying given"},
        {"NaN spot", kNaN, false, vanilla(OptionType::Call, 100.0), european(), "negative or null underlying given"},
        // The volatility is read before the spot is checked.
        {"zero spot, empty volatility", 0.0, true, vanilla(OptionType::Call, 100.0), european(),
         "empty Handle cannot be dereferenced"},
        {"expiry before today", 100.0, false, vanilla(OptionType::Call, 100.0), european(kToday - 1),
         "date (2025-12-31) before reference date (2026-01-01)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        BlackScholesMarket market(c.spot);
        // Linking to null empties the handle, so the failure comes only when the engine reads the
        // volatility, not when it is built.
        if (c.empty_volatility) market.volatility.link_to(nullptr);
        // A new engine for each row starts without results, so the absence checked below cannot be
        // affected by an earlier row.
        AnalyticEuropeanEngine engine(market.process);
        EXPECT_CORE_ERROR(run(engine, c.payoff, c.exercise), c.message);
        // Nothing is written on failure.
        EXPECT_FALSE(results_of(engine).npv.has_value());
        EXPECT_FALSE(results_of(engine).delta.has_value());
        EXPECT_TRUE(results_of(engine).additional_results.empty());
    }
}

// Discount factors are enough for the price, but rho and dividend rho need year fractions from
// each curve's own day counter. The engine fails as a whole rather than returning a price without
// those greeks.
TEST(AnalyticEuropeanEngine, NeedsBothDayCountersEvenWhenThePriceDoesNot) {
    BlackScholesMarket market;
    market.dividend.link_to(std::make_shared<CurveWithoutDayCounter>(0.0));
    AnalyticEuropeanEngine engine(market.process);
    EXPECT_CORE_ERROR(run(engine, vanilla(OptionType::Call, 100.0), european()),
                      "no day counter provided for this term structure");
    // The price is absent too, so the day counters must be obtained before the first result is
    // stored.
    EXPECT_FALSE(results_of(engine).npv.has_value());
    EXPECT_FALSE(results_of(engine).gamma.has_value());

    // The same curve on the risk-free side fails at the same step.
    BlackScholesMarket other;
    other.risk_free.link_to(std::make_shared<CurveWithoutDayCounter>(0.05));
    AnalyticEuropeanEngine other_engine(other.process);
    EXPECT_CORE_ERROR(run(other_engine, vanilla(OptionType::Call, 100.0), european()),
                      "no day counter provided for this term structure");
}

// With no time left the discount is 1 and the variance 0, so the value is intrinsic on a spot of
// 100: 100 − 90 = 10 for the first call and 110 − 100 = 10 for the put.
TEST(AnalyticEuropeanEngine, ExpiryOnTheVolatilityReferenceDate) {
    const BlackScholesMarket market;
    AnalyticEuropeanEngine engine(market.process);
    struct Case {
        OptionType type;
        Real strike, value;
    };
    const Case cases[] = {{OptionType::Call, 90.0, 10.0}, {OptionType::Put, 110.0, 10.0}, {OptionType::Call, 110.0, 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "strike " << c.strike);
        const OneAssetOptionResults r = run(engine, vanilla(c.type, c.strike), european(kToday));
        EXPECT_NEAR(*r.npv, c.value, 1e-12);
        // Theta divides by the time to expiry, which is zero here; the engine must report a
        // present 0.0, not an absent value, an infinity or NaN. Asserting presence first avoids
        // reading an empty optional.
        ASSERT_TRUE(r.theta.has_value());
        EXPECT_EQ(*r.theta, 0.0);
        ASSERT_TRUE(r.theta_per_day.has_value());
        EXPECT_EQ(*r.theta_per_day, 0.0);
        EXPECT_EQ(additional_real(r, "timeToExpiry"), 0.0);
        // the limit of sqrt(variance / t): the surface's own volatility
        EXPECT_EQ(additional_real(r, "volatility"), 0.2);
    }
}

TEST(AnalyticEuropeanEngine, ReadsTheMarketAtEachCalculation) {
    const BlackScholesMarket market;
    // The engine keeps the process, not the numbers in it, so changes made after construction
    // count: the forward becomes 110·e^0.05 ≈ 115.64 and the volatility 0.3.
    AnalyticEuropeanEngine engine(market.process);  // built before the market moves
    market.spot->set_value(110.0);
    market.volatility.link_to(flat_vol(0.3));
    const OneAssetOptionResults r = run(engine, vanilla(OptionType::Call, 100.0), european());
    const BlackCalculator black(OptionType::Call, 100.0, 110.0 * std::exp(0.05), 0.3, std::exp(-0.05));
    EXPECT_NEAR(*r.npv, black.value(), 1e-12);
}

TEST(AnalyticEuropeanEngine, MarketChangesReachTheOptionOnceAndReprice) {
    const BlackScholesMarket market;
    const auto engine = AnalyticEuropeanEngine::make(market.process);
    const auto settings = Settings::make();
    // Pins the evaluation date to the curves' reference date, so the outcome does not depend on
    // the day the test runs.
    settings->set_evaluation_date(kToday);
    const auto option = OneAssetOption::make(vanilla(OptionType::Call, 100.0), european(), settings);
    option->set_pricing_engine(engine);
    // Created after the engine is attached, so any notification caused by attaching it is not
    // counted.
    const process_testing::Watch engine_watch(engine->observable());
    const process_testing::Watch option_watch(option->observable());

    // The first request for a value triggers the calculation; the engine's own results are then
    // filled, which gives the spot move below something to clear.
    EXPECT_NEAR(option->npv(), 10.450583572185567, 1e-12);
    ASSERT_TRUE(results_of(*engine).npv.has_value());

    market.spot->set_value(110.0);
    // The change must arrive once at each level. A second registration with the same source would
    // show up here as a count of two.
    EXPECT_EQ(engine_watch.count(), 1);
    EXPECT_EQ(option_watch.count(), 1);
    EXPECT_FALSE(results_of(*engine).npv.has_value());  // cleared by the notification
    EXPECT_FALSE(option->is_calculated());
    const BlackCalculator spot_moved(OptionType::Call, 100.0, 110.0 * std::exp(0.05), 0.2, std::exp(-0.05));
    EXPECT_NEAR(option->npv(), spot_moved.value(), 1e-12);
    EXPECT_NEAR(option->delta(), spot_moved.delta(110.0), 1e-14);

    struct Change {
        const char* label;
        std::function<void()> apply;
    };
    const Change changes[] = {
        {"risk-free relink", [&] { market.risk_free.link_to(flat_curve(0.04)); }},
        {"dividend relink", [&] { market.dividend.link_to(flat_curve(0.01)); }},
        {"volatility relink", [&] { market.volatility.link_to(flat_vol(0.25)); }},
        {"spot relink", [&] { market.spot_handle.link_to(SimpleQuote::make(95.0)); }},
    };
    // Starts at 1 for the spot move above, since the watches keep counting; after the four relinks
    // it reaches 5.
    int expected = 1;
    for (const Change& change : changes) {
        SCOPED_TRACE(change.label);
        (void)option->npv();
        // The option is priced again before each change, so its uncalculated state afterwards is
        // due to that change and not left over from the previous one.
        ASSERT_TRUE(option->is_calculated());
        change.apply();
        ++expected;
        EXPECT_EQ(engine_watch.count(), expected);
        EXPECT_FALSE(option->is_calculated());
    }
    // The changes add up: spot 95, rate 4%, dividend yield 1%, volatility 0.25. The forward is
    // 95·e^0.03 ≈ 97.89, which also shows that the relinked spot has replaced the quote moved to
    // 110 earlier.
    const BlackCalculator all_moved(OptionType::Call, 100.0, 95.0 * std::exp(0.04 - 0.01), 0.25,
                                    std::exp(-0.04));
    EXPECT_NEAR(option->npv(), all_moved.value(), 1e-12);
}

}  // namespace analytic_european_engine_test
}  // namespace orvane
