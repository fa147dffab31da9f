// SwaptionVolatilityMatrix: the at-the-money swaption volatility surface. A
// grid of volatility quotes, one row per option tenor (or date) and one
// column per swap tenor, interpolated bilinearly in (swap length, option
// time); the strike is checked for finiteness and otherwise ignored. An
// optional grid of lognormal shifts of the same shape is interpolated the
// same way. Beyond the nodes the edge cells continue linearly, or, with flat
// extrapolation, the nearest edge or corner value holds.
//
// Two lazy layers: the grid (rebuilt only when the reference date moved) and
// the interpolations (rebuilt from the current quote values after any
// notification). A query after calculation is one bilinear evaluation.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/math/interpolations/interpolation_2d.hpp"
#include "core/math/matrix.hpp"
#include "core/patterns/cell.hpp"
#include "core/patterns/handle.hpp"
#include "core/patterns/lazy_object.hpp"
#include "core/quotes/quote.hpp"
#include "core/termstructures/volatility/swaption/swaption_volatility_discrete.hpp"
#include "core/termstructures/volatility/swaption/swaption_volatility_structure.hpp"
#include "core/termstructures/volatility/volatility_type.hpp"
#include "core/time/business_day_convention.hpp"
#include "core/time/calendar.hpp"
#include "core/time/date.hpp"
#include "core/time/day_counter.hpp"
#include "core/time/period.hpp"
#include "core/types.hpp"

namespace orvane {

class Settings;

// The volatility and shift interpolations, x = swap length, y = option time.
struct MatrixInterp {
    std::unique_ptr<Interpolation2D> vol_interpolation;
    std::unique_ptr<Interpolation2D> shift_interpolation;
};

class SwaptionVolatilityMatrix final : public SwaptionVolatilityStructure {
    struct Key {
        explicit Key() = default;
    };

public:
    using QuoteRows = std::vector<std::vector<Handle<Quote>>>;
    using ShiftRows = std::vector<std::vector<Real>>;

    // Numeric volatilities (rows by option, columns by swap), each in a
    // private quote; numeric shifts (a matrix without elements: no shifts).
    // `make` extends the edge cells linearly, `make_flat` holds the edges.
    [[nodiscard]] static std::shared_ptr<SwaptionVolatilityMatrix> make(
        Date reference_date, Calendar calendar, BusinessDayConvention business_day_convention,
        std::vector<Period> option_tenors, std::vector<Period> swap_tenors, const Matrix& volatilities,
        DayCounter day_counter, VolatilityType volatility_type, const Matrix& shifts);
    [[nodiscard]] static std::shared_ptr<SwaptionVolatilityMatrix> make_flat(
        Date reference_date, Calendar calendar, BusinessDayConvention business_day_convention,
        std::vector<Period> option_tenors, std::vector<Period> swap_tenors, const Matrix& volatilities,
        DayCounter day_counter, VolatilityType volatility_type, const Matrix& shifts);
    [[nodiscard]] static std::shared_ptr<SwaptionVolatilityMatrix> make_with(
        Date reference_date, Calendar calendar, BusinessDayConvention business_day_convention,
        std::vector<Period> option_tenors, std::vector<Period> swap_tenors, const Matrix& volatilities,
        DayCounter day_counter, VolatilityType volatility_type, const Matrix& shifts, bool flat_extrapolation);

    // Reference date moving with `settings` (zero settlement days), over live
    // quote rows; shifts as rows of reals (empty: no shifts).
    [[nodiscard]] static std::shared_ptr<SwaptionVolatilityMatrix> moving(
        Calendar calendar, BusinessDayConvention business_day_convention, std::vector<Period> option_tenors,
        std::vector<Period> swap_tenors, QuoteRows volatilities, DayCounter day_counter,
        VolatilityType volatility_type, ShiftRows shifts, std::shared_ptr<Settings> settings);
    [[nodiscard]] static std::shared_ptr<SwaptionVolatilityMatrix> moving_flat(
        Calendar calendar, BusinessDayConvention business_day_convention, std::vector<Period> option_tenors,
        std::vector<Period> swap_tenors, QuoteRows volatilities, DayCounter day_counter,
        VolatilityType volatility_type, ShiftRows shifts, std::shared_ptr<Settings> settings);
    [[nodiscard]] static std::shared_ptr<SwaptionVolatilityMatrix> moving_with(
        Calendar calendar, BusinessDayConvention business_day_convention, std::vector<Period> option_tenors,
        std::vector<Period> swap_tenors, QuoteRows volatilities, DayCounter day_counter,
        VolatilityType volatility_type, ShiftRows shifts, std::shared_ptr<Settings> settings,
        bool flat_extrapolation);

