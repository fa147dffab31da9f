// The Sobol generator's static tables: the primitive polynomials over GF(2)
// and the initial direction numbers of the tabulated direction-integer sets.
// The data live in the generated sobol_tables.cpp (tools/gen_sobol_tables.py).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace orvane::sobol_tables {

inline constexpr std::size_t MAX_POLYNOMIAL_DEGREE = 18;
// All primitive polynomials of degree 1 to 18.
inline constexpr std::size_t PRIMITIVE_POLYNOMIAL_COUNT = 21200;

// PRIMITIVE_POLYNOMIALS[d - 1]: every primitive polynomial of degree d in
// ascending order of its encoding (bits d-2..0 hold the coefficients of
// x^(d-1)..x^1; the leading and constant terms are implicit).
extern const std::array<std::span<const std::uint32_t>, MAX_POLYNOMIAL_DEGREE> PRIMITIVE_POLYNOMIALS;

// One set of initial direction numbers m_1 .. m_degree for dimensions 1, 2, ...
// offsets.size() is the number of tabulated dimensions counting dimension 0;
// offsets[0] = 0 and dimension i owns numbers[offsets[i-1] .. offsets[i]-1].
struct DirectionNumberTable {
    std::span<const std::uint32_t> numbers;
    std::span<const std::uint32_t> offsets;
};

extern const DirectionNumberTable JAECKEL;
extern const DirectionNumberTable SOBOL_LEVITAN;
extern const DirectionNumberTable LEMIEUX;
extern const DirectionNumberTable JOE_KUO_D6;
extern const DirectionNumberTable KUO;
// The published table ends at dimension 3899 (3900 counting dimension 0).
extern const DirectionNumberTable KUO2;
extern const DirectionNumberTable KUO3;

}  // namespace orvane::sobol_tables
