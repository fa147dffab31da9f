/*
 * Answers swaption volatility queries by adding interpolated strike-spread quotes to an
 * at-the-money surface. make validates through the base cube, builds one bilinear interpolator per
 * strike spread and registers the updater. A query enters by volatility_impl or
 * smile_section_impl. The latter calls calculate first, so stale interpolators are rebuilt before
 * they are read, then takes the at-the-money strike, volatility and shift from the current
 * surface. The interpolators sit in a cell behind a lazy flag, which lets const queries replace
 * them.
 */
#include "core/termstructures/volatility/swaption/interpolated_swaption_volatility_cube.hpp"

#include <cmath>
#include <cstdint>
#include <utility>

#include "core/error.hpp"
#include "support/fatal.hpp"
#include "core/indexes/swap_index.hpp"
#include "core/math/comparison.hpp"
#include "core/termstructures/volatility/interpolated_smile_section.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"

namespace orvane {

namespace interpolated_cube_detail {

// The option date moved to a fixing day of the index. An extrapolated date
// past the calendar's tabulated years (or past 2199) has none: an error of
// the query, not a fault.
Date fixing_date_of(const SwapIndex& index, Date option_date) {
    try {
        // Following moves a closed day forward to the next open one, so a Saturday normally
        // becomes Monday.
        return index.fixing_calendar().adjust(option_date, BusinessDayConvention::Following);
    } catch (const FatalError& e) {
        ORV_FAIL("no fixing date for option date {} on the {} calendar: {}", option_date, index.fixing_calendar().name(),
                 e.text());
    }
}

}  // namespace interpolated_cube_detail

std::shared_ptr<InterpolatedSwaptionVolatilityCube> InterpolatedSwaptionVolatilityCube::make(
    Handle<SwaptionVolatilityStructure> atm_vol, std::vector<Period> option_tenors, std::vector<Period> swap_tenors,
    std::vector<Real> strike_spreads, SwaptionVolatilityCube::QuoteRows vol_spreads,
    std::shared_ptr<SwapIndex> swap_index_base, std::shared_ptr<SwapIndex> short_swap_index_base,
    bool vega_weighted_smile_fit, std::shared_ptr<Settings> settings) {
    SwaptionVolatilityCube cube = SwaptionVolatilityCube::make(
        std::move(atm_vol), std::move(option_tenors), std::move(swap_tenors), std::move(strike_spreads),
        std::move(vol_spreads), std::move(swap_index_base), std::move(short_swap_index_base), vega_weighted_smile_fit,
        std::move(settings));
    // The guard stays armed until dismiss() below, so a throw from the interpolator build or the
    // construction leaves this function with the rollback still pending.
    AtmExtrapolationRollback rollback = cube.extrapolation_rollback();
    // Must run before `cube` is moved into the result.
    std::vector<BilinearInterpolation> interpolators = build_interpolators(cube);
    auto result =
        std::make_shared<InterpolatedSwaptionVolatilityCube>(Key{}, std::move(cube), std::move(interpolators));
    rollback.dismiss();
    return result;
}

// Callers outside the class cannot name Key, so construction goes through make. The updater is
// built from lazy_, so lazy_ has to stay declared before updater_.
InterpolatedSwaptionVolatilityCube::InterpolatedSwaptionVolatilityCube(Key, SwaptionVolatilityCube cube,
                                                                       std::vector<BilinearInterpolation> interpolators)
    : cube_(std::move(cube)),
      lazy_(LazyObject::make(false)),
      updater_(make_shared_cell<CubeUpdater>(lazy_)),
      interpolators_(std::move(interpolators)) {
    // Starts not calculated: the first query rebuilds from the quote values
    // of that moment.
    cube_.observable().register_observer(updater_);
}

std::vector<BilinearInterpolation> InterpolatedSwaptionVolatilityCube::build_interpolators(
    const SwaptionVolatilityCube& cube) {
    const SwaptionVolatilityDiscrete& discrete = cube.discrete();
    // The axes come from lazily calculated state, so it is brought up to date before being read.
    discrete.calculate();
    std::vector<Real> swap_lengths;
    std::vector<Real> option_times;
    {
        // Copies the axes and gives the borrow back at the end of the block, so none is held while
        // quotes are read below.
        const auto state = discrete.state();
        swap_lengths = state->grid.swap_lengths;
        option_times = state->grid.option_times;
    }
    const std::size_t n_swaps = cube.n_swap_tenors();
    const auto& rows = cube.vol_spreads();
    std::vector<BilinearInterpolation> interpolators;
    interpolators.reserve(cube.n_strikes());
    // One buffer serves all strikes: each pass overwrites every entry. Rows are option times,
    // columns swap lengths.
    std::vector<std::vector<Real>> z(option_times.size(), std::vector<Real>(n_swaps));
    for (std::size_t k = 0; k < cube.n_strikes(); ++k) {
        // The quote rows run through all swap tenors of one option before the next option: with 3
        // swap tenors, option 2 and swap 1 is row 2 * 3 + 1 = 7. The column is the strike spread.
        for (std::size_t i = 0; i < option_times.size(); ++i)
            for (std::size_t j = 0; j < n_swaps; ++j) z[i][j] = rows[i * n_swaps + j][k].current_link()->value();
        BilinearInterpolation interpolation(swap_lengths, option_times, z);
        // A query uses the adjusted fixing date, which can lie past the last option time even when
        // the requested time does not.
        interpolation.set_extrapolation(true);
        interpolators.push_back(std::move(interpolation));
    }
    return interpolators;
}

void InterpolatedSwaptionVolatilityCube::calculate() const {
    // The borrow ends with the condition, so the recalculation below starts with none held on the
    // lazy object.
    if (lazy_->borrow()->calculated()) [[likely]]
        return;
    LazyObject::calculate(lazy_, [this] {
        cube_.discrete().calculate();
        // Built completely in a local first: a quote that fails throws before the cell is borrowed
        // for writing, and the old set stays.
        std::vector<BilinearInterpolation> fresh = build_interpolators(cube_);
        *interpolators_.borrow_mut() = std::move(fresh);
    });
}

VolatilityType InterpolatedSwaptionVolatilityCube::volatility_type() const {
    // An empty handle has no surface to ask, so this case is answered before the base is
    // consulted.
    if (cube_.atm_vol().is_empty()) return VolatilityType::ShiftedLognormal;
    return cube_.volatility_type();
}

Real InterpolatedSwaptionVolatilityCube::volatility_impl(Real option_time, Real swap_length, Real strike) const {
    // Every call builds a whole smile, so reading several strikes at one point is cheaper from a
    // single section.
    return smile_section_impl(option_time, swap_length)->volatility(strike);
}

std::shared_ptr<SmileSection> InterpolatedSwaptionVolatilityCube::smile_section_impl(Real option_time,
                                                                                     Real swap_length) const {
    calculate();
    const Date option_date = cube_.discrete().option_date_from_time(option_time);
    // Whole months; an extrapolated length past the month count's range
    // saturates (its swap cannot be built and fails below).
    const auto months = saturating_cast<std::int32_t>(std::round(12.0 * swap_length));
    // With a length of 5.03 years, 12 * 5.03 = 60.36 rounds to 60 months, a five-year swap.
    const Period swap_tenor(months, TimeUnit::Months);
    const std::shared_ptr<SwapIndex>& index = cube_.index_for(swap_tenor);
    const Date fixing_date = interpolated_cube_detail::fixing_date_of(*index, option_date);
    // One link is held for the whole query, so volatility and shift come from the same surface.
    const std::shared_ptr<SwaptionVolatilityStructure> atm = cube_.atm_vol().current_link();
    const Real atm_strike = cube_.atm_strike(fixing_date, swap_tenor);
    // A length under half a month rounds to 0, as 0.04 years does (0.48 months), and gets no
    // further than this.
    ORV_REQUIRE(months > 0, "non-positive swap tenor ({}) given", swap_tenor);
    // Used instead of swap_length from here on, so volatility, spread and shift belong to the same
    // tenor as the strike.
    const Real rounded_length = static_cast<Real>(months) / 12.0;
    const Real atm_vol = atm->volatility(fixing_date, rounded_length, atm_strike, false);
    // Measured to the adjusted date, so it can differ slightly from option_time.
    const Real exercise_time = require_day_counter().year_fraction(reference_date(), fixing_date);

    const std::vector<Real>& spreads = cube_.strike_spreads();
    std::vector<Real> strikes(spreads.size());
    std::vector<Real> std_devs(spreads.size());
    {
        const auto interpolators = interpolators_.borrow();
        const Real sqrt_time = std::sqrt(exercise_time);
        for (std::size_t k = 0; k < spreads.size(); ++k) {
            strikes[k] = atm_strike + spreads[k];
            const Real spread = (*interpolators)[k].value(rounded_length, exercise_time);
            // Spreads add to the volatility in absolute terms: 0.20 at the money plus 0.01 over 4
            // years gives 2 * 0.21 = 0.42.
            std_devs[k] = sqrt_time * (atm_vol + spread);
        }
    }
    const Real shift = atm->shift_time(exercise_time, rounded_length, false);
    return InterpolatedSmileSection::with_exercise_time(strikes, std_devs, Actual365Fixed::make(),
                                                        cube_.volatility_type(), exercise_time, atm_strike, shift);
}

}  // namespace orvane
