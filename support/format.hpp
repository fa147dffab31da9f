// Message formatting and the display forms every message shares.
//
// orvane::fmt("text {} more {}", a, b) fills each "{}" with the display form
// of the next argument. A type takes part by providing
//     void display(std::string& out, const T& value);
// in its own namespace (found by argument-dependent lookup) and, where a
// debugging form exists, display_debug(out, value), reached through
// orvane::debug(value). With no arguments the pattern is copied verbatim;
// with arguments "{{" and "}}" stand for literal braces.
#pragma once

#include <charconv>
#include <cmath>
#include <complex>
#include <concepts>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "support/fatal.hpp"

namespace orvane {

namespace format_detail {

// Shortest round-trip digits of a finite, nonzero |x| and the decimal exponent
// of the first digit: x = d.ddd * 10^exp10.
struct ShortestDigits {
    char digits[32];
    int count = 0;
    int exp10 = 0;
};

inline ShortestDigits shortest_digits(double magnitude) {
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof(buf), magnitude, std::chars_format::scientific);
    ShortestDigits sd;
    const char* p = buf;
    for (; p != res.ptr && *p != 'e'; ++p) {
        if (*p != '.') sd.digits[sd.count++] = *p;
    }
    int e = 0;
    std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), res.ptr, e);
    sd.exp10 = e;
    // to_chars never emits trailing zeros in shortest form except for a lone "0"
    return sd;
}

inline void append_positional(std::string& out, const ShortestDigits& sd) {
    const int point = sd.exp10 + 1;  // digits before the decimal point
    if (point <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-point), '0');
        out.append(sd.digits, static_cast<std::size_t>(sd.count));
    } else if (point >= sd.count) {
        out.append(sd.digits, static_cast<std::size_t>(sd.count));
        out.append(static_cast<std::size_t>(point - sd.count), '0');
    } else {
        out.append(sd.digits, static_cast<std::size_t>(point));
        out += '.';
        out.append(sd.digits + point, static_cast<std::size_t>(sd.count - point));
    }
}

// Below 1e-4 and from 1e16 a real is shown in exponent form where a short
// form is asked for: positional would pad it with zeros.
inline bool exponent_form(double magnitude) { return magnitude < 1e-4 || magnitude >= 1e16; }

// "d.ddde<exp10>", or "de<exp10>" for a single digit ("1.5e16", "1e-5").
inline void append_exponent(std::string& out, const ShortestDigits& sd) {
    out += sd.digits[0];
    if (sd.count > 1) {
        out += '.';
        out.append(sd.digits + 1, static_cast<std::size_t>(sd.count - 1));
    }
    out += 'e';
    char buf[8];
    auto res = std::to_chars(buf, buf + sizeof(buf), sd.exp10);
    out.append(buf, static_cast<std::size_t>(res.ptr - buf));
}

inline bool append_nonfinite(std::string& out, double x) {
    if (std::isnan(x)) {
        out += "NaN";
        return true;
    }
    if (std::isinf(x)) {
        out += x < 0 ? "-inf" : "inf";
        return true;
    }
    return false;
}

}  // namespace format_detail

// ---- display forms of the basic types --------------------------------------

inline void display(std::string& out, std::string_view s) { out.append(s); }
inline void display(std::string& out, const char* s) { out.append(s); }
inline void display(std::string& out, const std::string& s) { out.append(s); }
inline void display(std::string& out, char c) { out += c; }
inline void display(std::string& out, bool b) { out += b ? "true" : "false"; }

template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>)
void display(std::string& out, T value) {
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof(buf), value);
    out.append(buf, static_cast<std::size_t>(res.ptr - buf));
}

// Reals: the shortest digits that read back to the same double, always in
// positional notation (1 -> "1", 1e-7 -> "0.0000001", -0.0 -> "-0").
template <std::floating_point T>
void display(std::string& out, T value) {
    const double x = static_cast<double>(value);
    if (format_detail::append_nonfinite(out, x)) return;
    if (std::signbit(x)) out += '-';
    if (x == 0.0) {
        out += '0';
        return;
    }
    format_detail::append_positional(out, format_detail::shortest_digits(std::fabs(x)));
}

// Debug form of a real: shortest digits, ".0" kept on integral values,
// exponent form below 1e-4 and from 1e16 ("1e-5", "1.5e16").
inline void display_debug_real(std::string& out, double x) {
    if (format_detail::append_nonfinite(out, x)) return;
    if (std::signbit(x)) out += '-';
    if (x == 0.0) {
        out += "0.0";
        return;
    }
    const double magnitude = std::fabs(x);
    const auto sd = format_detail::shortest_digits(magnitude);
    if (format_detail::exponent_form(magnitude)) {
        format_detail::append_exponent(out, sd);
        return;
    }
    format_detail::append_positional(out, sd);
    if (sd.exp10 + 1 >= sd.count) out += ".0";
}

// Complex numbers: "710+0i", "-1-2.5i".
inline void display(std::string& out, const std::complex<double>& z) {
    display(out, z.real());
    if (std::signbit(z.imag())) {
        out += '-';
        display(out, -z.imag());
    } else {
        out += '+';
        display(out, z.imag());
    }
    out += 'i';
}

// ---- wrappers selecting another form of a value ----------------------------

// "{:.3e}": three decimals, exponent without '+' or padding ("5.000e-1", "0.000e0").
struct Sci3 {
    double value;
};
[[nodiscard]] inline Sci3 sci3(double x) { return Sci3{x}; }

