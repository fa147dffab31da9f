/*
 * Checks the Hull-White model on a flat and a sloping curve: construction and its errors, bond and
 * bond-option prices against closed forms, the reaction to a changed curve or new parameters, and
 * the fitted tree. Models live in a Cell, so queries go through borrow() and parameter changes
 * through borrow_mut(), and a test lets earlier borrows end before it changes the model or relinks
 * its curve. Prices from the formulas and from the tree are held against the curve's own discount
 * factors.
 */
#include "core/models/shortrate/hull_white.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "core/math/time_grid.hpp"
#include "core/methods/lattices/discretized_discount_bond.hpp"
#include "core/methods/lattices/tree_lattice_1d.hpp"
#include "core/pricingengines/black_formula.hpp"
#include "tests/cpp/models/shortrate/short_rate_test_market.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane::hull_white_test {

using short_rate_test::flat;
using short_rate_test::sloped;

// 2^-26, the square root of the double epsilon 2^-52. The tiny-speed test uses it as a speed at
// which the general formula still applies.
constexpr Real TWO_TO_MINUS_26 = 1.4901161193847656e-08;

// calibrate accepts the model
static_assert(CalibratedModelHolder<HullWhite>);

std::shared_ptr<Cell<HullWhite>> model_on(std::shared_ptr<YieldTermStructure> curve, Real a = 0.1,
                                          Real sigma = 0.01) {
    return HullWhite::make(Handle<YieldTermStructure>(std::move(curve)), a, sigma);
}

// Counts the notifications of the model's observers.
class Counter final : public Observer {
public:
    void update() override { ++count; }
    int count = 0;
};

TEST(HullWhite, FreeParametersAreSpeedAndVolatility) {
    const auto model = model_on(flat());
    const auto m = model->borrow();
    // The store has four slots in the order a, b, sigma, lambda, but params() lists only the free
    // values, which is why sigma comes second here.
    EXPECT_EQ(m->store().params().values(), (std::vector<Real>{0.1, 0.01}));
    EXPECT_EQ(m->a(), 0.1);
    EXPECT_EQ(m->sigma(), 0.01);
    EXPECT_NEAR(m->r0(), 0.05, 1e-12);
    // the b and lambda slots are null: value 0, nothing to calibrate
    EXPECT_EQ(m->store().argument(1).size(), 0u);
    EXPECT_EQ(m->store().argument(3).value(2.0), 0.0);
}

