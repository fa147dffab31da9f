/*
 * Checks that a GJR-GARCH model keeps its six stored parameters and its own process consistent
 * through construction, set_params, market changes and calibration. A vector must pass the model's
 * constraint before anything is written. Market changes reach the model through the shared handles
 * and replace its process, unless the new market is one the process refuses. The calibration tests
 * drive the model through helpers, once with a method that fails and once with a real optimiser.
 */
#include "core/models/equity/gjr_garch_model.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "core/math/optimization/levenberg_marquardt.hpp"
#include "core/models/calibrate.hpp"
#include "core/models/equity/gjr_garch_constraint.hpp"
#include "core/models/equity/heston_model_helper.hpp"
#include "core/time/calendars/target.hpp"
#include "tests/cpp/models/calibration_test_model.hpp"
#include "tests/cpp/models/equity/heston_test_market.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane::gjr_garch_model_test {

using calibration_test::ScriptedMethod;
using equity_test::Market;

// omega, alpha, beta, gamma, lambda, v0
const Array SEED{1e-6, 0.1, 0.8, 0.1, 0.2, 1e-4};

std::shared_ptr<GjrGarchProcess> process(const Market& m, const Array& p = SEED,
                                         GjrGarchScheme scheme = GjrGarchScheme::Reflection) {
    // The parameter struct starts with the daily variance, which is last in the model's vector,
    // hence p[5] before p[0]. The final 252 is the number of days per year.
    return GjrGarchProcess::make(m.risk_free, m.dividend, m.s0,
                                 GjrGarchParameters{p[5], p[0], p[1], p[2], p[3], p[4], 252.0}, scheme);
}

struct Counter final : Observer {
    void update() override { ++count; }
    int count = 0;
};

// The given process uses Reflection, so finding FullTruncation on the model's own shows that the
// scheme is set by the model and not copied from its source.
TEST(GjrGarchModel, HoldsAFullTruncationProcessOfItsOwn) {
    const Market m;
    const auto given = process(m);
    const auto model = GjrGarchModel::make(given);
    const auto h = model->borrow();
    EXPECT_EQ(h->store().params(), SEED);
    EXPECT_EQ(h->omega(), 1e-6);
    EXPECT_EQ(h->alpha(), 0.1);
    EXPECT_EQ(h->beta(), 0.8);
    EXPECT_EQ(h->gamma(), 0.1);
    EXPECT_EQ(h->lambda(), 0.2);
    EXPECT_EQ(h->v0(), 1e-4);
    const auto& own = h->process();
    EXPECT_NE(own, given);
    EXPECT_EQ(own->scheme(), GjrGarchScheme::FullTruncation);
    EXPECT_TRUE(own->risk_free_rate().same_link(m.risk_free));
    EXPECT_TRUE(own->dividend_yield().same_link(m.dividend));
    EXPECT_TRUE(own->spot().same_link(m.s0));
    EXPECT_EQ(own->parameters().daily_variance, 1e-4);
    EXPECT_EQ(own->parameters().lambda, 0.2);
    const auto constraint = std::dynamic_pointer_cast<const GjrGarchConstraint>(h->constraint());
    ASSERT_TRUE(constraint);
    EXPECT_EQ(constraint->days_per_year(), 252.0);
}

// The first vector has alpha + gamma = 0.6 - 0.5 = 0.1 but beta + gamma = 0.3 - 0.5 = -0.2. The
// expected message speaks of model parameters, which places the refusal in the model and not in
// the process built just before.
TEST(GjrGarchModel, RefusesParametersOutsideTheConstraint) {
    const Market m;
    // alpha + gamma >= 0 passes the process, beta + gamma < 0 fails the model
    EXPECT_CORE_ERROR((void)GjrGarchModel::make(process(m, Array{1e-6, 0.6, 0.3, -0.5, 0.0, 1e-4})),
                      "invalid GJR-GARCH model parameters");
    // omega 0 likewise
    EXPECT_CORE_ERROR((void)GjrGarchModel::make(process(m, Array{0.0, 0.1, 0.8, 0.1, 0.0, 1e-4})),
                      "invalid GJR-GARCH model parameters");
}

TEST(GjrGarchModel, SetParamsRebuildsBeforeWriting) {
    const Market m;
    const auto model = GjrGarchModel::make(process(m));
    const auto counter = make_shared_cell<Counter>();
    model->borrow()->store().observable()->register_observer(counter);
    // The loop compares against this pointer, so a refused vector must not even cause an equal
    // process to be built and installed.
    const auto before = model->borrow()->process();

    const Array refused[] = {
        Array{1e-6, 0.1, 0.8, 0.1, 0.2},                  // five values
        Array{1e-6, 0.1, 0.8, 0.1, 0.2, 1e-4, 0.0},       // seven values
        Array{1e-6, 0.6, 0.3, -0.5, 0.0, 1e-4},           // beta + gamma < 0
        Array{1e-6, 1.1, 0.8, 0.1, 0.2, 1e-4},            // alpha above 1
    };
    for (const Array& params : refused) {
        SCOPED_TRACE(params.size());
        EXPECT_CORE_ERROR(model->borrow_mut()->set_params(params), "invalid GJR-GARCH model parameters");
        EXPECT_EQ(model->borrow()->store().params(), SEED);
        EXPECT_EQ(model->borrow()->process(), before);
    }
    EXPECT_EQ(counter->borrow()->count, 0);

    // Differs from the seed in all six places, so a value left over from the old vector would be
    // noticed.
    const Array accepted{2e-6, 0.05, 0.9, 0.03, -0.1, 2e-4};
    model->borrow_mut()->set_params(accepted);
    const auto h = model->borrow();
    EXPECT_EQ(h->store().params(), accepted);
    EXPECT_NE(h->process(), before);
    EXPECT_EQ(h->process()->parameters().omega, 2e-6);
    EXPECT_EQ(h->process()->parameters().daily_variance, 2e-4);
    // The rebuilt process must keep the model's scheme, not just the one made at construction.
    EXPECT_EQ(h->process()->scheme(), GjrGarchScheme::FullTruncation);
    EXPECT_EQ(counter->borrow()->count, 1);
}

