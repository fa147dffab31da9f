// OptionletStripper: what every optionlet stripper shares: the grid of
// optionlet tenors and cap/floor lengths fixed from the term-volatility
// surface's longest tenor and the optionlet frequency, the market inputs,
// and the result vectors a calculation fills.
//
// With frequency f, row i is the optionlet that the cap of length (i + 2)·f
// adds to the cap of length (i + 1)·f; its tenor is (i + 1)·f. Rows are added
// while the cap length does not exceed the surface's longest tenor: a 3M
// frequency on a 10Y surface gives 39 rows (caps of 6M to 120M).
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "core/indexes/ibor_index.hpp"
#include "core/patterns/cell.hpp"
#include "core/patterns/handle.hpp"
#include "core/termstructures/volatility/capfloor/cap_floor_term_vol_surface.hpp"
#include "core/termstructures/volatility/volatility_type.hpp"
#include "core/termstructures/yield/yield_term_structure.hpp"
#include "core/time/date.hpp"
#include "core/time/period.hpp"
#include "core/types.hpp"

namespace orvane {

// What a calculation stores, one entry (or row) per optionlet.
struct OptionletStripperResults {
    std::vector<std::vector<Real>> strikes;
    std::vector<std::vector<Real>> volatilities;
    std::vector<Real> fixing_times;
    std::vector<Date> fixing_dates;
    std::vector<Real> atm_rates;
    std::vector<Date> payment_dates;
    std::vector<Real> accrual_periods;
};

class OptionletStripper {
public:
    // `discount` may be empty; without `optionlet_frequency` the index tenor
    // is used. Fails, in this order, with "non-null displacement is not
    // allowed with Normal model", "displacement must be finite and
    // nonnegative", "optionlet frequency must use days, weeks, months or
    // years", "optionlet frequency outside supported date range", "cap/floor
    // term vol surface has no option tenors", "too short ({}) capfloor term
    // vol surface for optionlet tenor {}", "undecidable comparison between
    // surface tenor {} and capfloor length {}", "undecidable comparison
    // between capfloor length {} and surface tenor {}". The grid is read from
    // the surface once.
    OptionletStripper(std::shared_ptr<CapFloorTermVolSurface> term_vol_surface, std::shared_ptr<IborIndex> index,
                      Handle<YieldTermStructure> discount, VolatilityType volatility_type,
                      std::optional<Period> optionlet_frequency, Real displacement);

    [[nodiscard]] const std::vector<Period>& optionlet_tenors() const noexcept { return optionlet_tenors_; }
    [[nodiscard]] const std::vector<Period>& cap_floor_lengths() const noexcept { return cap_floor_lengths_; }
    [[nodiscard]] const std::optional<Period>& optionlet_frequency() const noexcept { return optionlet_frequency_; }
    [[nodiscard]] const std::shared_ptr<CapFloorTermVolSurface>& term_vol_surface() const noexcept {
        return term_vol_surface_;
    }
    [[nodiscard]] const std::shared_ptr<IborIndex>& index() const noexcept { return index_; }
    [[nodiscard]] const Handle<YieldTermStructure>& discount() const noexcept { return discount_; }
    [[nodiscard]] std::size_t strike_count() const noexcept { return strike_count_; }
    [[nodiscard]] Real displacement() const noexcept { return displacement_; }
    [[nodiscard]] VolatilityType volatility_type() const noexcept { return volatility_type_; }
    [[nodiscard]] std::size_t rows() const noexcept { return optionlet_tenors_.size(); }
    // Written by the calculation, read (and copied) by the accessors.
    [[nodiscard]] Cell<OptionletStripperResults>& results() const noexcept { return results_; }

private:
    std::vector<Period> optionlet_tenors_;
    std::vector<Period> cap_floor_lengths_;
    std::optional<Period> optionlet_frequency_;
    std::shared_ptr<CapFloorTermVolSurface> term_vol_surface_;
    std::shared_ptr<IborIndex> index_;
    Handle<YieldTermStructure> discount_;
    std::size_t strike_count_;
    Real displacement_;
    mutable Cell<OptionletStripperResults> results_{OptionletStripperResults{}};
    VolatilityType volatility_type_;
};

}  // namespace orvane