TEST(HullWhite, ConstructionReadsTheCurveThenRefusesSpeedThenVolatility) {
    struct Case {
        bool empty_curve;
        Real a;
        Real sigma;
        const char* message;
    };
    // The last two rows carry more than one bad input. With speed and volatility both bad the
    // speed is named, and with an empty handle as well the handle error comes first, since the
    // curve is read before the parameters are checked.
    const Case cases[] = {
        {false, 0.1, 0.0, "0: invalid value"},
        {false, -0.1, 0.01, "-0.1: invalid value"},
        {false, -0.1, 0.0, "-0.1: invalid value"},
        {true, -0.1, 0.0, "empty Handle cannot be dereferenced"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const Handle<YieldTermStructure> curve = c.empty_curve ? Handle<YieldTermStructure>() : Handle(flat());
        EXPECT_CORE_ERROR((void)HullWhite::make(curve, c.a, c.sigma), c.message);
    }
}

TEST(HullWhite, ZeroBondOptionsMatchReferenceValuesAndParity) {
    const auto model = model_on(flat());
    const auto m = model->borrow();
    const Real call = m->discount_bond_option(OptionType::Call, 0.95, 1.0, 2.0);
    const Real put = m->discount_bond_option(OptionType::Put, 0.95, 1.0, 2.0);
    EXPECT_NEAR(call, 0.00388619907132437, 1e-12 * 0.00388619907132437);
    EXPECT_NEAR(put, 0.002716734311043245, 1e-12 * 0.002716734311043245);
    // Put-call parity: P(2) - 0.95 P(1) = e^-0.1 - 0.95 e^-0.05 = 0.904837 - 0.903668 = 0.001169,
    // which is also the difference of the two reference values.
    EXPECT_NEAR(call - put, m->discount(2.0) - 0.95 * m->discount(1.0), 1e-15);

    // the forward-bond form with the bond starting at expiry is the same option
    for (OptionType type : {OptionType::Call, OptionType::Put}) {
        SCOPED_TRACE(static_cast<int>(type));
        for (Real strike : {0.9, 0.95, 1.0}) {
            const Real plain = m->discount_bond_option(type, strike, 1.0, 2.0);
            const Real started = m->discount_bond_option_with_start(type, strike, 1.0, 1.0, 2.0);
            EXPECT_NEAR(started, plain, 1e-14);
        }
    }
}

TEST(HullWhite, ForwardBondOptionVolatilityFollowsTheClosedForm) {
    // expiry T = 1 on the bond from S = 3 to U = 5: the log-price of the
    // forward bond P(T,U)/P(T,S) has variance sigma^2 B(S,U)^2 e^{-2a(S-T)} (1 - e^{-2aT}) / (2a)
    const auto model = model_on(sloped(), 0.1, 0.012);
    const auto m = model->borrow();
    const Real a = 0.1;
    const Real sigma = 0.012;
    // Here 2.0 is U - S, while in the first exponential of std_dev it is S - T; they are equal
    // only through the chosen dates. The numbers give b_su = 1.8127 and std_dev = 0.012 * 1.8127 *
    // 0.8187 * 0.9520 = 0.01695.
    const Real b_su = (1.0 - std::exp(-a * 2.0)) / a;
    const Real std_dev =
        sigma * b_su * std::exp(-a * 2.0) * std::sqrt((1.0 - std::exp(-2.0 * a * 1.0)) / (2.0 * a));
    const Real strike = 0.97;
    const Real expected = black_formula(OptionType::Call, strike * m->discount(3.0), m->discount(5.0), std_dev);
    EXPECT_NEAR(m->discount_bond_option_with_start(OptionType::Call, strike, 1.0, 3.0, 5.0), expected, 1e-14);
}

TEST(HullWhite, AffineBondPriceIsOneAtMaturity) {
    const auto model = model_on(sloped());
    const auto m = model->borrow();
    for (Real t : {0.0, 0.5, 3.0})
        for (Real r : {-0.02, 0.0, 0.05, 0.3}) EXPECT_EQ(m->discount_bond(t, t, r), 1.0) << t << " " << r;
}

TEST(HullWhite, AffineBondPriceAtTheForwardReproducesTheCurveOnAverage) {
    // With sigma tiny the model is deterministic: P(t, T | f(t)) = P(T) / P(t).
    const auto model = model_on(sloped(), 0.1, 1e-12);
    const auto m = model->borrow();
    const auto curve = m->term_structure().current_link();
    // On this curve the forward rate at t is 0.02 + 0.008 t, so f is about 0.036, and the expected
    // ratio is e^(-0.336 + 0.056) = e^-0.28 = 0.7558. The volatility is tiny and not zero because
    // the model refuses zero.
    const Real f = curve->forward_rate(2.0, 2.0, Compounding::Continuous, Frequency::NoFrequency).rate();
    EXPECT_NEAR(m->discount_bond(2.0, 7.0, f), curve->discount(7.0) / curve->discount(2.0), 1e-15);
}

// As the speed goes to 0 the formulas divide one vanishing number by another, so below a threshold
// the model uses their limits. The exact comparisons tell which form was used.
TEST(HullWhite, TinySpeedTakesTheLimitForms) {
    const auto curve = sloped();
    const Real sigma = 0.01;
    {
        const auto model = model_on(curve, 1e-9, sigma);
        const auto m = model->borrow();
        EXPECT_EQ(m->b(1.0, 3.0), 2.0);
        // C(t) = 2t
        const Real f = curve->forward_rate(1.0, 1.0, Compounding::Continuous, Frequency::NoFrequency).rate();
        const Real b = 2.0;
        // With b = 2 and C = 2 the convexity term is 0.25 * 0.02^2 * 2 = 0.0002. The comparison is
        // exact, so the factors should keep this grouping; a regrouped product may round
        // differently.
        const Real expected_a =
            curve->discount(3.0) / curve->discount(1.0) * std::exp(b * f - 0.25 * (sigma * b) * (sigma * b) * 2.0);
        EXPECT_EQ(m->a(1.0, 3.0), expected_a);
        // V = T
        const Real std_dev = sigma * 2.0 * std::sqrt(1.0);
        EXPECT_EQ(m->discount_bond_option(OptionType::Call, 0.95, 1.0, 3.0),
                  black_formula(OptionType::Call, 0.95 * curve->discount(1.0), curve->discount(3.0), std_dev));
        // The bond runs one year from S = 2, so B is 1, and the decay between expiry and S becomes
        // 1 in the limit: the standard deviation is 0.01.
        EXPECT_EQ(m->discount_bond_option_with_start(OptionType::Put, 0.95, 1.0, 2.0, 3.0),
                  black_formula(OptionType::Put, 0.95 * curve->discount(2.0), curve->discount(3.0),
                                sigma * 1.0 * std::sqrt(1.0)));
    }
    {
        // At 2^-26 itself the general formula is used, so the result is close to 2 but not equal
        // to it.
        const auto model = model_on(curve, TWO_TO_MINUS_26, sigma);
        const auto m = model->borrow();
        EXPECT_EQ(m->b(1.0, 3.0), (1.0 - std::exp(-TWO_TO_MINUS_26 * 2.0)) / TWO_TO_MINUS_26);
        EXPECT_NE(m->b(1.0, 3.0), 2.0);
    }
}

TEST(HullWhite, AffineFactorReportsACurveThatCannotAnswer) {
    // the curve refuses to discount beyond 2
    const RelinkableHandle<YieldTermStructure> handle(sloped(2.0));
    const auto model = HullWhite::make(handle, 0.1, 0.01);
    {
        // The block ends this borrow before the handle is relinked, because relinking notifies the
        // model.
        const auto m = model->borrow();
        EXPECT_NO_THROW((void)m->a(1.0, 2.0));
        // the model says what it could not do, and the curve why
        EXPECT_CORE_ERROR((void)m->discount_bond(1.0, 3.0, 0.03),
                          "the Hull-White model's discount is well-defined on its curve does not hold: "
                          "curve horizon passed");
        // discount at 2 is fine, the forward at 2 reads the curve just beyond it
        EXPECT_CORE_ERROR((void)m->a(2.0, 2.0),
                          "the Hull-White model's forward rate is well-defined on its curve does not hold: "
                          "curve horizon passed");
        // the other queries pass the curve's own error on
        EXPECT_ERROR_MESSAGE((void)m->discount_bond_option(OptionType::Call, 0.9, 1.0, 3.0), "curve horizon passed");
    }
    handle.link_to(nullptr);
    const auto m = model->borrow();
    EXPECT_CORE_ERROR((void)m->a(1.0, 2.0), "the Hull-White model requires a non-empty term-structure handle");
    EXPECT_CORE_ERROR((void)m->discount(1.0), "empty Handle cannot be dereferenced");
}

TEST(HullWhite, CurveNotificationRefreshesShortRateOnlyWhenFinite) {
    const RelinkableHandle<YieldTermStructure> handle(flat(0.05));
    const auto model = HullWhite::make(handle, 0.1, 0.01);
    auto counter = make_shared_cell<Counter>();
    model->borrow()->store().observable()->register_observer(counter);

    handle.link_to(flat(0.03));
    EXPECT_NEAR(model->borrow()->r0(), 0.03, 1e-12);
    EXPECT_EQ(counter->borrow()->count, 1);

    handle.link_to(nullptr);  // no rate: r0 stays, observers still hear of it
    EXPECT_NEAR(model->borrow()->r0(), 0.03, 1e-12);
    EXPECT_EQ(counter->borrow()->count, 2);

    // A horizon of -1 refuses each time from 0 on, so here the refresh meets a failing curve where
    // the step before met no curve. r0 must survive both.
    handle.link_to(sloped(-1.0));  // a curve that cannot discount at all
    EXPECT_NEAR(model->borrow()->r0(), 0.03, 1e-12);
}

TEST(HullWhite, NewParametersAreReadByEveryLaterQuery) {
    const auto model = model_on(flat());
    const Real before = model->borrow()->discount_bond_option(OptionType::Call, 0.95, 1.0, 2.0);
    // Taken before the change, so that it can put the old parameters back; the final comparison is
    // exact.
    const auto restore = model->borrow()->calibration_rollback();
    model->borrow_mut()->set_params(Array{0.2, 0.02});
    {
        const auto m = model->borrow();
        EXPECT_EQ(m->a(), 0.2);
        EXPECT_EQ(m->sigma(), 0.02);
        // Faster reversion lowers the option's standard deviation and higher volatility raises it.
        // Here it goes from 0.00906 to 0.01646, so the call must gain value.
        EXPECT_GT(m->discount_bond_option(OptionType::Call, 0.95, 1.0, 2.0), before);
    }
    restore(*model->borrow_mut());
    EXPECT_EQ(model->borrow()->discount_bond_option(OptionType::Call, 0.95, 1.0, 2.0), before);
}

TEST(HullWhite, FittedTreeRepricesTheCurveAtEveryGridTime) {
    struct Case {
        const char* name;
        std::shared_ptr<YieldTermStructure> curve;
        Real a;
        Real sigma;
        TimeGrid grid;
    };
    const std::vector<Real> mandatory{0.5, 1.25, 5.0};
    const Case cases[] = {
        {"flat, even", flat(), 0.1, 0.01, TimeGrid(5.0, 50)},
        {"sloped, uneven", sloped(), 0.05, 0.015, TimeGrid::with_mandatory_times(mandatory, 20)},
        {"sloped, strong reversion", sloped(), 1.5, 0.02, TimeGrid(5.0, 40)},
        {"flat, tiny speed", flat(), 1e-9, 0.01, TimeGrid(5.0, 25)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto model = model_on(c.curve, c.a, c.sigma);
        const auto lattice = model->borrow()->tree(c.grid);
        const auto times = c.grid.times();
        // Time 0 is skipped, since a bond maturing there needs no rollback. Each later grid time
        // gets a bond of its own, rolled back to 0 and compared with a tolerance relative to its
        // price.
        for (std::size_t m = 1; m < times.size(); ++m) {
            DiscretizedDiscountBond bond;
            bond.initialize(lattice, times[m]);
            bond.rollback(0.0);
            const Real expected = c.curve->discount(times[m]);
            EXPECT_NEAR(bond.present_value(), expected, 1e-13 * expected) << "t = " << times[m];
            // so do the level's state prices, which the fitting built forward
            Real sum = 0.0;
            for (Real v : lattice->state_prices(m)) sum += v;
            EXPECT_NEAR(sum, expected, 1e-13 * expected) << "t = " << times[m];
        }
    }
}

TEST(HullWhite, TreeReportsTheCurveError) {
    const auto model = model_on(sloped(1.0));
    // The grid times are 0.5, 1, 1.5 and 2 while the curve stops at 1, so fitting needs discounts
    // the curve refuses, and the curve's message comes through unchanged.
    EXPECT_ERROR_MESSAGE((void)model->borrow()->tree(TimeGrid(2.0, 4)), "curve horizon passed");
}

TEST(HullWhite, TreeShortRateIsFactorPlusFittedShift) {
    const auto model = model_on(sloped(), 0.1, 0.01);
    const TimeGrid grid(3.0, 6);
    const auto lattice = model->borrow()->tree(grid);
    const auto& dynamics = *lattice->impl().dynamics();
    // A zero factor leaves only the shift. With six steps of 0.5, grid[2] is t = 1 and grid[6] is
    // the end, t = 3.
    const Real shift = dynamics.short_rate(grid[2], 0.0);
    EXPECT_EQ(dynamics.short_rate(grid[2], 0.01), 0.01 + shift);
    EXPECT_NEAR(dynamics.variable(grid[2], 0.01 + shift), 0.01, 1e-17);
    // the last grid time carries no shift: nothing rolls back from it
    EXPECT_CORE_ERROR((void)dynamics.short_rate(grid[6], 0.0), "fitting parameter not set!");
    EXPECT_EQ(dynamics.process()->x0(), 0.0);
}

}  // namespace orvane::hull_white_test
