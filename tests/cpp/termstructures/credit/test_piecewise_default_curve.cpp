/*
 * Checks that a default curve bootstrapped from CDS helpers gives back each helper's quote, and
 * that it recalculates lazily. Building the curve only stores its inputs; the first read of nodes
 * or probabilities runs the bootstrap, and a later change of quote or evaluation date makes the
 * next read run it again. Tests therefore read the curve before asking helpers for implied quotes.
 * The helpers refer to the curve weakly, so the curve has to stay alive while they are priced.
 */
#include "core/termstructures/credit/piecewise_default_curve.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/patterns/observer.hpp"
#include "tests/cpp/termstructures/credit/cds_bootstrap_market.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace piecewise_default_curve_test {
namespace {

using testing::CdsBootstrapMarket;

const Date kToday(15, Month::February, 2024);  // a Thursday

using HazardCurve = PiecewiseDefaultCurve<HazardRate, BackwardFlat>;

// Counts notifications, which lets a test tell one forwarded change from none or from a duplicate.
class CountingObserver final : public Observer {
public:
    void update() override { ++count; }
    int count = 0;
};

// Reads the nodes, then reprices each helper on the finished curve. With n helpers there are n + 1
// nodes: node 0 sits at today and node k + 1 at the pillar of helper k. The helpers must come from
// the same market and in the same order as its quotes.
template <class Curve>
void expect_reprices(const Curve& curve, const std::vector<std::shared_ptr<DefaultProbabilityHelper>>& helpers,
                     const CdsBootstrapMarket& market, const std::string& label) {
    // This first read triggers the bootstrap, so it has to come before the implied quotes below.
    const std::vector<Real> data = curve.data();
    const std::vector<Date> dates = curve.dates();
    const std::vector<Real> times = curve.times();
    // A failed ASSERT leaves only this function, and it also keeps the indexing below within
    // bounds.
    ASSERT_EQ(data.size(), helpers.size() + 1) << label;
    ASSERT_EQ(dates.size(), data.size()) << label;
    ASSERT_EQ(times.size(), data.size()) << label;
    EXPECT_EQ(dates[0], market.today) << label;
    EXPECT_EQ(times[0], 0.0) << label;
    // No helper determines the node at time 0, so it repeats the first bootstrapped value. For
    // linear interpolation this makes the first segment flat.
    EXPECT_EQ(data[0], data[1]) << label;
    for (std::size_t k = 0; k < helpers.size(); ++k) {
        EXPECT_EQ(dates[k + 1], helpers[k]->pillar_date()) << label;
        EXPECT_NEAR(helpers[k]->implied_quote(), market.quotes[k]->value(), 1e-10) << label << " helper " << k;
    }
    const auto nodes = curve.nodes();
    ASSERT_EQ(nodes.size(), data.size()) << label;
    EXPECT_EQ(nodes.back().first, dates.back()) << label;
    EXPECT_EQ(nodes.back().second, data.back()) << label;
}

TEST(PiecewiseDefaultCurve, HazardRatesRepriceEverySpreadUnderBothModels) {
    for (const PricingModel model : {PricingModel::Midpoint, PricingModel::Isda}) {
        CdsBootstrapMarket market(kToday);
        const auto helpers = market.spread_helpers(model);
        const auto curve = HazardCurve::make(kToday, helpers, Actual365Fixed::make());
        const std::string label = model == PricingModel::Isda ? "isda" : "midpoint";
        expect_reprices(*curve, helpers, market, label);
        // Rising spreads, rising hazard rates, each near spread / (1 - R).
        const std::vector<Real> data = curve->data();
        for (std::size_t k = 1; k < data.size(); ++k) {
            EXPECT_GT(data[k], 0.0) << label;
            // Node 1 equals node 0 by construction, so a strict rise can only be asked for from
            // node 2 on.
            if (k > 1) {
                EXPECT_GT(data[k], data[k - 1]) << label;
            }
        }
        // The first quote is 0.005 and one minus recovery is 0.6, which gives roughly 0.00833. The
        // rule is an approximation, hence the wide tolerance.
        EXPECT_NEAR(data[1], 0.005 / 0.6, 1e-3) << label;
    }
}

TEST(PiecewiseDefaultCurve, DefaultDensitiesRepriceEverySpread) {
    CdsBootstrapMarket market(kToday);
    const auto helpers = market.spread_helpers(PricingModel::Midpoint);
    // The temporary curve lives until the end of the full expression, long enough for the helpers
    // to be repriced through their weak reference.
    expect_reprices(*PiecewiseDefaultCurve<DefaultDensity, BackwardFlat>::make(kToday, helpers,
                                                                               Actual365Fixed::make()),
                    helpers, market, "density backward-flat");
    expect_reprices(*PiecewiseDefaultCurve<DefaultDensity, Linear>::make(kToday, helpers, Actual365Fixed::make()),
                    helpers, market, "density linear");
}

TEST(PiecewiseDefaultCurve, NodeFunctionsFollowTheTraits) {
    CdsBootstrapMarket market(kToday);
    const auto helpers = market.spread_helpers(PricingModel::Midpoint);
    const auto hazard = HazardCurve::make(kToday, helpers, Actual365Fixed::make());
    const std::vector<Real> rates = hazard->data();
    const std::vector<Real> times = hazard->times();
    // Backward flat: the rate of node 2 on (t1, t2]; survival exp(-integral).
    const Real t = 0.5 * (times[1] + times[2]);
    EXPECT_EQ(hazard->hazard_rate(t), rates[2]);
    // The integral is split at node 1: its rate over the whole first interval, then the rate of
    // node 2 over the half interval up to t.
    const Real survival = std::exp(-(rates[1] * times[1] + rates[2] * (t - times[1])));
    EXPECT_NEAR(hazard->survival_probability(t), survival, 1e-15);
    EXPECT_NEAR(hazard->default_density(t), rates[2] * survival, 1e-15);
    // Past the last node the last rate carries on.
    const Real beyond = times.back() + 2.0;
    EXPECT_EQ(hazard->hazard_rate(beyond, true), rates.back());

    const auto density = PiecewiseDefaultCurve<DefaultDensity, Linear>::make(kToday, helpers, Actual365Fixed::make());
    const Real s = density->survival_probability(t);
    // With density nodes the hazard rate is derived from the density, the reverse of the hazard
    // curve above.
    EXPECT_NEAR(density->hazard_rate(t), density->default_density(t) / s, 1e-15);
}

TEST(PiecewiseDefaultCurve, NeedsHelpersAndComputesNothingAtConstruction) {
    EXPECT_CORE_ERROR((void)HazardCurve::make(kToday, {}, Actual365Fixed::make()), "no bootstrap helpers given");
    CdsBootstrapMarket market(kToday);
    // The quote is replaced before the helpers are made, so that the fourth helper is built on the
    // empty one.
    market.quotes[3] = SimpleQuote::make();  // no value: only the first read finds out
    const auto helpers = market.spread_helpers(PricingModel::Midpoint);
    const auto curve = HazardCurve::make(kToday, helpers, Actual365Fixed::make());
    // Inspecting the lazy state does not itself start a calculation; the read of data below does.
    EXPECT_FALSE(curve->lazy()->borrow()->calculated());
    EXPECT_THROW((void)curve->data(), CoreError);
    // The failure is recorded in the lazy state as well as thrown to the caller.
    EXPECT_TRUE(curve->lazy()->borrow()->failed());
}

TEST(PiecewiseDefaultCurve, QuoteChangesRebootstrapAndFreezingKeepsTheNodes) {
    CdsBootstrapMarket market(kToday);
    const auto helpers = market.spread_helpers(PricingModel::Midpoint);
    const auto curve = HazardCurve::make(kToday, helpers, Actual365Fixed::make());
    auto observer = std::make_shared<Cell<CountingObserver>>(CountingObserver());
    curve->observable().register_observer(observer);

    // The curve has to be calculated once here, both to have nodes to compare and to be listening
    // in its calculated state.
    const std::vector<Real> before = curve->data();
    market.quotes[4]->set_value(0.0110);
    EXPECT_EQ(observer->borrow()->count, 1);
    const std::vector<Real> after = curve->data();
    // Quote 4 drives node 5. Nodes are solved in order of maturity, so node 4 and those before it
    // must not move beyond rounding.
    EXPECT_NEAR(after[4], before[4], 1e-14);
    EXPECT_GT(after[5], before[5]);
    EXPECT_NEAR(helpers[4]->implied_quote(), 0.0110, 1e-10);

    curve->freeze();
    market.quotes[4]->set_value(0.0100);
    // While frozen the curve neither forwards the change nor recalculates, so the count stays at 1
    // and the old nodes are returned.
    EXPECT_EQ(observer->borrow()->count, 1);
    EXPECT_EQ(curve->data(), after);
    curve->unfreeze();
    // Unfreezing sends a notification of its own, which tells observers about changes held back in
    // the meantime. The next read then sees 0.0100, the starting quote, and returns to the first
    // nodes.
    EXPECT_EQ(observer->borrow()->count, 2);
    EXPECT_NEAR(curve->data()[5], before[5], 1e-10);
}

TEST(PiecewiseDefaultCurve, ForwardsHelperNotificationsBeforeItsFirstBootstrap) {
    CdsBootstrapMarket market(kToday);
    const auto curve = HazardCurve::make(kToday, market.spread_helpers(PricingModel::Midpoint),
                                         Actual365Fixed::make());
    auto observer = std::make_shared<Cell<CountingObserver>>(CountingObserver());
    curve->observable().register_observer(observer);
    market.quotes[0]->set_value(0.006);
    // The curve has not been read yet, and an uncalculated curve must still pass the change on;
    // otherwise observers registered early would miss it.
    EXPECT_EQ(observer->borrow()->count, 1);
}

TEST(PiecewiseDefaultCurve, EvaluationDateMovesRedateTheHelpersAndTheNodes) {
    CdsBootstrapMarket market(kToday);
    const auto helpers = market.spread_helpers(PricingModel::Midpoint);
    const auto curve = HazardCurve::make(kToday, helpers, Actual365Fixed::make());
    // Reading the dates runs the bootstrap for the old evaluation date and keeps that pillar for
    // comparison.
    const Date first_pillar = curve->dates()[1];
    market.settings->set_evaluation_date(Date(15, Month::May, 2024));
    // The move alone rebuilds nothing; this read does, with pillars the helpers have worked out
    // afresh.
    const std::vector<Date> dates = curve->dates();
    EXPECT_GT(dates[1], first_pillar);
    EXPECT_EQ(dates[1], helpers[0]->pillar_date());
    EXPECT_NEAR(helpers[0]->implied_quote(), market.quotes[0]->value(), 1e-10);
}

TEST(PiecewiseDefaultCurve, AFailedBootstrapIsReportedAndRetried) {
    CdsBootstrapMarket market(kToday);
    // A negative spread gives the third helper a quote the bootstrap cannot meet.
    market.quotes[2]->set_value(-0.01);
    const auto helpers = market.spread_helpers(PricingModel::Midpoint);
    const auto curve = HazardCurve::make(kToday, helpers, Actual365Fixed::make());
    EXPECT_THROW((void)curve->dates(), CoreError);
    try {
        (void)curve->dates();
        // Reached only if the second read returned normally. A failed bootstrap must not leave
        // nodes that later reads would accept as a result.
        ADD_FAILURE() << "expected the bootstrap to fail again";
    } catch (const CoreError& e) {
        const std::string prefix = "bootstrap failed at pillar ";
        EXPECT_EQ(e.message().substr(0, prefix.size()), prefix);
    }
    // The recorded maximum date survives the failure.
    EXPECT_EQ(curve->max_date(), helpers.back()->latest_date());
    // Changing the quote is enough to clear the failure; the same curve and helpers then reprice
    // in full.
    market.quotes[2]->set_value(0.008);
    expect_reprices(*curve, helpers, market, "after repair");
}

TEST(PiecewiseDefaultCurve, AFrozenCurveNeverBootstrappedHasNoNodes) {
    CdsBootstrapMarket market(kToday);
    const auto curve = HazardCurve::make(kToday, market.spread_helpers(PricingModel::Midpoint),
                                         Actual365Fixed::make());
    curve->freeze();
    // With no bootstrap done, the only date the curve knows is its reference date.
    EXPECT_EQ(curve->max_date(), kToday);
    // Extrapolation is requested so that the range check, whose limit is still today, does not
    // hide the error about missing nodes.
    EXPECT_CORE_ERROR((void)curve->survival_probability(1.0, true),
                      "curve not bootstrapped: no interpolation available");
}

TEST(PiecewiseDefaultCurve, DensityCurvesCannotCarryIsdaHelpers) {
    CdsBootstrapMarket market(kToday);
    // Construction accepts the combination, because helpers are not priced until the first read.
    const auto curve = PiecewiseDefaultCurve<DefaultDensity, BackwardFlat>::make(
        kToday, market.spread_helpers(PricingModel::Isda), Actual365Fixed::make());
    try {
        (void)curve->data();
        ADD_FAILURE() << "expected a failure";
    } catch (const CoreError& e) {
        // the helper's own failure, then what that helper is
        const std::string suffix = ": Credit curve must be flat forward interpolated; that helper is the 1Y CDS, "
                                   "running spread, quoted 0.005";
        // Without this guard the unsigned subtraction below could wrap around. The strict
        // comparison also requires some text ahead of the suffix.
        ASSERT_GT(e.message().size(), suffix.size());
        EXPECT_EQ(e.message().substr(e.message().size() - suffix.size()), suffix);
    }
}

TEST(PiecewiseDefaultCurve, HelpersHoldTheCurveOnlyWeakly) {
    CdsBootstrapMarket market(kToday);
    const auto helpers = market.spread_helpers(PricingModel::Isda);
    // Outlives the block below and shows whether anything besides the local pointer kept the curve
    // alive.
    std::weak_ptr<HazardCurve> weak;
    {
        const auto curve = HazardCurve::make(kToday, helpers, Actual365Fixed::make());
        (void)curve->data();
        weak = curve;
        EXPECT_TRUE(helpers[0]->base().has_curve_owner());
    }
    // If the helpers owned the curve, the two would keep each other alive and this would fail.
    EXPECT_TRUE(weak.expired());
    EXPECT_FALSE(helpers[0]->base().has_curve_owner());
    // A helper without a curve has nothing to price on, so it throws instead of returning an old
    // value.
    EXPECT_THROW((void)helpers[0]->implied_quote(), CoreError);
}

}  // namespace
}  // namespace piecewise_default_curve_test
}  // namespace orvane

