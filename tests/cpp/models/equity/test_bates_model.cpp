/*
 * Checks that a Bates model owns a process built from its eight parameters and keeps the two in
 * step. The tests seed it from a process on a flat market, then set parameters, move the market or
 * run a calibration that fails, and compare the stored vector, the process and a count of
 * notifications. A vector refused by set_params must leave these three as they were, while an
 * accepted one notifies once.
 */
#include "core/models/equity/bates_model.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "core/models/calibrate.hpp"
#include "core/models/equity/heston_model_helper.hpp"
#include "core/time/calendars/target.hpp"
#include "tests/cpp/models/calibration_test_model.hpp"
#include "tests/cpp/models/equity/heston_test_market.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane::bates_model_test {

using calibration_test::ScriptedMethod;
using equity_test::Market;

// theta 0.05, kappa 1.5, sigma 0.3, rho -0.6, v0 0.04, nu -0.1, delta 0.2, lambda 0.5
std::shared_ptr<BatesProcess> process(const Market& m) {
    // The process takes v0, kappa, theta, sigma, rho, lambda, nu, delta, an order unlike the one
    // the model stores. The eight values differ from one another, so a swapped pair shows up as a
    // failed getter check.
    return BatesProcess::make(m.risk_free, m.dividend, m.s0, 0.04, 1.5, 0.05, 0.3, -0.6, 0.5, -0.1, 0.2);
}

// Expected store contents in the model's order. Later tests change entries by index: 0 is theta, 3
// rho, 5 nu, 6 delta and 7 lambda.
const Array SEED(std::vector<Real>{0.05, 1.5, 0.3, -0.6, 0.04, -0.1, 0.2, 0.5});

struct Counter final : Observer {
    void update() override { ++count; }
    int count = 0;
};

TEST(BatesModel, SeedsItsParametersFromTheProcess) {
    const Market m;
    const auto given = process(m);
    const auto model = BatesModel::make(given);
    const auto b = model->borrow();
    EXPECT_EQ(b->store().params(), SEED);
    EXPECT_EQ(b->theta(), 0.05);
    EXPECT_EQ(b->kappa(), 1.5);
    EXPECT_EQ(b->sigma(), 0.3);
    EXPECT_EQ(b->rho(), -0.6);
    EXPECT_EQ(b->v0(), 0.04);
    EXPECT_EQ(b->nu(), -0.1);  // a negative mean jump is kept
    EXPECT_EQ(b->delta(), 0.2);
    EXPECT_EQ(b->lambda(), 0.5);
    // The model builds a process of its own, but on the market's spot link, so that later spot
    // changes still reach it.
    EXPECT_NE(b->process(), given);
    EXPECT_TRUE(b->process()->heston()->s0().same_link(m.s0));
    EXPECT_EQ(b->process()->lambda(), 0.5);
}

TEST(BatesModel, SetParamsValidatesBeforeWriting) {
    const Market m;
    const auto model = BatesModel::make(process(m));
    const auto counter = make_shared_cell<Counter>();
    model->borrow()->store().observable()->register_observer(counter);

    struct Case {
        const char* name;
        Array params;
        const char* message;
    };
    Array rho_out = SEED;
    rho_out[3] = 1.0000000001;
    // exp(800) overflows a double and exp(-800) underflows to zero, so nu alone is enough to fail
    // the next two rows.
    Array nu_high = SEED;
    nu_high[5] = 800.0;
    Array nu_low = SEED;
    nu_low[5] = -800.0;
    // exp(700) is about 1e304 and still fits a double. Multiplied by a lambda of 1e300 it
    // overflows, so this row fails on the product and not on nu alone.
    Array lambda_huge = SEED;
    lambda_huge[5] = 700.0;
    lambda_huge[6] = 0.0;
    lambda_huge[7] = 1e300;
    const Case cases[] = {
        {"rho just above 1", rho_out, "Bates rho must lie in [-1, 1]"},
        {"nu 800", nu_high, "Bates jump compensation is not representable"},
        {"nu -800", nu_low, "Bates jump compensation is not representable"},
        {"nu 700, delta 0, lambda 1e300", lambda_huge, "Bates jump compensation is not representable"},
        {"seven values", Array(std::vector<Real>(7, 0.1)), "Bates model requires eight parameters"},
    };
    // Kept as a pointer, so the loop shows that no new process was installed, not merely that an
    // equal one was.
    const auto before = model->borrow()->process();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_CORE_ERROR(model->borrow_mut()->set_params(c.params), c.message);
        EXPECT_EQ(model->borrow()->store().params(), SEED);
        EXPECT_EQ(model->borrow()->process(), before);
    }
    EXPECT_EQ(counter->borrow()->count, 0);

    // no jumps at all is a valid Bates vector
    Array jumpless = SEED;
    jumpless[6] = 0.0;
    jumpless[7] = 0.0;
    model->borrow_mut()->set_params(jumpless);
    EXPECT_EQ(model->borrow()->process()->lambda(), 0.0);
    EXPECT_EQ(counter->borrow()->count, 1);
}