    // Fixed reference date over live quote rows.
    [[nodiscard]] static std::shared_ptr<SwaptionVolatilityMatrix> fixed_quotes(
        Date reference_date, Calendar calendar, BusinessDayConvention business_day_convention,
        std::vector<Period> option_tenors, std::vector<Period> swap_tenors, QuoteRows volatilities,
        DayCounter day_counter, VolatilityType volatility_type, ShiftRows shifts, bool flat_extrapolation);
    // Moving reference date over numeric volatilities.
    [[nodiscard]] static std::shared_ptr<SwaptionVolatilityMatrix> moving_matrix(
        Calendar calendar, BusinessDayConvention business_day_convention, std::vector<Period> option_tenors,
        std::vector<Period> swap_tenors, const Matrix& volatilities, DayCounter day_counter,
        VolatilityType volatility_type, const Matrix& shifts, std::shared_ptr<Settings> settings,
        bool flat_extrapolation);
    // Fixed reference date, explicit option dates, numeric volatilities.
    [[nodiscard]] static std::shared_ptr<SwaptionVolatilityMatrix> with_option_dates(
        Date reference_date, Calendar calendar, BusinessDayConvention business_day_convention,
        std::vector<Date> option_dates, std::vector<Period> swap_tenors, const Matrix& volatilities,
        DayCounter day_counter, VolatilityType volatility_type, const Matrix& shifts, bool flat_extrapolation);

    // The common body: shape checks ("mismatch between number of option
    // dates ({}) and number of rows ({}) in the vol matrix", the swap-tenor
    // column message, and the same two for the shift matrix), registration
    // with every quote, and a first build of the interpolations.
    [[nodiscard]] static std::shared_ptr<SwaptionVolatilityMatrix> assemble(SwaptionVolatilityDiscrete discrete,
                                                                            QuoteRows volatilities,
                                                                            VolatilityType volatility_type,
                                                                            ShiftRows shifts,
                                                                            bool flat_extrapolation);
    // The interpolations over the current quote values.
    [[nodiscard]] static MatrixInterp build_interps(const SwaptionVolatilityDiscrete& discrete,
                                                    const QuoteRows& volatilities, const ShiftRows& shifts,
                                                    bool flat_extrapolation);

    SwaptionVolatilityMatrix(Key, SwaptionVolatilityDiscrete discrete, QuoteRows volatilities, ShiftRows shifts,
                             VolatilityType volatility_type, bool flat_extrapolation, MatrixInterp interpolations);

    [[nodiscard]] const TermStructureBase& base() const override { return discrete_.base(); }
    [[nodiscard]] const Observable& observable() const override { return discrete_.observable(); }
    // The last option date; 31 December 2199 when the grid cannot be brought
    // up to date.
    [[nodiscard]] Date max_date() const override;
    // The time of the last option date, as the default computes it, read
    // from the grid instead of recomputed per query.
    [[nodiscard]] Real max_time() const override;
    [[nodiscard]] BusinessDayConvention business_day_convention() const override {
        return discrete_.business_day_convention();
    }
    [[nodiscard]] Real min_strike() const override { return -MAX_REAL; }
    [[nodiscard]] Real max_strike() const override { return MAX_REAL; }

    // Bilinear in (swap length, option time); the strike is not used.
    [[nodiscard]] Real volatility_impl(Real option_time, Real swap_length, Real /*strike*/) const override {
        calculate();
        return interpolations_.borrow()->vol_interpolation->value(swap_length, option_time);
    }
    // The last swap tenor.
    [[nodiscard]] Period max_swap_tenor() const override { return discrete_.swap_tenors().back(); }
    [[nodiscard]] VolatilityType volatility_type() const override { return volatility_type_; }
    [[nodiscard]] Real shift_impl(Real option_time, Real swap_length) const override {
        calculate();
        return interpolations_.borrow()->shift_interpolation->value(swap_length, option_time);
    }
    [[nodiscard]] SwaptionVolatilityGrid discrete_grid() const override;

    // Brings the grid and the interpolations up to date; a failed rebuild
    // keeps the previous interpolations and is tried again next time.
    void calculate() const {
        if (lazy_->borrow()->calculated()) [[likely]]
            return;
        recalculate_interpolations();
    }

    [[nodiscard]] const SwaptionVolatilityDiscrete& discrete() const noexcept { return discrete_; }
    [[nodiscard]] const QuoteRows& volatility_quotes() const noexcept { return volatilities_; }
    [[nodiscard]] const ShiftRows& shifts() const noexcept { return shifts_; }
    [[nodiscard]] bool flat_extrapolation() const noexcept { return flat_extrapolation_; }

private:
    void recalculate_interpolations() const;

    SwaptionVolatilityDiscrete discrete_;
    QuoteRows volatilities_;
    ShiftRows shifts_;
    LazyCell lazy_;
    std::shared_ptr<Cell<MatrixUpdater>> updater_;
    mutable Cell<MatrixInterp> interpolations_;
    VolatilityType volatility_type_;
    bool flat_extrapolation_;
};

}  // namespace orvane
