/*
 * Gives the kernels their shared size arithmetic, zeroed allocation and buffer check, and builds
 * the plain Gaussian draws on top of them. The two draw functions check the seed, then fill from
 * one stream, so they differ only in who owns the memory.
 */
#include "core/methods/montecarlo/simulation_kernel.hpp"

#include <cstdint>
#include <new>
#include <stdexcept>

#include "core/error.hpp"
#include "support/assert.hpp"
#include "support/huge_pages.hpp"

namespace orvane {

namespace simulation_kernel {

void fail(const char* message) { ORV_FAIL("{}", message); }

std::size_t rows_per_path(std::size_t steps, bool terminal_only) {
    if (terminal_only) return 1;
    // Adding 1 to SIZE_MAX would wrap to 0 rows, and the product with paths would then pass as a
    // length of 0.
    if (steps == SIZE_MAX) fail("step count overflows");
    return steps + 1;
}

std::size_t checked_product(std::size_t a, std::size_t b) {
    std::size_t product = 0;
    if (__builtin_mul_overflow(a, b, &product)) fail("simulation dimensions overflow");
    return product;
}

std::vector<Real> zeros(std::size_t n) {
    try {
        std::vector<Real> out;
        out.reserve(n);
        // The order matters: reserve yields the address without writing to it, so the advice comes
        // before resize first fills the elements.
        advise_huge_pages(out.data(), n * sizeof(Real));
        out.resize(n);
        return out;
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    // Reached only after one of the two catches; length_error covers an n above the vector's
    // maximum size.
    fail("allocation failed");
}

void check_buffer(std::span<const Real> out, std::size_t expected) {
    ORV_ASSERT(out.size() == expected, "simulation output buffer holds {} values, the result needs {}", out.size(),
               expected);
}

}  // namespace simulation_kernel

namespace simulation_kernel_detail {

void check_seed(std::uint32_t seed) { ORV_REQUIRE(seed != 0, "seed must be nonzero"); }

void fill_draws(std::span<Real> out, std::uint32_t seed) {
    GaussianStream stream(seed);
    for (Real& x : out) x = stream.next();
}

}  // namespace simulation_kernel_detail

std::vector<Real> gaussian_draws(std::size_t count, std::uint32_t seed) {
    simulation_kernel_detail::check_seed(seed);
    std::vector<Real> out = simulation_kernel::zeros(count);
    simulation_kernel_detail::fill_draws(out, seed);
    return out;
}

void gaussian_draws_into(std::span<Real> out, std::uint32_t seed) {
    simulation_kernel_detail::check_seed(seed);
    simulation_kernel_detail::fill_draws(out, seed);
}

}  // namespace orvane
