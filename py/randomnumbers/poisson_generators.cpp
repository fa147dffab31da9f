/*
 * Exposes the Poisson generators to Python through small free functions that adapt arguments and
 * forward to the wrapped core object. Construction goes through PoissonPseudoRandom, which
 * receives a seed and a rate with the defaults already filled in, and the result is stored by
 * value in the Python-side struct. Draws advance that stored state, so next_real and next_sequence
 * take a mutable self and are registered with Borrow::Exclusive, while the const functions use the
 * default borrow. Each create_type ties the functions to their docstrings in one ClassBuilder
 * chain.
 */
#include "py/randomnumbers/poisson_generators.hpp"

#include <cstdint>
#include <vector>

#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

namespace poisson_binding {

// Equal to 2**24. At 8 bytes per double, one sequence of this length takes 128 MiB. The same
// number is written out in the error text of poisson_sequence_new and in POISSON_SEQUENCE_DOC, so
// all three have to change together.
constexpr std::uint64_t MAX_DIMENSION = 16777216;

constexpr const char* POISSON_DOC = R"(PoissonRandomGenerator(seed=0, lambda_=1.0)
--

Poisson-distributed counts, one per call, from the Mersenne Twister.

Each uniform deviate u is turned into the smallest count k whose cumulative
Poisson probability reaches u.

Args:
    seed (int): An unsigned 32-bit seed; 0 takes a fresh seed from the
        process-wide seed generator.
    lambda_ (float): The rate, finite and positive, with e**-lambda_ a normal
        double (lambda_ at most about 708.39).

Raises:
    OrvaneError: If the rate is refused.)";

// A caller that catches the error and calls again gets the count of the following uniform, not a
// second try at the same one.
constexpr const char* NEXT_REAL_DOC = R"(next_real($self)
--

Return the next count.

Returns:
    float: A non-negative whole number.

Raises:
    OrvaneError: If the count of the uniform drawn cannot be resolved; the
        uniform is consumed all the same.)";

constexpr const char* POISSON_COPY_DOC = R"(copy($self)
--

Return an independent twin of this generator.

Returns:
    PoissonRandomGenerator: A generator with the same Mersenne Twister state
    and rate; neither is advanced, and the two then draw the same counts.)";

// The upper bound on dimension is MAX_DIMENSION written out by hand. The defaults repeat the
// value_or calls in poisson_sequence_new.
constexpr const char* POISSON_SEQUENCE_DOC = R"(PoissonRandomSequenceGenerator(dimension, seed=0, lambda_=1.0)
--

Vectors of `dimension` Poisson counts from the Mersenne Twister.

Args:
    dimension (int): The number of counts per sequence, in [1, 16777216].
    seed (int): An unsigned 32-bit seed; 0 takes a fresh seed from the
        process-wide seed generator.
    lambda_ (float): The rate, finite and positive, with e**-lambda_ a normal
        double (lambda_ at most about 708.39).

Raises:
    OrvaneError: If the dimension or the rate is refused.
    MemoryError: If its sequences do not fit in the memory the process may
        have; nothing is allocated then.)";

constexpr const char* DIMENSION_DOC = R"(dimension($self)
--

Return the number of counts per sequence.

Returns:
    int: The dimension given at construction.)";

// After an error the stream has moved on by a whole sequence, while last_sequence() still returns
// the vector from before the failed call.
constexpr const char* NEXT_SEQUENCE_DOC = R"(next_sequence($self)
--

Draw the next sequence of counts.

Returns:
    list[float]: `dimension` non-negative whole numbers.

Raises:
    OrvaneError: If a count cannot be resolved; the sequence's uniforms are
        consumed and the last successful sequence stays in place.)";

constexpr const char* LAST_SEQUENCE_DOC = R"(last_sequence($self)
--

Return the last successful sequence, without drawing.

Returns:
    list[float]: All zeros before the first successful draw.)";

constexpr const char* POISSON_SEQUENCE_COPY_DOC = R"(copy($self)
--

Return an independent twin of this generator.

Returns:
    PoissonRandomSequenceGenerator: A generator with a copy of the complete
    state; neither is advanced, and the two then draw the same sequences.)";

