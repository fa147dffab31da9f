// Period: a signed count of one TimeUnit ("6M", "-3D").
//
// Periods of different units compare through a three-valued `less`: one month
// against 30 days cannot be decided, so ordering is partial and such periods
// are unequal. Mixed-unit comparison, normalisation and frequency computation
// refuse units finer than days (FatalError).
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>

#include "core/time/frequency.hpp"
#include "core/time/time_unit.hpp"

namespace orvane {

class Period {
public:
    // 0 days.
    constexpr Period() noexcept = default;
    constexpr Period(std::int32_t length, TimeUnit unit) noexcept : length_(length), unit_(unit) {}
    // The period of one event of the frequency (Semiannual -> 6M, Once -> 0Y,
    // NoFrequency -> 0D); CoreError for OtherFrequency.
    explicit Period(Frequency f);

    [[nodiscard]] constexpr std::int32_t length() const noexcept { return length_; }
    [[nodiscard]] constexpr TimeUnit unit() const noexcept { return unit_; }

    // The frequency that recurs every period, ignoring its sign.
    [[nodiscard]] Frequency frequency() const;
    // Canonical form: 0 length -> 0D, 14D -> 2W, 24M -> 2Y; others unchanged.
    [[nodiscard]] Period normalized() const;

private:
    std::int32_t length_ = 0;
    TimeUnit unit_ = TimeUnit::Days;
};

// Strict order of two periods: true, false, or nullopt when undecidable
// (1 month against 30 days).
[[nodiscard]] std::optional<bool> less(const Period& p1, const Period& p2);

// Equal when neither is less than the other (an undecidable pair is unequal).
[[nodiscard]] bool operator==(const Period& p1, const Period& p2);
// unordered when the comparison cannot be decided.
[[nodiscard]] std::partial_ordering operator<=>(const Period& p1, const Period& p2);

// Period arithmetic: equal units combine their counts; days and weeks combine
// in days, months and years in months; a zero-length operand yields the other
// (negated for subtraction). Any other mix, or a count leaving 32 bits, fails
// with "impossible addition between {} and {}".
[[nodiscard]] Period operator+(const Period& p1, const Period& p2);
[[nodiscard]] Period operator-(const Period& p1, const Period& p2);

// The length followed by the unit's suffix: "6M", "-3D".
void display(std::string& out, const Period& p);

}  // namespace orvane
