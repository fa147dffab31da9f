/*
 * Derives local volatility from a Black variance curve by a one-day forward difference. Dates,
 * times and conventions are forwarded to the curve currently linked, while the structure's own
 * base carries notifications and the extrapolation flag.
 */
#include "core/termstructures/volatility/local_vol_curve.hpp"

#include <cmath>
#include <utility>

namespace orvane {

std::shared_ptr<LocalVolCurve> LocalVolCurve::make(Handle<BlackVarianceCurve> curve) {
    // No reference date, calendar or day counter of its own: the base serves
    // for the observable, the updater and the extrapolation flag.
    auto structure = std::make_shared<LocalVolCurve>(
        TermStructureBase::assemble(std::nullopt, std::nullopt, std::nullopt, nullptr, false, std::nullopt),
        std::move(curve));
    // The constructor does not register, so this step is what passes curve changes and relinks on
    // to observers.
    structure->curve_.register_observer(structure->base_.updater());
    return structure;
}

LocalVolCurve::LocalVolCurve(TermStructureBase base, Handle<BlackVarianceCurve> curve)
    : base_(std::move(base)), curve_(std::move(curve)) {}

Date LocalVolCurve::max_date() const {
    if (curve_.is_empty()) return Date();
    return curve_.current_link()->max_date();
}

std::optional<DayCounter> LocalVolCurve::day_counter() const {
    if (curve_.is_empty()) return std::nullopt;
    return curve_.current_link()->day_counter();
}

std::optional<Calendar> LocalVolCurve::calendar() const {
    if (curve_.is_empty()) return std::nullopt;
    return curve_.current_link()->calendar();
}

Date LocalVolCurve::reference_date() const { return curve_.current_link()->reference_date(); }

Real LocalVolCurve::time_from_reference(Date date) const {
    return curve_.current_link()->time_from_reference(date);
}

Real LocalVolCurve::max_time() const { return curve_.current_link()->max_time(); }

Real LocalVolCurve::local_vol_impl(Real t, Real underlying_level) const {
    // One link is held for both reads, so the two variances come from the same curve.
    const auto curve = curve_.current_link();
    const Real v1 = curve->black_variance(t, underlying_level, true);
    // Extrapolation is forced because t + DT can pass the curve's last time even when t does not.
    // With a flat volatility of 0.20 the variance is 0.04t, the difference over DT is 0.04, and
    // the root returns 0.20.
    const Real v2 = curve->black_variance(t + DT, underlying_level, true);
    return std::sqrt((v2 - v1) / DT);
}

}  // namespace orvane
