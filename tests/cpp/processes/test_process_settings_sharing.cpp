// The equity processes read a risk-free and a dividend curve from one
// evaluation date: two curves moving on two Settings objects are refused
// when the process is made, before it registers with either.
#include <gtest/gtest.h>

#include <memory>

#include "core/processes/bates_process.hpp"
#include "core/processes/black_scholes_process.hpp"
#include "core/processes/gjr_garch_process.hpp"
#include "core/processes/heston_process.hpp"
#include "core/quotes/simple_quote.hpp"
#include "core/settings.hpp"
#include "core/termstructures/volatility/black_constant_vol.hpp"
#include "core/termstructures/yield/flat_forward.hpp"
#include "core/time/calendars/target.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace process_settings_sharing_test {

const Date TODAY(15, Month::March, 2024);

// The curve takes its date from the given Settings, with zero settlement days, so the object
// passed here decides whether two curves can move apart.
Handle<YieldTermStructure> curve_on(const std::shared_ptr<Settings>& settings, Real rate) {
    return Handle<YieldTermStructure>(FlatForward::moving_with_rate(
        0, Target::make(), Actual365Fixed::make(), Compounding::Continuous, Frequency::Annual, settings, rate));
}

// Each call makes a new object, so two calls with the same date still give two separate Settings.
std::shared_ptr<Settings> on(Date date) {
    auto s = Settings::make();
    s->set_evaluation_date(date);
    return s;
}

TEST(ProcessSettingsSharing, CurvesOnTwoSettingsAreRefused) {
    const auto a = on(TODAY);
    const auto b = on(TODAY);  // the same date, another object
    const auto risk_free = curve_on(a, 0.05);
    const auto dividend = curve_on(b, 0.02);
    const Handle<Quote> spot(SimpleQuote::make(100.0));
    // The volatility has a fixed reference date and is given no Settings, which leaves the two
    // yield curves as the only possible source of a mismatch.
    const Handle<BlackVolTermStructure> vol(BlackConstantVol::make(TODAY, Target::make(), 0.2, Actual365Fixed::make()));
    // Baselines are taken before any process is attempted. Comparing with them instead of with
    // zero keeps the test independent of observers that the curves already have.
    const std::size_t before_risk_free = risk_free.current_link()->observable().registration_count();
    const std::size_t before_dividend = dividend.current_link()->observable().registration_count();
    const char* refusal = "risk-free and dividend curves must share settings";
    // This factory takes spot, dividend, risk-free, while the three below take risk-free,
    // dividend, spot. The handles of the two curves share a type, so the compiler does not catch a
    // swap.
    EXPECT_CORE_ERROR((void)GeneralizedBlackScholesProcess::make(spot, dividend, risk_free, vol), refusal);
    EXPECT_CORE_ERROR((void)HestonProcess::make(risk_free, dividend, spot, 0.04, 1.0, 0.04, 0.3, -0.5), refusal);
    EXPECT_CORE_ERROR(
        (void)BatesProcess::make(risk_free, dividend, spot, 0.04, 1.0, 0.04, 0.3, -0.5, 0.1, -0.05, 0.1), refusal);
    EXPECT_CORE_ERROR((void)GjrGarchProcess::make(risk_free, dividend, spot,
                                                  GjrGarchParameters{1e-4, 1e-6, 0.1, 0.8, 0.1, 0.2, 252.0},
                                                  GjrGarchScheme::FullTruncation),
                      refusal);
    // Four refused constructions must leave both counts as they were. A factory that registered
    // first and checked afterwards could leave an observer behind.
    EXPECT_EQ(risk_free.current_link()->observable().registration_count(), before_risk_free);
    EXPECT_EQ(dividend.current_link()->observable().registration_count(), before_dividend);
    // one Settings, or a curve on a fixed reference date beside a moving one
    EXPECT_NO_THROW((void)GeneralizedBlackScholesProcess::make(spot, curve_on(a, 0.02), risk_free, vol));
    // Built from a date and without a Settings object, so there is nothing for it to disagree with
    // when the evaluation date of the other curve moves.
    const Handle<YieldTermStructure> fixed(
        FlatForward::with_rate(TODAY, 0.02, Actual365Fixed::make(), Compounding::Continuous, Frequency::Annual));
    EXPECT_NO_THROW((void)HestonProcess::make(risk_free, fixed, spot, 0.04, 1.0, 0.04, 0.3, -0.5));
}

}  // namespace process_settings_sharing_test
}  // namespace orvane
