/*
 * Checks the Heston model from construction to calibration: it validates five parameters, builds a
 * process of its own on the given handles, and replaces that process and notifies when parameters
 * or market change. The stored order is theta, kappa, sigma, rho, v0, which also fixes the meaning
 * of the flags passed to calibrate. The calibration tests close the loop: the optimiser writes
 * parameters, an engine reads v0 back from the model, and the helpers compare its price with their
 * quotes.
 */
#include "core/models/equity/heston_model.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "core/math/optimization/levenberg_marquardt.hpp"
#include "core/models/calibrate.hpp"
#include "core/models/equity/heston_model_helper.hpp"
#include "core/time/calendars/target.hpp"
#include "tests/cpp/models/equity/heston_test_market.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane::heston_model_test {

using equity_test::Market;

// The arguments follow the process's order, v0 first, whereas the model stores theta first and v0
// last. The default scheme differs from the one the model picks for itself, so a test can tell the
// two processes apart.
std::shared_ptr<HestonProcess> process(const Market& m, Real v0 = 0.04, Real kappa = 1.5, Real theta = 0.05,
                                       Real sigma = 0.3, Real rho = -0.6,
                                       HestonProcess::Discretization scheme = HestonProcess::Discretization::FullTruncation) {
    return HestonProcess::with_discretization(m.risk_free, m.dividend, m.s0, scheme, v0, kappa, theta, sigma, rho);
}

struct Counter final : Observer {
    void update() override { ++count; }
    int count = 0;
};

