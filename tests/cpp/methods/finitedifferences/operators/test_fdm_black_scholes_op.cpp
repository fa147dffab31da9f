/*
 * Checks the one-dimensional Black-Scholes operator on a log-spot grid. Each test builds a process
 * with fixed rates and a chosen volatility curve, and set_time then turns the market over one step
 * into the three bands that map, apply and the solves work with. The bands are compared with
 * combinations of the plain derivative operators. The remaining tests cover the inactive
 * directions, a failing time step and an empty volatility handle.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "core/methods/finitedifferences/meshers/fdm_mesher_composite.hpp"
#include "core/methods/finitedifferences/meshers/uniform_1d_mesher.hpp"
#include "core/methods/finitedifferences/operators/fdm_black_scholes_op.hpp"
#include "core/termstructures/volatility/black_variance_curve.hpp"
#include "tests/cpp/methods/finitedifferences/fd_test_helpers.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace {

using fd_testing::flat_curve;
using fd_testing::kToday;

// Dividend yield 2 % and risk-free rate 5 %; only the volatility differs between tests.
std::shared_ptr<GeneralizedBlackScholesProcess> process_on(std::shared_ptr<BlackVolTermStructure> vol) {
    return GeneralizedBlackScholesProcess::make(Handle<Quote>(SimpleQuote::make(100.0)),
                                                Handle<YieldTermStructure>(flat_curve(0.02)),
                                                Handle<YieldTermStructure>(flat_curve(0.05)),
                                                Handle<BlackVolTermStructure>(std::move(vol)));
}

std::shared_ptr<BlackVolTermStructure> flat_vol() {
    return BlackConstantVol::make(kToday, std::nullopt, 0.2, Actual365Fixed::make());
}

// ln(100) is the midpoint of ln(50) and ln(200), so node 5 sits on the spot; the spacing is ln(4)
// / 10 = 0.139.
std::shared_ptr<const FdmMesher> log_grid() {
    return std::make_shared<const FdmMesherComposite>(uniform_1d_mesher(11, std::log(50.0), std::log(200.0)));
}

TEST(FdmBlackScholesOp, FlatMarketCoefficients) {
    const auto mesher = log_grid();
    FdmBlackScholesOp op(mesher, *process_on(flat_vol()), 0, 100.0);
    // The bands depend on the step, so it is set before they are read. Here r = 0.05, q = 0.02 and
    // v = 0.2^2 = 0.04, which gives 0.05 - 0.02 - 0.02 = 0.01 for the first derivative and 0.02
    // for the second.
    op.set_time(0.25, 0.5);
    // (r - q - v/2) D1 + (v/2) D2 - r = 0.01 D1 + 0.02 D2 - 0.05
    const TripleBandLinearOp d1 = first_derivative_op(0, mesher);
    const TripleBandLinearOp d2 = second_derivative_op(0, mesher);
    const TripleBandLinearOp& map = op.map();
    for (std::size_t i = 0; i < 11; ++i) {
        SCOPED_TRACE(::testing::Message() << "row " << i);
        // The second derivative's inner diagonal is -2 / h^2, about -104 here, so the tolerance
        // grows with the entries instead of being a fixed 1e-12.
        const Real tol = 1e-12 * (std::fabs(d2.diag()[i]) + std::fabs(d1.lower()[i]) + 1.0);
        EXPECT_NEAR(map.lower()[i], 0.01 * d1.lower()[i] + 0.02 * d2.lower()[i], tol);
        EXPECT_NEAR(map.diag()[i], 0.01 * d1.diag()[i] + 0.02 * d2.diag()[i] - 0.05, tol);
        EXPECT_NEAR(map.upper()[i], 0.01 * d1.upper()[i] + 0.02 * d2.upper()[i], tol);
    }
    // a constant is discounted at r (the derivatives vanish on it)
    const Array applied = op.apply(Array::filled(11, 2.0));
    for (const Real v : applied) EXPECT_NEAR(v, -0.1, 1e-12);
}

TEST(FdmBlackScholesOp, OtherDirectionsAndTheMixedPartAreInert) {
    FdmBlackScholesOp op(log_grid(), *process_on(flat_vol()), 0, 100.0);
    op.set_time(0.0, 0.1);
    EXPECT_EQ(op.size(), 1u);
    Array r = Array::with_size(11);
    // Squares have non-zero first and second derivatives, so a zero result below comes from the
    // operator and not from the input.
    for (std::size_t i = 0; i < 11; ++i) r[i] = static_cast<Real>(i * i);
    EXPECT_EQ(op.apply_mixed(r), Array::with_size(11));
    EXPECT_EQ(op.apply_direction(1, r), Array::with_size(11));
    // With nothing acting in direction 1, the implicit system is the identity and returns its
    // right-hand side.
    EXPECT_EQ(op.solve_splitting(1, r, -0.1), r);
    EXPECT_EQ(op.apply_direction(0, r), op.apply(r));
    EXPECT_EQ(op.solve_splitting(0, r, -0.1), op.map().solve_splitting(r, -0.1, 1.0));
    // Direction 0 carries the whole operator, so the preconditioner is the same solve as the
    // splitting step.
    EXPECT_EQ(op.preconditioner(r, -0.1), op.map().solve_splitting(r, -0.1, 1.0));
}

TEST(FdmBlackScholesOp, ReadsTheForwardVarianceOfTheStep) {
    // variance 0.25^2 * 0.5 to half a year, 0.2^2 * 1 to a year: the forward
    // variance rate over [0.5, 1] is (0.04 - 0.03125) / 0.5 = 0.0175
    const std::vector<Date> dates{kToday + 182, kToday + 365};
    const std::vector<Real> vols{0.25, 0.2};
    const auto curve = BlackVarianceCurve::with_interpolator(kToday, dates, vols, Actual365Fixed::make(), false,
                                                             BlackVolTimeExtrapolation::FlatVolatility);
    const auto mesher = log_grid();
    FdmBlackScholesOp op(mesher, *process_on(curve), 0, 100.0);
    const Real t1 = 182.0 / 365.0;
    op.set_time(t1, 1.0);
    // Day 182 is t1 = 0.4986 and not one half, hence (0.04 - 0.03116) / 0.5014 = 0.01762 and not
    // the rounded 0.0175.
    const Real v = (0.04 - 0.0625 * t1) / (1.0 - t1);
    EXPECT_NEAR(v, 0.0176, 1e-4);
    // on a uniform grid the interior first derivative has no diagonal
    const TripleBandLinearOp d2 = second_derivative_op(0, mesher);
    // Only v / 2 and the discounting at 0.05 reach this entry, so it isolates the forward variance
    // from the drift.
    EXPECT_NEAR(op.map().diag()[5], v / 2.0 * d2.diag()[5] - 0.05, 1e-10);

    // beyond the curve's last date the variance fails and the operator stays
    const std::vector<Real> before(op.map().diag().begin(), op.map().diag().end());
    // The failure must come before any band is written. The diagonal was copied beforehand, so the
    // comparison sees the old values and not the operator's present state twice.
    EXPECT_THROW(op.set_time(1.5, 2.0), CoreError);
    EXPECT_EQ(std::vector<Real>(op.map().diag().begin(), op.map().diag().end()), before);
}

TEST(FdmBlackScholesOp, EmptyHandleFailsAtConstruction) {
    // The process itself accepts an empty volatility handle; the operator's constructor is what
    // must fail, before set_time is ever called.
    const auto process = GeneralizedBlackScholesProcess::make(
        Handle<Quote>(SimpleQuote::make(100.0)), Handle<YieldTermStructure>(flat_curve(0.02)),
        Handle<YieldTermStructure>(flat_curve(0.05)), Handle<BlackVolTermStructure>::empty());
    EXPECT_CORE_ERROR(FdmBlackScholesOp(log_grid(), *process, 0, 100.0), "empty Handle cannot be dereferenced");
}

}  // namespace
}  // namespace orvane
