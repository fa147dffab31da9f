/*
 * Gives Python two seasonal corrections for inflation curves, a general repeating one and a
 * twelve-month cumulative one derived from it. The general constructor fills one core object,
 * while the Kerkhof constructor fills two from the same factors: one for the correction itself and
 * one that keeps the inherited accessors working. Which of them is set also decides what
 * installed() gives a curve, since it prefers the Kerkhof part and falls back to the
 * multiplicative one. Factor reads step through dates and therefore run under the date guard,
 * while the plain accessors only convert stored values.
 */
#include "py/termstructures/seasonality.hpp"

#include <utility>
#include <vector>

#include "py/time/date.hpp"
#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

namespace seasonality_binding {

constexpr const char* MULTIPLICATIVE_DOC =
    R"(MultiplicativePriceSeasonality(seasonality_base_date, frequency, seasonality_factors)
--

Seasonal factors that multiply the price level, stepping at a frequency.

The factors are counted from the anchor date, one per period of the
frequency, and are given in whole years of periods (twelve per year for
Frequency.Monthly); they repeat as long as needed, so twelve monthly factors
recur every year and twenty-four every two years. Installed on a curve with
set_seasonality, the factor at a date is normalized against the factor at the
curve's base date, and only the date-form rate reads apply it.

Args:
    seasonality_base_date (Date): The anchor date of the first factor.
    frequency (Frequency): The stepping frequency, Semiannual, Quarterly or
        Monthly.
    seasonality_factors (Sequence[float]): The factors, a whole multiple of
        the frequency's periods per year.

Raises:
    OrvaneError: If the frequency is Annual, no factors are given, or their
        number is not a multiple of the periods per year.)";

// Worked case for a March anchor: with an April factor of 1.02 and a May factor of 1.05, a May
// date reads 1.02 * 1.05 = 1.071. With a February factor of 1.25 and a March factor of 1.6, a
// January date reads 1 / (1.25 * 1.6) = 0.5.
constexpr const char* KERKHOF_DOC = R"(KerkhofSeasonality(base_date, factors)
--

Monthly cumulative Kerkhof correction for zero inflation; YoY curves reject it.

Factor k belongs to calendar month k; the correction of a month is the
product of the factors from the month after the anchor's up to that month
(its reciprocal for months earlier in the year), whatever the year. It is a
subclass of MultiplicativePriceSeasonality, accepted wherever the base class
is, and inherits its accessors. Installed on a year-on-year curve, every
date-form read of that curve fails until the correction is cleared.

Args:
    base_date (Date): The anchor date; only its month counts.
    factors (Sequence[float]): Twelve monthly factors, January first.

Raises:
    OrvaneError: Unless exactly twelve factors are given.)";

constexpr const char* BASE_DATE_DOC = R"(seasonality_base_date($self)
--

Return the anchor date of the factors.

Returns:
    Date: The anchor date.)";

constexpr const char* FREQUENCY_DOC = R"(frequency($self)
--

Return the frequency the factors step at.

Returns:
    Frequency: Semiannual, Quarterly or Monthly.)";

constexpr const char* FACTORS_DOC = R"(seasonality_factors($self)
--

Return the factors in the order they were given.

Returns:
    list[float]: A new list of the factors.)";

// With twelve monthly factors anchored on 1 January 2020, 15 March 2021 lies 14 whole months on;
// 14 wraps to 2, so the third factor is read.
constexpr const char* FACTOR_DOC = R"(seasonality_factor($self, to)
--

Return the raw factor of the period covering a date, before normalization.

Whole periods are counted from the anchor date, forwards or backwards, and
wrapped around the factors, so a date one period before the anchor reads the
last factor.

Args:
    to (Date): The date read.

Returns:
    float: The factor.

Raises:
    OrvaneError: If the date is null.)";

constexpr const char* KERKHOF_FACTOR_DOC = R"(seasonality_factor($self, to)
--

Return the cumulative monthly factor from the anchor month to a date's month.

