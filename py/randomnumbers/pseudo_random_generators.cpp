/*
 * Exposes uniform and Gaussian generators over MT19937 to Python, both as single deviates and as
 * fixed-length vectors. A uniform generator can seed a Gaussian one or a uniform sequence
 * generator, and that in turn a Gaussian sequence generator; every such step copies the state, so
 * the source is left unchanged and both objects continue from the same point of the stream. Single
 * vectors leave through array_of, while batches go through draw_scalars or draw_sequences.
 * Functions that draw take a mutable self and are registered with Borrow::Exclusive.
 */
#include "py/randomnumbers/pseudo_random_generators.hpp"

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/memory_budget.hpp"
#include "py/randomnumbers/batch_draw_docs.hpp"
#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

namespace pseudo_random_binding {

// The signature line and the "--" line follow CPython's text-signature form and should keep their
// layout. The seed default shown there is text only and has to agree with the value_or(0) in
// uniform_new.
constexpr const char* UNIFORM_DOC = R"(UniformRandomGenerator(seed=0)
--

Uniform deviates from the MT19937 Mersenne Twister.

Args:
    seed (int): An unsigned 32-bit seed. 0 takes a fresh seed from the
        process-wide seed generator, so every such generator draws a different
        stream; any other seed reproduces the same stream bit for bit.)";

// A zero word is ordinary key material here, so from_seeds([0]) is reproducible, whereas
// UniformRandomGenerator(0) draws a different stream each time.
constexpr const char* FROM_SEEDS_DOC = R"(from_seeds(seeds)
--

Build a generator from a whole array of seeds.

Args:
    seeds (Sequence[int]): Unsigned 32-bit words for the Mersenne Twister array
        initialisation, taken literally (0 has no special meaning).

Returns:
    UniformRandomGenerator: The new generator.

Raises:
    OrvaneError: If `seeds` is empty.)";

constexpr const char* NEXT_U32_DOC = R"(next_u32($self)
--

Return the next raw 32-bit output.

Returns:
    int: A value uniform over [0, 2**32 - 1].)";

// The half step keeps both ends out: u = 0 gives 2**-33, about 1.16e-10, and u = 2**32 - 1 gives 1
// - 2**-33. Both are exact in a double. Code that takes a logarithm or an inverse normal of the
// deviate relies on never seeing 0 or 1.
constexpr const char* NEXT_REAL_DOC = R"(next_real($self)
--

Return the next uniform deviate.

Returns:
    float: (u + 0.5) / 2**32 for the next raw output u, strictly inside (0, 1).)";

// The text ends in a macro joined on by adjacent string literals, so the macro must expand to a
// plain string literal. The blank line before the closing parenthesis keeps its text in a
// paragraph of its own.
constexpr const char* NEXT_REALS_DOC = R"(next_reals($self, count)
--

Draw many uniform deviates at once.

Args:
    count (int): The number of deviates, non-negative.

Returns:
    numpy.ndarray: A float64 array of shape (count,) holding what `count`
    successive next_real() calls would return, in order.

)" ORV_SCALAR_BATCH_RAISES;

// Because the state is copied, two Gaussian generators built from the same rng without a draw in
// between return identical deviates. Build them from differently seeded generators when distinct
// streams are wanted.
constexpr const char* GAUSSIAN_DOC = R"(GaussianRandomGenerator(rng)
--

Standard normal deviates by the polar Box-Muller transform.

Each accepted pair of uniforms gives two deviates: the first is returned, the
second cached for the next call.

Args:
    rng (UniformRandomGenerator): Its Mersenne Twister state is copied; the
        new generator continues that stream and never changes `rng`.)";

constexpr const char* GAUSSIAN_WITH_SEED_DOC = R"(with_seed(seed=0)
--

Build a Gaussian generator over a fresh Mersenne Twister.

Args:
    seed (int): An unsigned 32-bit seed; 0 takes a fresh seed from the
        process-wide seed generator.

Returns:
    GaussianRandomGenerator: The new generator, nothing cached.)";

constexpr const char* NEXT_GAUSSIAN_DOC = R"(next_gaussian($self)
--

Return the next standard normal deviate.

