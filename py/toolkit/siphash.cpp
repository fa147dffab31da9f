/*
 * Hashes a byte string to 64 bits by mixing it into four words, eight bytes at a time, then
 * folding them together. The result does not depend on the machine's byte order, and zero_key_hash
 * adapts it to Python's hash type.
 */
#include "py/toolkit/siphash.hpp"

#include <bit>

namespace orvane::py {

namespace siphash_detail {

struct State {
    std::uint64_t v0, v1, v2, v3;

    void round() noexcept {
        v0 += v1;
        v1 = std::rotl(v1, 13);
        v1 ^= v0;
        v0 = std::rotl(v0, 32);
        v2 += v3;
        v3 = std::rotl(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = std::rotl(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = std::rotl(v1, 17);
        v1 ^= v2;
        v2 = std::rotl(v2, 32);
    }
};

// Assembles bytes by shifting, lowest first: 01 02 gives 0x0201. n must be at most 8; missing high
// bytes stay zero.
std::uint64_t load_le(const unsigned char* p, std::size_t n) noexcept {
    std::uint64_t w = 0;
    for (std::size_t i = 0; i < n; ++i) w |= static_cast<std::uint64_t>(p[i]) << (8 * i);
    return w;
}

}  // namespace siphash_detail

std::uint64_t siphash13(const unsigned char* data, std::size_t size, std::uint64_t k0, std::uint64_t k1) noexcept {
    siphash_detail::State s{k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL, k0 ^ 0x6c7967656e657261ULL,
                            k1 ^ 0x7465646279746573ULL};
    const std::size_t whole = size / 8 * 8;
    for (std::size_t i = 0; i < whole; i += 8) {
        const std::uint64_t m = siphash_detail::load_le(data + i, 8);
        s.v3 ^= m;
        s.round();
        s.v0 ^= m;
    }
    // At most seven bytes remain, leaving the top byte free for the size modulo 256; size 10 puts
    // two bytes low and 0x0a on top.
    const std::uint64_t last = (static_cast<std::uint64_t>(size) << 56) | siphash_detail::load_le(data + whole, size - whole);
    s.v3 ^= last;
    s.round();
    s.v0 ^= last;
    s.v2 ^= 0xff;
    s.round();
    s.round();
    s.round();
    return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

Py_hash_t zero_key_hash(const unsigned char* data, std::size_t size) noexcept {
    const auto h = static_cast<Py_hash_t>(siphash13(data, size));
    // CPython reserves -1 from a hash slot to signal an error.
    return h == -1 ? -2 : h;
}

}  // namespace orvane::py
