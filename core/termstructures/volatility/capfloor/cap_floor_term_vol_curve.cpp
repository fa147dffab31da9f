/*
 * Gives cap/floor volatility by option tenor, using a cubic spline through live quotes. The
 * factories differ only in how the reference date is set; both pass through one build step that
 * validates tenors, registers with the quotes and tries the spline once. Nothing derived is
 * stored: dates, times and the spline are worked out again from the tenors, the reference date and
 * the quotes whenever they are needed. Queries therefore follow a moved date or a changed quote
 * without any cache to reset.
 */
#include "core/termstructures/volatility/capfloor/cap_floor_term_vol_curve.hpp"

#include <cmath>
#include <utility>

#include "core/error.hpp"
#include "core/settings.hpp"

namespace orvane {

namespace capfloor_detail {

bool supported_unit(const Period& p) noexcept {
    const TimeUnit u = p.unit();
    return u == TimeUnit::Days || u == TimeUnit::Weeks || u == TimeUnit::Months || u == TimeUnit::Years;
}

// Both bounds are inclusive, and zero or negative lengths fail. Months and years share one span,
// 3600 / 12 = 300, so 300Y passes and 3601M does not. A unit outside these four is refused
// whatever its length.
bool supported_length(const Period& p) noexcept {
    std::int32_t limit = 0;
    switch (p.unit()) {
        case TimeUnit::Days: limit = 109800; break;
        case TimeUnit::Weeks: limit = 15900; break;
        case TimeUnit::Months: limit = 3600; break;
        case TimeUnit::Years: limit = 300; break;
        default: return false;
    }
    return p.length() >= 1 && p.length() <= limit;
}

}  // namespace capfloor_detail

namespace cap_floor_term_vol_curve_detail {

// A zero second derivative at both ends makes the spline a natural one. With monotonic off, the
// curve may rise above or dip below neighbouring quotes between nodes.
CubicSettings natural_spline() {
    CubicSettings s;
    s.approximation = CubicDerivativeApprox::Spline;
    s.left_condition = CubicBoundaryCondition::SecondDerivative;
    s.right_condition = CubicBoundaryCondition::SecondDerivative;
    s.left_value = 0.0;
    s.right_value = 0.0;
    s.monotonic = false;
    return s;
}

}  // namespace cap_floor_term_vol_curve_detail

CapFloorTermVolCurve::CapFloorTermVolCurve(Key, TermStructureBase base, BusinessDayConvention business_day_convention,
                                           std::vector<Period> option_tenors,
                                           std::vector<Handle<Quote>> volatilities)
    : option_tenors_(std::move(option_tenors)),
      volatilities_(std::move(volatilities)),
      base_(std::move(base)),
      business_day_convention_(business_day_convention) {}

// The order matters: sizes first, then each tenor alone, then neighbours, and only then is the
// curve created and connected to its quotes.
std::shared_ptr<CapFloorTermVolCurve> CapFloorTermVolCurve::build(TermStructureBase base,
                                                                  BusinessDayConvention business_day_convention,
                                                                  std::vector<Period> option_tenors,
                                                                  std::vector<Handle<Quote>> volatilities) {
    ORV_REQUIRE(option_tenors.size() >= 2 && volatilities.size() == option_tenors.size(),
                "at least two matching option tenors and volatilities are required");
    for (const Period& tenor : option_tenors) {
        ORV_REQUIRE(capfloor_detail::supported_unit(tenor), "cap/floor tenors must use days, weeks, months or years");
        ORV_REQUIRE(capfloor_detail::supported_length(tenor), "cap/floor tenor outside supported date range");
    }
    for (std::size_t i = 1; i < option_tenors.size(); ++i) {
        // An undecidable pair (1M against 30D) is not increasing either.
        const std::optional<bool> increasing = less(option_tenors[i - 1], option_tenors[i]);
        ORV_REQUIRE(increasing.value_or(false), "option tenors must be strictly increasing");
    }
    auto curve = std::make_shared<CapFloorTermVolCurve>(Key{}, std::move(base), business_day_convention,
                                                        std::move(option_tenors), std::move(volatilities));
    // Done after construction because the arguments were moved from; the handles and the updater
    // must be those the curve holds.
    for (const auto& quote : curve->volatilities_) quote.register_observer(curve->base_.updater());
    // The quotes must already hold usable values and the reference date must
    // be available.
    (void)curve->interpolation();
    return curve;
}

std::shared_ptr<CapFloorTermVolCurve> CapFloorTermVolCurve::with_reference_date(
    Date reference_date, Calendar calendar, BusinessDayConvention business_day_convention,
    std::vector<Period> option_tenors, std::vector<Handle<Quote>> volatilities, DayCounter day_counter) {
    return build(TermStructureBase::with_reference_date(reference_date, std::move(calendar), std::move(day_counter)),
                 business_day_convention, std::move(option_tenors), std::move(volatilities));
}

std::shared_ptr<CapFloorTermVolCurve> CapFloorTermVolCurve::moving(
    std::uint32_t settlement_days, Calendar calendar, BusinessDayConvention business_day_convention,
    std::vector<Period> option_tenors, std::vector<Handle<Quote>> volatilities, DayCounter day_counter,
    std::shared_ptr<Settings> settings) {
    return build(
        TermStructureBase::moving(settlement_days, std::move(calendar), std::move(day_counter), std::move(settings)),
        business_day_convention, std::move(option_tenors), std::move(volatilities));
}

// Dereferencing the calendar relies on both factories having supplied one. The reference date is
// read on every call, so option dates of a moving curve shift with it.
Date CapFloorTermVolCurve::option_date_from_tenor(const Period& option_tenor) const {
    const Date reference = reference_date();
    return volatility_detail::advance_option_date(*base_.calendar(), reference, option_tenor,
                                                  business_day_convention_);
}

// Reports a default-constructed Date instead of failing when the last option date cannot be
// computed. max_time does not go through here, so there the same error reaches the caller.
Date CapFloorTermVolCurve::max_date() const {
    try {
        return option_date_from_tenor(option_tenors_.back());
    } catch (const CoreError&) {
        return Date();
    }
}

// Uses the last tenor as the longest one, which the strictly increasing order enforced in build
// guarantees.
Real CapFloorTermVolCurve::max_time() const { return time_from_reference(option_date_from_tenor(option_tenors_.back())); }

// Keeps the order of the tenors, so entry i matches the quote at index i when the spline pairs
// times with values.
std::vector<Real> CapFloorTermVolCurve::option_times() const {
    std::vector<Real> times;
    times.reserve(option_tenors_.size());
    for (const Period& tenor : option_tenors_) times.push_back(time_from_reference(option_date_from_tenor(tenor)));
    return times;
}

// Every call reads all the quotes and solves the spline anew, so one bad quote fails a query at
// any time, even far from that quote's tenor.
CubicInterpolation CapFloorTermVolCurve::interpolation() const {
    std::vector<Real> values;
    values.reserve(volatilities_.size());
    for (const auto& quote : volatilities_) {
        const Real v = quote.current_link()->value();
        // NaN fails the comparison; zero is a valid volatility.
        ORV_REQUIRE(v >= 0.0 && std::isfinite(v), "cap/floor volatility must be finite and nonnegative");
        values.push_back(v);
    }
    CubicInterpolation spline =
        CubicInterpolation::build(option_times(), std::move(values), cap_floor_term_vol_curve_detail::natural_spline());
    // The first node is the first tenor, not time 0. With tenors from 1Y to 10Y, a query at 0.5
    // lies outside the nodes and would be refused without this.
    spline.set_allow_extrapolation(true);
    return spline;
}

// The strike is ignored. Each call builds a whole spline, so the cost of a query grows with the
// number of tenors.
Real CapFloorTermVolCurve::volatility_impl(Real t, Real) const { return interpolation().value(t); }

}  // namespace orvane
