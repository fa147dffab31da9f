/*
 * Tests the helpers that simulation kernels share: seeded Gaussian draws, checked against a direct
 * replay of the Mersenne Twister, and the size checks that stop overflowing dimensions before
 * memory is used.
 */
#include "core/methods/montecarlo/simulation_kernel.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/math/distributions/normal_distribution.hpp"
#include "core/math/randomnumbers/mersenne_twister_uniform_rng.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane::simulation_kernel_test {

TEST(GaussianDraws, AreInverseNormalsOfTheTwisterUniforms) {
    const std::vector<Real> draws = gaussian_draws(2000, 42);
    MersenneTwisterUniformRng rng(42);
    for (std::size_t i = 0; i < draws.size(); ++i) {
        // The added half centres each 32-bit integer in its cell, so u runs from 2^-33 to 1 -
        // 2^-33. It never reaches 0 or 1, where the inverse normal is infinite.
        const Real u = (static_cast<Real>(rng.next_u32()) + 0.5) * 0x1p-32;
        ASSERT_EQ(draws[i], InverseCumulativeNormal::standard_value(u)) << i;
    }
    EXPECT_EQ(gaussian_draws(2000, 42), draws);
    EXPECT_NE(gaussian_draws(1, 43)[0], draws[0]);

    std::vector<Real> into(1500, -1.0);
    gaussian_draws_into(into, 42);
    // A shorter request gives the start of the longer one, so the count does not affect earlier
    // draws.
    EXPECT_EQ(into, std::vector<Real>(draws.begin(), draws.begin() + 1500));
}

TEST(GaussianDraws, SeedZeroIsRefusedAndCountZeroIsEmpty) {
    EXPECT_CORE_ERROR((void)gaussian_draws(5, 0), "seed must be nonzero");
    std::vector<Real> out(3);
    EXPECT_CORE_ERROR(gaussian_draws_into(out, 0), "seed must be nonzero");
    EXPECT_TRUE(gaussian_draws(0, 1).empty());
}

TEST(SimulationKernel, SharedLengthChecks) {
    EXPECT_EQ(simulation_kernel::rows_per_path(4, false), 5u);
    // Terminal mode keeps one row and never adds one to the step count, so even SIZE_MAX passes.
    EXPECT_EQ(simulation_kernel::rows_per_path(SIZE_MAX, true), 1u);
    EXPECT_CORE_ERROR((void)simulation_kernel::rows_per_path(SIZE_MAX, false), "step count overflows");
    // 2^63 still fits in 64 bits, while the 2^64 below does not.
    EXPECT_EQ(simulation_kernel::checked_product(std::size_t{1} << 31, std::size_t{1} << 32), std::size_t{1} << 63);
    EXPECT_CORE_ERROR((void)simulation_kernel::checked_product(std::size_t{1} << 32, std::size_t{1} << 32),
                      "simulation dimensions overflow");
    EXPECT_CORE_ERROR((void)simulation_kernel::zeros(SIZE_MAX / 2), "allocation failed");
    const std::vector<Real> buffer(4);
    EXPECT_FATAL(simulation_kernel::check_buffer(buffer, 5),
                 "simulation output buffer holds 4 values, the result needs 5");
}

}  // namespace orvane::simulation_kernel_test
