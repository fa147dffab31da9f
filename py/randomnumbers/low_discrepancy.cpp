/*
 * Offers Sobol points, Halton points and normal draws made from Sobol points to Python as numpy
 * arrays. Each Python object holds its core generator by value, so its position in the sequence
 * belongs to it alone, and building the Gaussian generator copies the Sobol state instead of
 * sharing it. Single draws advance the core and copy its vector into a new array; batch draws pass
 * the core generator to draw_sequences. Methods that move a generator are registered with an
 * exclusive borrow, and those that just read it keep the default.
 */
#include "py/randomnumbers/low_discrepancy.hpp"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "py/randomnumbers/batch_draw_docs.hpp"
#include "py/toolkit/toolkit.hpp"
#include "support/format.hpp"

namespace orvane::py {

// The numbers are part of the contract: sobol_new casts a member straight to the core
// DirectionIntegers by value, so an entry renumbered here alone would select another table without
// any error. The unavailable members keep their places so that the later numbers still line up.
const EnumDef EnumTraits<PyDirectionIntegers>::def{
    "orvane.randomnumbers",
    "DirectionIntegers",
    "The initial direction integers of a Sobol generator.\n\n"
    "Unit sets every initial direction number to one; the other members name\n"
    "published tables. Dimensions beyond a table take random initial numbers\n"
    "drawn from a Mersenne Twister seeded with the generator's seed.\n"
    "JoeKuoD5 and JoeKuoD7 are not available, and Kuo2 only up to dimension\n"
    "3900: a SobolRsg refuses them rather than fall back to other numbers.",
    {{"Unit", 0},
     {"Jaeckel", 1},
     {"SobolLevitan", 2},
     {"SobolLevitanLemieux", 3},
     {"JoeKuoD5", 4},
     {"JoeKuoD6", 5},
     {"JoeKuoD7", 6},
     {"Kuo", 7},
     {"Kuo2", 8},
     {"Kuo3", 9}},
};

namespace low_discrepancy_binding {

// Worked example for the first point: the integer 2**31 times 2**-32 is 0.5, which is the value
// documented for every dimension.
constexpr const char* SOBOL_DOC = R"(SobolRsg(dimension, seed=0, direction_integers=DirectionIntegers.Jaeckel, use_gray_code=True)
--

Sobol low-discrepancy points in the unit hypercube.

Each draw is one point, as unsigned 32-bit integers or as floats (the
integers times 2**-32). The first point of a new generator is 0.5 in every
dimension; the all-zero point is never produced. The period holds
2**32 - 1 points.

Args:
    dimension (int): The number of coordinates, from 1 to 21200.
    seed (int): Non-negative, below 2**64; only its low 32 bits are used, as
        given (0 included). It affects only the dimensions beyond the table
        of `direction_integers`.
    direction_integers (DirectionIntegers): The initial direction integers;
        DirectionIntegers.Jaeckel when omitted.
    use_gray_code (bool): Gray-code order (the default) or plain counter order.

Raises:
    OrvaneError: If `dimension` is outside [1, 21200], or if the chosen
        direction integers are not available for it.)";

constexpr const char* SOBOL_DIMENSION_DOC = R"(dimension($self)
--

Return the number of coordinates of each point.

Returns:
    int: The dimension given at construction.)";

// The open interval follows from the scaling: the integer 1 gives 2**-32 and 2**32 - 1 gives 1 -
// 2**-32. Both are exact in a double, whose 53-bit significand holds any 32-bit integer, so no
// entry rounds up to 1.
constexpr const char* SOBOL_NEXT_SEQUENCE_DOC = R"(next_sequence($self)
--

Draw the next point as floats.

Returns:
    numpy.ndarray: A float64 array of shape (dimension,), each entry strictly
    inside (0, 1).

Raises:
    OrvaneError: If the point would lie beyond the end of the period.)";

// Integer and float draws advance the same counter. On a new generator, next_sequence() followed
// by next_int32_sequence() gives points 0 and 1, and last_sequence() still shows point 0.
constexpr const char* SOBOL_NEXT_INT32_SEQUENCE_DOC = R"(next_int32_sequence($self)
--

Draw the next point as unsigned 32-bit integers.

The float point returned by last_sequence() is not updated.

Returns:
    numpy.ndarray: A uint32 array of shape (dimension,).

Raises:
    OrvaneError: If the point would lie beyond the end of the period.)";

// Example: after at least one draw, skip_to(5) returns point 5 and the next draw gives point 6 in
// Gray-code order but point 5 again in plain order. On a generator that has not drawn yet, the
// next draw gives point 5 in both orders.
constexpr const char* SOBOL_SKIP_TO_DOC = R"(skip_to($self, n)
--