Returns:
    float: The cached deviate if there is one, else the first deviate of a
    new accepted pair.)";

// Starting with nothing cached, next_gaussians(3) uses two accepted pairs: it returns both
// deviates of the first and the first deviate of the second. The fourth stays cached and is what
// the next next_gaussian() returns, without touching the Mersenne Twister.
constexpr const char* NEXT_GAUSSIANS_DOC = R"(next_gaussians($self, count)
--

Draw many standard normal deviates at once.

Args:
    count (int): The number of deviates, non-negative.

Returns:
    numpy.ndarray: A float64 array of shape (count,) holding what `count`
    successive next_gaussian() calls would return; the cache is left as
    those calls would leave it.

)" ORV_SCALAR_BATCH_RAISES;

constexpr const char* UNIFORM_SEQUENCE_DOC = R"(UniformRandomSequenceGenerator(dimension, rng)
--

Vectors of `dimension` uniform deviates from the Mersenne Twister.

Args:
    dimension (int): The number of deviates per sequence, at least 1.
    rng (UniformRandomGenerator): Its Mersenne Twister state is copied; the
        new generator continues that stream and never changes `rng`.

Raises:
    OrvaneError: If `dimension` is 0.
    MemoryError: If its sequences do not fit in the memory the process may
        have; nothing is allocated then.)";

constexpr const char* UNIFORM_SEQUENCE_WITH_SEED_DOC = R"(with_seed(dimension, seed=0)
--

Build a uniform sequence generator over a fresh Mersenne Twister.

Args:
    dimension (int): The number of deviates per sequence, at least 1.
    seed (int): An unsigned 32-bit seed; 0 takes a fresh seed from the
        process-wide seed generator.

Returns:
    UniformRandomSequenceGenerator: The new generator.

Raises:
    OrvaneError: If `dimension` is 0.
    MemoryError: If its sequences do not fit in the memory the process may
        have; nothing is allocated then.)";

// One uniform is used per deviate, with no rejection, unlike the polar method of
// GaussianRandomGenerator. The two classes therefore give different numbers for the same seed.
constexpr const char* GAUSSIAN_SEQUENCE_DOC = R"(GaussianRandomSequenceGenerator(usg)
--

Vectors of standard normal deviates through the inverse cumulative normal.

Component j of each sequence is the inverse cumulative normal of uniform
component j of the underlying uniform sequence generator.

Args:
    usg (UniformRandomSequenceGenerator): Its complete state is copied; the
        new generator continues that stream and never changes `usg`.

Raises:
    MemoryError: If its sequences do not fit in the memory the process may
        have; nothing is allocated then.)";

// The match with the Monte Carlo policy excludes seed 0, because each use of 0 takes a fresh seed.
constexpr const char* GAUSSIAN_SEQUENCE_WITH_SEED_DOC = R"(with_seed(dimension, seed=0)
--

Build a Gaussian sequence generator over a fresh Mersenne Twister.

For a non-zero seed it draws exactly what the pseudo-random Monte Carlo
policy draws for the same dimension and seed.

Args:
    dimension (int): The number of deviates per sequence, at least 1.
    seed (int): An unsigned 32-bit seed; 0 takes a fresh seed from the
        process-wide seed generator.

Returns:
    GaussianRandomSequenceGenerator: The new generator.

Raises:
    OrvaneError: If `dimension` is 0.
    MemoryError: If its sequences do not fit in the memory the process may
        have; nothing is allocated then.)";

// This text and the three after it are shared by the uniform and the Gaussian sequence classes, so
// any change of wording must hold for both.
constexpr const char* DIMENSION_DOC = R"(dimension($self)
--

Return the number of deviates per sequence.

Returns:
    int: The dimension given at construction.)";

constexpr const char* NEXT_SEQUENCE_DOC = R"(next_sequence($self)
--

Draw the next sequence.

Returns:
    numpy.ndarray: A new float64 array of shape (dimension,).)";

constexpr const char* LAST_SEQUENCE_DOC = R"(last_sequence($self)
--

Return the last sequence drawn, without drawing.

Returns:
    numpy.ndarray: A new float64 array of shape (dimension,); all zeros
    before the first draw.)";