inline void display(std::string& out, Sci3 v) {
    if (format_detail::append_nonfinite(out, v.value)) return;
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof(buf), v.value, std::chars_format::scientific, 3);
    const char* e = buf;
    while (e != res.ptr && *e != 'e') ++e;
    out.append(buf, static_cast<std::size_t>(e - buf));
    out += 'e';
    int exponent = 0;
    std::from_chars(e + 1 + (e[1] == '+' ? 1 : 0), res.ptr, exponent);
    display(out, exponent);
}

// A real in short form: as display() between 1e-4 and 1e16, in exponent form
// outside ("1e300", "-2.5e-7"), so a huge or tiny input does not fill a
// message with zeros.
struct Short {
    double value;
};
[[nodiscard]] inline Short short_form(double x) { return Short{x}; }

inline void display(std::string& out, Short v) {
    const double x = v.value;
    if (format_detail::append_nonfinite(out, x)) return;
    const double magnitude = std::fabs(x);
    if (x == 0.0 || !format_detail::exponent_form(magnitude)) {
        display(out, x);
        return;
    }
    if (std::signbit(x)) out += '-';
    format_detail::append_exponent(out, format_detail::shortest_digits(magnitude));
}

// A string in double quotes with quotes, backslashes and control characters escaped.
struct Quoted {
    std::string_view text;
};
[[nodiscard]] inline Quoted quote(std::string_view s) { return Quoted{s}; }

inline void display(std::string& out, Quoted q) {
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    for (std::size_t i = 0; i < q.text.size(); ++i) {
        const char ch = q.text[i];
        const auto c = static_cast<unsigned char>(ch);
        // U+0080..U+009F (C1 controls) are encoded as 0xC2 0x80..0x9F
        if (c == 0xC2 && i + 1 < q.text.size()) {
            const auto next = static_cast<unsigned char>(q.text[i + 1]);
            if (next >= 0x80 && next <= 0x9F) {
                out += "\\u{";
                out += hex[next >> 4];
                out += hex[next & 0xf];
                out += '}';
                ++i;
                continue;
            }
        }
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            case '\0': out += "\\0"; break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    out += "\\u{";
                    if (c >= 0x10) out += hex[c >> 4];
                    out += hex[c & 0xf];
                    out += '}';
                } else {
                    out += ch;
                }
        }
    }
    out += '"';
}

// A list of reals in debug form: "[1.0, 2.5]".
struct DebugReals {
    std::span<const double> values;
};
[[nodiscard]] inline DebugReals debug_reals(std::span<const double> v) { return DebugReals{v}; }

inline void display(std::string& out, DebugReals r) {
    out += '[';
    for (std::size_t i = 0; i < r.values.size(); ++i) {
        if (i != 0) out += ", ";
        display_debug_real(out, r.values[i]);
    }
    out += ']';
}

// The debugging form of a value whose type provides display_debug(out, value).
template <class T>
struct Debug {
    const T& value;
};
template <class T>
[[nodiscard]] Debug<T> debug(const T& v) {
    return Debug<T>{v};
}

template <class T>
void display(std::string& out, Debug<T> d) {
    display_debug(out, d.value);
}

// ---- the formatter ----------------------------------------------------------

namespace format_detail {

template <class T>
concept Displayable = requires(std::string& out, const T& v) { display(out, v); };

// Copies pattern text up to the next "{}" (unescaping "{{" and "}}"); returns
// the position after the placeholder, or npos when none is left.
inline std::size_t copy_until_placeholder(std::string& out, std::string_view pattern, std::size_t pos) {
    while (pos < pattern.size()) {
        const char c = pattern[pos];
        if (c == '{') {
            if (pos + 1 < pattern.size() && pattern[pos + 1] == '{') {
                out += '{';
                pos += 2;
                continue;
            }
            if (pos + 1 < pattern.size() && pattern[pos + 1] == '}') return pos + 2;
            fatal(std::string("malformed format pattern: ").append(pattern));
        }
        if (c == '}') {
            if (pos + 1 < pattern.size() && pattern[pos + 1] == '}') {
                out += '}';
                pos += 2;
                continue;
            }
            fatal(std::string("malformed format pattern: ").append(pattern));
        }
        out += c;
        ++pos;
    }
    return std::string_view::npos;
}

template <class T>
void format_one(std::string& out, std::string_view pattern, std::size_t& pos, const T& arg) {
    pos = copy_until_placeholder(out, pattern, pos);
    if (pos == std::string_view::npos)
        fatal(std::string("too many arguments for format pattern: ").append(pattern));
    display(out, arg);
}

}  // namespace format_detail

template <class... Args>
[[nodiscard]] std::string fmt(std::string_view pattern, const Args&... args) {
    std::string out;
    if constexpr (sizeof...(Args) == 0) {
        out.assign(pattern);
    } else {
        static_assert((format_detail::Displayable<Args> && ...), "argument has no display form");
        out.reserve(pattern.size() + 16 * sizeof...(Args));
        std::size_t pos = 0;
        (format_detail::format_one(out, pattern, pos, args), ...);
        if (format_detail::copy_until_placeholder(out, pattern, pos) != std::string_view::npos)
            fatal(std::string("too few arguments for format pattern: ").append(pattern));
    }
    return out;
}

// The display form of one value as a string.
template <class T>
[[nodiscard]] std::string to_display(const T& v) {
    std::string out;
    display(out, v);
    return out;
}

}  // namespace orvane