Position the generator at point `n` (0-based) and return it.

With the Gray-code counter the following draw returns point n + 1, or point
n itself if no draw has been made on the generator yet; with the plain
counter it returns point n. The float point returned by last_sequence() is
not updated.

Args:
    n (int): The point index, an unsigned 32-bit integer.

Returns:
    numpy.ndarray: A uint32 array of shape (dimension,), point `n`.

Raises:
    OrvaneError: If `n` is 2**32 - 1, beyond the period; the generator is
        left unchanged.)";

constexpr const char* SOBOL_LAST_SEQUENCE_DOC = R"(last_sequence($self)
--

Return the float point of the latest next_sequence() or next_sequences() draw.

Returns:
    numpy.ndarray: A float64 array of shape (dimension,); all zeros before the
    first such draw.)";

// Used for the Halton generator, whose batches have no end-of-period error to describe. The raw
// literal ends with a blank line and is joined at compile time to the macro's text, so the Raises
// heading starts a section of its own.
constexpr const char* NEXT_SEQUENCES_DOC = R"(next_sequences($self, count)
--

Draw `count` successive points.

Args:
    count (int): The number of points, non-negative.

Returns:
    numpy.ndarray: A float64 array of shape (count, dimension) whose row i is
    what the (i + 1)-th successive next_sequence() call would return.

)" ORV_SEQUENCE_BATCH_RAISES;

// over Sobol points, which can reach the end of the period
constexpr const char* SOBOL_NEXT_SEQUENCES_DOC = R"(next_sequences($self, count)
--

Draw `count` successive points.

Args:
    count (int): The number of points, non-negative.

Returns:
    numpy.ndarray: A float64 array of shape (count, dimension) whose row i is
    what the (i + 1)-th successive next_sequence() call would return.

)" ORV_SEQUENCE_BATCH_ALLOCATION_RAISES R"( Located, "period exceeded" (or, with the
        plain counter, "skip exceeds the Sobol sequence period") if a point
        would lie beyond the end of the period.
    KeyboardInterrupt: At Ctrl-C.

Whatever ends the call early, the generator is left as it was before it.)";

// Worked example in dimension 3: draw 1 is (1/2, 1/3, 1/5) and draw 2 is (1/4, 2/3, 2/5). The
// radical inverse mirrors the digits of k about the point, so k = 2, which is 10 in base 2,
// becomes 0.01, or 1/4.
constexpr const char* HALTON_DOC = R"(HaltonRsg(dimension)
--

Halton low-discrepancy points in the unit hypercube.

Coordinate j of draw k (the first draw has k = 1) is the radical inverse of
k in the j-th prime base (2, 3, 5, ...). The sequence is deterministic: no
random start and no random shift.

Args:
    dimension (int): The number of coordinates, at least 1.

Raises:
    OrvaneError: If `dimension` is 0.
    MemoryError: If the generator's tables do not fit in the memory the
        process may have; nothing is allocated then.)";

constexpr const char* HALTON_DIMENSION_DOC = R"(dimension($self)
--

Return the number of coordinates of each point.

Returns:
    int: The dimension given at construction.)";

constexpr const char* HALTON_NEXT_SEQUENCE_DOC = R"(next_sequence($self)
--

Draw the next point.

Returns:
    numpy.ndarray: A float64 array of shape (dimension,), each entry in [0, 1).)";

constexpr const char* HALTON_LAST_SEQUENCE_DOC = R"(last_sequence($self)
--

Return the current point.

Returns:
    numpy.ndarray: A float64 array of shape (dimension,); all zeros before the
    first draw.)";

// Because the state is copied, an rsg that has drawn three points makes the first Gaussian draw
// use the fourth, and rsg itself will still return that fourth point next.
constexpr const char* GAUSSIAN_LDS_DOC = R"(GaussianLowDiscrepancySequenceGenerator(rsg)
--

Standard normal draws from Sobol points.

Each component is the inverse cumulative normal (mean 0, standard deviation
1) of the matching coordinate of the next Sobol point.

Args:
    rsg (SobolRsg): Its complete state is copied: the new object continues
        from the point `rsg` had reached, and later draws on either never
        affect the other.)";

constexpr const char* GAUSSIAN_LDS_DIMENSION_DOC = R"(dimension($self)
--

Return the number of components of each draw.

Returns:
    int: The dimension of the Sobol generator.)";

// The first component values follow from the first Sobol point: 0.5 is the median of the standard
// normal, so its inverse is 0.0.
constexpr const char* GAUSSIAN_LDS_NEXT_SEQUENCE_DOC = R"(next_sequence($self)
--

Draw the next Gaussian vector.