// With dimension 2, next_sequences(3) has shape (3, 2): row 0 is the first sequence, row 1 the
// second and row 2 the third, so reading the array row by row gives the six deviates in drawing
// order.
constexpr const char* NEXT_SEQUENCES_DOC = R"(next_sequences($self, count)
--

Draw many sequences at once.

Args:
    count (int): The number of sequences, non-negative.

Returns:
    numpy.ndarray: A float64 array of shape (count, dimension) whose row i is
    what the (i + 1)-th successive next_sequence() call would return.

)" ORV_SEQUENCE_BATCH_RAISES;

// Copies a vector into a new numpy array. The copy is needed because the values belong to the
// generator's stored sample, which a later draw may overwrite, while Python may keep the array for
// as long as it likes.
nanobind::object array_of(const std::vector<double>& values) {
    auto a = fresh_array<double>({values.size()});
    // The size is in bytes, so a sequence of dimension 3 copies 24. The array was made with
    // exactly values.size() doubles, and the two lengths must stay equal.
    std::memcpy(a.data, values.data(), values.size() * sizeof(double));
    // A returned member of a local is not moved implicitly, so without std::move this would copy
    // the handle and touch the reference count for nothing.
    return std::move(a.array);
}

// ---- UniformRandomGenerator ----

PyUniformRandomGenerator uniform_new(Opt<std::uint32_t> seed) {
    // Omitting the seed is the same as passing 0, which asks for a fresh seed. Any other value
    // fixes the stream.
    return PyUniformRandomGenerator{MersenneTwisterUniformRng(seed.value_or(0))};
}

PyUniformRandomGenerator uniform_from_seeds(std::vector<std::uint32_t> seeds) {
    // Checked before from_seeds runs, since the Mersenne Twister array initialisation reads words
    // from its key and an empty key has none to give.
    if (seeds.empty()) throw_plain_error("empty seed array");
    return PyUniformRandomGenerator{MersenneTwisterUniformRng::from_seeds(seeds)};
}

// This and next_real below advance the same state, so mixing the two calls walks through one
// stream and does not give two independent ones.
std::uint32_t uniform_next_u32(PyUniformRandomGenerator& self) { return self.rng.next_u32(); }
double uniform_next_real(PyUniformRandomGenerator& self) { return self.rng.next_real(); }

nanobind::object uniform_next_reals(PyUniformRandomGenerator& self, std::uint64_t count) {
    MersenneTwisterUniformRng& rng = self.rng;
    // The lambda holds a reference into self, so it must not be kept beyond this call. It is
    // declared noexcept, which means an exception thrown inside it would end the process instead
    // of reaching Python.
    return draw_scalars(count, rng, [&rng]() noexcept { return rng.next_real(); });
}

// ---- GaussianRandomGenerator ----

PyGaussianRandomGenerator gaussian_new(const PyUniformRandomGenerator& rng) {
    // The values are matched to the struct's fields by position: has_cached, cached, rng.
    // Reordering the fields in the header would break this line and the one in gaussian_with_seed.
    // With false in first place, the first draw makes a new pair and the 0.0 is never returned.
    return PyGaussianRandomGenerator{false, 0.0, rng.rng};
}

PyGaussianRandomGenerator gaussian_with_seed(Opt<std::uint32_t> seed) {
    // Starts with nothing cached, as gaussian_new does, but over its own new Mersenne Twister in
    // place of a copied one.
    return PyGaussianRandomGenerator{false, 0.0, MersenneTwisterUniformRng(seed.value_or(0))};
}

// Uniforms near 0.75 and 0.625 map to x1 = 0.5 and x2 = 0.25, so r = 0.3125 and f is about 2.7284:
// the call returns about 1.364 and caches about 0.682. Pairs outside the unit circle are rejected,
// and about 78.5% are accepted, so the number of uniforms used per deviate is not fixed.
double gaussian_next_gaussian(PyGaussianRandomGenerator& self) { return self.next_gaussian(); }

