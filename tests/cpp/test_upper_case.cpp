#include <gtest/gtest.h>

#include <string>

#include "core/upper_case.hpp"

namespace orvane {
namespace {

// Expected values are Python's str.upper() of the same text.
TEST(UpperCase, FullUnicodeMappingIndependentOfLocale) {
    struct Case {
        const char* text;
        const char* upper;
    } cases[] = {
        {"", ""},
        {"euribor6m", "EURIBOR6M"},
        {"Euribor6M", "EURIBOR6M"},
        {"usd-libor 3m_x", "USD-LIBOR 3M_X"},
        {"stra\xc3\x9f" "e", "STRASSE"},                          // sharp s expands
        {"\xef\xac\x81x", "FIX"},                                 // fi ligature
        {"\xc7\x86", "\xc7\x84"},                                 // dz digraph
        {"\xce\x90", "\xce\x99\xcc\x88\xcc\x81"},                 // one to three code points
        {"\xc4\xb1i", "II"},                                      // dotless i; i is never dotted I
        {"\xc3\xbf", "\xc5\xb8"},                                 // y diaeresis leaves Latin-1
        {"\xf0\x90\x90\xa8", "\xf0\x90\x90\x80"},                 // four-byte sequence
        {"\xc5\x89", "\xca\xbcN"},
        {"\xe1\xbe\xb3", "\xce\x91\xce\x99"},
        {"\xe2\x82\xac" "1", "\xe2\x82\xac" "1"},                 // no case: unchanged
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(to_upper_case(c.text), c.upper);
    }
}

TEST(UpperCase, MalformedBytesAreCopiedUnchanged) {
    struct Case {
        std::string text;
        std::string upper;
    } cases[] = {
        {"a\xff" "b", "A\xff" "B"},
        {"a\xc3", "A\xc3"},                          // truncated sequence
        {"\xc3" "a", "\xc3" "A"},                    // lead byte without continuation
        {"\xc0\xa1", "\xc0\xa1"},                    // overlong form
        {"\xed\xa0\x80x", "\xed\xa0\x80X"},          // encoded surrogate
        {"\xf4\x90\x80\x80", "\xf4\x90\x80\x80"},    // past U+10FFFF
        {std::string("a\0b", 3), std::string("A\0B", 3)},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(to_upper_case(c.text), c.upper);
    }
}

}  // namespace
}  // namespace orvane