Returns:
    numpy.ndarray: A float64 array of shape (dimension,); built from a new
    SobolRsg, the first draw is 0.0 in every component.

Raises:
    OrvaneError: If the Sobol point would lie beyond the end of the period.)";

constexpr const char* GAUSSIAN_LDS_LAST_SEQUENCE_DOC = R"(last_sequence($self)
--

Return the current Gaussian vector.

Returns:
    numpy.ndarray: A float64 array of shape (dimension,); all zeros before the
    first draw.)";

// Gives Python an array with storage of its own, so a caller may keep or overwrite it without
// touching the generator's vector, and later draws do not change arrays already returned. The
// result has one dimension, with the length of the vector, and T sets the element type: double for
// points, 32-bit unsigned for raw integers.
template <class T>
nanobind::object copy_out(const std::vector<T>& values) {
    FreshArray<T> out = fresh_array<T>({values.size()});
    std::copy(values.begin(), values.end(), out.data);
    return std::move(out.array);
}

// ---- SobolRsg ------------------------------------------------------------------

PySobolRsg sobol_new(std::uint64_t dimension, Opt<std::uint64_t> seed, Opt<PyDirectionIntegers> direction_integers,
                     Opt<bool> use_gray_code) {
    // The test runs on the full 64-bit argument before any narrowing, so an oversized value cannot
    // wrap into the valid range. Both ends are accepted: 1 and MAX_DIMENSION pass, 0 and
    // MAX_DIMENSION + 1 are refused.
    if (dimension < 1 || dimension > SobolRsg::MAX_DIMENSION)
        throw_plain_error(fmt("dimension {} outside [1, {}]", dimension, SobolRsg::MAX_DIMENSION));
    // The cast keeps the number and not the name, so the Python-side and core enums must agree
    // member by member. An omitted argument becomes Jaeckel, as the signature in SOBOL_DOC states.
    const auto set = static_cast<DirectionIntegers>(direction_integers.value_or(PyDirectionIntegers::Jaeckel));
    // Narrowing the seed keeps its value modulo 2**32: a seed of 4294967303, which is 2**32 + 7,
    // acts as 7. The defaults applied here, seed 0 and Gray-code order, have to stay equal to
    // those in the docstring.
    return PySobolRsg{SobolRsg::with_gray_code(static_cast<std::size_t>(dimension),
                                               static_cast<std::uint32_t>(seed.value_or(0)),  // low 32 bits
                                               set, use_gray_code.value_or(true))};
}

std::size_t sobol_dimension(const PySobolRsg& self) { return self.inner.dimension(); }

nanobind::object sobol_next_sequence(PySobolRsg& self) { return copy_out(self.inner.next_sequence()); }

nanobind::object sobol_next_int32_sequence(PySobolRsg& self) { return copy_out(self.inner.next_int32_sequence()); }

// Indices start at 0 and the period holds 2**32 - 1 points, so the largest index accepted is
// 4294967294.
nanobind::object sobol_skip_to(PySobolRsg& self, std::uint32_t n) {
    // Point 2^32 - 1 does not exist; refused here, before the core is asked.
    if (n == 0xFFFFFFFFu) throw_plain_error("skip exceeds the Sobol sequence period");
    return copy_out(self.inner.skip_to(n));
}

// Reads the stored float point without drawing, so repeated calls return equal arrays.
nanobind::object sobol_last_sequence(const PySobolRsg& self) { return copy_out(self.inner.last_sequence()); }

nanobind::object sobol_next_sequences(PySobolRsg& self, std::uint64_t count) {
    // Hands over the generator itself and not a copy, so a completed batch moves it on by count
    // points. With count 3 in dimension 2 the array has shape (3, 2) and holds what three
    // next_sequence() calls would have returned.
    return draw_sequences(count, self.inner);
}

// ---- HaltonRsg -----------------------------------------------------------------

PyHaltonRsg halton_new(std::uint64_t dimension) {
    // No upper bound on the dimension: the core refuses only what does not fit in memory.
    return PyHaltonRsg{HaltonRsg(static_cast<std::size_t>(dimension))};
}

std::size_t halton_dimension(const PyHaltonRsg& self) { return self.inner.dimension(); }

nanobind::object halton_next_sequence(PyHaltonRsg& self) { return copy_out(self.inner.next_sequence()); }

nanobind::object halton_last_sequence(const PyHaltonRsg& self) { return copy_out(self.inner.last_sequence()); }

// Takes the same batch path as the Sobol generator, and a following single draw continues after
// the last row.
nanobind::object halton_next_sequences(PyHaltonRsg& self, std::uint64_t count) {
    return draw_sequences(count, self.inner);
}

