/*
 * Tests what pricing engines share whatever their formula: storing results, clearing them, and
 * listening to market data or models. A notification from an observed source must clear the
 * engine's stored results and then pass on to the engine's own observers. A small probe engine
 * with fixed results isolates that path, and the analytic European engine supplies a fully filled
 * result set for the reset test.
 */
#include <gtest/gtest.h>

#include <memory>

#include "core/patterns/cell.hpp"
#include "core/patterns/observer.hpp"
#include "core/pricingengines/generic_engine.hpp"
#include "core/pricingengines/vanilla/analytic_european_engine.hpp"
#include "core/pricingengines/vanilla/one_asset_option_engine.hpp"
#include "core/quotes/simple_quote.hpp"
#include "tests/cpp/pricingengines/vanilla/vanilla_engine_test_helpers.hpp"
#include "tests/cpp/processes/process_test_helpers.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace generic_engine_test {

using process_testing::Watch;
using vanilla_testing::BlackScholesMarket;
using vanilla_testing::european;
using vanilla_testing::results_of;
using vanilla_testing::run;
using vanilla_testing::vanilla;

// A calibrated-model stand-in: an observable thing kept in a shared cell.
struct Model final : AsObservable {
    // Public, so a test can send a notification itself without changing any model parameter.
    Observable changes;
    [[nodiscard]] const Observable& observable() const override { return changes; }
};

// Writes a value and one greek; observes a quote or a model.
class ProbeEngine final : public OneAssetOptionEngine {
public:
    // A plain observable is registered with directly, whereas a model in a cell has to be borrowed
    // first to reach its observable; hence the two overloads.
    explicit ProbeEngine(const AsObservable& source) { observe(source); }
    explicit ProbeEngine(const Cell<Model>& model) { observe(model); }
    // Reads no arguments, so tests can call it without setting a payoff or exercise. It fills a
    // value, a greek and a map entry, one of each kind that clearing must remove.
    void calculate() override {
        results_.npv = 1.0;
        results_.vega = 2.0;
        results_.set_additional("x", 3.0);
    }
};

TEST(GenericEngine, ResetLeavesEveryGreekAbsentAndTheMapEmpty) {
    const BlackScholesMarket market;
    AnalyticEuropeanEngine engine(market.process);
    const OneAssetOptionResults& r = run(engine, vanilla(OptionType::Call, 100.0), european());
    // Without proof that the results were filled, their absence after the reset would show
    // nothing.
    ASSERT_TRUE(r.npv.has_value() && r.delta.has_value() && r.strike_sensitivity.has_value());
    ASSERT_EQ(r.additional_results.size(), 7u);

    engine.reset();
    const OneAssetOptionResults& after = results_of(engine);
    // An optional converts to whether it holds a value, so a greek that is present but equal to
    // 0.0 would also fail here.
    EXPECT_FALSE(after.npv || after.error_estimate || after.valuation_date);
    EXPECT_FALSE(after.delta || after.gamma || after.theta || after.vega || after.rho || after.dividend_rho);
    EXPECT_FALSE(after.itm_cash_probability || after.delta_forward || after.elasticity || after.theta_per_day ||
                 after.strike_sensitivity);
    EXPECT_TRUE(after.additional_results.empty());
}

TEST(GenericEngine, ANotificationClearsTheResultsAndIsForwardedOnce) {
    const auto quote = SimpleQuote::make(1.0);
    ProbeEngine engine(*quote);
    // Watching starts before calculate(), so the later count of one also shows that calculating
    // sends no notification.
    const Watch watch(engine.observable());
    engine.calculate();
    ASSERT_TRUE(results_of(engine).npv.has_value());

    quote->set_value(2.0);
    EXPECT_EQ(watch.count(), 1);
    EXPECT_FALSE(results_of(engine).npv.has_value());
    EXPECT_FALSE(results_of(engine).vega.has_value());
    EXPECT_TRUE(results_of(engine).additional_results.empty());
}

TEST(GenericEngine, ADestroyedEngineLeavesItsSourceUsable) {
    const auto quote = SimpleQuote::make(1.0);
    {
        ProbeEngine engine(*quote);
        EXPECT_EQ(quote->observable().registration_count(), 1u);
    }
    quote->set_value(2.0);  // the dead registration is skipped
    EXPECT_EQ(quote->value(), 2.0);
}

TEST(GenericEngine, RegistersWithAModelUnderASharedBorrow) {
    const auto model = make_shared_cell<Model>();
    ProbeEngine engine(*model);
    const Watch watch(engine.observable());
    engine.calculate();
    // The temporary borrow lasts to the end of the statement, so the engine is notified while the
    // model is still borrowed for reading.
    model->borrow()->changes.notify_observers();
    EXPECT_EQ(watch.count(), 1);
    EXPECT_FALSE(results_of(engine).npv.has_value());

    {
        // The reader ends with this block, before the exclusive borrow is taken below.
        const auto reader = model->borrow();  // shared readers do not stop registration
        ProbeEngine second(*model);
    }
    // Must stay alive through the next statement: the engine's constructor is refused because this
    // exclusive borrow is still held.
    const auto writer = model->borrow_mut();
    EXPECT_FATAL(ProbeEngine{*model}, "already mutably borrowed");
}

}  // namespace generic_engine_test
}  // namespace orvane
