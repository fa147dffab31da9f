/*
 * Lays out the row grid of an optionlet stripper once, at construction. It validates the
 * displacement and frequency, steps cap lengths by the frequency up to the surface's longest
 * tenor, and sizes the result vectors to match. Strikes are final from here on, while the other
 * results hold zeros or default dates until a calculation replaces them.
 */
#include "core/termstructures/volatility/optionlet/optionlet_stripper.hpp"

#include <cmath>
#include <utility>

#include "core/error.hpp"
#include "core/termstructures/volatility/capfloor/cap_floor_term_vol_curve.hpp"
#include "support/assert.hpp"

namespace orvane {

OptionletStripper::OptionletStripper(std::shared_ptr<CapFloorTermVolSurface> term_vol_surface,
                                     std::shared_ptr<IborIndex> index, Handle<YieldTermStructure> discount,
                                     VolatilityType volatility_type, std::optional<Period> optionlet_frequency,
                                     Real displacement)
    : optionlet_frequency_(optionlet_frequency),
      term_vol_surface_(std::move(term_vol_surface)),
      index_(std::move(index)),
      discount_(std::move(discount)),
      strike_count_(0),
      displacement_(displacement),
      volatility_type_(volatility_type) {
    ORV_ASSERT(term_vol_surface_ != nullptr && index_ != nullptr, "an optionlet stripper needs a surface and an index");
    // NaN counts as not zero.
    ORV_REQUIRE(!(volatility_type == VolatilityType::Normal && !(displacement == 0.0)),
                "non-null displacement is not allowed with Normal model");
    ORV_REQUIRE(displacement >= 0.0 && std::isfinite(displacement), "displacement must be finite and nonnegative");
    // Read through index_, because the index parameter was moved from in the initialiser list.
    const Period f = optionlet_frequency.value_or(index_->tenor());
    ORV_REQUIRE(capfloor_detail::supported_unit(f), "optionlet frequency must use days, weeks, months or years");
    ORV_REQUIRE(capfloor_detail::supported_length(f), "optionlet frequency outside supported date range");
    const std::vector<Period>& surface_tenors = term_vol_surface_->option_tenors();
    ORV_REQUIRE(!surface_tenors.empty(), "cap/floor term vol surface has no option tenors");
    const Period longest = surface_tenors.back();

    // The shortest cap spans two periods: a 3M frequency starts with tenor 3M and cap length 6M.
    const Period first_length(2 * f.length(), f.unit());
    optionlet_tenors_.push_back(f);
    cap_floor_lengths_.push_back(first_length);
    // less() may give no answer, so only a definite true counts as too short; the next check
    // refuses the undecided case.
    if (less(longest, first_length) == std::optional<bool>(true))
        ORV_FAIL("too short ({}) capfloor term vol surface for optionlet tenor {}", longest, f);
    if (less(first_length, longest) != std::optional<bool>(true) &&
        (!less(longest, first_length).has_value() || !less(first_length, longest).has_value()))
        ORV_FAIL("undecidable comparison between surface tenor {} and capfloor length {}", longest, first_length);
    Period next = first_length + f;
    for (;;) {
        // Both directions are asked because equal lengths are accepted: then both answers are a
        // definite false.
        const std::optional<bool> shorter = less(next, longest);
        const std::optional<bool> longer = less(longest, next);
        if (shorter == std::optional<bool>(true) ||
            (shorter == std::optional<bool>(false) && longer == std::optional<bool>(false))) {
            // The new row's tenor is the previous cap length, so this push must come before the
            // next one. With 3M on a 12M surface the tenors become 3M, 6M, 9M and the lengths 6M,
            // 9M, 12M; 15M ends the loop.
            optionlet_tenors_.push_back(cap_floor_lengths_.back());
            cap_floor_lengths_.push_back(next);
            next = next + f;
        } else if (longer == std::optional<bool>(true)) {
            break;
        } else {
            ORV_FAIL("undecidable comparison between capfloor length {} and surface tenor {}", next, longest);
        }
    }

    const std::vector<Real>& strikes = term_vol_surface_->strikes();
    strike_count_ = strikes.size();
    const std::size_t n = optionlet_tenors_.size();
    OptionletStripperResults& r = *results_.borrow_mut();
    // Each row gets the surface's full strike list, so a row of volatilities lines up with its
    // strikes by position.
    r.strikes.assign(n, strikes);
    r.volatilities.assign(n, std::vector<Real>(strike_count_, 0.0));
    r.fixing_times.assign(n, 0.0);
    r.fixing_dates.assign(n, Date());
    r.atm_rates.assign(n, 0.0);
    r.payment_dates.assign(n, Date());
    r.accrual_periods.assign(n, 0.0);
}

}  // namespace orvane