// ---- GaussianLowDiscrepancySequenceGenerator -------------------------------------

PyGaussianLowDiscrepancySequenceGenerator gaussian_lds_new(const PySobolRsg& rsg) {
    // rsg is const, so the Sobol state is copied into the new sequence and the caller's generator
    // does not move. The inverse normal tends to minus infinity at 0 and plus infinity at 1, so
    // finite draws rely on the Sobol coordinates lying strictly between them.
    return PyGaussianLowDiscrepancySequenceGenerator{
        GenericLowDiscrepancy<>::rsg_type(SobolSequence(rsg.inner), InverseCumulativeNormal(0.0, 1.0))};
}

std::size_t gaussian_lds_dimension(const PyGaussianLowDiscrepancySequenceGenerator& self) {
    return self.inner.dimension();
}

nanobind::object gaussian_lds_next_sequence(PyGaussianLowDiscrepancySequenceGenerator& self) {
    // The core returns a sample object here, unlike the plain vector of the other two generators,
    // and its value member holds the components.
    return copy_out(self.inner.next_sequence().value);
}

nanobind::object gaussian_lds_last_sequence(const PyGaussianLowDiscrepancySequenceGenerator& self) {
    return copy_out(self.inner.last_sequence().value);
}

nanobind::object gaussian_lds_next_sequences(PyGaussianLowDiscrepancySequenceGenerator& self, std::uint64_t count) {
    return draw_sequences(count, self.inner);
}

}  // namespace low_discrepancy_binding

// Exclusive marks exactly the methods that take a non-const self, since those advance or
// reposition the generator. A new method that changes the inner state needs the same mark.
PyTypeObject* PySobolRsg::create_type() {
    namespace b = low_discrepancy_binding;
    enum_type(EnumTraits<PyDirectionIntegers>::def);  // the parameter type exists before any call
    return ClassBuilder<PySobolRsg>(b::SOBOL_DOC)
        .init<&b::sobol_new>()
        .method<&b::sobol_dimension>(b::SOBOL_DIMENSION_DOC)
        .method<&b::sobol_next_sequence, Borrow::Exclusive>(b::SOBOL_NEXT_SEQUENCE_DOC)
        .method<&b::sobol_next_int32_sequence, Borrow::Exclusive>(b::SOBOL_NEXT_INT32_SEQUENCE_DOC)
        .method<&b::sobol_skip_to, Borrow::Exclusive>(b::SOBOL_SKIP_TO_DOC)
        .method<&b::sobol_last_sequence>(b::SOBOL_LAST_SEQUENCE_DOC)
        .method<&b::sobol_next_sequences, Borrow::Exclusive>(b::SOBOL_NEXT_SEQUENCES_DOC)
        .create();
}

// Registers the batch docstring without the end-of-period text, because the Halton documentation
// sets no period. The borrow rule is the same as for the Sobol class: drawing is exclusive,
// reading is not.
PyTypeObject* PyHaltonRsg::create_type() {
    namespace b = low_discrepancy_binding;
    return ClassBuilder<PyHaltonRsg>(b::HALTON_DOC)
        .init<&b::halton_new>()
        .method<&b::halton_dimension>(b::HALTON_DIMENSION_DOC)
        .method<&b::halton_next_sequence, Borrow::Exclusive>(b::HALTON_NEXT_SEQUENCE_DOC)
        .method<&b::halton_last_sequence>(b::HALTON_LAST_SEQUENCE_DOC)
        .method<&b::halton_next_sequences, Borrow::Exclusive>(b::NEXT_SEQUENCES_DOC)
        .create();
}

PyTypeObject* PyGaussianLowDiscrepancySequenceGenerator::create_type() {
    namespace b = low_discrepancy_binding;
    type_object<PySobolRsg>();  // the argument type exists before any call
    // The batch method takes the Sobol docstring, because each Gaussian draw uses up one Sobol
    // point and can therefore run past the end of the period too.
    return ClassBuilder<PyGaussianLowDiscrepancySequenceGenerator>(b::GAUSSIAN_LDS_DOC)
        .init<&b::gaussian_lds_new>()
        .method<&b::gaussian_lds_dimension>(b::GAUSSIAN_LDS_DIMENSION_DOC)
        .method<&b::gaussian_lds_next_sequence, Borrow::Exclusive>(b::GAUSSIAN_LDS_NEXT_SEQUENCE_DOC)
        .method<&b::gaussian_lds_last_sequence>(b::GAUSSIAN_LDS_LAST_SEQUENCE_DOC)
        .method<&b::gaussian_lds_next_sequences, Borrow::Exclusive>(b::SOBOL_NEXT_SEQUENCES_DOC)
        .create();
}

}  // namespace orvane::py