namespace orvane::opt::global_test {
// Declared here and defined elsewhere in the test program; the namespace and signature must match
// that definition or the link fails.
std::size_t allocation_count() noexcept;
}

namespace orvane::piecewise_default_curve_test {
namespace {

using opt::global_test::allocation_count;

// Measures heap allocations around a second bootstrap and around a single valuation, using
// differences of a running counter. Nothing else that allocates may be placed between a start
// reading and its end reading.
TEST(PiecewiseDefaultCurve, RebootstrapsBuildNoContractsAndIsdaValuationsAllocateOnlyTheGrid) {
    for (const PricingModel model : {PricingModel::Midpoint, PricingModel::Isda}) {
        SCOPED_TRACE(model == PricingModel::Isda ? "isda" : "midpoint");
        CdsBootstrapMarket market(kToday);
        const auto helpers = market.spread_helpers(model);
        const auto curve = HazardCurve::make(kToday, helpers, Actual365Fixed::make());
        // The first bootstrap stays outside the measurement, since building contracts and buffers
        // is allowed to allocate.
        curve->calculate();
        // Holding the contract lets the pointer comparison below prove that it was reused and not
        // rebuilt.
        const auto contract = dynamic_cast<const SpreadCdsHelper&>(*helpers[3]).contract();

        market.quotes[3]->set_value(0.0095);
        // Taken after the quote is set, so the cost of notifying is not counted.
        const std::size_t start = allocation_count();
        curve->calculate();
        const std::size_t during = allocation_count() - start;
        // the same contract, repriced
        EXPECT_EQ(dynamic_cast<const SpreadCdsHelper&>(*helpers[3]).contract(), contract);
        EXPECT_NEAR(helpers[3]->implied_quote(), 0.0095, 1e-10);

        const std::size_t single = allocation_count();
        contract->recalculate();
        const std::size_t per_valuation = allocation_count() - single;
        if (model == PricingModel::Isda) {
            // the grid, copied from the curve's node dates
            EXPECT_EQ(per_valuation, 1U);
            // The solver values contracts many times, with one grid each, so this is an upper
            // bound and not an exact count.
            EXPECT_LT(during, 100U);
        } else {
            EXPECT_EQ(per_valuation, 0U);
            // Under the midpoint model a complete rebootstrap must run in storage that already
            // exists.
            EXPECT_EQ(during, 0U);
        }
    }
}

}  // namespace
}  // namespace orvane::piecewise_default_curve_test