nanobind::object gaussian_next_gaussians(PyGaussianRandomGenerator& self, std::uint64_t count) {
    // The whole object is passed, not just its rng, because the cached deviate is part of the
    // state too. The batch goes through the same next_gaussian as single calls, which keeps both
    // ways of drawing on the same sequence of values.
    return draw_scalars(count, self, [&self]() noexcept { return self.next_gaussian(); });
}

// ---- UniformRandomSequenceGenerator ----

PyUniformRandomSequenceGenerator uniform_sequence_new(std::size_t dimension, const PyUniformRandomGenerator& rng) {
    // Passes a const generator whose state is copied, so drawing from the new object does not
    // advance the Python object given as rng. The dimension is not checked here; a refusal comes
    // from the RandomSequenceGenerator constructor.
    return PyUniformRandomSequenceGenerator{RandomSequenceGenerator(dimension, rng.rng)};
}

PyUniformRandomSequenceGenerator uniform_sequence_with_seed(std::size_t dimension, Opt<std::uint32_t> seed) {
    // The dimension goes straight to the core factory, which is where a zero is refused.
    return PyUniformRandomSequenceGenerator{RandomSequenceGenerator::with_seed(dimension, seed.value_or(0))};
}

std::size_t uniform_sequence_dimension(const PyUniformRandomSequenceGenerator& self) {
    return self.inner.dimension();
}

nanobind::object uniform_sequence_next_sequence(PyUniformRandomSequenceGenerator& self) {
    // The draw happens before array_of allocates its array, so the generator has already moved on
    // if that allocation raises, and last_sequence() then refers to the newly drawn values.
    return array_of(self.inner.next_sequence().value);
}

nanobind::object uniform_sequence_last_sequence(const PyUniformRandomSequenceGenerator& self) {
    // Makes a new array at every call, so writing into the result does not change what a later
    // last_sequence() returns.
    return array_of(self.inner.last_sequence().value);
}

nanobind::object uniform_sequence_next_sequences(PyUniformRandomSequenceGenerator& self, std::uint64_t count) {
    // Hands over the core generator itself, so the rows advance the same state that next_sequence
    // uses, and single and batch draws can be mixed freely.
    return draw_sequences(count, self.inner);
}

// ---- GaussianRandomSequenceGenerator ----

PyGaussianRandomSequenceGenerator gaussian_sequence_new(const PyUniformRandomSequenceGenerator& usg) {
    // the copy of the uniform sample and the Gaussian one, checked before the copy is made
    require_memory(saturating_mul(2, RandomSequenceGenerator::sample_bytes(usg.inner.dimension())),
                   "the Gaussian random sequence");
    // The parameters are mean 0 and standard deviation 1, which makes the output standard normal.
    // Since usg's state is copied, the first Gaussian sequence is the transform of the very
    // sequence usg would draw next: uniforms of 0.5 and 0.975 would give about 0 and 1.96.
    return PyGaussianRandomSequenceGenerator{PseudoRandom::rsg_type(usg.inner, InverseCumulativeNormal(0.0, 1.0))};
}

PyGaussianRandomSequenceGenerator gaussian_sequence_with_seed(std::size_t dimension, Opt<std::uint32_t> seed) {
    // Goes through the same PseudoRandom policy that defines the stored rsg_type, which is what
    // the docstring's match with the Monte Carlo draws rests on. Building the generator another
    // way here could break that match.
    return PyGaussianRandomSequenceGenerator{PseudoRandom::make_sequence_generator(dimension, seed.value_or(0))};
}

std::size_t gaussian_sequence_dimension(const PyGaussianRandomSequenceGenerator& self) {
    return self.inner.dimension();
}

nanobind::object gaussian_sequence_next_sequence(PyGaussianRandomSequenceGenerator& self) {
    // Returns the transformed values. The uniforms behind them belong to the wrapped generator and
    // are not exposed by this class.
    return array_of(self.inner.next_sequence().value);
}

nanobind::object gaussian_sequence_last_sequence(const PyGaussianRandomSequenceGenerator& self) {
    // Zeros seen before the first draw are starting values and not deviates, so they should not be
    // fed into statistics.
    return array_of(self.inner.last_sequence().value);
}

