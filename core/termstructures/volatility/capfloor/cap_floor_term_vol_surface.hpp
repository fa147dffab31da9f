// CapFloorTermVolSurface: market cap/floor term volatilities on a grid of cap
// lengths (option tenors) and strikes, interpolated by a bicubic spline in
// (strike, option time): a natural spline in strike along each length, then a
// natural spline across the option times. Both extend their end pieces
// outside the grid; whether a query may go there is decided by the range and
// strike checks.
//
// Lazy: the option times, the quote values and the spline are computed on the
// first query and kept until a quote or (for a moving surface) the evaluation
// date changes. A failed calculation is reported to its query and retried by
// the next one. The optionlet strippers need the moving form, which alone has
// settlement days.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/math/interpolations/bicubic_spline_interpolation.hpp"
#include "core/math/matrix.hpp"
#include "core/patterns/cell.hpp"
#include "core/patterns/handle.hpp"
#include "core/patterns/lazy_object.hpp"
#include "core/quotes/quote.hpp"
#include "core/termstructures/term_structure.hpp"
#include "core/termstructures/volatility/capfloor/cap_floor_term_volatility_structure.hpp"
#include "core/time/business_day_convention.hpp"
#include "core/time/calendar.hpp"
#include "core/time/day_counter.hpp"
#include "core/time/period.hpp"

namespace orvane {

class Settings;

class CapFloorTermVolSurface final : public CapFloorTermVolatilityStructure {
    struct Key {
        explicit Key() = default;
    };

public:
    using QuoteMatrix = std::vector<std::vector<Handle<Quote>>>;

    // Every builder checks, in this order: "empty option tenor vector",
    // "negative first option tenor: {}", "non increasing option tenor: {} is
    // {}, {} is {}", "empty strike vector", "non increasing strikes: {} is {},
    // {} is {}", "mismatch between number of option tenors ({}) and number of
    // volatility rows ({})", "mismatch between strikes ({}) and vol columns
    // ({})"; then it needs the reference date, builds the spline once ("no
    // calendar for cap/floor term vol surface", "no day counter for cap/floor
    // term vol surface", quote and spline errors) and, for quote handles,
    // registers with every quote.

    // Fixed reference date, quote handles.
    [[nodiscard]] static std::shared_ptr<CapFloorTermVolSurface> with_reference_date(
        Date reference_date, std::optional<Calendar> calendar, BusinessDayConvention business_day_convention,
        std::vector<Period> option_tenors, std::vector<Real> strikes, QuoteMatrix volatilities,
        std::optional<DayCounter> day_counter);
    // Moving reference date, quote handles.
    [[nodiscard]] static std::shared_ptr<CapFloorTermVolSurface> moving(
        std::uint32_t settlement_days, Calendar calendar, BusinessDayConvention business_day_convention,
        std::vector<Period> option_tenors, std::vector<Real> strikes, QuoteMatrix volatilities,
        std::optional<DayCounter> day_counter, std::shared_ptr<Settings> settings);
    // Fixed reference date; numbers that nobody can change afterwards.
    [[nodiscard]] static std::shared_ptr<CapFloorTermVolSurface> with_reference_date_from_matrix(
        Date reference_date, std::optional<Calendar> calendar, BusinessDayConvention business_day_convention,
        std::vector<Period> option_tenors, std::vector<Real> strikes, const Matrix& volatilities,
        std::optional<DayCounter> day_counter);
    // Moving reference date; numbers.
    [[nodiscard]] static std::shared_ptr<CapFloorTermVolSurface> moving_from_matrix(
        std::uint32_t settlement_days, Calendar calendar, BusinessDayConvention business_day_convention,
        std::vector<Period> option_tenors, std::vector<Real> strikes, const Matrix& volatilities,
        std::optional<DayCounter> day_counter, std::shared_ptr<Settings> settings);

    // The calculated state: the option time of every tenor and the spline.
    struct State {
        std::vector<Real> option_times;
        std::unique_ptr<BicubicSpline> spline;
    };

    CapFloorTermVolSurface(Key, TermStructureBase base, BusinessDayConvention business_day_convention,
                           std::vector<Period> option_tenors, std::vector<Real> strikes, QuoteMatrix volatilities,
                           State initial);

    [[nodiscard]] const TermStructureBase& base() const override { return base_; }
    [[nodiscard]] BusinessDayConvention business_day_convention() const override { return business_day_convention_; }
    [[nodiscard]] Real min_strike() const override { return strikes_.front(); }
    [[nodiscard]] Real max_strike() const override { return strikes_.back(); }
    // The calendar first, then the reference date, then the advance; a date
    // past 2199 is an error, not a fault.
    [[nodiscard]] Date option_date_from_tenor(const Period& option_tenor) const override;
    // The option date of the last tenor; 31 December 2199 when it cannot be
    // computed.
    [[nodiscard]] Date max_date() const override;

    // Brings the option times and the spline up to date.
    void calculate() const;
    // calculate(), then the spline at (strike, t).
    [[nodiscard]] Real volatility_impl(Real t, Real strike) const override;

    [[nodiscard]] const std::vector<Period>& option_tenors() const noexcept { return option_tenors_; }
    [[nodiscard]] const std::vector<Real>& strikes() const noexcept { return strikes_; }
    // After calculating.
    [[nodiscard]] std::vector<Real> option_times() const;

private:
    [[nodiscard]] static std::shared_ptr<CapFloorTermVolSurface> build(TermStructureBase base,
                                                                       BusinessDayConvention business_day_convention,
                                                                       std::vector<Period> option_tenors,
                                                                       std::vector<Real> strikes,
                                                                       QuoteMatrix volatilities, bool observe_quotes);
    // The option times, quote values and spline for reference date R.
    [[nodiscard]] static State build_state(const std::optional<Calendar>& calendar,
                                           const std::optional<DayCounter>& day_counter,
                                           BusinessDayConvention business_day_convention,
                                           const std::vector<Period>& option_tenors,
                                           const std::vector<Real>& strikes, const QuoteMatrix& volatilities,
                                           Date reference);

    std::vector<Period> option_tenors_;
    std::vector<Real> strikes_;
    QuoteMatrix volatilities_;
    TermStructureBase base_;
    BusinessDayConvention business_day_convention_;
    LazyCell lazy_;
    std::shared_ptr<Cell<capfloor_detail::StaleMarker>> surface_updater_;
    mutable Cell<State> state_;
};

}  // namespace orvane
