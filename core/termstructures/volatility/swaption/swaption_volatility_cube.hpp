// SwaptionVolatilityCube: what the two swaption smile cubes share. A cube
// adds a strike dimension to an at-the-money swaption surface: for every
// (option tenor, swap tenor) node it holds volatility-spread quotes at fixed
// strike spreads around the at-the-money strike, the forward rate of the swap
// index whose tenor matches the swap tenor. The base validates and keeps
// these inputs, owns the cube's option x swap grid (moving with the
// evaluation date) and wires every input's notifications to the cube's
// observers; it holds no cached values. Each cube embeds it and implements
// the swaption surface on it.
//
// Constructing a cube switches extrapolation on in the shared at-the-money
// surface; a construction that fails afterwards (here or in the cube that
// embeds the base) switches it back off when it was off before.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "core/patterns/handle.hpp"
#include "core/quotes/quote.hpp"
#include "core/termstructures/volatility/smile_section.hpp"
#include "core/termstructures/volatility/swaption/swaption_volatility_discrete.hpp"
#include "core/termstructures/volatility/swaption/swaption_volatility_structure.hpp"
#include "core/termstructures/volatility/volatility_type.hpp"
#include "core/time/date.hpp"
#include "core/time/period.hpp"
#include "core/types.hpp"

namespace orvane {

class Settings;
class SwapIndex;

// A cube that hands out its smile at (option time, swap length).
class SwaptionCubeSmileSection {
public:
    virtual ~SwaptionCubeSmileSection() = default;
    [[nodiscard]] virtual std::shared_ptr<SmileSection> smile_section_impl(Real option_time,
                                                                           Real swap_length) const = 0;

protected:
    SwaptionCubeSmileSection() = default;
    SwaptionCubeSmileSection(const SwaptionCubeSmileSection&) = default;
    SwaptionCubeSmileSection& operator=(const SwaptionCubeSmileSection&) = default;
};

// Switches the at-the-money surface's extrapolation back off when a cube
// construction fails after the base has switched it on; dismiss() once the
// cube is complete.
class AtmExtrapolationRollback {
public:
    explicit AtmExtrapolationRollback(std::shared_ptr<SwaptionVolatilityStructure> surface) noexcept
        : surface_(std::move(surface)) {}
    AtmExtrapolationRollback(const AtmExtrapolationRollback&) = delete;
    AtmExtrapolationRollback& operator=(const AtmExtrapolationRollback&) = delete;
    ~AtmExtrapolationRollback() {
        if (surface_) surface_->disable_extrapolation();
    }
    void dismiss() noexcept { surface_.reset(); }

private:
    std::shared_ptr<SwaptionVolatilityStructure> surface_;
};

class SwaptionVolatilityCube {
public:
    // One row per (option tenor, swap tenor) node, option tenor outer; one
    // quote per strike spread (or, for the SABR guesses, per parameter).
    using QuoteRows = std::vector<std::vector<Handle<Quote>>>;

    // Fails, in this order: "cube and swap indexes must share settings"
    // unless both indexes hold `settings` itself; the empty handle's error;
    // "cube and atm vol structure must share settings" when the at-the-money
    // structure moves on another Settings object; "atm vol structure has no
    // calendar"; "atm vol structure has no day
    // counter"; the grid's tenor checks; "too few strikes ({}): at least {}
    // are required"; "non increasing strike spreads: {} is {}, {} is {}";
    // "empty vol spreads matrix"; "mismatch between number of option tenors *
    // swap tenors ({}) and number of rows ({})"; "mismatch between number of
    // strikes ({}) and number of columns ({}) in the {} row"; "short index
    // tenor ({}) is not less or equal than index tenor ({})".
    [[nodiscard]] static SwaptionVolatilityCube make(Handle<SwaptionVolatilityStructure> atm_vol,
                                                     std::vector<Period> option_tenors,
                                                     std::vector<Period> swap_tenors,
                                                     std::vector<Real> strike_spreads, QuoteRows vol_spreads,
                                                     std::shared_ptr<SwapIndex> swap_index_base,
                                                     std::shared_ptr<SwapIndex> short_swap_index_base,
                                                     bool vega_weighted_smile_fit, std::shared_ptr<Settings> settings);

    SwaptionVolatilityCube(SwaptionVolatilityCube&&) noexcept = default;
    SwaptionVolatilityCube& operator=(SwaptionVolatilityCube&&) noexcept = default;

    // The guard a cube's construction holds from the base's success to its
    // own: it undoes the base's switching on of extrapolation in the
    // at-the-money surface when that was off before.
    [[nodiscard]] AtmExtrapolationRollback extrapolation_rollback() const noexcept {
        return AtmExtrapolationRollback(extrapolation_switched_on_.lock());
    }

