/*
 * Turns a cap/floor price surface into one bootstrapped volatility curve per strike. For each
 * strike it solves a single volatility that matches the shortest quote, uses it to set the base
 * volatility, and then bootstraps a piecewise curve through helpers for all maturities. Trial
 * curves, helpers and engine communicate through one relinkable volatility handle, so the engine
 * passed in must read that same handle. Results are gathered locally and stored at the end, and
 * the query methods work from that stored state.
 */
#include "core/termstructures/volatility/inflation/yoy_optionlet_stripper.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "core/error.hpp"
#include "core/indexes/currency.hpp"
#include "core/indexes/inflation/yy_generic_cpi.hpp"
#include "core/indexes/inflation_period.hpp"
#include "core/instruments/make_yoy_inflation_cap_floor.hpp"
#include "core/instruments/yoy_inflation_cap_floor.hpp"
#include "core/math/solvers1d/brent.hpp"
#include "core/math/valuation_failure.hpp"
#include "core/quotes/simple_quote.hpp"
#include "core/termstructures/inflation/inflation_term_structure.hpp"
#include "core/termstructures/volatility/inflation/constant_yoy_optionlet_volatility.hpp"
#include "core/termstructures/volatility/inflation/interpolated_yoy_optionlet_volatility_curve.hpp"
#include "core/termstructures/volatility/inflation/yoy_optionlet_helper.hpp"
#include "core/time/calendars/target.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "support/format.hpp"

