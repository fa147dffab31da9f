/*
 * Checks and assembles the inputs a swaption smile cube stands on, then answers at-the-money
 * questions from them. make() runs its checks in a fixed order, builds the option x swap grid,
 * registers that grid's base updater with the inputs and hands everything to the private
 * constructor. Strikes come from a swap index rebuilt for the requested tenor, while volatility
 * type, shift and limits are read through the at-the-money handle at each call. The at-the-money
 * surface is shared with its other users, so make() also guards the extrapolation flag it changes
 * there.
 */
#include "core/termstructures/volatility/swaption/swaption_volatility_cube.hpp"

#include <utility>

#include "core/error.hpp"
#include "core/indexes/swap_index.hpp"
#include "support/assert.hpp"

namespace orvane {

void SwaptionVolatilityCube::check_vol_spreads_shape(std::size_t option_count, std::size_t swap_count,
                                                     std::size_t strike_count, const QuoteRows& rows) {
    ORV_REQUIRE(!rows.empty(), "empty vol spreads matrix");
    // With 3 option tenors, 4 swap tenors and 5 strike spreads, 12 rows of 5 quotes are expected.
    ORV_REQUIRE(rows.size() == option_count * swap_count,
                "mismatch between number of option tenors * swap tenors ({}) and number of rows ({})",
                option_count * swap_count, rows.size());
    // Rows are separate vectors and may differ in length, so each one is measured. The message
    // counts rows from 1.
    for (std::size_t r = 0; r < rows.size(); ++r) {
        ORV_REQUIRE(rows[r].size() == strike_count,
                    "mismatch between number of strikes ({}) and number of columns ({}) in the {} row", strike_count,
                    rows[r].size(), r + 1);
    }
}

SwaptionVolatilityCube SwaptionVolatilityCube::make(Handle<SwaptionVolatilityStructure> atm_vol,
                                                    std::vector<Period> option_tenors,
                                                    std::vector<Period> swap_tenors,
                                                    std::vector<Real> strike_spreads, QuoteRows vol_spreads,
                                                    std::shared_ptr<SwapIndex> swap_index_base,
                                                    std::shared_ptr<SwapIndex> short_swap_index_base,
                                                    bool vega_weighted_smile_fit, std::shared_ptr<Settings> settings) {
    // the grid moves with `settings`, the at-the-money strikes read the
    // indexes' fixings: one object, checked before anything is touched
    ORV_ASSERT(swap_index_base != nullptr && short_swap_index_base != nullptr, "a cube needs two swap indexes");
    // Comparing shared pointers compares addresses: two Settings objects with the same evaluation
    // date still fail.
    ORV_REQUIRE(swap_index_base->settings() == settings && short_swap_index_base->settings() == settings,
                "cube and swap indexes must share settings");
    // Held for the rest of the construction, so that the checks and the extrapolation switch all
    // act on one surface.
    const std::shared_ptr<SwaptionVolatilityStructure> atm = atm_vol.current_link();
    ORV_REQUIRE(share_settings(atm->followed_settings(), settings), "cube and atm vol structure must share settings");
    const std::optional<Calendar> calendar = atm->calendar();
    ORV_REQUIRE(calendar.has_value(), "atm vol structure has no calendar");
    const BusinessDayConvention convention = atm->business_day_convention();
    std::optional<DayCounter> day_counter = atm->day_counter();
    ORV_REQUIRE(day_counter.has_value(), "atm vol structure has no day counter");
    // The grid consumes its option axis, so it gets a copy; option_tenors is still needed for the
    // shape check and for the cube itself.
    std::vector<Period> option_axis = option_tenors;
    // Tenor errors surface here, ahead of the strike checks. swap_tenors and settings are moved
    // from after this call, which is why the swap count below is read from the grid.
    SwaptionVolatilityDiscrete discrete =
        SwaptionVolatilityDiscrete::moving(std::move(option_axis), std::move(swap_tenors), 0, *calendar, convention,
                                           std::move(day_counter), std::move(settings));

    ORV_REQUIRE(strike_spreads.size() >= 2, "too few strikes ({}): at least {} are required", strike_spreads.size(),
                2);
    // Positions in the message count from 1: spreads -0.01, 0, 0 fail at i = 2, reported as
    // entries 2 and 3.
    for (std::size_t i = 1; i < strike_spreads.size(); ++i) {
        // Written so that a NaN spread fails.
        ORV_REQUIRE(strike_spreads[i] > strike_spreads[i - 1], "non increasing strike spreads: {} is {}, {} is {}",
                    i, strike_spreads[i - 1], i + 1, strike_spreads[i]);
    }
    check_vol_spreads_shape(option_tenors.size(), discrete.swap_tenors().size(), strike_spreads.size(),
                            vol_spreads);

    const auto& updater = discrete.base().updater();
    atm_vol.register_observer(updater);
    // The shared surface answers past its range from now on, for every user.
    std::shared_ptr<SwaptionVolatilityStructure> switched_on;
    // The old flag has to be read before it is overwritten. switched_on stays null when
    // extrapolation was already on, and the guard then has nothing to undo.
    if (!atm->allows_extrapolation()) switched_on = atm;
    atm->enable_extrapolation();
    // From here until dismiss(), an exception, such as a failed tenor comparison below, switches
    // the flag back off as the stack unwinds.
    AtmExtrapolationRollback rollback(switched_on);
    swap_index_base->observable().register_observer(updater);
    short_swap_index_base->observable().register_observer(updater);

    const Period& short_tenor = short_swap_index_base->tenor();
    const Period& long_tenor = swap_index_base->tenor();
    // The test is reversed, long against short, so equal tenors pass: 10 years against 2 gives
    // false and is accepted, 1 year against 2 gives true and fails. A pair that cannot be ordered
    // gives no value and fails too.
    const std::optional<bool> longer = less(long_tenor, short_tenor);
    ORV_REQUIRE(longer.has_value() && !*longer, "short index tenor ({}) is not less or equal than index tenor ({})",
                short_tenor, long_tenor);

    // Has to come before the return statement, which moves vol_spreads into the cube.
    for (const auto& row : vol_spreads)
        for (const auto& quote : row) quote.register_observer(updater);
    // All checks have passed. An embedding cube that can still fail takes its own guard from
    // extrapolation_rollback().
    rollback.dismiss();
    return SwaptionVolatilityCube(std::move(discrete), std::move(option_tenors), std::move(strike_spreads),
                                  std::move(vol_spreads), std::move(atm_vol), std::move(swap_index_base),
                                  std::move(short_swap_index_base), vega_weighted_smile_fit, switched_on);
}

// Checks nothing itself and relies on make() having done so. The last argument is kept as a weak
// pointer, so this record does not prolong the surface's life; once the surface is gone, a guard
// made from it does nothing.
SwaptionVolatilityCube::SwaptionVolatilityCube(SwaptionVolatilityDiscrete discrete, std::vector<Period> option_tenors,
                                               std::vector<Real> strike_spreads, QuoteRows vol_spreads,
                                               Handle<SwaptionVolatilityStructure> atm_vol,
                                               std::shared_ptr<SwapIndex> swap_index_base,
                                               std::shared_ptr<SwapIndex> short_swap_index_base,
                                               bool vega_weighted_smile_fit,
                                               std::shared_ptr<SwaptionVolatilityStructure> extrapolation_switched_on)
    : discrete_(std::move(discrete)),
      option_tenors_(std::move(option_tenors)),
      strike_spreads_(std::move(strike_spreads)),
      vol_spreads_(std::move(vol_spreads)),
      atm_vol_(std::move(atm_vol)),
      swap_index_base_(std::move(swap_index_base)),
      short_swap_index_base_(std::move(short_swap_index_base)),
      vega_weighted_smile_fit_(vega_weighted_smile_fit),
      extrapolation_switched_on_(extrapolation_switched_on) {}

const std::shared_ptr<SwapIndex>& SwaptionVolatilityCube::index_for(const Period& swap_tenor) const {
    // With a 2-year short index, a 2-year swap tenor gives false and stays on the short index,
    // while 3 years takes the long one.
    const std::optional<bool> longer = less(short_swap_index_base_->tenor(), swap_tenor);
    return longer.value_or(false) ? swap_index_base_ : short_swap_index_base_;
}

Real SwaptionVolatilityCube::atm_strike(Date option_date, const Period& swap_tenor) const {
    const SwapIndex& chosen = *index_for(swap_tenor);
    const InterestRateIndexBase& b = chosen.base();
    // An index has a fixed tenor, so each call builds a new one that differs from the chosen index
    // in tenor. The first branch carries the separate discount curve over; without it the strike
    // would be computed without that curve.
    const std::shared_ptr<SwapIndex> index =
        chosen.exogenous_discount()
            ? SwapIndex::with_exogenous_discount(b.family_name(), swap_tenor, b.fixing_days(), b.currency(),
                                                 b.fixing_calendar(), chosen.fixed_leg_tenor(),
                                                 chosen.fixed_leg_convention(), b.day_counter(), chosen.ibor_index(),
                                                 chosen.discount(), b.settings())
            : SwapIndex::make(b.family_name(), swap_tenor, b.fixing_days(), b.currency(), b.fixing_calendar(),
                              chosen.fixed_leg_tenor(), chosen.fixed_leg_convention(), b.day_counter(),
                              chosen.ibor_index(), b.settings());
    return index->fixing(option_date, false);
}

Real SwaptionVolatilityCube::atm_strike_from_tenor(const Period& option_tenor, const Period& swap_tenor) const {
    const std::optional<Calendar>& calendar = base().calendar();
    ORV_REQUIRE(calendar.has_value(), "no calendar for swaption vol cube");
    // Uses the same helper and convention as the grid's own option dates, so a strike asked for by
    // tenor belongs to the same date as the grid node. It starts from the current reference date
    // and needs no calculate() first.
    const Date option_date = volatility_detail::advance_option_date(*calendar, base().reference_date(), option_tenor,
                                                                    business_day_convention());
    return atm_strike(option_date, swap_tenor);
}

VolatilityType SwaptionVolatilityCube::volatility_type() const { return atm_vol_.current_link()->volatility_type(); }

Date SwaptionVolatilityCube::max_date() const {
    if (atm_vol_.is_empty()) return Date::from_serial(Date::MAX_SERIAL);
    return atm_vol_.current_link()->max_date();
}

Real SwaptionVolatilityCube::shift_impl(Real option_time, Real swap_length) const {
    // Has no fallback for an empty handle, unlike the two limits around it: the handle's error
    // reaches the caller.
    return atm_vol_.current_link()->shift_time(option_time, swap_length, false);
}

Period SwaptionVolatilityCube::max_swap_tenor() const {
    // The axis was checked to be non-empty and strictly increasing, so back() exists and is the
    // longest tenor.
    if (atm_vol_.is_empty()) return discrete_.swap_tenors().back();
    return atm_vol_.current_link()->max_swap_tenor();
}

}  // namespace orvane