TEST(BatesModel, MarketChangesRegenerateTheProcess) {
    Market m;
    const auto model = BatesModel::make(process(m));
    const auto counter = make_shared_cell<Counter>();
    model->borrow()->store().observable()->register_observer(counter);
    const auto before = model->borrow()->process();
    m.risk_free.link_to(equity_test::flat(m.today, 0.05));
    m.dividend.link_to(equity_test::flat(m.today, 0.02));
    // Each relink notifies separately; the two are not merged into one update.
    EXPECT_NE(model->borrow()->process(), before);
    EXPECT_EQ(counter->borrow()->count, 2);
    // a spot that later becomes 0: the model regenerates, the process refuses to start
    m.spot->set_value(0.0);
    EXPECT_EQ(counter->borrow()->count, 3);
    EXPECT_CORE_ERROR((void)model->borrow()->process()->initial_values(), "Bates spot must be finite and positive");
}

TEST(BatesModel, FailedCalibrationLeavesAllEightParameters) {
    const Market m;
    const auto model = BatesModel::make(process(m));
    // Prices at a fixed 22% whatever the model holds, so a NaN among the residuals points to
    // refused parameters and not to the engine.
    const auto engine = std::make_shared<equity_test::TestBlackEngine>(m, 0.22);
    std::vector<std::shared_ptr<CalibrationHelper>> helpers;
    for (const Real strike : {90.0, 110.0}) {
        auto h = HestonModelHelper::with_spot_handle(Period(1, TimeUnit::Years), Target::make(), m.s0,
                                                     make_quote_handle(0.2), m.risk_free, m.dividend,
                                                     CalibrationErrorType::PriceError, strike, m.settings);
        h->set_pricing_engine(engine);
        helpers.push_back(h);
    }
    Array moved = SEED;
    moved[0] = 0.07;
    moved[5] = 0.3;
    moved[7] = 2.0;
    Array refused = SEED;
    refused[3] = 2.0;  // outside the Bates rules: never written
    ScriptedMethod method({moved, refused}, EndCriteriaType::MaxIterations, true);
    const EndCriteria criteria(100, 10, 1e-8, 1e-8, 1e-8);
    EXPECT_ERROR_MESSAGE((void)calibrate(model, helpers, method, criteria), "scripted method fails");

    ASSERT_EQ(method.seen.size(), 2u);
    // There is one residual per helper. The accepted point gives a number, while the refused one
    // gives NaN for both helpers instead of an exception that would end the method early.
    EXPECT_TRUE(std::isfinite(method.seen[0][0]));
    EXPECT_TRUE(std::isnan(method.seen[1][0]));
    EXPECT_TRUE(std::isnan(method.seen[1][1]));

    const auto b = model->borrow();
    EXPECT_EQ(b->store().params(), SEED);
    EXPECT_EQ(b->process()->heston()->theta(), 0.05);  // regenerated from the restored values
    EXPECT_EQ(b->process()->nu(), -0.1);
    EXPECT_EQ(b->process()->lambda(), 0.5);
    // The record of the run is rolled back with the parameters: the tried points leave no
    // residuals and no evaluation count behind.
    EXPECT_TRUE(b->store().problem_values().empty());
    EXPECT_EQ(b->store().function_evaluations(), 0u);
}

}  // namespace orvane::bates_model_test
