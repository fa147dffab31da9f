/*
 * Checks day counters through the DayCounter handle: the names their factories yield, when two
 * handles compare equal, and what a rule inherits when it supplies just a name and a year
 * fraction. The names matter beyond display, because equality rests on them and separately built
 * counters with one name count as the same. The last test wraps a local implementation in a shared
 * pointer, the way to reach the interface's defaults without a real convention in between.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/time/day_counter.hpp"
#include "core/time/daycounters/actual360.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "core/time/daycounters/actual_actual.hpp"
#include "core/time/daycounters/thirty360.hpp"
#include "support/format.hpp"

namespace orvane {
namespace {

TEST(DayCounter, NamesOfEveryConvention) {
    using T = Thirty360::Convention;
    using A = ActualActual::Convention;
    // Several conventions share a name, such as BondBasis with ISMA or Historical with Actual365,
    // and by the equality tested below those pairs are interchangeable. The last row casts the raw
    // value 200 to a convention and expects the AFB name instead of a failure.
    struct Case {
        DayCounter dc;
        const char* name;
    } cases[] = {
        {Actual360::make(), "Actual/360"},
        {Actual360::with_last_day(false), "Actual/360"},
        {Actual360::with_last_day(true), "Actual/360 (inc)"},
        {Actual365Fixed::make(), "Actual/365 (Fixed)"},
        {Thirty360::with_convention(T::USA), "30/360 (US)"},
        {Thirty360::with_convention(T::BondBasis), "30/360 (Bond Basis)"},
        {Thirty360::with_convention(T::European), "30E/360 (Eurobond Basis)"},
        {Thirty360::with_convention(T::EurobondBasis), "30E/360 (Eurobond Basis)"},
        {Thirty360::with_convention(T::Italian), "30/360 (Italian)"},
        {Thirty360::with_convention(T::German), "30E/360 (ISDA)"},
        {Thirty360::with_convention(T::ISMA), "30/360 (Bond Basis)"},
        {Thirty360::with_convention(T::ISDA), "30E/360 (ISDA)"},
        {Thirty360::with_convention(T::NASD), "30/360 (NASD)"},
        {ActualActual::with_convention(A::ISMA), "Actual/Actual (ISMA)"},
        {ActualActual::with_convention(A::Bond), "Actual/Actual (ISMA)"},
        {ActualActual::with_convention(A::ISDA), "Actual/Actual (ISDA)"},
        {ActualActual::with_convention(A::Historical), "Actual/Actual (ISDA)"},
        {ActualActual::with_convention(A::Actual365), "Actual/Actual (ISDA)"},
        {ActualActual::with_convention(A::AFB), "Actual/Actual (AFB)"},
        {ActualActual::with_convention(A::Euro), "Actual/Actual (AFB)"},
        {ActualActual::with_convention(static_cast<A>(200)), "Actual/Actual (AFB)"},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(c.dc.name(), c.name);
        EXPECT_EQ(to_display(c.dc), c.name);
    }
}

TEST(DayCounter, EqualityIsByName) {
    EXPECT_FALSE(Actual360::make() == Actual360::with_last_day(true));
    EXPECT_TRUE(Actual360::make() == Actual360::with_last_day(false));
    EXPECT_TRUE(Actual365Fixed::make() == Actual365Fixed::make());
    EXPECT_TRUE(Thirty360::with_convention(Thirty360::Convention::BondBasis) ==
                Thirty360::with_convention(Thirty360::Convention::ISMA));
    EXPECT_FALSE(Actual365Fixed::make() == ActualActual::with_convention(ActualActual::Convention::ISDA));
    // copies share their implementation
    const DayCounter a = Actual365Fixed::make();
    const DayCounter b = a;
    EXPECT_EQ(a.impl(), b.impl());
    EXPECT_TRUE(a == b);
}

// A rule that only the interface's defaults complete.
namespace day_counter_test {
// Counts half a unit per day and ignores the reference dates. It leaves day_count to the base
// class, which is the default under test.
class HalfDays final : public DayCounterImpl {
public:
    std::string name() const override { return "half"; }
    Real year_fraction(Date d1, Date d2, std::optional<Date>, std::optional<Date>) const override {
        return 0.5 * static_cast<Real>(d2 - d1);
    }
};
}  // namespace day_counter_test

TEST(DayCounter, DefaultDayCountIsTheSerialDifference) {
    const DayCounter dc(std::make_shared<const day_counter_test::HalfDays>());
    const Date d1(1, Month::January, 2024), d2(1, Month::March, 2024);
    // 2024 is a leap year, so the span is 31 days of January plus 29 of February, 60 in total.
    // Swapping the dates flips the sign instead of failing.
    EXPECT_EQ(dc.day_count(d1, d2), 60);
    EXPECT_EQ(dc.day_count(d2, d1), -60);
    // 0.5 * 60 is exactly 30 in floating point, so strict equality holds.
    EXPECT_EQ(dc.year_fraction(d1, d2), 30.0);
    EXPECT_EQ(dc.year_fraction_ref(d1, d2, d1, d2), 30.0);
}

}  // namespace
}  // namespace orvane
