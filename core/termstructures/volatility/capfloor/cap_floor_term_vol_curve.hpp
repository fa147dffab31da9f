// CapFloorTermVolCurve: at-the-money cap/floor term volatilities by cap
// length, a natural cubic spline over the option times of the lengths.
//
// Nothing is cached: every query reads the quotes' current values, recomputes
// the option dates and times and rebuilds the spline, so a changed quote is
// seen at once and there is nothing to invalidate. The curve ignores strikes.
//
// Example:
//   auto curve = CapFloorTermVolCurve::moving(0, Target::make(), BusinessDayConvention::Following,
//                                             {Period(1, TimeUnit::Years), Period(2, TimeUnit::Years)},
//                                             {Handle<Quote>(q1), Handle<Quote>(q2)}, Actual365Fixed::make(),
//                                             settings);
//   Real vol = curve->volatility_tenor(Period(18, TimeUnit::Months), 0.0);
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/math/interpolations/cubic_interpolation.hpp"
#include "core/patterns/handle.hpp"
#include "core/quotes/quote.hpp"
#include "core/termstructures/term_structure.hpp"
#include "core/termstructures/volatility/capfloor/cap_floor_term_volatility_structure.hpp"
#include "core/time/business_day_convention.hpp"
#include "core/time/calendar.hpp"
#include "core/time/day_counter.hpp"
#include "core/time/period.hpp"

namespace orvane {

class Settings;

class CapFloorTermVolCurve final : public CapFloorTermVolatilityStructure {
    struct Key {
        explicit Key() = default;
    };

public:
    // Fixed reference date. Fails with "at least two matching option tenors
    // and volatilities are required", "cap/floor tenors must use days, weeks,
    // months or years", "cap/floor tenor outside supported date range",
    // "option tenors must be strictly increasing", then with whatever the
    // first spline build reports (quote values, option times).
    [[nodiscard]] static std::shared_ptr<CapFloorTermVolCurve> with_reference_date(
        Date reference_date, Calendar calendar, BusinessDayConvention business_day_convention,
        std::vector<Period> option_tenors, std::vector<Handle<Quote>> volatilities, DayCounter day_counter);
    // The evaluation date of `settings` advanced by `settlement_days`
    // business days of `calendar`; the same checks.
    [[nodiscard]] static std::shared_ptr<CapFloorTermVolCurve> moving(
        std::uint32_t settlement_days, Calendar calendar, BusinessDayConvention business_day_convention,
        std::vector<Period> option_tenors, std::vector<Handle<Quote>> volatilities, DayCounter day_counter,
        std::shared_ptr<Settings> settings);

    CapFloorTermVolCurve(Key, TermStructureBase base, BusinessDayConvention business_day_convention,
                         std::vector<Period> option_tenors, std::vector<Handle<Quote>> volatilities);

    [[nodiscard]] const TermStructureBase& base() const override { return base_; }
    [[nodiscard]] BusinessDayConvention business_day_convention() const override { return business_day_convention_; }
    [[nodiscard]] Real min_strike() const override { return -MAX_REAL; }
    [[nodiscard]] Real max_strike() const override { return MAX_REAL; }

    // The reference date first, then the calendar's advance under the stored
    // convention, end-of-month rule off.
    [[nodiscard]] Date option_date_from_tenor(const Period& option_tenor) const override;
    // The option date of the last tenor; the null date when it cannot be
    // computed.
    [[nodiscard]] Date max_date() const override;
    // The time of the last option date; its error is returned.
    [[nodiscard]] Real max_time() const override;

    // The option time of every tenor, in order.
    [[nodiscard]] std::vector<Real> option_times() const;
    // The natural cubic spline of the current quote values over the option
    // times, allowed to extrapolate. "cap/floor volatility must be finite and
    // nonnegative" for a NaN, infinite or negative value.
    [[nodiscard]] CubicInterpolation interpolation() const;
    // interpolation() at t; the strike is ignored.
    [[nodiscard]] Real volatility_impl(Real t, Real strike) const override;

    [[nodiscard]] const std::vector<Period>& option_tenors() const noexcept { return option_tenors_; }
    [[nodiscard]] const std::vector<Handle<Quote>>& volatility_handles() const noexcept { return volatilities_; }

private:
    [[nodiscard]] static std::shared_ptr<CapFloorTermVolCurve> build(TermStructureBase base,
                                                                     BusinessDayConvention business_day_convention,
                                                                     std::vector<Period> option_tenors,
                                                                     std::vector<Handle<Quote>> volatilities);

    std::vector<Period> option_tenors_;
    std::vector<Handle<Quote>> volatilities_;
    TermStructureBase base_;
    BusinessDayConvention business_day_convention_;
};

namespace capfloor_detail {
// The unit and length limits of a cap length or optionlet frequency: true
// when the unit is days, weeks, months or years.
[[nodiscard]] bool supported_unit(const Period& p) noexcept;
// 1 <= length <= 109800 days, 15900 weeks, 3600 months or 300 years.
[[nodiscard]] bool supported_length(const Period& p) noexcept;
}  // namespace capfloor_detail

}  // namespace orvane
