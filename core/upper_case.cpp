/*
 * Upper-cases UTF-8 text in one pass from left to right. ASCII bytes are handled directly; other
 * sequences are decoded to a code point, looked up by binary search in a sorted table and encoded
 * again. One code point can map to as many as three, so the result may be longer than the input.
 * Bytes that fail to decode are passed through.
 */
#include "core/upper_case.hpp"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace orvane {

namespace upper_case_detail {

// Only the first length entries of upper are read, so length must not exceed 3.
struct Mapping {
    char32_t code_point;
    std::uint8_t length;
    char32_t upper[3];
};

// Sorted by code point; generated from the Unicode Character Database.
constexpr Mapping MAPPINGS[] = {
#include "core/upper_case_table.inc"
};

// The binary search in find needs this order. Equal neighbours would pass the check, and find
// would return the first of them.
static_assert(std::is_sorted(std::begin(MAPPINGS), std::end(MAPPINGS),
                             [](const Mapping& a, const Mapping& b) { return a.code_point < b.code_point; }));

// Decodes one well-formed UTF-8 sequence at text[pos]; returns its length, or
// 0 when the bytes there are not well-formed (overlong forms, surrogates and
// values past U+10FFFF included).
std::size_t decode(std::string_view text, std::size_t pos, char32_t& cp) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[pos + i]); };
    const unsigned char b0 = byte(0);
    std::size_t length;
    char32_t min;
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    } else if ((b0 & 0xE0) == 0xC0) {
        length = 2;
        cp = b0 & 0x1F;
        min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        length = 3;
        cp = b0 & 0x0F;
        min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        length = 4;
        cp = b0 & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    // Tested before the loop so that byte(i) cannot read past the end of a truncated sequence.
    if (pos + length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: C3 A9 starts with cp 0x03 and ends with 0x03 << 6
        // | 0x29 = 0xE9.
        cp = (cp << 6) | (byte(i) & 0x3F);
    }
    // min catches overlong forms: C0 80 decodes to 0, below 0x80, and is refused.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return length;
}

void encode(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

const Mapping* find(char32_t cp) {
    const auto it = std::lower_bound(std::begin(MAPPINGS), std::end(MAPPINGS), cp,
                                     [](const Mapping& m, char32_t c) { return m.code_point < c; });
    return it != std::end(MAPPINGS) && it->code_point == cp ? it : nullptr;
}

}  // namespace upper_case_detail

std::string to_upper_case(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const char c = text[pos];
        if (static_cast<unsigned char>(c) < 0x80) {
            out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
            ++pos;
            continue;
        }
        char32_t cp = 0;
        const std::size_t length = upper_case_detail::decode(text, pos, cp);
        if (length == 0) {
            // Only one byte is passed over, since the next may start a valid character: in E2 41
            // the E2 is copied and the 41 is then read as "A".
            out += c;
            ++pos;
            continue;
        }
        if (const auto* m = upper_case_detail::find(cp)) {
            for (std::uint8_t i = 0; i < m->length; ++i) upper_case_detail::encode(out, m->upper[i]);
        } else {
            out.append(text.substr(pos, length));
        }
        pos += length;
    }
    return out;
}

}  // namespace orvane
