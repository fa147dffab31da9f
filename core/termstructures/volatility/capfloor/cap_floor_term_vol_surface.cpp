/*
 * Turns a grid of quoted volatilities, one row per option tenor and one column per strike, into a
 * bicubic spline over strike and option time. The four builders differ in whether the reference
 * date is fixed or moving and whether they take quote handles or plain numbers; they share
 * build(), which checks the grid and fits the first spline. Later queries go through calculate(),
 * which refits through build_state() once lazy_ is stale. That mark travels from a quote or the
 * reference date to the term structure base and on to surface_updater_.
 */
#include "core/termstructures/volatility/capfloor/cap_floor_term_vol_surface.hpp"

#include <utility>

#include "core/error.hpp"
#include "core/quotes/simple_quote.hpp"
#include "core/settings.hpp"
#include "core/termstructures/volatility/capfloor/cap_floor_term_vol_curve.hpp"

namespace orvane {

// Members are initialised in declaration order, so lazy_ exists before surface_updater_ is made
// from it; both must refer to the same lazy cell. The initial state arrives ready built, so state_
// holds a spline from the start.
CapFloorTermVolSurface::CapFloorTermVolSurface(Key, TermStructureBase base,
                                               BusinessDayConvention business_day_convention,
                                               std::vector<Period> option_tenors, std::vector<Real> strikes,
                                               QuoteMatrix volatilities, State initial)
    : option_tenors_(std::move(option_tenors)),
      strikes_(std::move(strikes)),
      volatilities_(std::move(volatilities)),
      base_(std::move(base)),
      business_day_convention_(business_day_convention),
      lazy_(LazyObject::make(false)),
      surface_updater_(capfloor_detail::StaleMarker::make(lazy_)),
      state_(std::move(initial)) {}

// Works from its arguments alone, so build() can call it before there is a surface and calculate()
// can call it later with the members. With an Actual/365 (Fixed) day counter, reference 2 January
// 2023 and tenors of one and two years, option dates of 2 January 2024 and 2025 give times 365/365
// = 1 and 731/365, about 2.0027.
CapFloorTermVolSurface::State CapFloorTermVolSurface::build_state(
    const std::optional<Calendar>& calendar, const std::optional<DayCounter>& day_counter,
    BusinessDayConvention business_day_convention, const std::vector<Period>& option_tenors,
    const std::vector<Real>& strikes, const QuoteMatrix& volatilities, Date reference) {
    ORV_REQUIRE(calendar.has_value(), "no calendar for cap/floor term vol surface");
    ORV_REQUIRE(day_counter.has_value(), "no day counter for cap/floor term vol surface");
    State state;
    state.option_times.reserve(option_tenors.size());
    for (const Period& tenor : option_tenors) {
        const Date option_date =
            volatility_detail::advance_option_date(*calendar, reference, tenor, business_day_convention);
        state.option_times.push_back(day_counter->year_fraction(reference, option_date));
    }
    std::vector<std::vector<Real>> values(volatilities.size());
    for (std::size_t i = 0; i < volatilities.size(); ++i) {
        values[i].reserve(volatilities[i].size());
        for (const auto& quote : volatilities[i]) values[i].push_back(quote.current_link()->value());
    }
    // Strike is the first axis and time the second, while values[i][j] has the tenor first and the
    // strike second.
    state.spline = std::make_unique<BicubicSpline>(strikes, state.option_times, values);
    // The limits on time and strike are applied in volatility_time(), so the spline itself must
    // answer beyond the grid when a caller asks to extrapolate.
    state.spline->set_extrapolation(true);
    return state;
}

std::shared_ptr<CapFloorTermVolSurface> CapFloorTermVolSurface::build(TermStructureBase base,
                                                                      BusinessDayConvention business_day_convention,
                                                                      std::vector<Period> option_tenors,
                                                                      std::vector<Real> strikes,
                                                                      QuoteMatrix volatilities, bool observe_quotes) {
    ORV_REQUIRE(!option_tenors.empty(), "empty option tenor vector");
    // Only the first length is tested, because the strict ordering below makes the later tenors
    // longer still.
    ORV_REQUIRE(option_tenors.front().length() >= 1, "negative first option tenor: {}", option_tenors.front());
    // Finer units have no date arithmetic and no ordering against the others.
    for (const Period& tenor : option_tenors)
        ORV_REQUIRE(capfloor_detail::supported_unit(tenor), "cap/floor tenors must use days, weeks, months or years");
    // Equal neighbours fail as well: 1Y, 1Y stops at i = 1, and the message counts from one,
    // naming tenors 1 and 2.
    for (std::size_t i = 1; i < option_tenors.size(); ++i) {
        // An undecidable pair counts as not increasing.
        ORV_REQUIRE(less(option_tenors[i - 1], option_tenors[i]).value_or(false),
                    "non increasing option tenor: {} is {}, {} is {}", i, option_tenors[i - 1], i + 1,
                    option_tenors[i]);
    }
    ORV_REQUIRE(!strikes.empty(), "empty strike vector");
    for (std::size_t i = 1; i < strikes.size(); ++i) {
        // A NaN passes here and is refused by the spline.
        ORV_REQUIRE(!(strikes[i - 1] >= strikes[i]), "non increasing strikes: {} is {}, {} is {}", i,
                    strikes[i - 1], i + 1, strikes[i]);
    }
    ORV_REQUIRE(volatilities.size() == option_tenors.size(),
                "mismatch between number of option tenors ({}) and number of volatility rows ({})",
                option_tenors.size(), volatilities.size());
    for (const auto& row : volatilities)
        ORV_REQUIRE(row.size() == strikes.size(), "mismatch between strikes ({}) and vol columns ({})",
                    strikes.size(), row.size());
    // The reference date and first state are worked out before the moves below empty the
    // arguments. Fitting here also makes a bad quote or a missing calendar fail the builder, not
    // the first query.
    const Date reference = base.reference_date();
    State initial = build_state(base.calendar(), base.day_counter(), business_day_convention, option_tenors, strikes,
                                volatilities, reference);
    auto surface = std::make_shared<CapFloorTermVolSurface>(Key{}, std::move(base), business_day_convention,
                                                            std::move(option_tenors), std::move(strikes),
                                                            std::move(volatilities), std::move(initial));
    if (observe_quotes)
        for (const auto& row : surface->volatilities_)
            for (const auto& quote : row) quote.register_observer(surface->base_.updater());
    // The base passes on both quote and reference date changes, so this one registration is enough
    // to make the next calculate() refit.
    surface->base_.observable()->register_observer(surface->surface_updater_);
    return surface;
}

namespace cap_floor_term_vol_surface_detail {

// Gives each matrix entry its own quote, so plain numbers take the same path as handles; a 2 by 3
// matrix becomes two rows of three.
CapFloorTermVolSurface::QuoteMatrix quotes_of(const Matrix& values) {
    CapFloorTermVolSurface::QuoteMatrix quotes(values.rows());
    for (std::size_t i = 0; i < values.rows(); ++i) {
        quotes[i].reserve(values.columns());
        for (std::size_t j = 0; j < values.columns(); ++j) quotes[i].push_back(make_quote_handle(values(i, j)));
    }
    return quotes;
}

}  // namespace cap_floor_term_vol_surface_detail

std::shared_ptr<CapFloorTermVolSurface> CapFloorTermVolSurface::with_reference_date(
    Date reference_date, std::optional<Calendar> calendar, BusinessDayConvention business_day_convention,
    std::vector<Period> option_tenors, std::vector<Real> strikes, QuoteMatrix volatilities,
    std::optional<DayCounter> day_counter) {
    return build(TermStructureBase::with_reference_date(reference_date, std::move(calendar), std::move(day_counter)),
                 business_day_convention, std::move(option_tenors), std::move(strikes), std::move(volatilities), true);
}

std::shared_ptr<CapFloorTermVolSurface> CapFloorTermVolSurface::moving(
    std::uint32_t settlement_days, Calendar calendar, BusinessDayConvention business_day_convention,
    std::vector<Period> option_tenors, std::vector<Real> strikes, QuoteMatrix volatilities,
    std::optional<DayCounter> day_counter, std::shared_ptr<Settings> settings) {
    return build(
        TermStructureBase::moving(settlement_days, std::move(calendar), std::move(day_counter), std::move(settings)),
        business_day_convention, std::move(option_tenors), std::move(strikes), std::move(volatilities), true);
}

// Passes false for observe_quotes: the quotes are created in this call and no caller gets a handle
// to change them.
std::shared_ptr<CapFloorTermVolSurface> CapFloorTermVolSurface::with_reference_date_from_matrix(
    Date reference_date, std::optional<Calendar> calendar, BusinessDayConvention business_day_convention,
    std::vector<Period> option_tenors, std::vector<Real> strikes, const Matrix& volatilities,
    std::optional<DayCounter> day_counter) {
    return build(TermStructureBase::with_reference_date(reference_date, std::move(calendar), std::move(day_counter)),
                 business_day_convention, std::move(option_tenors), std::move(strikes),
                 cap_floor_term_vol_surface_detail::quotes_of(volatilities), false);
}

std::shared_ptr<CapFloorTermVolSurface> CapFloorTermVolSurface::moving_from_matrix(
    std::uint32_t settlement_days, Calendar calendar, BusinessDayConvention business_day_convention,
    std::vector<Period> option_tenors, std::vector<Real> strikes, const Matrix& volatilities,
    std::optional<DayCounter> day_counter, std::shared_ptr<Settings> settings) {
    return build(
        TermStructureBase::moving(settlement_days, std::move(calendar), std::move(day_counter), std::move(settings)),
        business_day_convention, std::move(option_tenors), std::move(strikes),
        cap_floor_term_vol_surface_detail::quotes_of(volatilities), false);
}

// Uses the same advance as build_state(), so a listed tenor gets the date from which its grid row
// was timed.
Date CapFloorTermVolSurface::option_date_from_tenor(const Period& option_tenor) const {
    const std::optional<Calendar>& calendar = base_.calendar();
    ORV_REQUIRE(calendar.has_value(), "no calendar provided for this volatility term structure");
    const Date reference = reference_date();
    return volatility_detail::advance_option_date(*calendar, reference, option_tenor, business_day_convention_);
}

Date CapFloorTermVolSurface::max_date() const {
    try {
        return option_date_from_tenor(option_tenors_.back());
    } catch (const CoreError&) {
        return Date::from_serial(Date::MAX_SERIAL);
    }
}

void CapFloorTermVolSurface::calculate() const {
    LazyObject::calculate(lazy_, [this] {
        // The new state is complete before state_ is touched, so a throw from a quote or the
        // spline leaves the previous one in place.
        const Date reference = reference_date();
        State fresh = build_state(base_.calendar(), base_.day_counter(), business_day_convention_, option_tenors_,
                                  strikes_, volatilities_, reference);
        *state_.borrow_mut() = std::move(fresh);
    });
}

// calculate() may borrow state_ mutably, so it has to finish before the shared borrow is taken.
// Time and strike swap places here to match the spline's axes.
Real CapFloorTermVolSurface::volatility_impl(Real t, Real strike) const {
    calculate();
    const auto state = state_.borrow();
    return state->spline->value(strike, t);
}

// Returns a copy, so a later refit does not alter what the caller holds.
std::vector<Real> CapFloorTermVolSurface::option_times() const {
    calculate();
    return state_.borrow()->option_times;
}

}  // namespace orvane
