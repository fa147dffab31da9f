/*
 * Turns grids of year-on-year cap and floor prices into at-the-money swap rates, and those rates
 * into a bootstrapped inflation curve. Queries pass through calculate(), which fills two cells in
 * a fixed order: intersect() yields splines, nodes and the ATM curve, then fit_curve() reads that
 * result to quote yearly swap helpers. Price queries read the splines, swap-rate queries the ATM
 * curve, and atm_yoy_rate, yoy_ts and base_date the fitted curve. Times run from the surface's
 * reference date, so the date-based queries convert through time_from_reference before they touch
 * a spline.
 */
#include "core/termstructures/inflation/interpolated_yoy_cap_floor_term_price_surface.hpp"

#include <cmath>
#include <utility>

#include "core/error.hpp"
#include "core/indexes/inflation_period.hpp"
#include "core/math/solvers1d/brent.hpp"
#include "core/quotes/simple_quote.hpp"
#include "core/termstructures/inflation/inflation_term_structure.hpp"
#include "core/termstructures/inflation/piecewise_yoy_inflation_curve.hpp"
#include "core/termstructures/inflation/year_on_year_inflation_swap_helper.hpp"

namespace orvane {

namespace atm_search {

// Sentinels of the arbitrage bounds before any strike tightens them.
constexpr Real NO_LOWER_BOUND = -1e10;
constexpr Real NO_UPPER_BOUND = 1e10;
// Up to this maturity a missing cap/floor crossing is tolerated: short
// maturities are often quoted too thinly for the splines to meet.
constexpr Real SHORT_MATURITY = 5.01;
// The offsets tried from the highest floor strike when bracketing the crossing.
constexpr Real BRACKET_STEP = 0.005;
// Multiples of BRACKET_STEP, so the point one step back from a tried offset has already been
// tested and the sign change lies between the two. The search reaches two percentage points from
// the top floor strike.
constexpr Real BRACKET_OFFSETS[] = {0.005, 0.01, 0.015, 0.02};
// Accuracy of the solved strike, itself a rate: 1e-7 is a thousandth of a basis point.
constexpr Real INTERSECTION_ACCURACY = 1e-7;
constexpr std::size_t INTERSECTION_MAX_EVALUATIONS = 100;
// Largest absolute gap between a helper's implied rate and the ATM curve: 1e-5 is a tenth of a
// basis point.
constexpr Real REPRICE_TOLERANCE = 1e-5;

// Extrapolation has to be on: the crossing search steps past the highest floor strike and reads
// the cap spline at floor strikes, which the cap grid need not cover.
BicubicSpline price_spline(const std::vector<Real>& times, const std::vector<Real>& strikes, const Matrix& prices) {
    BicubicSpline spline(times, strikes, prices.to_rows());
    spline.set_extrapolation(true);
    return spline;
}

}  // namespace atm_search

// The constructor is public only because make_shared must reach it; the private Key keeps
// construction in this class's hands.
std::shared_ptr<InterpolatedYoYCapFloorTermPriceSurface> InterpolatedYoYCapFloorTermPriceSurface::make(
    std::uint32_t fixing_days, const Period& observation_lag, std::shared_ptr<const YoYInflationIndex> yoy_index,
    bool index_is_interpolated, Handle<YieldTermStructure> nominal_term_structure, DayCounter day_counter,
    Calendar calendar, BusinessDayConvention business_day_convention, std::vector<Real> cap_strikes,
    std::vector<Real> floor_strikes, std::vector<Period> maturities, Matrix cap_prices, Matrix floor_prices,
    std::shared_ptr<Settings> settings) {
    return std::make_shared<InterpolatedYoYCapFloorTermPriceSurface>(
        Key{}, YoYCapFloorTermPriceSurfaceBase::make(
                   fixing_days, observation_lag, std::move(yoy_index), index_is_interpolated,
                   std::move(nominal_term_structure), std::move(day_counter), std::move(calendar),
                   business_day_convention, std::move(cap_strikes), std::move(floor_strikes), std::move(maturities),
                   std::move(cap_prices), std::move(floor_prices), std::move(settings)));
}

// The cells sit behind pointers so that the const query methods can fill them.
InterpolatedYoYCapFloorTermPriceSurface::InterpolatedYoYCapFloorTermPriceSurface(Key,
                                                                                 YoYCapFloorTermPriceSurfaceBase base)
    : base_(std::move(base)),
      intersection_(std::make_unique<Cell<std::optional<Intersection>>>(std::nullopt)),
      fitted_(std::make_unique<Cell<std::shared_ptr<YoYInflationTermStructure>>>(nullptr)) {}

// ---- calculation -------------------------------------------------------------

void InterpolatedYoYCapFloorTermPriceSurface::calculate() const {
    // The borrow taken by the test ends with the condition, so borrow_mut meets no open borrow.
    // The result is built in a local first: if intersect() throws, the cell stays empty and can be
    // tried again.
    if (!intersection_->borrow()->has_value()) {
        Intersection computed = intersect();
        intersection_->borrow_mut()->emplace(std::move(computed));
    }
    if (fitted_->borrow()->get() != nullptr) return;
    std::shared_ptr<YoYInflationTermStructure> curve;
    {
        // the bootstrap never reaches this surface, so the shared borrow is safe to hold
        const auto intersection = intersection_->borrow();
        // The first star reaches the optional, the second its Intersection, which the step above
        // guarantees is present.
        curve = fit_curve(**intersection);
    }
    *fitted_->borrow_mut() = std::move(curve);
}

InterpolatedYoYCapFloorTermPriceSurface::Intersection InterpolatedYoYCapFloorTermPriceSurface::intersect() const {
    const std::vector<Period>& maturities = base_.maturities();
    const std::vector<Real>& cap_strikes = base_.cap_strikes();
    const std::vector<Real>& floor_strikes = base_.floor_strikes();
    const std::size_t count = maturities.size();

    const Date reference = reference_date();
    std::vector<Date> dates(count);
    std::vector<Real> times(count);
    for (std::size_t j = 0; j < count; ++j) {
        dates[j] = add_within_range(reference, maturities[j]);
        times[j] = time_from_reference(dates[j]);
    }
    // Both splines share the time axis but keep their own strike grids, so comparing them at one
    // strike may extrapolate either.
    BicubicSpline cap = atm_search::price_spline(times, cap_strikes, base_.cap_prices());
    BicubicSpline floor = atm_search::price_spline(times, floor_strikes, base_.floor_prices());
    const std::shared_ptr<YieldTermStructure> nominal = base_.nominal_term_structure().current_link();

    std::vector<Real> rates(count);
    for (std::size_t j = 0; j < count; ++j) {
        const Real t = times[j];
        // the annuity of a yearly swap to the maturity rounded to whole years, per basis point
        const Real n = std::round(t);
        // A maturity of 2.6 years rounds to 3: discounts of 0.97, 0.94 and 0.91 sum to 2.82, an
        // annuity of 28200. At 0.4 years n is 0, the loop does not run and the annuity is zero.
        Real annuity_sum = 0.0;
        for (Real k = 1.0; k <= n; k += 1.0) annuity_sum += nominal->discount(k, false);
        const Real annuity = 10000.0 * annuity_sum;

        // no-arbitrage bounds: a floor worth more than its intrinsic value, a cap likewise
        Real lower = atm_search::NO_LOWER_BOUND;
        // The swap rate cannot lie below k minus the floor price over the annuity, and the highest
        // such bound wins. With an annuity of 28200, a floor struck at 0.02 and priced 141 gives
        // 0.02 - 0.005 = 0.015.
        for (Real k : floor_strikes) {
            const Real bound = k - floor.value(t, k) / annuity;
            if (bound > lower) lower = bound;
        }
        Real upper = atm_search::NO_UPPER_BOUND;
        // The mirror image, keeping the lowest bound: a cap struck at 0.03 and priced 56.4 gives
        // 0.03 + 0.002 = 0.032.
        for (Real k : cap_strikes) {
            const Real bound = k + cap.value(t, k) / annuity;
            if (bound < upper) upper = bound;
        }

        // By put-call parity cap minus floor is the annuity times (swap rate - k), so the strike
        // where it vanishes is the ATM swap rate.
        auto difference = [&](Real k) { return cap.value(t, k) - floor.value(t, k); };
        const Real top_floor = floor_strikes.back();
        std::optional<std::pair<Real, Real>> bracket;
        // A floor dearer than the cap at its top strike puts the ATM rate below that strike, so
        // the search goes down; otherwise it goes up. With a top strike of 0.03, a floor still
        // dearer at 0.025 but cheaper at 0.02 gives the bracket [0.02, 0.025].
        if (floor.value(t, top_floor) > cap.value(t, top_floor)) {
            for (Real offset : atm_search::BRACKET_OFFSETS) {
                const Real k = top_floor - offset;
                if (floor.value(t, k) < cap.value(t, k)) {
                    bracket.emplace(k, k + atm_search::BRACKET_STEP);
                    break;
                }
            }
        } else {
            for (Real offset : atm_search::BRACKET_OFFSETS) {
                const Real k = top_floor + offset;
                if (floor.value(t, k) > cap.value(t, k)) {
                    bracket.emplace(k - atm_search::BRACKET_STEP, k);
                    break;
                }
            }
        }

        // Stays empty when no crossing was bracketed, or when the solved one is not above the
        // lower bound; if the maturity tolerates that, the fallback below supplies the rate.
        std::optional<Real> root;
        if (!bracket) {
            // Without an annuity (a maturity under half a year) the bounds are
            // only the sentinels, and a fallback rate next to them would bend
            // the whole ATM curve: refuse it as at long maturities.
            ORV_REQUIRE(t <= atm_search::SHORT_MATURITY && annuity != 0.0,
                        "cap/floor intersection finding failed at t = {}, error msg: no intersection found inside "
                        "the admissible range",
                        t);
        } else {
            const auto [low, high] = *bracket;
            Real solved;
            try {
                const Brent solver(atm_search::INTERSECTION_MAX_EVALUATIONS);
                solved = solver.solve_bracketed(difference, atm_search::INTERSECTION_ACCURACY, (low + high) / 2.0,
                                                low, high);
            } catch (const CoreError& e) {
                // Rethrown with the maturity time, which the solver's own message cannot know.
                ORV_FAIL("cap/floor intersection finding failed at t = {}, error msg: {}", t, e.message());
            }
            if (solved > lower) {
                root = solved;
            } else {
                // The limit sits just above five so that a five-year maturity still counts as
                // short: 1826 days over 365 is about 5.003.
                ORV_REQUIRE(t <= atm_search::SHORT_MATURITY,
                            "cap/floor intersection finding failed at t = {}, error msg: intersection value is below "
                            "the arbitrage free lower bound {}",
                            t, lower);
            }
        }
        // The fallback stays ten basis points above the lower bound if the upper bound leaves
        // room, else takes the midpoint. Bounds 0.015 and 0.032 give 0.016; 0.015 and 0.0154 give
        // 0.0152.
        if (root)
            rates[j] = *root;
        else if (lower + 0.001 <= upper)
            rates[j] = lower + 0.001;
        else
            rates[j] = (lower + upper) / 2.0;
    }

    // Extrapolation is enabled because fit_curve reads this curve at the reference date, time
    // zero. Callers that forbid it are checked in atm_rate_at_time instead.
    CubicInterpolation atm_curve = Cubic{}.interpolate(times, rates);
    atm_curve.set_allow_extrapolation(true);
    // Initialised by position: cap and floor share a type, as do times and rates, so swapping
    // either pair would still compile.
    return Intersection{std::move(cap),   std::move(floor), std::move(times),
                        std::move(dates), std::move(rates), std::move(atm_curve)};
}

std::shared_ptr<YoYInflationTermStructure> InterpolatedYoYCapFloorTermPriceSurface::fit_curve(
    const Intersection& intersection) const {
    const Handle<YieldTermStructure>& nominal_handle = base_.nominal_term_structure();
    // The helper maturities and the fitted curve start from the nominal curve's reference date,
    // whereas ATM rates are timed from the surface's own.
    const Date nominal_reference = nominal_handle.current_link()->reference_date();
    const Date reference = reference_date();
    const DayCounter day_counter = require_day_counter();
    const Calendar calendar = *base_.term_structure().calendar();
    const YoYInflationIndex& index = *base_.yoy_index();
    const Period& lag = base_.observation_lag();
    const CpiInterpolationType interpolation =
        base_.index_is_interpolated() ? CpiInterpolationType::Linear : CpiInterpolationType::Flat;

    const Real last_time = time_from_reference(add_within_range(reference, base_.maturities().back()));
    // Whole years only: a last maturity at 10.008 gives ten helpers.
    const auto years = static_cast<std::int64_t>(std::round(last_time));
    std::vector<std::shared_ptr<YoYInflationHelper>> helpers;
    // A negative count cast to size_t would become a huge reservation, hence the guard.
    helpers.reserve(years > 0 ? static_cast<std::size_t>(years) : 0);
    for (std::int64_t p = 1; p <= years; ++p) {
        const Date maturity = advance_within_range(nominal_reference, p, TimeUnit::Years);
        // Extrapolated because a yearly maturity may precede the first quoted one, as year 1 does
        // when quotes start at three years.
        const Real rate = atm_rate_at(intersection, maturity, true);
        helpers.push_back(YearOnYearInflationSwapHelper::make(
            Handle<Quote>(std::make_shared<SimpleQuote>(rate)), lag, maturity, calendar,
            base_.business_day_convention(), day_counter, index, interpolation, nominal_handle,
            Pillar::LastRelevantDate, Date(), base_.settings()));
    }

    // The first day of the publication period holding the lagged reference date: 15 June with a
    // three-month lag gives 15 March, and a monthly index then gives 1 March.
    const Date base_date =
        inflation_period(subtract_within_range(nominal_reference, lag), index.frequency()).first;
    // Becomes node 0 of the curve, which the bootstrap does not solve, so the value must be
    // supplied here.
    const Real base_rate = atm_rate_at(intersection, reference, true);
    auto curve = PiecewiseYoYInflationCurve<Linear>::make(nominal_reference, base_date, base_rate, index.frequency(),
                                                          day_counter, helpers);
    // Bootstraps now, so that an error ends this stage before calculate() stores the curve.
    curve->calculate();

    // Needs the finished bootstrap, since the helpers imply their quotes from the curve. Helper 0
    // is the one-year swap, and a NaN implied quote fails the comparison too.
    for (std::size_t i = 0; i < helpers.size(); ++i) {
        const Date maturity = advance_within_range(reference, static_cast<std::int64_t>(i) + 1, TimeUnit::Years);
        const Real atm = atm_rate_at(intersection, maturity, true);
        const Real implied = helpers[i]->implied_quote();
        ORV_REQUIRE(std::fabs(implied - atm) < atm_search::REPRICE_TOLERANCE,
                    "could not reprice helper {}, data {}, implied quote {}", i, atm, implied);
    }
    return curve;
}

Real InterpolatedYoYCapFloorTermPriceSurface::atm_rate_at(const Intersection& intersection, Date date,
                                                         bool extrapolate) const {
    return atm_rate_at_time(intersection, time_from_reference(date), extrapolate);
}

Real InterpolatedYoYCapFloorTermPriceSurface::atm_rate_at_time(const Intersection& intersection, Real t,
                                                              bool extrapolate) {
    // Both ends are admissible; a NaN time fails the check as well.
    if (!extrapolate) {
        const Real first = intersection.times.front();
        const Real last = intersection.times.back();
        ORV_REQUIRE(first <= t && t <= last,
                    "atm yoy swap rate time ({}) outside the curve range [{}, {}]: extrapolation not allowed", t,
                    first, last);
    }
    return intersection.atm_curve.value(t);
}

// ---- queries -------------------------------------------------------------------

Date InterpolatedYoYCapFloorTermPriceSurface::max_date() const {
    // Only CoreError is absorbed; other exceptions still reach the caller.
    try {
        calculate();
    } catch (const CoreError&) {
        // the date is answered whether or not the surface can be calculated
    }
    // Copies the pointer and drops the borrow before the curve is called; null means the fit did
    // not succeed.
    if (const auto curve = *fitted_->borrow()) return curve->max_date();
    try {
        return reference_date();
    } catch (const CoreError&) {
        return Date();
    }
}

std::pair<std::vector<Real>, std::vector<Real>> InterpolatedYoYCapFloorTermPriceSurface::atm_yoy_swap_time_rates()
    const {
    // Runs both stages, so a failed curve fit also fails this query, although the nodes come from
    // the first stage alone.
    calculate();
    const auto intersection = intersection_->borrow();
    return {(*intersection)->times, (*intersection)->rates};
}

std::pair<std::vector<Date>, std::vector<Real>> InterpolatedYoYCapFloorTermPriceSurface::atm_yoy_swap_date_rates()
    const {
    calculate();
    const auto intersection = intersection_->borrow();
    return {(*intersection)->dates, (*intersection)->rates};
}

// Reads the out-of-the-money side: with an ATM rate of 0.02, a strike of 0.03 uses the cap spline,
// while 0.01 and 0.02 itself use the floor spline.
Real InterpolatedYoYCapFloorTermPriceSurface::price(Date date, Real strike) const {
    calculate();
    const auto intersection = intersection_->borrow();
    const Real t = time_from_reference(date);
    const Real atm = atm_rate_at_time(**intersection, t, true);
    return strike > atm ? (*intersection)->cap_prices.value(t, strike)
                        : (*intersection)->floor_prices.value(t, strike);
}

Real InterpolatedYoYCapFloorTermPriceSurface::cap_price(Date date, Real strike) const {
    calculate();
    const Real t = time_from_reference(date);
    return (*intersection_->borrow())->cap_prices.value(t, strike);
}

Real InterpolatedYoYCapFloorTermPriceSurface::floor_price(Date date, Real strike) const {
    calculate();
    const Real t = time_from_reference(date);
    return (*intersection_->borrow())->floor_prices.value(t, strike);
}

Real InterpolatedYoYCapFloorTermPriceSurface::atm_yoy_swap_rate(Date date, bool extrapolate) const {
    calculate();
    return atm_rate_at(**intersection_->borrow(), date, extrapolate);
}

// Reads the fitted curve, not the ATM swap curve, after moving the date back by the given lag or
// else the surface's. A lagged date whose period starts before the curve's base date fails even
// with extrapolation.
Real InterpolatedYoYCapFloorTermPriceSurface::atm_yoy_rate(Date date, std::optional<Period> observation_lag,
                                                           bool extrapolate) const {
    calculate();
    const Date observed = subtract_within_range(date, observation_lag.value_or(base_.observation_lag()));
    return yoy_ts()->yoy_rate_date(observed, extrapolate);
}

// The result is not null: calculate() either fills the cell or throws.
std::shared_ptr<YoYInflationTermStructure> InterpolatedYoYCapFloorTermPriceSurface::yoy_ts() const {
    calculate();
    return *fitted_->borrow();
}

// The date is the one fit_curve chose, so asking for it may run both stages and raise their
// errors.
Date InterpolatedYoYCapFloorTermPriceSurface::base_date() const { return yoy_ts()->base_date(); }

}  // namespace orvane
