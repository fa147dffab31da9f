/*
 * Pins the behaviour that the process base classes supply when a subclass defines only the basic
 * operations. Two stubs with simple arithmetic stand in for real models, and their public switches
 * make chosen operations throw. The tests call the inherited methods and compare them with the
 * stub's own numbers, which shows which operation each default goes through and that its errors
 * arrive unchanged.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <span>
#include <string>

#include "core/error.hpp"
#include "core/processes/stochastic_process.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace stochastic_process_test {

// The stubs below raise their errors from this file, not from core/.
#define EXPECT_STUB_ERROR(statement, expected)                     \
    do {                                                           \
        try {                                                      \
            statement;                                             \
            ADD_FAILURE() << "expected CoreError " << (expected);  \
        } catch (const ::orvane::CoreError& e_) {                  \
            EXPECT_EQ(e_.message(), std::string(expected));        \
        }                                                          \
    } while (false)

// A two-factor process with a fixed, non-symmetric diffusion and a
// multiplicative apply, so that the defaults show which operations they use.
class FixedProcess final : public StochasticProcess {
public:
    const Observable& observable() const override { return observable_; }
    std::size_t size() const override { return 2; }
    std::size_t factors() const override { return 2; }
    Array initial_values() const override { return Array{1.0, 2.0}; }
    // One component depends on the state and the other is constant. For x = {2, 5} the drift is
    // {0.2, -0.3}.
    Array drift(Real, const Array& x) const override {
        if (fail) ORV_FAIL("drift failed");
        return Array{0.1 * x[0], -0.3};
    }
    Matrix diffusion(Real, const Array&) const override {
        if (fail) ORV_FAIL("diffusion failed");
        // The asymmetry tells D * transpose(D) from transpose(D) * D: the first entry is 0.04 +
        // 0.49 = 0.53 for the former and 0.04 + 1.69 = 1.73 for the latter.
        Matrix d = Matrix::with_size(2, 2);
        d(0, 0) = 0.2;
        d(0, 1) = -0.7;
        d(1, 0) = 1.3;
        d(1, 1) = 0.4;
        return d;
    }
    void evolve_into(Real, std::span<const Real> x0, Real dt, std::span<const Real> dw,
                     std::span<Real> out) const override {
        // Both results are held in locals before out is touched, because out may be the same
        // memory as x0. An override has to finish reading a state entry before it overwrites it.
        const Real a = x0[0] + dt * dw[0];
        const Real b = x0[1] + dt * dw[1];
        out[0] = a;
        out[1] = b;
    }
    // Multiplying instead of adding makes a default that bypasses apply and simply sums the state
    // and the change give a visibly different result.
    Array apply(const Array& x0, const Array& dx) const override { return Array{x0[0] * dx[0], x0[1] * dx[1]}; }
    Real time(Date) const override { return 0.0; }

    // Read by drift and diffusion only; evolve_into and apply keep working when it is set.
    bool fail = false;

private:
    Observable observable_;
};

// Exact-moment toy: expectation x0 + 1, std deviation 2 dt, exponential apply.
class Toy1D final : public StochasticProcess1D {
public:
    const Observable& observable() const override { return observable_; }
    Real x0() const override { return 1.0; }
    // Drift and diffusion are zero while the moments below are not, so an evolve built on these
    // two would leave the state at 3 instead of moving it to 4.
    Real drift(Real, Real) const override { return 0.0; }
    Real diffusion(Real, Real) const override { return 0.0; }
    Real expectation(Real, Real x0, Real) const override {
        if (fail_expectation) ORV_FAIL("expectation failed");
        return x0 + 1.0;
    }
    Real std_deviation(Real, Real, Real dt) const override {
        if (fail_std_deviation) ORV_FAIL("std_deviation failed");
        return 2.0 * dt;
    }
    // The square of std_deviation, which keeps the two moments consistent.
    Real variance(Real, Real, Real dt) const override { return 4.0 * dt * dt; }

    // Separate switches, so a test can fail one moment while the other still succeeds.
    bool fail_expectation = false;
    bool fail_std_deviation = false;

private:
    Observable observable_;
};

TEST(StochasticProcess, DefaultMomentsFollowTheEulerRules) {
    const FixedProcess process;
    const Array x{2.0, 5.0};
    // The square root of 0.25 is exactly 0.5, which allows the scaled diffusion to be compared for
    // equality.
    const Real dt = 0.25;

    // the process's own apply combines the state with drift * dt
    const Array mean = process.expectation(0.0, x, dt);
    // Works out at {0.1, -0.375}; an additive step would give {2.05, 4.925}.
    EXPECT_EQ(mean, (Array{2.0 * (0.1 * 2.0 * dt), 5.0 * (-0.3 * dt)}));

    const Matrix std_dev = process.std_deviation(0.0, x, dt);
    const Matrix d = process.diffusion(0.0, x);
    for (std::size_t i = 0; i < 2; ++i)
        for (std::size_t j = 0; j < 2; ++j) EXPECT_EQ(std_dev(i, j), d(i, j) * 0.5);

    // covariance is D * transpose(D) * dt, entry by entry
    const Matrix cov = process.covariance(0.0, x, dt);
    // The shape is asserted first, since a wrong size would make the indexing below invalid.
    ASSERT_EQ(cov.rows(), 2u);
    ASSERT_EQ(cov.columns(), 2u);
    EXPECT_EQ(cov(0, 0), (0.2 * 0.2 + -0.7 * -0.7) * dt);
    EXPECT_EQ(cov(0, 1), (0.2 * 1.3 + -0.7 * 0.4) * dt);
    EXPECT_EQ(cov(1, 0), (1.3 * 0.2 + 0.4 * -0.7) * dt);
    EXPECT_EQ(cov(1, 1), (1.3 * 1.3 + 0.4 * 0.4) * dt);
}

TEST(StochasticProcess, DefaultMomentsPassErrorsThrough) {
    FixedProcess process;
    process.fail = true;
    const Array x{2.0, 5.0};
    EXPECT_STUB_ERROR((void)process.expectation(0.0, x, 1.0), "drift failed");
    // Standard deviation and covariance both start from the diffusion, so they report the same
    // error.
    EXPECT_STUB_ERROR((void)process.std_deviation(0.0, x, 1.0), "diffusion failed");
    EXPECT_STUB_ERROR((void)process.covariance(0.0, x, 1.0), "diffusion failed");
}

TEST(StochasticProcess, EvolveReturnsWhatEvolveIntoWrites) {
    const FixedProcess process;
    const Array x{2.0, 5.0};
    const Array dw{1.0, -1.0};
    const Array stepped = process.evolve(0.0, x, 0.5, dw);
    EXPECT_EQ(stepped, (Array{2.5, 4.5}));
    // the caller's buffer may be the state itself
    Array in_place = x;
    // The same buffer is passed as the state and as the output, and the result must match the step
    // that used separate storage.
    process.evolve_into(0.0, in_place.data(), 0.5, dw.data(), in_place.data());
    EXPECT_EQ(in_place, stepped);
}

TEST(StochasticProcess1D, DefaultEvolveAppliesTheScaledShockToTheExpectation) {
    const Toy1D process;
    // with dw = 0 the step is exactly the expectation
    EXPECT_EQ(process.evolve(0.0, 3.0, 0.5, 0.0), process.expectation(0.0, 3.0, 0.5));
    // The expectation is 3 + 1 = 4 and the deviation 2 * 0.5 = 1, so the step ends at 5.5.
    EXPECT_EQ(process.evolve(0.0, 3.0, 0.5, 1.5), 4.0 + 1.0 * 1.5);
    // Toy1D does not override apply, so this is the inherited one, which adds the change to the
    // state.
    EXPECT_EQ(process.apply(3.0, -0.5), 2.5);
}

TEST(StochasticProcess1D, DefaultEvolvePassesErrorsThrough) {
    Toy1D process;
    process.fail_expectation = true;
    EXPECT_STUB_ERROR((void)process.evolve(0.0, 3.0, 0.5, 1.0), "expectation failed");
    // The first switch is cleared so that only the deviation can fail and its message is the one
    // that surfaces.
    process.fail_expectation = false;
    process.fail_std_deviation = true;
    EXPECT_STUB_ERROR((void)process.evolve(0.0, 3.0, 0.5, 1.0), "std_deviation failed");
}

TEST(StochasticProcess1D, DefaultTimeRefusesEveryDate) {
    const Toy1D process;
    // A default-constructed date and a far one are included to show that the refusal does not
    // depend on the date.
    for (const Date date : {Date(), Date(1, Month::January, 2026), Date(31, Month::December, 2199)}) {
        SCOPED_TRACE(::testing::Message() << "serial " << date.serial_number());
        EXPECT_CORE_ERROR((void)process.time(date), "date/time conversion not supported");
    }
}

}  // namespace stochastic_process_test
}  // namespace orvane
