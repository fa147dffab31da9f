#include "core/math/randomnumbers/sobol_rsg.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <span>
#include <utility>

#include "core/error.hpp"
#include "core/interrupt.hpp"
#include "core/math/randomnumbers/mersenne_twister_uniform_rng.hpp"
#include "core/math/randomnumbers/sobol_tables.hpp"

namespace orvane {

namespace {

// Degrees 1..8 in the order of the Sobol-Levitan family of sets, used for
// their dimensions 1..51.
constexpr std::uint32_t ALT_DEGREE_1[] = {0};
constexpr std::uint32_t ALT_DEGREE_2[] = {1};
constexpr std::uint32_t ALT_DEGREE_3[] = {1, 2};
constexpr std::uint32_t ALT_DEGREE_4[] = {1, 4};
constexpr std::uint32_t ALT_DEGREE_5[] = {2, 13, 7, 14, 11, 4};
constexpr std::uint32_t ALT_DEGREE_6[] = {1, 16, 13, 22, 19, 25};
constexpr std::uint32_t ALT_DEGREE_7[] = {1, 32, 4, 8, 7, 56, 14, 28, 19, 50, 21, 42, 31, 62, 37, 41, 55, 59};
constexpr std::uint32_t ALT_DEGREE_8[] = {14, 56, 21, 22, 38, 47, 49, 50, 52, 67, 70, 84, 97, 103, 115, 122};
constexpr std::array<std::span<const std::uint32_t>, 8> ALT_PRIMITIVE_POLYNOMIALS = {
    ALT_DEGREE_1, ALT_DEGREE_2, ALT_DEGREE_3, ALT_DEGREE_4, ALT_DEGREE_5, ALT_DEGREE_6, ALT_DEGREE_7, ALT_DEGREE_8,
};
// The alternative order covers dimensions 1 .. ALT_DIMENSIONS - 1.
constexpr std::size_t ALT_DIMENSIONS = 52;
// Tabulated dimensions (counting dimension 0) of the published Kuo2 file.
constexpr std::size_t KUO2_AVAILABLE = 3900;

// The Gray-code step from point counter - 1 to point `counter`, which uses
// x = counter + 1: G(x) and G(x - 1) differ in the bit of the lowest zero of
// counter. XORs that row into the point and scales it into out, in one pass.
inline void gray_step(std::uint32_t* point, const std::uint32_t* directions, std::uint32_t counter, std::size_t d,
                      Real* out) noexcept {
    const std::uint32_t* row = directions + static_cast<std::size_t>(std::countr_one(counter)) * d;
    for (std::size_t k = 0; k < d; ++k) {
        point[k] ^= row[k];
        out[k] = static_cast<Real>(point[k]) * 0x1p-32;
    }
}

bool uses_alternative_polynomials(DirectionIntegers set) {
    switch (set) {
        case DirectionIntegers::SobolLevitan:
        case DirectionIntegers::SobolLevitanLemieux:
        case DirectionIntegers::Kuo:
        case DirectionIntegers::Kuo2:
        case DirectionIntegers::Kuo3:
            return true;
        default:
            return false;
    }
}

const sobol_tables::DirectionNumberTable* table_of(DirectionIntegers set) {
    switch (set) {
        case DirectionIntegers::Jaeckel: return &sobol_tables::JAECKEL;
        case DirectionIntegers::SobolLevitan: return &sobol_tables::SOBOL_LEVITAN;
        case DirectionIntegers::SobolLevitanLemieux: return &sobol_tables::LEMIEUX;
        case DirectionIntegers::JoeKuoD6: return &sobol_tables::JOE_KUO_D6;
        case DirectionIntegers::Kuo: return &sobol_tables::KUO;
        case DirectionIntegers::Kuo2: return &sobol_tables::KUO2;
        case DirectionIntegers::Kuo3: return &sobol_tables::KUO3;
        default: return nullptr;  // Unit, and the sets that are not shipped
    }
}

}  // namespace

SobolRsg::SobolRsg(std::size_t dimension, std::uint32_t seed, DirectionIntegers direction_integers,
                   bool use_gray_code)
    : dimensionality_(dimension), use_gray_code_(use_gray_code) {
    ORV_REQUIRE(dimension > 0, "dimensionality must be greater than 0");
    ORV_REQUIRE(dimension <= MAX_DIMENSION,
                "dimensionality {} exceeds the number of available primitive polynomials modulo two ({})", dimension,
                MAX_DIMENSION);
    // The published tables of these sets differ from the ones this generator
    // is specified with; refusing beats drawing from a different sequence.
    ORV_REQUIRE(direction_integers != DirectionIntegers::JoeKuoD5,
                "Sobol direction integers JoeKuoD5 are not available");
    ORV_REQUIRE(direction_integers != DirectionIntegers::JoeKuoD7,
                "Sobol direction integers JoeKuoD7 are not available");
    ORV_REQUIRE(direction_integers != DirectionIntegers::Kuo2 || dimension <= KUO2_AVAILABLE,
                "Sobol direction integers Kuo2 are available only up to dimension {}", KUO2_AVAILABLE);

    // A polynomial and its degree for every dimension k >= 1; the standard
    // table continues from the degree and index the alternative one reached.
    std::vector<std::uint32_t> polynomial(dimension, 0);
    std::vector<std::uint32_t> degree(dimension, 0);
    {
        std::size_t current_degree = 1;
        std::size_t index = 0;
        const bool alternative = uses_alternative_polynomials(direction_integers);
        for (std::size_t k = 1; k < dimension; ++k) {
            const bool alt = alternative && k < ALT_DIMENSIONS;
            auto slice_of = [alt](std::size_t d) {
                return alt ? ALT_PRIMITIVE_POLYNOMIALS[d - 1] : sobol_tables::PRIMITIVE_POLYNOMIALS[d - 1];
            };
            std::span<const std::uint32_t> slice = slice_of(current_degree);
            while (index >= slice.size()) {
                ++current_degree;
                index = 0;
                slice = slice_of(current_degree);
            }
            polynomial[k] = slice[index];
            degree[k] = static_cast<std::uint32_t>(current_degree);
            ++index;
        }
    }

    std::vector<std::uint32_t> directions(BITS * dimension, 0);
    auto v = [&directions, dimension](std::size_t j, std::size_t k) -> std::uint32_t& {
        return directions[j * dimension + k];
    };
    for (std::size_t j = 0; j < BITS; ++j) v(j, 0) = std::uint32_t{1} << (31 - j);

    // Initial direction numbers of the tabulated dimensions.
    std::size_t tabulated = dimension;
    if (direction_integers == DirectionIntegers::Unit) {
        for (std::size_t k = 1; k < dimension; ++k)
            for (std::uint32_t l = 1; l <= degree[k]; ++l) v(l - 1, k) = std::uint32_t{1} << (32 - l);
    } else {
        const sobol_tables::DirectionNumberTable& table = *table_of(direction_integers);
        tabulated = std::min(table.offsets.size(), dimension);
        for (std::size_t k = 1; k < tabulated; ++k) {
            const std::size_t begin = table.offsets[k - 1];
            ORV_REQUIRE(table.offsets[k] <= table.numbers.size() && begin + degree[k] <= table.numbers.size(),
                        "initializer table offsets exceed the table data length");
            for (std::size_t j = 0; j < degree[k]; ++j) v(j, k) = table.numbers[begin + j] << (31 - j);
        }
    }

    // Random odd initial numbers m_l < 2^l for the dimensions beyond the table.
    if (tabulated < dimension) {
        MersenneTwisterUniformRng uniform = MersenneTwisterUniformRng::from_literal_seed(seed);
        for (std::size_t k = tabulated; k < dimension; ++k) {
            for (std::uint32_t l = 1; l <= degree[k]; ++l) {
                std::uint32_t h;
                do {
                    h = static_cast<std::uint32_t>(uniform.next_real() * static_cast<Real>(std::uint64_t{1} << l));
                } while ((h & 1u) == 0);
                v(l - 1, k) = h << (32 - l);
            }
        }
    }

    // The recurrence of the polynomial fills the remaining direction numbers.
    for (std::size_t k = 1; k < dimension; ++k) {
        const std::uint32_t g = degree[k];
        for (std::size_t l = g; l < BITS; ++l) {
            std::uint32_t n = v(l - g, k) >> g;
            for (std::uint32_t j = 1; j < g; ++j)
                if ((polynomial[k] >> (g - j - 1)) & 1u) n ^= v(l - j, k);
            v(l, k) = n ^ v(l - g, k);
        }
    }

    sequence_.assign(dimension, 0.0);
    if (use_gray_code_) {
        integer_sequence_.assign(directions.begin(), directions.begin() + static_cast<std::ptrdiff_t>(dimension));
        held_ = PointHeld::Current;
    } else {
        integer_sequence_.assign(dimension, 0);
        held_ = PointHeld::Zeros;
    }
    direction_integers_ = std::make_shared<const std::vector<std::uint32_t>>(std::move(directions));
}

void SobolRsg::xor_row(std::size_t j) noexcept {
    const std::uint32_t* row = direction_integers_->data() + j * dimensionality_;
    std::uint32_t* out = integer_sequence_.data();
    for (std::size_t k = 0; k < dimensionality_; ++k) out[k] ^= row[k];
}

void SobolRsg::set_point(std::uint32_t n) noexcept {
    const std::uint32_t x = n + 1;
    std::uint32_t bits = use_gray_code_ ? (x ^ (x >> 1)) : x;
    std::fill(integer_sequence_.begin(), integer_sequence_.end(), 0u);
    while (bits != 0) {
        xor_row(static_cast<std::size_t>(std::countr_zero(bits)));
        bits &= bits - 1;
    }
}

const std::vector<std::uint32_t>& SobolRsg::next_int32_sequence() {
    if (use_gray_code_) {
        if (first_draw_) {
            first_draw_ = false;
            return integer_sequence_;
        }
        // Point 2^32 - 1 would need x = 2^32, beyond the 32-bit counter.
        ORV_REQUIRE(sequence_counter_ != 0xFFFFFFFEu, "period exceeded");
        ++sequence_counter_;
        // Point c uses x = c + 1: G(c + 1) and G(c) differ in the bit of the
        // lowest zero of c.
        xor_row(static_cast<std::size_t>(std::countr_one(sequence_counter_)));
        return integer_sequence_;
    }
    skip_to(sequence_counter_);
    if (first_draw_) {
        first_draw_ = false;
    } else {
        ++sequence_counter_;
        held_ = PointHeld::Previous;
    }
    return integer_sequence_;
}

const std::vector<Real>& SobolRsg::next_sequence() {
    const std::vector<std::uint32_t>& v = next_int32_sequence();
    for (std::size_t k = 0; k < dimensionality_; ++k) sequence_[k] = static_cast<Real>(v[k]) * 0x1p-32;
    return sequence_;
}

void SobolRsg::next_gray_row(Real* out) {
    ORV_REQUIRE(sequence_counter_ != 0xFFFFFFFEu, "period exceeded");
    ++sequence_counter_;
    gray_step(integer_sequence_.data(), direction_integers_->data(), sequence_counter_, dimensionality_, out);
}

void SobolRsg::next_row(Real* out) {
    if (use_gray_code_ && !first_draw_) {
        next_gray_row(out);
        return;
    }
    const std::vector<std::uint32_t>& v = next_int32_sequence();
    for (std::size_t k = 0; k < dimensionality_; ++k) out[k] = static_cast<Real>(v[k]) * 0x1p-32;
}

void SobolRsg::restore(Position position) noexcept {
    sequence_counter_ = position.counter;
    first_draw_ = position.first_draw;
    held_ = position.held;
    switch (held_) {
        case PointHeld::Zeros: std::fill(integer_sequence_.begin(), integer_sequence_.end(), 0u); break;
        case PointHeld::Current: set_point(sequence_counter_); break;
        case PointHeld::Previous: set_point(sequence_counter_ - 1); break;  // a counter advanced is at least 1
    }
}

void SobolRsg::next_sequences(Real* out, std::size_t count) {
    if (count == 0) return;
    const std::size_t d = dimensionality_;
    // No copy of the point: restore() recomputes it. The real point is
    // written only at the end.
    const Position start = position();
    std::size_t i = 0;
    WorkInterruptPoller poller(DRAWS_PER_POLL);
    try {
        // the first draw and the plain counter take the general path
        for (; i < count && (first_draw_ || !use_gray_code_); ++i, out += d) {
            poller.add(d);
            next_row(out);
        }
        // next_gray_row with the pointers held: short rows feel every load
        std::uint32_t* point = integer_sequence_.data();
        const std::uint32_t* directions = direction_integers_->data();
        for (; i < count; ++i, out += d) {
            poller.add(d);
            ORV_REQUIRE(sequence_counter_ != 0xFFFFFFFEu, "period exceeded");
            ++sequence_counter_;
            gray_step(point, directions, sequence_counter_, d, out);
        }
    } catch (...) {
        restore(start);
        throw;
    }
    std::copy(out - d, out, sequence_.begin());
}

const std::vector<std::uint32_t>& SobolRsg::skip_to(std::uint32_t n) {
    ORV_REQUIRE(n != 0xFFFFFFFFu, "skip exceeds the Sobol sequence period");
    set_point(n);
    sequence_counter_ = n;
    held_ = PointHeld::Current;
    return integer_sequence_;
}

}  // namespace orvane