// An omitted seed and an explicit 0 end up the same, because both reach the core as 0, the value
// that asks for a fresh seed.
PyPoissonRandomGenerator poisson_new(Opt<std::uint32_t> seed, Opt<double> lambda) {
    // The rate is passed on unchecked, so a refusal comes out of make_scalar_generator before any
    // Python-side object exists.
    return PyPoissonRandomGenerator{PoissonPseudoRandom::make_scalar_generator(seed.value_or(0), lambda.value_or(1.0))};
}

// Self is a mutable reference because the draw advances the Mersenne Twister state. The
// registration must therefore keep Borrow::Exclusive.
double poisson_next_real(PyPoissonRandomGenerator& self) { return self.inner.next_real(); }

// Returning the const reference by value runs the struct's copy constructor, and that is the whole
// copy. A field added to the struct is included automatically, but one that shares state through a
// pointer would break the promised independence.
PyPoissonRandomGenerator poisson_copy(const PyPoissonRandomGenerator& self) { return self; }

PyPoissonRandomSequenceGenerator poisson_sequence_new(std::uint64_t dimension, Opt<std::uint32_t> seed,
                                                      Opt<double> lambda) {
    // The range is tested on the full 64-bit value, before the cast below could drop high bits on
    // a platform with a narrower size_t. It also comes before with_lambda, so a refused dimension
    // builds no generator. For example 0 and 16777217 are refused, while 1 and 16777216 pass.
    if (dimension < 1 || dimension > MAX_DIMENSION) throw_plain_error("dimension outside [1, 16777216]");
    // The cast loses nothing here, since the value is at most 2**24 by now. The rate is judged
    // inside with_lambda, so a bad dimension is reported ahead of a bad rate.
    return PyPoissonRandomSequenceGenerator{PoissonPseudoRandom::with_lambda(
        static_cast<std::size_t>(dimension), seed.value_or(0), lambda.value_or(1.0))};
}

std::size_t poisson_sequence_dimension(const PyPoissonRandomSequenceGenerator& self) {
    return self.inner.dimension();
}

std::vector<double> poisson_sequence_next_sequence(PyPoissonRandomSequenceGenerator& self) {
    // The vector is returned by value, so the caller's result is separate from the generator's
    // stored sequence and a later draw cannot alter it.
    return self.inner.next_sequence().value;
}

std::vector<double> poisson_sequence_last_sequence(const PyPoissonRandomSequenceGenerator& self) {
    // Reads the stored sequence through a const self, so repeated calls without a draw in between
    // give equal results.
    return self.inner.last_sequence().value;
}

PyPoissonRandomSequenceGenerator poisson_sequence_copy(const PyPoissonRandomSequenceGenerator& self) {
    // As with poisson_copy, the copy constructor does all the work, and the stored last sequence
    // goes along with the generator state.
    return self;
}

}  // namespace poisson_binding

PyTypeObject* PyPoissonRandomGenerator::create_type() {
    namespace b = poisson_binding;
    // The functions are template arguments, so each binding is fixed at compile time and only the
    // docstrings are passed at run time. copy stays on the default borrow because it takes a const
    // self.
    return ClassBuilder<PyPoissonRandomGenerator>(b::POISSON_DOC)
        .init<&b::poisson_new>()
        .method<&b::poisson_next_real, Borrow::Exclusive>(b::NEXT_REAL_DOC)
        .method<&b::poisson_copy>(b::POISSON_COPY_DOC)
        .create();
}

PyTypeObject* PyPoissonRandomSequenceGenerator::create_type() {
    namespace b = poisson_binding;
    // Only next_sequence changes the object, so it alone asks for an exclusive borrow. A new
    // method that draws needs the same marking.
    return ClassBuilder<PyPoissonRandomSequenceGenerator>(b::POISSON_SEQUENCE_DOC)
        .init<&b::poisson_sequence_new>()
        .method<&b::poisson_sequence_dimension>(b::DIMENSION_DOC)
        .method<&b::poisson_sequence_next_sequence, Borrow::Exclusive>(b::NEXT_SEQUENCE_DOC)
        .method<&b::poisson_sequence_last_sequence>(b::LAST_SEQUENCE_DOC)
        .method<&b::poisson_sequence_copy>(b::POISSON_SEQUENCE_COPY_DOC)
        .create();
}

}  // namespace orvane::py