namespace orvane {

namespace {

// The solved instrument and the helpers both use this nominal, while surface prices are compared
// with theirs unscaled. The surface must therefore quote amounts on the same nominal.
constexpr Real STRIP_NOMINAL = 10000.0;
// The bounds of the surfaces the stripping builds: wide enough for any quote.
constexpr Real STRIP_MIN_STRIKE = -1.0;
constexpr Real STRIP_MAX_STRIKE = 3.0;

// The first-maturity volatility is searched in this bracket only: a quote
// above the price at the upper end is refused, though a higher volatility
// might match it.
constexpr Real FIRST_VOLATILITY_MIN = 1e-5;
constexpr Real FIRST_VOLATILITY_MAX = 0.08;

// The refusal of a first-volatility search at `strike`, led by where the
// quote lies against the prices at the bracket's ends; `price_at` prices the
// first-maturity instrument at a volatility (NaN where it cannot).
template <class PriceAt>
CoreError first_volatility_refusal(const std::string& cause, const Period& maturity, CapFloorType type, Real strike,
                                   Real quote, PriceAt&& price_at) {
    // Reprices at the upper end first and at the lower end only if that does not explain the
    // failure, so a refusal costs up to two more valuations, each of which relinks the volatility
    // handle.
    const char* instrument = type == CapFloorType::Cap ? "cap" : "floor";
    const std::string core = fmt("failed to find solution here because: {}", cause);
    const Real at_max = price_at(FIRST_VOLATILITY_MAX);
    // A NaN price makes this comparison false, as it does the one for the lower end, so an end
    // that cannot be valued is not reported as a bound and the general message below is used.
    if (quote > at_max)
        return ORV_ERROR("the {} {} at strike {} is quoted {}, above its price {} at volatility {}, where the search "
                         "for the first volatility stops: {}",
                         maturity, instrument, strike, quote, at_max, FIRST_VOLATILITY_MAX, core);
    const Real at_min = price_at(FIRST_VOLATILITY_MIN);
    if (quote < at_min)
        return ORV_ERROR("the {} {} at strike {} is quoted {}, below its price {} at volatility {}, where the search "
                         "for the first volatility starts: {}",
                         maturity, instrument, strike, quote, at_min, FIRST_VOLATILITY_MIN, core);
    return ORV_ERROR("the {} {} at strike {} (quoted {}): {}", maturity, instrument, strike, quote, core);
}

// Whole years, rounded half up, in `t` years.
std::int32_t rounded_years(Real t) { return static_cast<std::int32_t>(std::floor(t + 0.5)); }

}  // namespace

InterpolatedYoYOptionletStripper::InterpolatedYoYOptionletStripper(
    RelinkableHandle<YoYOptionletVolatilitySurface> volatility)
    : volatility_(std::move(volatility)) {}

std::shared_ptr<InterpolatedYoYOptionletStripper> InterpolatedYoYOptionletStripper::make(
    RelinkableHandle<YoYOptionletVolatilitySurface> volatility) {
    return std::make_shared<InterpolatedYoYOptionletStripper>(std::move(volatility));
}

// The reference stays valid only until the next successful initialize, which replaces the stored
// state.
const InterpolatedYoYOptionletStripper::State& InterpolatedYoYOptionletStripper::state() const {
    ORV_REQUIRE(state_.has_value(), "stripper not initialized: no price surface set");
    return *state_;
}

// Steps 1 to 4 read what is common to all strikes, and step 5 runs once per strike. The volatility
// handle is relinked along the way and is not restored on failure; only the stored state is left
// as it was.
void InterpolatedYoYOptionletStripper::initialize(const std::shared_ptr<const YoYCapFloorTermPriceSurface>& surface,
                                                  const std::shared_ptr<PricingEngine>& engine, Real slope) {
    const YoYCapFloorTermPriceSurface& s = *surface;
    // 1. What the price surface fixes.
    const Period lag = s.observation_lag();
    const Frequency frequency = s.frequency();
    const bool index_is_interpolated = s.index_is_interpolated();
    const std::uint32_t fixing_days = s.fixing_days();
    const std::optional<Calendar> maybe_calendar = s.calendar();
    ORV_REQUIRE(maybe_calendar.has_value(), "price surface has no calendar");
    const Calendar& calendar = *maybe_calendar;
    const BusinessDayConvention convention = s.business_day_convention();
    const DayCounter day_counter = s.require_day_counter();
    const std::shared_ptr<Settings> settings = s.base().settings();
    const Date reference = s.reference_date();
    const std::vector<Real>& floor_strikes = s.floor_strikes();
    ORV_REQUIRE(!floor_strikes.empty(), "price surface has no floor strikes");
    // Decides between floors and caps in step 5a. The strike equal to this maximum still uses
    // floors, because the test there is strict.
    const Real highest_floor_strike = *std::max_element(floor_strikes.begin(), floor_strikes.end());
    const std::vector<Real>& strikes = s.strikes();
    ORV_REQUIRE(!strikes.empty(), "price surface has no strikes");
    const std::vector<Period>& maturities = s.maturities();
    ORV_REQUIRE(!maturities.empty(), "price surface has no maturities");
    const Period first_maturity = maturities.front();
    const RelinkableHandle<YoYInflationTermStructure> yoy_curve(s.yoy_ts());

    // 2. The index the stripping instruments fix on.
    const auto index = YoYInflationIndex::with_term_structure(
        YyGenericCpi::make(frequency, false, lag, Currency(), settings), yoy_curve);

    // 3. The length of the first-maturity instrument.
    const std::int32_t first_years = rounded_years(s.time_from_reference(s.min_maturity()));
    // Rounding half up means a first maturity at 0.4 years gives floor(0.9) = 0 and is refused,
    // while 0.5 gives 1 and passes.
    ORV_REQUIRE(first_years > 0, "first maturity in price surface not > 0: {}", first_years);

    // 4. The two nodes of the first-maturity curve.
    const Date base = s.base_date();
    const Date first_node = add_within_range(s.min_maturity(), Period(7, TimeUnit::Days));
    // Both node times are counted from the surface's reference date with its day counter; only
    // their difference enters the slope formula in step d.
    const Real t_base = day_counter.year_fraction(reference, base);
    const Real t_first = day_counter.year_fraction(reference, first_node);
    const Real t_first_option = s.time_from_reference(s.yoy_option_date_from_tenor(first_maturity));

    // 5. One strike curve per strike.
    std::vector<std::shared_ptr<PiecewiseYoYOptionletVolatilityCurve>> curves;
    curves.reserve(strikes.size());
    // Once set, this stays set for the remaining strikes, so the loop relies on strikes in
    // ascending order. With floor strikes up to 0.02 and strikes 0.01, 0.02 and 0.03, the first
    // two use floors and the third a cap.
    bool use_caps = false;
    for (const Real strike : strikes) {
        // a. Floors until the highest floor strike is passed, caps from then on.
        if (strike > highest_floor_strike) use_caps = true;
        const CapFloorType type = use_caps ? CapFloorType::Cap : CapFloorType::Floor;
        auto price = [&](const Period& maturity) {
            return use_caps ? s.cap_price_by_tenor(maturity, strike) : s.floor_price_by_tenor(maturity, strike);
        };

        // b, c. The first-maturity quote and its instrument.
        const Real first_price = price(first_maturity);
        const auto instrument = MakeYoYInflationCapFloor(type, index, first_years, calendar, lag,
                                                         CpiInterpolationType::Flat, settings)
                                    .with_nominal(STRIP_NOMINAL)
                                    .with_strike(strike)
                                    .build();
        instrument->set_pricing_engine(engine);

        // d. The first volatility, on a two-node curve with the given slope.
        auto value_at = [&](Real v) -> Real {
            // The slope is relative to v and per year. With v = 0.01, slope = 0.1 and nodes two
            // years apart, the base node gets 0.01 * (1 - 0.2) = 0.008 and the later node 0.01.
            auto curve = InterpolatedYoYOptionletVolatilityCurve::make(
                0, Target::make(), BusinessDayConvention::ModifiedFollowing, Actual365Fixed::make(), lag, frequency,
                STRIP_MIN_STRIKE, STRIP_MAX_STRIKE, false, {base, first_node},
                {v * (1.0 - slope * (t_first - t_base)), v}, settings);
            // Relinking is what makes the instrument reprice on the new curve. The handle takes
            // over the trial curve, which no other variable here keeps.
            volatility_.link_to(std::move(curve));
            return instrument->npv();
        };
        ValuationFailure failure("volatility", ORV_HERE);
        // NaN where the instrument cannot be valued
        auto price_at = [&](Real v) -> Real { return failure.value(value_at, v); };
        // Positive when the quote is above the model price, zero at the volatility being sought.
        auto price_error = [&](Real v) -> Real { return first_price - value_at(v); };
        Real first_vol = 0.0;
        try {
            // The starting guess is the midpoint of the bracket: (0.00001 + 0.08) / 2 = 0.040005.
            first_vol = Brent(100).solve_bracketed(ValuationObjective(price_error, failure), 1e-7, 0.040005,
                                                   FIRST_VOLATILITY_MIN, FIRST_VOLATILITY_MAX);
        } catch (const CoreError& e) {
            // a failed valuation's message names its volatility and the pricer's reason
            throw first_volatility_refusal(e.message(), first_maturity, type, strike, first_price, price_at);
        }

        // e. One helper per maturity, first pointed at a flat surface.
        const auto flat = ConstantYoYOptionletVolatility::make(0, calendar, convention, day_counter, lag, frequency,
                                                               first_vol, STRIP_MIN_STRIKE, STRIP_MAX_STRIKE, false,
                                                               settings);
        // Built afresh for each strike, since the finished curve takes ownership of the list. The
        // first maturity gets a helper too, so its quote is fitted again in the bootstrap.
        std::vector<std::shared_ptr<YoYOptionletVolatilityHelper>> helpers;
        helpers.reserve(maturities.size());
        for (const Period& maturity : maturities) {
            const auto quote = SimpleQuote::make(price(maturity));
            // The length comes from the time to the option date, not from the tenor itself. An
            // option date 2.96 years out gives floor(3.46) = 3 years.
            const std::int32_t years = rounded_years(s.time_from_reference(s.yoy_option_date_from_tenor(maturity)));
            auto helper = YoYOptionletHelper::make(STRIP_NOMINAL, strike, Handle<Quote>(quote), type, lag,
                                                   day_counter, calendar, fixing_days, index,
                                                   CpiInterpolationType::Flat, years, engine, volatility_, settings);
            // The link is weak, so the local variable is what keeps the flat surface alive. It
            // also moves the shared handle off the last trial curve of the search.
            helper->set_term_structure(flat);
            helpers.push_back(std::move(helper));
        }

        // f. The strike curve, bootstrapped now.
        const Real band = std::max(strike, 0.02) / 1000.0;
        // Runs the slope back from the first option time to the reference date. With first_vol =
        // 0.01, two years to the option date and slope 0.1, the result is 0.01 - 0.01 * 2 * 0.1 =
        // 0.008.
        const Real base_volatility = first_vol - first_vol * t_first_option * slope;
        // The band's half width is a thousandth of the strike, but at least 0.00002, so zero and
        // negative strikes still get a range of positive width. A strike of 0.03 gives 0.02997 to
        // 0.03003.
        auto curve = PiecewiseYoYOptionletVolatilityCurve::make(
            0, calendar, convention, day_counter, lag, frequency, index_is_interpolated, strike - band,
            strike + band, base_volatility, std::move(helpers), settings);
        // The curve is lazy, so without this call a quote that cannot be fitted would surface at
        // some later query, after the previous state had already been replaced.
        curve->calculate();
        curves.push_back(std::move(curve));
    }

    // 6. Only a complete stripping replaces the state.
    state_ = State{std::move(curves), lag, surface};
}

// Taking the first and, below, the last strike as the extremes relies on the surface listing them
// in ascending order. The list was checked to be non-empty before the state was stored.
Real InterpolatedYoYOptionletStripper::min_strike() const { return state().surface->strikes().front(); }

Real InterpolatedYoYOptionletStripper::max_strike() const { return state().surface->strikes().back(); }

std::vector<Real> InterpolatedYoYOptionletStripper::strikes() const { return state().surface->strikes(); }

// Curve i was built around strike i, so the two are paired by position and each curve is asked
// only at the centre of its own narrow band. A stale curve bootstraps again during the query, and
// its error passes through.
std::pair<std::vector<Real>, std::vector<Real>> InterpolatedYoYOptionletStripper::slice(Date date) const {
    const State& s = state();
    std::vector<Real> strikes = s.surface->strikes();
    const std::size_t n = std::min(strikes.size(), s.curves.size());
    std::vector<Real> volatilities;
    volatilities.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        volatilities.push_back(s.curves[i]->volatility(date, s.observation_lag, strikes[i]));
    return {std::move(strikes), std::move(volatilities)};
}

// Does nothing before a successful initialize. Registration covers the curves held now; a later
// initialize builds new ones, so an observer has to be registered again after it.
void InterpolatedYoYOptionletStripper::register_with_curves(const WeakObserverPtr& observer) const {
    if (!state_) return;
    for (const auto& curve : state_->curves) curve->observable().register_observer(observer);
}

// The returned list shares ownership, so a caller's curves outlive a later stripping that replaces
// them here.
std::vector<std::shared_ptr<PiecewiseYoYOptionletVolatilityCurve>> InterpolatedYoYOptionletStripper::curves()
    const {
    if (!state_) return {};
    return state_->curves;
}

}  // namespace orvane