It is 1.0 in the anchor month, the product of the factors of the months after
the anchor's up to the date's month when that month is later in the year, and
the reciprocal of the product of the factors of the months after the date's
up to the anchor's when it is earlier; the year plays no part.

Args:
    to (Date): The date read.

Returns:
    float: The cumulative factor.

Raises:
    OrvaneError: If the date is null.)";

// The factors arrive as a C++ vector of their own, so changing the Python list afterwards does not
// reach the correction. The kerkhof pointer stays null here, which is what makes installed()
// return the multiplicative part.
PyMultiplicativePriceSeasonality multiplicative_new(Date seasonality_base_date, PyFrequency frequency,
                                                    std::vector<double> seasonality_factors) {
    PyMultiplicativePriceSeasonality out;
    out.multiplicative = MultiplicativePriceSeasonality::make(seasonality_base_date, frequency_to_inner(frequency),
                                                              std::move(seasonality_factors));
    return out;
}

PyKerkhofSeasonality kerkhof_new(Date base_date, std::vector<double> factors) {
    PyKerkhofSeasonality out;
    // This must come before the multiplicative part, because that call moves the factors away. It
    // also puts the stricter count check first: 24 factors would pass as two years of monthly
    // steps but are refused here.
    out.kerkhof = KerkhofSeasonality::make(base_date, factors);
    // The multiplicative part serves the inherited accessors only.
    out.multiplicative = MultiplicativePriceSeasonality::make(base_date, Frequency::Monthly, std::move(factors));
    return out;
}

PyDate seasonality_base_date(const PyMultiplicativePriceSeasonality& self) {
    return PyDate{self.multiplicative->seasonality_base_date()};
}
PyFrequency frequency(const PyMultiplicativePriceSeasonality& self) {
    return frequency_from_inner(self.multiplicative->frequency());
}
std::vector<double> seasonality_factors(const PyMultiplicativePriceSeasonality& self) {
    // The result is a fresh vector, so a caller that edits the returned list leaves the correction
    // as it was.
    const auto factors = self.multiplicative->seasonality_factors();
    return {factors.begin(), factors.end()};
}

// The date steps of the period count run under the shared date guard.
double seasonality_factor(const PyMultiplicativePriceSeasonality& self, Date to) {
    return guarded_date_call([&] { return self.multiplicative->seasonality_factor(to); });
}
// Reads the Kerkhof part directly, which is set because kerkhof_new fills it before returning.
double kerkhof_factor(const PyKerkhofSeasonality& self, Date to) {
    return guarded_date_call([&] { return self.kerkhof->seasonality_factor(to); });
}

}  // namespace seasonality_binding

PyTypeObject* PyMultiplicativePriceSeasonality::create_type() {
    namespace b = seasonality_binding;
    // subclassable() is needed because the Kerkhof class names this one as its bound_base.
    return ClassBuilder<PyMultiplicativePriceSeasonality>(b::MULTIPLICATIVE_DOC)
        .subclassable()
        .init<&b::multiplicative_new>()
        .method<&b::seasonality_base_date>(b::BASE_DATE_DOC)
        .method<&b::frequency>(b::FREQUENCY_DOC)
        .method<&b::seasonality_factors>(b::FACTORS_DOC)
        .method<&b::seasonality_factor>(b::FACTOR_DOC)
        .create();
}

PyTypeObject* PyKerkhofSeasonality::create_type() {
    namespace b = seasonality_binding;
    // Binds its own seasonality_factor over the inherited one; without it a Kerkhof object would
    // answer with the raw monthly factor of its multiplicative part instead of the cumulative one.
    // The other accessors are inherited and read that multiplicative part.
    return ClassBuilder<PyKerkhofSeasonality>(b::KERKHOF_DOC)
        .init<&b::kerkhof_new>()
        .method<&b::kerkhof_factor>(b::KERKHOF_FACTOR_DOC)
        .create();
}

}  // namespace orvane::py
