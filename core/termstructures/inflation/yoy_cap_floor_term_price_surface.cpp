/*
 * Validates a grid of year-on-year cap and floor prices and supplies the date and strike
 * arithmetic that price surfaces share. The base factory checks the Settings objects, then the
 * grid, then merges the two strike lists, and only afterwards builds the object, so the
 * constructor can store its arguments unchecked. The surface defaults turn tenors into dates from
 * the current reference date and forward to the date-based queries. Quoted maturities are kept as
 * periods, so the range of valid dates moves along with the reference date.
 */
#include "core/termstructures/inflation/yoy_cap_floor_term_price_surface.hpp"

#include <utility>

#include "core/error.hpp"
#include "core/indexes/inflation_period.hpp"
#include "core/settings.hpp"
#include "support/assert.hpp"

namespace orvane {

namespace yoy_price_surface_detail {

// Cap strikes within this distance of the last floor strike are taken as
// quoting the same strike.
constexpr Real STRIKE_UNION_TOLERANCE = 1e-7;

// Strikes run down the rows and maturities across the columns. The size checks come first because
// the loops below index both matrices by the lengths of the strike and maturity lists.
void check_grid(const std::vector<Real>& cap_strikes, const std::vector<Real>& floor_strikes,
                const std::vector<Period>& maturities, const Matrix& cap_prices, const Matrix& floor_prices) {
    ORV_REQUIRE(floor_strikes.size() >= 2, "not enough floor strikes");
    ORV_REQUIRE(cap_strikes.size() >= 2, "not enough cap strikes");
    ORV_REQUIRE(maturities.size() >= 2, "not enough maturities");
    ORV_REQUIRE(floor_prices.rows() == floor_strikes.size(), "floor strikes vs floor price rows not equal");
    ORV_REQUIRE(cap_prices.rows() == cap_strikes.size(), "cap strikes vs cap price rows not equal");
    ORV_REQUIRE(floor_prices.columns() == maturities.size(), "maturities vs floor price columns not equal");
    ORV_REQUIRE(cap_prices.columns() == maturities.size(), "maturities vs cap price columns not equal");

    const Period zero(0, TimeUnit::Days);
    for (std::size_t j = 0; j < maturities.size(); ++j) {
        // an undecidable mixed-unit comparison counts as failure
        ORV_REQUIRE(maturities[j] > zero, "non-positive maturities");
        // Comparing neighbours is enough to prove the whole list strictly increasing, which
        // min_maturity and max_maturity rely on when they take its front and back. A repeated
        // maturity is refused.
        if (j > 0) ORV_REQUIRE(maturities[j] > maturities[j - 1], "non-increasing maturities");
        for (std::size_t i = 0; i < floor_strikes.size(); ++i) {
            const Real price = floor_prices(i, j);
            // A NaN price fails this test too, since any comparison with NaN is false.
            ORV_REQUIRE(price > 0.0, "non-positive floor price: {}", price);
            // A floor is worth at least as much at a higher strike, so prices may stay level or
            // rise down a column: 10, 10, 12 passes, while 10, 9 is refused.
            if (i > 0)
                ORV_REQUIRE(price >= floor_prices(i - 1, j),
                            "non-increasing floor prices: at maturity {} the floor at strike {} costs {}, less than {} "
                            "at strike {}",
                            maturities[j], floor_strikes[i], price, floor_prices(i - 1, j), floor_strikes[i - 1]);
        }
        for (std::size_t i = 0; i < cap_strikes.size(); ++i) {
            const Real price = cap_prices(i, j);
            ORV_REQUIRE(price > 0.0, "non-positive cap price: {}", price);
            // Caps go the other way, losing value as the strike rises: 12, 10, 10 passes, while
            // 10, 11 is refused.
            if (i > 0)
                ORV_REQUIRE(price <= cap_prices(i - 1, j),
                            "non-decreasing cap prices: at maturity {} the cap at strike {} costs {}, more than {} at "
                            "strike {}",
                            maturities[j], cap_strikes[i], price, cap_prices(i - 1, j), cap_strikes[i - 1]);
        }
    }
}

// Keeps every floor strike and appends the cap strikes lying above the last one. Floors at 0.01,
// 0.02, 0.03 with caps at 0.03, 0.04, 0.05 give five strikes, 0.01 to 0.05: the cap at 0.03 is not
// above 0.0300001 and is skipped. A cap strike of 0.025 would be left out as well, so the result
// does not list every quoted cap strike.
std::vector<Real> strike_union(const std::vector<Real>& cap_strikes, const std::vector<Real>& floor_strikes) {
    std::vector<Real> strikes(floor_strikes);
    const Real last_floor = floor_strikes.back();
    for (Real k : cap_strikes)
        if (k > last_floor + STRIKE_UNION_TOLERANCE) strikes.push_back(k);
    // With two floor strikes, the fewest check_grid allows, at least one cap strike must lie above
    // them to reach three.
    ORV_REQUIRE(strikes.size() >= 3, "overall not enough strikes");
    // Checks the floor strikes and the appended cap strikes in one pass, so equal or descending
    // neighbours in either part are refused.
    for (std::size_t i = 1; i < strikes.size(); ++i)
        ORV_REQUIRE(strikes[i] > strikes[i - 1], "cfStrikes not increasing");
    return strikes;
}

}  // namespace yoy_price_surface_detail

YoYCapFloorTermPriceSurfaceBase YoYCapFloorTermPriceSurfaceBase::make(
    std::uint32_t fixing_days, const Period& observation_lag, std::shared_ptr<const YoYInflationIndex> yoy_index,
    bool index_is_interpolated, Handle<YieldTermStructure> nominal_term_structure, DayCounter day_counter,
    Calendar calendar, BusinessDayConvention business_day_convention, std::vector<Real> cap_strikes,
    std::vector<Real> floor_strikes, std::vector<Period> maturities, Matrix cap_prices, Matrix floor_prices,
    std::shared_ptr<Settings> settings) {
    // Both asserts must precede the settings comparison, which dereferences the index and would
    // let two null pointers be compared.
    ORV_ASSERT(yoy_index != nullptr, "a year-on-year price surface needs an index");
    ORV_ASSERT(settings != nullptr, "a year-on-year price surface needs a Settings object");
    // The surface dates its quotes on `settings` and fits them through the
    // index: one Settings object, or the two would mix.
    ORV_REQUIRE(yoy_index->settings() == settings, "surface and index must share settings");
    ORV_REQUIRE(share_settings(followed_settings(nominal_term_structure), settings),
                "surface and nominal curve must share settings");
    yoy_price_surface_detail::check_grid(cap_strikes, floor_strikes, maturities, cap_prices, floor_prices);
    // Built while both strike vectors are still intact; they are moved into the object at the end.
    // It also follows check_grid, because strike_union calls back() on the floor strikes and needs
    // them non-empty.
    std::vector<Real> strikes = yoy_price_surface_detail::strike_union(cap_strikes, floor_strikes);
    // settings is passed here without std::move because the constructor call below still needs it.
    TermStructureBase term_structure =
        TermStructureBase::moving(0, std::move(calendar), std::move(day_counter), settings);
    return YoYCapFloorTermPriceSurfaceBase(std::move(term_structure), fixing_days, observation_lag,
                                           std::move(yoy_index), index_is_interpolated,
                                           std::move(nominal_term_structure), business_day_convention,
                                           std::move(cap_strikes), std::move(floor_strikes), std::move(maturities),
                                           std::move(cap_prices), std::move(floor_prices), std::move(strikes),
                                           std::move(settings));
}

// Performs no checks of its own: make has already established the matrix sizes, the orderings and
// the non-null pointers.
YoYCapFloorTermPriceSurfaceBase::YoYCapFloorTermPriceSurfaceBase(
    TermStructureBase term_structure, std::uint32_t fixing_days, const Period& observation_lag,
    std::shared_ptr<const YoYInflationIndex> yoy_index, bool index_is_interpolated,
    Handle<YieldTermStructure> nominal_term_structure, BusinessDayConvention business_day_convention,
    std::vector<Real> cap_strikes, std::vector<Real> floor_strikes, std::vector<Period> maturities,
    Matrix cap_prices, Matrix floor_prices, std::vector<Real> strikes, std::shared_ptr<Settings> settings)
    : cap_strikes_(std::move(cap_strikes)),
      floor_strikes_(std::move(floor_strikes)),
      maturities_(std::move(maturities)),
      cap_prices_(std::move(cap_prices)),
      floor_prices_(std::move(floor_prices)),
      strikes_(std::move(strikes)),
      term_structure_(std::move(term_structure)),
      observation_lag_(observation_lag),
      yoy_index_(std::move(yoy_index)),
      nominal_term_structure_(std::move(nominal_term_structure)),
      settings_(std::move(settings)),
      fixing_days_(fixing_days),
      index_is_interpolated_(index_is_interpolated),
      business_day_convention_(business_day_convention) {}

// ---- YoYCapFloorTermPriceSurface defaults -----------------------------------

Date YoYCapFloorTermPriceSurface::min_maturity() const {
    // The shortest quoted maturity counted from today's reference date: with a reference date of
    // 10 March 2025 and a first maturity of one year this is 10 March 2026. No calendar is
    // applied, so the result may fall on a holiday.
    return add_within_range(reference_date(), maturities().front());
}

Date YoYCapFloorTermPriceSurface::max_maturity() const {
    return add_within_range(reference_date(), maturities().back());
}

Date YoYCapFloorTermPriceSurface::yoy_option_date_from_tenor(const Period& tenor) const {
    // Uses the same arithmetic as min_maturity and max_maturity, so the first and last quoted
    // tenors land exactly on the limits that check_maturity accepts.
    return add_within_range(reference_date(), tenor);
}

bool YoYCapFloorTermPriceSurface::check_strike(Real strike) const {
    // Both ends are included, and a NaN strike is answered with false.
    return min_strike() <= strike && strike <= max_strike();
}

bool YoYCapFloorTermPriceSurface::check_maturity(Date date) const {
    // Both limits count as inside. They are recomputed on each call, so a date accepted today can
    // fall outside once the reference date has moved on.
    if (date < min_maturity()) return false;
    return date <= max_maturity();
}

Real YoYCapFloorTermPriceSurface::price_by_tenor(const Period& tenor, Real strike) const {
    // The tenor is resolved at the moment of the call, so the same tenor can mean another date
    // after the reference date changes. The other by-tenor queries behave the same way.
    return price(yoy_option_date_from_tenor(tenor), strike);
}

Real YoYCapFloorTermPriceSurface::cap_price_by_tenor(const Period& tenor, Real strike) const {
    return cap_price(yoy_option_date_from_tenor(tenor), strike);
}

Real YoYCapFloorTermPriceSurface::floor_price_by_tenor(const Period& tenor, Real strike) const {
    return floor_price(yoy_option_date_from_tenor(tenor), strike);
}

Real YoYCapFloorTermPriceSurface::atm_yoy_swap_rate_by_tenor(const Period& tenor, bool extrapolate) const {
    return atm_yoy_swap_rate(yoy_option_date_from_tenor(tenor), extrapolate);
}

Real YoYCapFloorTermPriceSurface::atm_yoy_rate_by_tenor(const Period& tenor, std::optional<Period> observation_lag,
                                                        bool extrapolate) const {
    // The lag is handed on as given, unset included, and is not taken off the option date here.
    return atm_yoy_rate(yoy_option_date_from_tenor(tenor), observation_lag, extrapolate);
}

}  // namespace orvane