nanobind::object gaussian_sequence_next_sequences(PyGaussianRandomSequenceGenerator& self, std::uint64_t count) {
    // Uses the same helper as the uniform class, so both sequence generators must keep offering
    // the interface that draw_sequences expects.
    return draw_sequences(count, self.inner);
}

}  // namespace pseudo_random_binding

PyTypeObject* PyUniformRandomGenerator::create_type() {
    namespace b = pseudo_random_binding;
    // The constructor takes a single seed, so seeding from an array is a separate static method
    // and the two meanings of 0 stay apart. All three methods draw, hence the exclusive borrow on
    // each.
    return ClassBuilder<PyUniformRandomGenerator>(b::UNIFORM_DOC)
        .init<&b::uniform_new>()
        .static_method<&b::uniform_from_seeds>(b::FROM_SEEDS_DOC)
        .method<&b::uniform_next_u32, Borrow::Exclusive>(b::NEXT_U32_DOC)
        .method<&b::uniform_next_real, Borrow::Exclusive>(b::NEXT_REAL_DOC)
        .method<&b::uniform_next_reals, Borrow::Exclusive>(b::NEXT_REALS_DOC)
        .create();
}

PyTypeObject* PyGaussianRandomGenerator::create_type() {
    namespace b = pseudo_random_binding;
    // The constructor takes a generator, so building from a seed is offered as the static
    // with_seed. Both drawing methods also change the cached deviate, which makes the exclusive
    // borrow necessary even for a call that returns the cached value and draws no uniform.
    return ClassBuilder<PyGaussianRandomGenerator>(b::GAUSSIAN_DOC)
        .init<&b::gaussian_new>()
        .static_method<&b::gaussian_with_seed>(b::GAUSSIAN_WITH_SEED_DOC)
        .method<&b::gaussian_next_gaussian, Borrow::Exclusive>(b::NEXT_GAUSSIAN_DOC)
        .method<&b::gaussian_next_gaussians, Borrow::Exclusive>(b::NEXT_GAUSSIANS_DOC)
        .create();
}

PyTypeObject* PyUniformRandomSequenceGenerator::create_type() {
    namespace b = pseudo_random_binding;
    // dimension and last_sequence only read and take a const self, so they stay on the default
    // borrow. The two drawing methods ask for an exclusive one.
    return ClassBuilder<PyUniformRandomSequenceGenerator>(b::UNIFORM_SEQUENCE_DOC)
        .init<&b::uniform_sequence_new>()
        .static_method<&b::uniform_sequence_with_seed>(b::UNIFORM_SEQUENCE_WITH_SEED_DOC)
        .method<&b::uniform_sequence_dimension>(b::DIMENSION_DOC)
        .method<&b::uniform_sequence_next_sequence, Borrow::Exclusive>(b::NEXT_SEQUENCE_DOC)
        .method<&b::uniform_sequence_last_sequence>(b::LAST_SEQUENCE_DOC)
        .method<&b::uniform_sequence_next_sequences, Borrow::Exclusive>(b::NEXT_SEQUENCES_DOC)
        .create();
}

PyTypeObject* PyGaussianRandomSequenceGenerator::create_type() {
    namespace b = pseudo_random_binding;
    // The constructor expects a uniform sequence generator and takes its dimension from it, so
    // only with_seed has a dimension argument. The method docstrings are the ones used for the
    // uniform class.
    return ClassBuilder<PyGaussianRandomSequenceGenerator>(b::GAUSSIAN_SEQUENCE_DOC)
        .init<&b::gaussian_sequence_new>()
        .static_method<&b::gaussian_sequence_with_seed>(b::GAUSSIAN_SEQUENCE_WITH_SEED_DOC)
        .method<&b::gaussian_sequence_dimension>(b::DIMENSION_DOC)
        .method<&b::gaussian_sequence_next_sequence, Borrow::Exclusive>(b::NEXT_SEQUENCE_DOC)
        .method<&b::gaussian_sequence_last_sequence>(b::LAST_SEQUENCE_DOC)
        .method<&b::gaussian_sequence_next_sequences, Borrow::Exclusive>(b::NEXT_SEQUENCES_DOC)
        .create();
}

}  // namespace orvane::py
