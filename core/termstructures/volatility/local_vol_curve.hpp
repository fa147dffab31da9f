// LocalVolCurve: the local volatility of a Black variance curve, the square
// root of the forward rate of its total variance over one day (1/365 year).
// It has no reference date, day counter or calendar of its own: it answers
// with the curve's, read through the handle at every query, so a relinked
// handle is used at once. Its extrapolation flag is its own.
#pragma once

#include <memory>
#include <optional>

#include "core/patterns/handle.hpp"
#include "core/termstructures/term_structure.hpp"
#include "core/termstructures/volatility/black_variance_curve.hpp"
#include "core/termstructures/volatility/local_vol_term_structure.hpp"
#include "core/time/calendar.hpp"
#include "core/time/date.hpp"
#include "core/time/day_counter.hpp"
#include "core/types.hpp"

namespace orvane {

class LocalVolCurve final : public LocalVolTermStructure {
public:
    // The step of the forward difference, in years.
    static constexpr Real DT = 1.0 / 365.0;

    // Registers with the handle: a relink or a change of the curve notifies
    // this structure's observers. Never fails.
    [[nodiscard]] static std::shared_ptr<LocalVolCurve> make(Handle<BlackVarianceCurve> curve);

    LocalVolCurve(TermStructureBase base, Handle<BlackVarianceCurve> curve);

    [[nodiscard]] const TermStructureBase& base() const override { return base_; }
    // The curve's; an empty handle gives the null date, day counter and
    // calendar without failing, and the handle's error for the reference date.
    [[nodiscard]] Date max_date() const override;
    [[nodiscard]] std::optional<DayCounter> day_counter() const override;
    [[nodiscard]] std::optional<Calendar> calendar() const override;
    [[nodiscard]] Date reference_date() const override;
    // The curve's year fraction, and its last node time: the defaults over
    // the curve's answers, with the handle's error first when it is empty.
    [[nodiscard]] Real time_from_reference(Date date) const override;
    [[nodiscard]] Real max_time() const override;
    [[nodiscard]] BusinessDayConvention business_day_convention() const override {
        return BusinessDayConvention::Following;
    }
    [[nodiscard]] Real min_strike() const override { return -MAX_REAL; }
    [[nodiscard]] Real max_strike() const override { return MAX_REAL; }

    // sqrt((v(t + DT) - v(t)) / DT) on the curve, extrapolation forced there;
    // the level plays no part. A decreasing variance gives NaN, which
    // local_vol refuses.
    [[nodiscard]] Real local_vol_impl(Real t, Real underlying_level) const override;

    [[nodiscard]] const Handle<BlackVarianceCurve>& curve() const noexcept { return curve_; }

private:
    TermStructureBase base_;
    Handle<BlackVarianceCurve> curve_;
};

}  // namespace orvane