TEST(GjrGarchModel, MarketChangesRegenerateTheProcess) {
    Market m;
    const auto model = GjrGarchModel::make(process(m));
    const auto counter = make_shared_cell<Counter>();
    model->borrow()->store().observable()->register_observer(counter);
    auto before = model->borrow()->process();
    m.risk_free.link_to(equity_test::flat(m.today, 0.05));
    EXPECT_NE(model->borrow()->process(), before);
    m.spot->set_value(105.0);
    EXPECT_EQ(counter->borrow()->count, 2);
    EXPECT_EQ(model->borrow()->process()->initial_values()[0], 105.0);
    // a spot the process refuses keeps the last good process
    before = model->borrow()->process();
    // Observers are still told, since the market did move, but the process stays the one built at
    // spot 105. The model can therefore be read while the quote is unusable.
    m.spot->set_value(0.0);
    EXPECT_EQ(model->borrow()->process(), before);
    EXPECT_EQ(counter->borrow()->count, 3);
}

// One-year options below, at and above the spot, all quoted at 20% volatility and sharing one
// engine. The error type is implied volatility, so a residual measures a gap in volatility and not
// in price.
std::vector<std::shared_ptr<CalibrationHelper>> helpers(const Market& m,
                                                        const std::shared_ptr<PricingEngine>& engine) {
    std::vector<std::shared_ptr<CalibrationHelper>> result;
    for (const Real strike : {90.0, 100.0, 110.0}) {
        auto h = HestonModelHelper::with_spot_handle(Period(1, TimeUnit::Years), Target::make(), m.s0,
                                                     make_quote_handle(0.2), m.risk_free, m.dividend,
                                                     CalibrationErrorType::ImpliedVolError, strike, m.settings);
        h->set_pricing_engine(engine);
        result.push_back(h);
    }
    return result;
}

// The scripted point is valid and differs from the seed, so the model really moves before the
// method fails. Afterwards the pointer itself must match the earlier one; a fresh process with
// equal parameters would not do.
TEST(GjrGarchModel, FailedCalibrationRestoresTheVeryProcessObject) {
    const Market m;
    const auto model = GjrGarchModel::make(process(m));
    const auto before = model->borrow()->process();
    const auto engine = std::make_shared<equity_test::TestBlackEngine>(m, 0.22);
    ScriptedMethod method({Array{2e-6, 0.05, 0.9, 0.03, -0.1, 2e-4}}, EndCriteriaType::MaxIterations, true);
    EXPECT_ERROR_MESSAGE((void)calibrate(model, helpers(m, engine), method, EndCriteria(100, 10, 1e-8, 1e-8, 1e-8)),
                         "scripted method fails");
    const auto h = model->borrow();
    EXPECT_EQ(h->store().params(), SEED);
    EXPECT_EQ(h->process(), before);
}

// Prices at the Black volatility of the model's initial annual variance.
class VarianceEngine final : public GenericEngine<OptionArguments, OneAssetOptionResults> {
public:
    VarianceEngine(const Market& market, std::shared_ptr<Cell<GjrGarchModel>> model)
        : market_(market), model_(std::move(model)) {}
    void calculate() override {
        // Read through the model at each calculation, because set_params replaces the process and
        // a pointer kept from construction would price the old parameters. The seed's daily 1e-4
        // becomes 1e-4 * 252 = 0.0252 a year, a volatility of about 15.9%.
        const Real annual = model_->borrow()->process()->coefficients().initial_variance;
        results_.npv = equity_test::black_npv(market_, arguments_, std::sqrt(annual));
    }

private:
    // Held by reference, so the market must outlive the engine; the model is kept alive by the
    // shared pointer below.
    const Market& market_;
    std::shared_ptr<Cell<GjrGarchModel>> model_;
};

// The flags fix the first five parameters and leave v0 free, the one parameter the engine's price
// depends on.
TEST(GjrGarchModel, CalibratesItsFreeParametersWithinTheConstraint) {
    const Market m;
    const auto model = GjrGarchModel::make(process(m));
    const auto engine = std::make_shared<VarianceEngine>(m, model);
    LevenbergMarquardt lm(1e-8, 1e-8, 1e-8, false);
    (void)calibrate(model, helpers(m, engine), lm, EndCriteria(1000, 100, 1e-10, 1e-10, 1e-10), nullptr, {},
                    {true, true, true, true, true, false});
    const auto h = model->borrow();
    // The helpers quote 20%, so the annual variance must reach 0.2 * 0.2 = 0.04, which is about
    // 1.587e-4 a day.
    EXPECT_NEAR(h->v0(), 0.04 / 252.0, 1e-10);
    EXPECT_EQ(h->alpha(), 0.1);
    EXPECT_EQ(h->process()->parameters().daily_variance, h->v0());
}

}  // namespace orvane::gjr_garch_model_test