// The process is built outside the error check, so it has to accept even NaN and zero; the refusal
// must come from the model. Rho may sit exactly on 1 or -1, while a zero v0 or sigma is refused.
// The message begins with the offending value.
TEST(HestonModel, ConstructionChecksEachParameterAgainstItsConstraint) {
    const Market m;
    const Real nan = std::numeric_limits<Real>::quiet_NaN();
    struct Case {
        Real v0, kappa, theta, sigma, rho;
        const char* message;  // null: accepted
    };
    const Case cases[] = {
        {0.04, 1.5, 0.05, 0.3, 1.0, nullptr},
        {0.04, 1.5, 0.05, 0.3, -1.0, nullptr},
        {0.04, 1.5, 0.05, 0.3, 1.0000000001, "1.0000000001: invalid value"},
        {0.0, 1.5, 0.05, 0.3, -0.5, "0: invalid value"},
        {0.04, 1.5, -0.05, 0.3, -0.5, "-0.05: invalid value"},
        {0.04, nan, 0.05, 0.3, -0.5, "NaN: invalid value"},
        {0.04, 1.5, 0.05, 0.0, -0.5, "0: invalid value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.v0 << " " << c.kappa << " " << c.theta << " " << c.sigma << " " << c.rho);
        const auto p = process(m, c.v0, c.kappa, c.theta, c.sigma, c.rho);
        if (c.message) {
            EXPECT_CORE_ERROR((void)HestonModel::make(p), c.message);
        } else {
            const auto model = HestonModel::make(p);
            EXPECT_EQ(model->borrow()->rho(), c.rho);
        }
    }
}

TEST(HestonModel, HoldsAProcessOfItsOwnOnTheSameHandles) {
    const Market m;
    const auto given = process(m);
    const auto model = HestonModel::make(given);
    const auto h = model->borrow();
    EXPECT_EQ(h->store().params(), (Array{0.05, 1.5, 0.3, -0.6, 0.04}));
    EXPECT_EQ(h->theta(), 0.05);
    EXPECT_EQ(h->kappa(), 1.5);
    EXPECT_EQ(h->sigma(), 0.3);
    EXPECT_EQ(h->rho(), -0.6);
    EXPECT_EQ(h->v0(), 0.04);
    const auto& own = h->process();
    EXPECT_NE(own, given);
    EXPECT_EQ(own->discretization(), HestonProcess::Discretization::QuadraticExponentialMartingale);
    // Sharing the links, and not just their present values, is what lets a later relink or a new
    // quote reach the model's process.
    EXPECT_TRUE(own->risk_free_rate().same_link(m.risk_free));
    EXPECT_TRUE(own->dividend_yield().same_link(m.dividend));
    EXPECT_TRUE(own->s0().same_link(m.s0));
    EXPECT_EQ(own->v0(), 0.04);
    EXPECT_EQ(own->kappa(), 1.5);
    EXPECT_EQ(own->theta(), 0.05);
    EXPECT_EQ(own->sigma(), 0.3);
    EXPECT_EQ(own->rho(), -0.6);
}

TEST(HestonModel, SetParamsReplacesTheProcessAndNotifies) {
    const Market m;
    const auto model = HestonModel::make(process(m));
    const auto counter = make_shared_cell<Counter>();
    model->borrow()->store().observable()->register_observer(counter);
    const auto before = model->borrow()->process();
    // In stored order: theta 0.06, kappa 2.0, sigma 0.4, rho 0.1, v0 0.03. One call gives one
    // notification, however many values change.
    model->borrow_mut()->set_params(Array{0.06, 2.0, 0.4, 0.1, 0.03});
    const auto h = model->borrow();
    EXPECT_NE(h->process(), before);
    EXPECT_EQ(h->process()->v0(), 0.03);
    EXPECT_EQ(h->process()->kappa(), 2.0);
    EXPECT_EQ(h->process()->theta(), 0.06);
    EXPECT_EQ(h->process()->sigma(), 0.4);
    EXPECT_EQ(h->process()->rho(), 0.1);
    EXPECT_EQ(counter->borrow()->count, 1);
}

TEST(HestonModel, MarketChangesRegenerateTheProcessAndNotify) {
    Market m;
    const auto model = HestonModel::make(process(m));
    const auto counter = make_shared_cell<Counter>();
    model->borrow()->store().observable()->register_observer(counter);

    auto previous = model->borrow()->process();
    m.risk_free.link_to(equity_test::flat(m.today, 0.05));
    EXPECT_NE(model->borrow()->process(), previous);
    EXPECT_EQ(counter->borrow()->count, 1);
    // The new process must read the relinked curve: at 5% continuous compounding the one-year
    // discount factor is exp(-0.05), about 0.9512.
    EXPECT_NEAR(model->borrow()->process()->risk_free_rate().current_link()->discount(1.0), std::exp(-0.05), 1e-15);

    previous = model->borrow()->process();
    m.dividend.link_to(equity_test::flat(m.today, 0.0));
    EXPECT_NE(model->borrow()->process(), previous);
    m.spot->set_value(101.0);
    // One for each of the three market moves so far: risk-free curve, dividend curve and spot.
    EXPECT_EQ(counter->borrow()->count, 3);
    EXPECT_EQ(model->borrow()->v0(), 0.04);  // parameters untouched
}

// The market outlives the model here. Expiry of the weak pointer shows that following the handles
// does not keep the model alive, and the two market moves afterwards must do no harm with the
// model gone.
TEST(HestonModel, DroppedModelIgnoresItsMarket) {
    Market m;
    auto model = HestonModel::make(process(m));
    const std::weak_ptr<Cell<HestonModel>> weak = model;
    model.reset();
    EXPECT_TRUE(weak.expired());
    m.spot->set_value(99.0);
    m.risk_free.link_to(equity_test::flat(m.today, 0.04));
}

// Prices at the Black volatility sqrt(v0) of the model, read at every calculation.
class VarianceEngine final : public GenericEngine<OptionArguments, OneAssetOptionResults> {
public:
    VarianceEngine(const Market& market, std::shared_ptr<Cell<HestonModel>> model)
        : market_(market), model_(std::move(model)) {}
    void calculate() override {
        // Reading v0 here and not at construction is what makes the price respond to the
        // optimiser's trial values.
        results_.npv = equity_test::black_npv(market_, arguments_, std::sqrt(model_->borrow()->v0()));
    }

private:
    // A reference, so the market has to outlive the engine.
    const Market& market_;
    std::shared_ptr<Cell<HestonModel>> model_;
};

TEST(HestonModel, CalibratesThroughHelpersAndAnEngineReadingTheModel) {
    const Market m;
    const auto model = HestonModel::make(process(m, 0.09));
    const auto engine = std::make_shared<VarianceEngine>(m, model);
    std::vector<std::shared_ptr<CalibrationHelper>> helpers;
    for (const Real strike : {80.0, 100.0, 120.0}) {
        auto h = HestonModelHelper::with_spot_handle(Period(1, TimeUnit::Years), Target::make(), m.s0,
                                                     make_quote_handle(0.2), m.risk_free, m.dividend,
                                                     CalibrationErrorType::ImpliedVolError, strike, m.settings);
        h->set_pricing_engine(engine);
        helpers.push_back(h);
    }
    LevenbergMarquardt lm(1e-8, 1e-8, 1e-8, false);
    (void)calibrate(model, helpers, lm, EndCriteria(1000, 100, 1e-8, 1e-8, 1e-8), nullptr, {},
                    {true, true, true, true, false});
    const auto h = model->borrow();
    EXPECT_NEAR(h->v0(), 0.04, 1e-8);
    // Fixed parameters are compared exactly, since the optimiser must not touch them at all.
    EXPECT_EQ(h->theta(), 0.05);
    EXPECT_EQ(h->rho(), -0.6);
    // The process must carry the fitted value too; a store updated without its process would fail
    // here.
    EXPECT_EQ(h->process()->v0(), h->v0());
    for (const Real r : h->store().problem_values()) EXPECT_LT(std::fabs(r), 1e-8);
}

TEST(HestonModel, CalibrationRefusesHelpersOnAnotherSettingsThanItsCurves) {
    // the process's curves move with the market's Settings; the helpers price on another
    Market m;
    // Builds a curve whose reference date follows the evaluation date of the market's settings,
    // unlike the fixed-date curves the market starts with.
    const auto moving = [&](Real rate) {
        return FlatForward::moving_with_rate(0, Target::make(), Actual365Fixed::make(), Compounding::Continuous,
                                             Frequency::Annual, m.settings, rate);
    };
    m.risk_free.link_to(moving(0.03));
    m.dividend.link_to(moving(0.01));
    const auto model = HestonModel::make(process(m, 0.09));
    // The model learns its settings from the curves it is linked to, which is what calibrate later
    // compares with the helpers' own.
    EXPECT_EQ(model->borrow()->followed_settings(), m.settings);
    const auto engine = std::make_shared<VarianceEngine>(m, model);
    const auto other = Settings::make();
    // Both settings hold the same date, so the refusal below rests on their being different
    // objects and not on a difference in dates.
    other->set_evaluation_date(m.today);
    // Builds the same three helpers on the given settings, so the two calibrations differ in
    // nothing else.
    const auto helpers_on = [&](const std::shared_ptr<Settings>& settings) {
        std::vector<std::shared_ptr<CalibrationHelper>> helpers;
        for (const Real strike : {80.0, 100.0, 120.0}) {
            auto h = HestonModelHelper::with_spot_handle(Period(1, TimeUnit::Years), Target::make(), m.s0,
                                                         make_quote_handle(0.2), m.risk_free, m.dividend,
                                                         CalibrationErrorType::ImpliedVolError, strike, settings);
            h->set_pricing_engine(engine);
            helpers.push_back(h);
        }
        return helpers;
    };
    LevenbergMarquardt lm(1e-8, 1e-8, 1e-8, false);
    const EndCriteria criteria(1000, 100, 1e-8, 1e-8, 1e-8);
    EXPECT_CORE_ERROR((void)calibrate(model, helpers_on(other), lm, criteria, nullptr, {}, {true, true, true, true, false}),
                      "model and calibration helpers must share settings");
    // Still the starting value: the check comes before the optimiser can write anything. The same
    // call with the market's settings then succeeds.
    EXPECT_EQ(model->borrow()->v0(), 0.09);
    (void)calibrate(model, helpers_on(m.settings), lm, criteria, nullptr, {}, {true, true, true, true, false});
    EXPECT_NEAR(model->borrow()->v0(), 0.04, 1e-8);
}

}  // namespace orvane::heston_model_test
