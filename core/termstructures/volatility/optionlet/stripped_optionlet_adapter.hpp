// StrippedOptionletAdapter: a stripped caplet volatility grid (any
// StrippedOptionletBase) served as an optionlet volatility surface. A
// volatility is linear in strike within each row, then linear across the
// rows' fixing times; both continue their end segments outside. The
// reference date follows the evaluation date advanced by the term-volatility
// surface's settlement days, and the surface ends at the last fixing date.
// Its smile at one expiry is an OptionletCubicSmile through row 0's strikes.
//
// Lazy: the strike interpolations, fixing dates and fixing times are read
// from the stripper once per market state; a stripper notification or an
// evaluation-date change marks them stale. Once calculated, a volatility
// query allocates nothing: the across-time interpolation is rebuilt per query
// in storage the adapter owns.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "core/math/interpolations/linear_interpolation.hpp"
#include "core/patterns/cell.hpp"
#include "core/patterns/lazy_object.hpp"
#include "core/termstructures/term_structure.hpp"
#include "core/termstructures/volatility/capfloor/cap_floor_term_volatility_structure.hpp"
#include "core/termstructures/volatility/optionlet/optionlet_volatility_structure.hpp"
#include "core/termstructures/volatility/optionlet/stripped_optionlet_base.hpp"

namespace orvane {

class Settings;

class StrippedOptionletAdapter final : public OptionletVolatilityStructure {
    struct Key {
        explicit Key() = default;
    };

public:
    // "adapter and stripper must share settings" unless `settings` is the
    // stripper's (its index's) very object. Then reads the stripper's
    // settlement days ("settlement days not provided for this instance" over
    // a fixed-reference surface), calendar ("stripped-optionlet adapter needs
    // a calendar from the stripper"), day counter, row count, row 0's strikes
    // (this strips; "stripped-optionlet adapter needs at least one strike")
    // and fixing dates ("stripped-optionlet adapter needs at least one fixing
    // date").
    [[nodiscard]] static std::shared_ptr<StrippedOptionletAdapter> make(std::shared_ptr<StrippedOptionletBase> stripper,
                                                                        std::shared_ptr<Settings> settings);

    StrippedOptionletAdapter(Key, TermStructureBase base, std::shared_ptr<StrippedOptionletBase> stripper,
                             std::size_t rows, Real min_strike, Real max_strike);

    // Builds the strike interpolations unless they are up to date.
    void calculate() const;

    // ---- term structure ----
    [[nodiscard]] const TermStructureBase& base() const override { return base_; }
    // The last fixing date; the null date when the stripper's data cannot be
    // read or it has none.
    [[nodiscard]] Date max_date() const override;
    // "stripper has no fixing dates" when there is none.
    [[nodiscard]] Real max_time() const override;
    // A date before the reference date always fails; one after the last
    // fixing date unless extrapolating.
    void check_range_date(Date date, bool extrapolate) const override;

    // ---- volatility structure ----
    [[nodiscard]] BusinessDayConvention business_day_convention() const override;
    // Row 0's first and last strikes, read at construction.
    [[nodiscard]] Real min_strike() const override { return min_strike_; }
    [[nodiscard]] Real max_strike() const override { return max_strike_; }

    // ---- optionlet surface ----
    [[nodiscard]] Real volatility_impl(Real option_time, Real strike) const override;
    [[nodiscard]] std::shared_ptr<SmileSection> smile_section_impl(Real option_time) const override;
    [[nodiscard]] VolatilityType volatility_type() const override { return stripper_->volatility_type(); }
    [[nodiscard]] Real displacement() const override { return stripper_->displacement(); }

    [[nodiscard]] const std::shared_ptr<StrippedOptionletBase>& stripper() const noexcept { return stripper_; }
    [[nodiscard]] std::size_t rows() const noexcept { return rows_; }

private:
    struct Cache {
        std::vector<LinearInterpolation> rows;
        std::vector<Date> fixing_dates;
        std::vector<Real> fixing_times;
    };
    // Per-query storage: the rows' values at the strike and the interpolation
    // across the fixing times.
    struct Scratch {
        std::vector<Real> values;
        std::optional<LinearInterpolation> across;
    };

    // The last fixing date: from the cache once calculated, else from the
    // stripper ("stripper has no fixing dates" when empty).
    [[nodiscard]] Date last_fixing_date() const;

    TermStructureBase base_;
    std::shared_ptr<StrippedOptionletBase> stripper_;
    LazyCell lazy_;
    std::shared_ptr<Cell<capfloor_detail::StaleMarker>> updater_;
    std::size_t rows_;
    Real min_strike_;
    Real max_strike_;
    mutable Cell<Cache> cache_{Cache{}};
    mutable Cell<Scratch> scratch_{Scratch{}};
};

}  // namespace orvane
