// What the seeded path-simulation kernels share, and the Gaussian draw
// kernel.
//
// A kernel is a pure function of its input record: it starts its own
// MT19937 streams from the record's seed, consumes the draws in path, step,
// component order (every step draws, even where a horizon, volatility or
// coefficient is zero, so that streams stay aligned across inputs) and writes
// one flat row-major result: path, then time row, then component. Full mode
// gives steps + 1 rows per path (the initial state first); terminal mode one
// row, equal bit for bit to the last full row. Equal inputs give equal bits.
//
// Every kernel comes in two forms: `*_into` writes into a caller's span of
// exactly the kernel's output length (the Python layer passes the buffer of
// its result array), and a form returning a fresh vector. Both validate
// everything before the first draw; the vector form reserves its result only
// after the validation, and a failed reservation is "allocation failed".
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/math/randomnumbers/pseudo_random.hpp"
#include "core/types.hpp"

namespace orvane {

static_assert(sizeof(std::size_t) == 8, "the kernels count in 64 bits");

// One standard normal per draw: the inverse cumulative normal of the next
// (u + 0.5) 2^-32 uniform of an MT19937 seeded with the seed.
class GaussianStream {
public:
    explicit GaussianStream(std::uint32_t seed) : rsg_(PseudoRandom::make_sequence_generator(1, seed)) {}
    Real next() { return rsg_.next_sequence().value[0]; }

private:
    PseudoRandom::rsg_type rsg_;
};

namespace simulation_kernel {

// A located CoreError of the kernels' shared checks.
[[noreturn]] void fail(const char* message);

// 1 in terminal mode, else steps + 1 ("step count overflows").
[[nodiscard]] std::size_t rows_per_path(std::size_t steps, bool terminal_only);
// a * b, or "simulation dimensions overflow".
[[nodiscard]] std::size_t checked_product(std::size_t a, std::size_t b);
// n zeros, or "allocation failed".
[[nodiscard]] std::vector<Real> zeros(std::size_t n);
// A caller's buffer must hold exactly the output length (FatalError).
void check_buffer(std::span<const Real> out, std::size_t expected);

// The prepared form of a kernel: a record validated once, run into a buffer
// of its `length`. `Plan::length` and `Plan::run(span)` are what run_into and
// run_vector use.
template <class Plan>
void run_into(Plan& plan, std::span<Real> out) {
    check_buffer(out, plan.length);
    plan.run(out);
}

template <class Plan>
[[nodiscard]] std::vector<Real> run_vector(Plan& plan) {
    std::vector<Real> out = zeros(plan.length);
    plan.run(out);
    return out;
}

}  // namespace simulation_kernel

// `count` standard normal draws of the stream of `seed` ("seed must be
// nonzero"). The count limit is the caller's.
[[nodiscard]] std::vector<Real> gaussian_draws(std::size_t count, std::uint32_t seed);
// The same draws into `out` (out.size() of them).
void gaussian_draws_into(std::span<Real> out, std::uint32_t seed);

}  // namespace orvane
