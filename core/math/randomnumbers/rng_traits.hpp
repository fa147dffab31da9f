// The static interfaces through which generic code draws random numbers.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>

#include "core/types.hpp"

namespace orvane {

// A scalar source of uniform deviates in (0, 1).
template <class R>
concept UniformRng = requires(R& rng) {
    { rng.next_real() } -> std::convertible_to<Real>;
};

// A source of fixed-dimension samples; the last draw and the dimension are
// readable without advancing.
template <class G>
concept SequenceGenerator = requires(G& generator, const G& const_generator) {
    typename G::sample_type;
    { generator.next_sequence() } -> std::convertible_to<const typename G::sample_type&>;
    { const_generator.last_sequence() } -> std::convertible_to<const typename G::sample_type&>;
    { const_generator.dimension() } -> std::convertible_to<std::size_t>;
};

// A Monte Carlo policy: builds the sequence generator for (dimension, seed).
template <class P>
concept McRngTraits = requires(std::size_t dimension, std::uint32_t seed) {
    typename P::rsg_type;
    { P::make_sequence_generator(dimension, seed) } -> std::same_as<typename P::rsg_type>;
};

}  // namespace orvane