    // ---- the at-the-money strike ----
    // The fixing at `option_date` (today's not forecast) of a swap index of
    // tenor `swap_tenor` on the conventions of index_for(swap_tenor).
    [[nodiscard]] Real atm_strike(Date option_date, const Period& swap_tenor) const;
    // The same at the reference date advanced by `option_tenor` on the
    // cube's calendar; "no calendar for swaption vol cube" without one.
    [[nodiscard]] Real atm_strike_from_tenor(const Period& option_tenor, const Period& swap_tenor) const;
    // The long index for a swap tenor strictly longer than the short index's
    // tenor, else (shorter, equal, not comparable) the short one.
    [[nodiscard]] const std::shared_ptr<SwapIndex>& index_for(const Period& swap_tenor) const;

    // The at-the-money surface's type; the empty handle's error.
    [[nodiscard]] VolatilityType volatility_type() const;

    // ---- surface operations the cubes take from the base ----
    [[nodiscard]] const TermStructureBase& base() const noexcept { return discrete_.base(); }
    [[nodiscard]] const Observable& observable() const noexcept { return discrete_.observable(); }
    [[nodiscard]] BusinessDayConvention business_day_convention() const noexcept {
        return discrete_.business_day_convention();
    }
    // The at-the-money surface's; 31 December 2199 when the handle is empty.
    [[nodiscard]] Date max_date() const;
    // The at-the-money surface's shift, without extrapolation.
    [[nodiscard]] Real shift_impl(Real option_time, Real swap_length) const;
    // The at-the-money surface's; the last swap tenor when the handle is empty.
    [[nodiscard]] Period max_swap_tenor() const;

    // ---- inputs and grid shape ----
    [[nodiscard]] const SwaptionVolatilityDiscrete& discrete() const noexcept { return discrete_; }
    [[nodiscard]] const std::vector<Period>& option_tenors() const noexcept { return option_tenors_; }
    [[nodiscard]] const std::vector<Period>& swap_tenors() const noexcept { return discrete_.swap_tenors(); }
    [[nodiscard]] std::size_t n_option_tenors() const noexcept { return option_tenors_.size(); }
    [[nodiscard]] std::size_t n_swap_tenors() const noexcept { return discrete_.swap_tenors().size(); }
    [[nodiscard]] std::size_t n_strikes() const noexcept { return strike_spreads_.size(); }
    [[nodiscard]] const std::vector<Real>& strike_spreads() const noexcept { return strike_spreads_; }
    [[nodiscard]] const QuoteRows& vol_spreads() const noexcept { return vol_spreads_; }
    [[nodiscard]] const Handle<SwaptionVolatilityStructure>& atm_vol() const noexcept { return atm_vol_; }
    [[nodiscard]] const std::shared_ptr<SwapIndex>& swap_index_base() const noexcept { return swap_index_base_; }
    [[nodiscard]] const std::shared_ptr<SwapIndex>& short_swap_index_base() const noexcept {
        return short_swap_index_base_;
    }
    [[nodiscard]] bool vega_weighted_smile_fit() const noexcept { return vega_weighted_smile_fit_; }

    // The shape checks of the quote rows, with this cube's messages: `rows`
    // must hold n_option_tenors * n_swap_tenors rows of `columns` quotes.
    static void check_vol_spreads_shape(std::size_t option_count, std::size_t swap_count, std::size_t strike_count,
                                        const QuoteRows& rows);

private:
    SwaptionVolatilityCube(SwaptionVolatilityDiscrete discrete, std::vector<Period> option_tenors,
                           std::vector<Real> strike_spreads, QuoteRows vol_spreads,
                           Handle<SwaptionVolatilityStructure> atm_vol, std::shared_ptr<SwapIndex> swap_index_base,
                           std::shared_ptr<SwapIndex> short_swap_index_base, bool vega_weighted_smile_fit,
                           std::shared_ptr<SwaptionVolatilityStructure> extrapolation_switched_on);

    SwaptionVolatilityDiscrete discrete_;
    std::vector<Period> option_tenors_;
    std::vector<Real> strike_spreads_;
    QuoteRows vol_spreads_;
    Handle<SwaptionVolatilityStructure> atm_vol_;
    std::shared_ptr<SwapIndex> swap_index_base_;
    std::shared_ptr<SwapIndex> short_swap_index_base_;
    bool vega_weighted_smile_fit_;
    // The surface whose extrapolation the construction switched on (none
    // when it was on already).
    std::weak_ptr<SwaptionVolatilityStructure> extrapolation_switched_on_;
};

}  // namespace orvane
