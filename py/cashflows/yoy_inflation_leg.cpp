/*
 * Stores the configuration of a year-on-year inflation leg and builds core coupons from it, each
 * time anew, when an output method is called. All three outputs go through builder(), which
 * replays the stored options onto a core builder, and they differ in what they ask of it and in
 * how a pricer gets attached. The coupons come back in thin wrappers whose methods read the core
 * object or let it compute. Calls that compute from dates or rates run inside guarded_date_call(),
 * while plain readers do not. The capped coupon's effective strikes are worked out here from the
 * underlying's gearing and spread.
 */
#include "py/cashflows/yoy_inflation_leg.hpp"

#include <string>
#include <utility>

#include "py/cashflows/leg.hpp"
#include "py/cashflows/yoy_inflation_optionlet_coupon_pricer.hpp"
#include "py/indexes/inflation_index.hpp"
#include "py/time/calendar.hpp"
#include "py/time/date.hpp"
#include "py/time/day_counter.hpp"
#include "py/time/schedule.hpp"
#include "py/toolkit/toolkit.hpp"
#include "support/format.hpp"

namespace orvane::py {

// Returns a configured builder without building coupons. Callers invoke it inside
// guarded_date_call(), so errors from the setters and from the build are translated together.
YoYInflationLeg PyYoYInflationLeg::builder() const {
    YoYInflationLeg leg(schedule, payment_calendar, index, observation_lag, interpolation);
    // The only setter called without a test, because the day counter is a required constructor
    // argument and has no unset state.
    leg = leg.with_payment_day_counter(payment_day_counter);
    if (notional) leg = leg.with_notional(*notional);
    // Each list setter runs after the scalar of the same name, which lets the list win as the
    // class docstring promises. With notional=100.0 and notionals=[50.0, 60.0] both calls are made
    // and the list has the last word; a leg of four periods then gets 50, 60, 60, 60.
    if (notionals) leg = leg.with_notionals(*notionals);
    if (payment_adjustment) leg = leg.with_payment_adjustment(*payment_adjustment);
    if (fixing_days) leg = leg.with_fixing_days(*fixing_days);
    if (gearing) leg = leg.with_gearing(*gearing);
    if (gearings) leg = leg.with_gearings(*gearings);
    if (spread) leg = leg.with_spread(*spread);
    if (spreads) leg = leg.with_spreads(*spreads);
    // Tests whether a list was given, not whether it has elements, so an empty list still reaches
    // the core. By the docstrings an empty list caps nothing.
    if (caps) leg = leg.with_caps_per_coupon(*caps);
    if (floors) leg = leg.with_floors_per_coupon(*floors);
    return leg;
}

namespace yoy_inflation_leg_binding {

// ---- docstrings ----------------------------------------------------------------

constexpr const char* LEG_DOC =
    R"(YoYInflationLeg(schedule, payment_calendar, index, observation_lag, interpolation, payment_day_counter, notional=None, notionals=None, payment_adjustment=None, fixing_days=None, gearing=None, gearings=None, spread=None, spreads=None, caps=None, floors=None)
--

Builds a sequence of year-on-year inflation coupons from a schedule.

The configuration is stored as given and checked only when an output
method runs: each of coupons(), capped_floored_coupons() and build() builds
new coupons, so coupons are never shared between calls. Per-coupon lists
give coupon i element i and repeat their last element; a list replaces the
scalar of the same name. A non-empty caps or floors list makes
capped_floored_coupons() the priced output, and the plain coupons then come
without a pricer.

Args:
    schedule (Schedule): The accrual schedule, one coupon per period.
    payment_calendar (Calendar): The calendar payment dates roll on.
    index (YoYInflationIndex): The index the coupons observe (shared).
    observation_lag (Period): How far back each coupon observes the index.
    interpolation (CpiInterpolationType): How the observation interpolates
        between fixings.
    payment_day_counter (DayCounter): The day count of the accruals.
    notional (float | None): One nominal for every coupon.
    notionals (list[float] | None): Per-coupon nominals.
    payment_adjustment (BusinessDayConvention | None): The payment roll;
        None means ModifiedFollowing.
    fixing_days (int | None): Days by which each fixing date rolls back;
        None means 0.
    gearing (float | None): One gearing for every coupon; None means 1.0.
    gearings (list[float] | None): Per-coupon gearings.
    spread (float | None): One spread for every coupon; None means 0.0.
    spreads (list[float] | None): Per-coupon spreads.
    caps (list[float] | None): Per-coupon cap levels.
    floors (list[float] | None): Per-coupon floor levels.)";

constexpr const char* COUPONS_DOC = R"(coupons($self)
--

Build the plain coupons, one per schedule period.

Without caps and floors each coupon carries a default swaplet pricer of its
own; otherwise none, and their rate() fails with "pricer not set".

Returns:
    list[YoYInflationCoupon]: New coupons.

Raises:
    OrvaneError: If no notional is given, the schedule spans no period, or
        a list is longer than the number of periods.)";

constexpr const char* CAPPED_FLOORED_COUPONS_DOC = R"(capped_floored_coupons($self, pricer)
--

Build the capped and floored coupons, every one carrying pricer.

A coupon is capped when the caps list is non-empty and floored when the
floors list is; under a gearing of zero or below the cap and the floor swap
roles. The pricer is shared and reaches only the coupons of this call.

Args:
    pricer (YoYInflationOptionletCouponPricer): The pricer rating the
        coupons and their optionlets.

Returns:
    list[CappedFlooredYoYInflationCoupon]: New coupons.

Raises:
    OrvaneError: "coupon and pricer must share settings" when the pricer's
        volatility surface moves on another Settings object than index,
        before any coupon is built; as coupons() does; and with the
        cap-below-floor message for the first coupon whose cap level is
        below its floor level.)";

constexpr const char* BUILD_DOC = R"(build($self)
--

Build the coupons as a Leg of cash flows.

With caps or floors the flows are the capped/floored coupons without any
pricer (their amounts fail with "pricer not set"); otherwise the plain
coupons with their default pricers.

Returns:
    Leg: The new flows.

Raises:
    OrvaneError: As capped_floored_coupons() or coupons() does.)";

constexpr const char* COUPON_DOC = R"(One coupon of a year-on-year inflation leg, read-only.

It pays gearing times the index's year-on-year rate plus the spread,
accrued over its period; its rate comes from the attached pricer. Obtained
from YoYInflationLeg.coupons(); the class itself cannot be called.)";

constexpr const char* DATE_DOC = R"(date($self)
--

Return the payment date.

Returns:
    Date: The accrual end rolled on the payment calendar.)";

constexpr const char* ACCRUAL_START_DATE_DOC = R"(accrual_start_date($self)
--

Return the start of the accrual period.

Returns:
    Date: The accrual start.)";

constexpr const char* ACCRUAL_END_DATE_DOC = R"(accrual_end_date($self)
--

Return the end of the accrual period, from which the observation lags.

Returns:
    Date: The accrual end.)";

constexpr const char* NOMINAL_DOC = R"(nominal($self)
--

Return the nominal.

Returns:
    float: The nominal.)";

constexpr const char* GEARING_DOC = R"(gearing($self)
--

Return the multiplicative coefficient on the index fixing.

Returns:
    float: The gearing.)";

constexpr const char* SPREAD_DOC = R"(spread($self)
--

Return the spread over the geared fixing.

Returns:
    float: The spread.)";

constexpr const char* FIXING_DAYS_DOC = R"(fixing_days($self)
--

Return the days by which the fixing date rolls back.

Returns:
    int: The fixing days.)";

constexpr const char* OBSERVATION_LAG_DOC = R"(observation_lag($self)
--

Return the coupon's observation lag.

Returns:
    Period: A new Period equal to the lag.)";

constexpr const char* INTERPOLATION_DOC = R"(interpolation($self)
--

Return how the observation interpolates between fixings.

Returns:
    CpiInterpolationType: Flat or Linear.)";

constexpr const char* DAY_COUNTER_DOC = R"(day_counter($self)
--

Return the day counter of the accrual.

Returns:
    DayCounter: The coupon's day counter.)";

constexpr const char* ACCRUAL_PERIOD_DOC = R"(accrual_period($self)
--

Return the year fraction of the accrual period.

Returns:
    float: The day counter's year fraction from accrual start to accrual
        end, with the reference period as reference dates.)";

constexpr const char* FIXING_DATE_DOC = R"(fixing_date($self)
--

Return the publication date of the observation.

It is the reference-period end moved back by the observation lag, then by
fixing_days() days on a calendar without holidays. index_fixing() reads the
index off the accrual end instead.

Returns:
    Date: The fixing date.

Raises:
    OrvaneError: If the lag or the fixing days leave the date range.)";

constexpr const char* INDEX_FIXING_DOC = R"(index_fixing($self)
--

Return the observed year-on-year rate, before gearing and spread.

The index is read at the accrual end with the coupon's lag and
interpolation.

Returns:
    float: The index's year-on-year rate.

Raises:
    OrvaneError: If the fixing is missing from history or cannot be
        forecast.)";

constexpr const char* RATE_DOC = R"(rate($self)
--

Return the coupon rate given by the attached pricer.

With the default swaplet pricer it is gearing * index_fixing() + spread.

Returns:
    float: The rate.

Raises:
    OrvaneError: "pricer not set" without a pricer, or the index's errors.)";

constexpr const char* AMOUNT_DOC = R"(amount($self)
--

Return rate() * accrual_period() * nominal(), undiscounted.

Returns:
    float: The amount.

Raises:
    OrvaneError: As rate() does.)";

constexpr const char* COUPON_REPR_DOC = R"(__repr__($self)
--

Return the coupon with its accrual dates.

Returns:
    str: YoYInflationCoupon(accrual start, accrual end), dates as
        year-month-day.)";

constexpr const char* CAPPED_DOC = R"(A year-on-year inflation coupon with a cap and/or a floor on its rate, read-only.

Its rate is the underlying's swaplet rate plus the floorlet at
effective_floor() when floored, less the caplet at effective_cap() when
capped, both rated by the pricer the underlying carries. Obtained from
YoYInflationLeg.capped_floored_coupons(); the class itself cannot be
called.)";

constexpr const char* CAPPED_RATE_DOC = R"(rate($self)
--

Return the capped and floored rate.

Returns:
    float: The swaplet rate, plus the floorlet rate when floored, less the
        caplet rate when capped.

Raises:
    OrvaneError: "pricer not set" without a pricer, the index's errors, or
        the volatility surface's refusals.)";

constexpr const char* CAPPED_AMOUNT_DOC = R"(amount($self)
--

Return rate() times the underlying's accrual period and nominal.

Returns:
    float: The amount, undiscounted.

Raises:
    OrvaneError: As rate() does.)";

constexpr const char* IS_CAPPED_DOC = R"(is_capped($self)
--

Return whether the coupon carries a cap.

Returns:
    bool: The stored is-capped flag.)";

constexpr const char* IS_FLOORED_DOC = R"(is_floored($self)
--

Return whether the coupon carries a floor.

Returns:
    bool: The stored is-floored flag.)";

constexpr const char* EFFECTIVE_CAP_DOC = R"(effective_cap($self)
--

Return the cap as a strike on the index rate.

Returns:
    float: (stored cap - spread) / gearing, with the underlying's spread
        and gearing.)";

constexpr const char* EFFECTIVE_FLOOR_DOC = R"(effective_floor($self)
--

Return the floor as a strike on the index rate.

Returns:
    float: (stored floor - spread) / gearing, with the underlying's spread
        and gearing.)";

constexpr const char* CAPPED_REPR_DOC = R"(__repr__($self)
--

Return the coupon with its underlying's accrual dates.

Returns:
    str: CappedFlooredYoYInflationCoupon(accrual start, accrual end), dates
        as year-month-day.)";

// ---- YoYInflationLeg -------------------------------------------------------------

PyYoYInflationLeg leg_new(const PySchedule& schedule, const PyCalendar& payment_calendar,
                          const PyYoYInflationIndex& index, const PyPeriod& observation_lag,
                          PyCpiInterpolationType interpolation, const PyDayCounter& payment_day_counter,
                          Opt<std::optional<double>> notional, Opt<std::optional<std::vector<double>>> notionals,
                          Opt<std::optional<PyBusinessDayConvention>> payment_adjustment,
                          Opt<std::optional<std::uint32_t>> fixing_days, Opt<std::optional<double>> gearing,
                          Opt<std::optional<std::vector<double>>> gearings, Opt<std::optional<double>> spread,
                          Opt<std::optional<std::vector<double>>> spreads,
                          Opt<std::optional<std::vector<double>>> caps,
                          Opt<std::optional<std::vector<double>>> floors) {
    // Stays empty when the caller gives no convention, so builder() skips the setter and the
    // core's default roll applies.
    std::optional<BusinessDayConvention> adjustment;
    // The condition asks whether a convention was given, not whether its value is nonzero, so an
    // enumerator numbered 0 is still converted.
    if (const std::optional<PyBusinessDayConvention> c = payment_adjustment.or_none())
        adjustment = business_day_convention_to_inner(*c);
    // The values are matched to the fields by position. Notional, gearing and spread share one
    // type, as do the five lists, so a swapped pair, such as caps and floors, would compile and
    // only show up in the results. Nothing is validated here: a list that is too long is stored
    // and fails in the output methods.
    return PyYoYInflationLeg{schedule.inner(),
                             payment_calendar.guarded_calendar(),
                             index.inner,
                             observation_lag.inner,
                             cpi_interpolation_to_inner(interpolation),
                             payment_day_counter.inner,
                             notional.or_none(),
                             std::move(notionals).or_none(),
                             adjustment,
                             fixing_days.or_none(),
                             gearing.or_none(),
                             std::move(gearings).or_none(),
                             spread.or_none(),
                             std::move(spreads).or_none(),
                             std::move(caps).or_none(),
                             std::move(floors).or_none()};
}

// Building rolls dates on the payment and schedule calendars and moves them
// back by lags: a date leaving the range is an OrvaneError, never a fault.
std::vector<PyYoYInflationCoupon> coupons(const PyYoYInflationLeg& self) {
    // The builder is created inside the lambda, so a missing notional or an overlong list is
    // raised through the same path as a date error.
    auto built = guarded_date_call([&] { return self.builder().coupons(); });
    std::vector<PyYoYInflationCoupon> out;
    out.reserve(built.size());
    // Wraps the coupons in build order, so element i belongs to schedule period i. Each pointer is
    // moved out of built, which is not read again afterwards.
    for (auto& coupon : built) out.push_back(PyYoYInflationCoupon{std::move(coupon)});
    return out;
}

// The only output here that takes a pricer. It still works when neither caps nor floors were
// given: the coupons then have no optionlet part and are rated by the given pricer alone.
std::vector<PyCappedFlooredYoYInflationCoupon> capped_floored_coupons(
    const PyYoYInflationLeg& self, const PyYoYInflationOptionletCouponPricer& pricer) {
    // before any coupon is built and registers with the index
    require_pricer_settings(*self.index, *pricer.pricer);
    // The core returns these coupons without a usable pricer for the caller; the loop below
    // supplies one before any of them leaves this function.
    auto built = guarded_date_call([&] { return self.builder().capped_floored_coupons(); });
    std::vector<PyCappedFlooredYoYInflationCoupon> out;
    out.reserve(built.size());
    for (auto& coupon : built) {
        // Must come before the move on the next line, which gives the pointer away. All coupons of
        // the call receive the same pricer object, not copies of it.
        coupon->attach_pricer(pricer.pricer);
        out.push_back(PyCappedFlooredYoYInflationCoupon{std::move(coupon)});
    }
    return out;
}

PyLeg build(const PyYoYInflationLeg& self) {
    // The null guard marks the leg as not produced by a bond: amount() on its flows skips the
    // guard and bond_finite(), and prepare_leg_analytics() checks only the index settings. No
    // pricer is attached here, so capped or floored flows can report their dates but not their
    // amounts.
    return PyLeg{guarded_date_call([&] { return self.builder().build(); }), nullptr};
}

// ---- YoYInflationCoupon ------------------------------------------------------------

PyCpiInterpolationType interpolation_from_inner(CpiInterpolationType t) {
    // Everything other than Linear is shown as Flat, so a further core enumerator would also
    // appear as Flat until it gets its own branch.
    return t == CpiInterpolationType::Linear ? PyCpiInterpolationType::Linear : PyCpiInterpolationType::Flat;
}

// This reader and the ones down to day_counter() return what the coupon reports, without
// guarded_date_call(). A reader that starts to compute dates or fixings would need the wrapper
// used further below.
Date date(const PyYoYInflationCoupon& self) { return self.inner->date(); }
Date accrual_start_date(const PyYoYInflationCoupon& self) { return self.inner->accrual_start_date(); }
Date accrual_end_date(const PyYoYInflationCoupon& self) { return self.inner->accrual_end_date(); }
double nominal(const PyYoYInflationCoupon& self) { return self.inner->nominal(); }
double gearing(const PyYoYInflationCoupon& self) { return self.inner->gearing(); }
double spread(const PyYoYInflationCoupon& self) { return self.inner->spread(); }
std::uint32_t fixing_days(const PyYoYInflationCoupon& self) { return self.inner->fixing_days(); }
PyPeriod observation_lag(const PyYoYInflationCoupon& self) { return PyPeriod{self.inner->observation_lag()}; }
PyCpiInterpolationType interpolation(const PyYoYInflationCoupon& self) {
    // Converted back to the Python enumeration, the reverse of what leg_new() does with the
    // constructor argument.
    return interpolation_from_inner(self.inner->interpolation());
}
PyDayCounter day_counter(const PyYoYInflationCoupon& self) { return PyDayCounter{self.inner->day_counter()}; }
double accrual_period(const PyYoYInflationCoupon& self) {
    // Wrapped, unlike the plain readers, because the year fraction is computed from the accrual
    // and reference dates on each call.
    return guarded_date_call([&] { return self.inner->accrual_period(); });
}
Date fixing_date(const PyYoYInflationCoupon& self) {
    // The lag is taken off first and the fixing days second. A reference period ending on 15 June
    // with a lag of 3 months and 2 fixing days gives 15 March and then 13 March, as weekends and
    // holidays are not skipped.
    return guarded_date_call([&] { return self.inner->fixing_date(); });
}
double index_fixing(const PyYoYInflationCoupon& self) {
    // Does not go through fixing_date(): the observation starts from the accrual end, so changing
    // the fixing days moves the reported fixing date but not the rate read here.
    return guarded_date_call([&] { return self.inner->index_fixing(); });
}
double rate(const PyYoYInflationCoupon& self) {
    // The pricer does the arithmetic. With the default one, a gearing of 2, an index rate of 0.03
    // and a spread of 0.01 give 2 * 0.03 + 0.01 = 0.07.
    return guarded_date_call([&] { return self.inner->rate(); });
}
double amount(const PyYoYInflationCoupon& self) {
    // Needs a pricer, because the rate is part of the product. A rate of 0.07 over an accrual
    // period of 0.5 on a nominal of 1000 pays 35.
    return guarded_date_call([&] { return self.inner->amount(); });
}
std::string coupon_repr(const PyYoYInflationCoupon& self) {
    // Reads only the two accrual dates, so a coupon without a pricer or with a missing fixing can
    // still be printed.
    return fmt("YoYInflationCoupon({}, {})", self.inner->accrual_start_date(), self.inner->accrual_end_date());
}

// ---- CappedFlooredYoYInflationCoupon ---------------------------------------------

double capped_rate(const PyCappedFlooredYoYInflationCoupon& self) {
    // Uses the pricer attached in capped_floored_coupons(). If the swaplet rate is 0.07 and the
    // caplet is worth 0.02, a coupon with only a cap yields 0.05; a floorlet would be added
    // instead of subtracted.
    return guarded_date_call([&] { return self.inner->rate(); });
}
double capped_amount(const PyCappedFlooredYoYInflationCoupon& self) {
    // Built on the capped rate, so it fails wherever rate() fails. Accrual period and nominal are
    // those of the underlying and are not changed by a cap or a floor.
    return guarded_date_call([&] { return self.inner->amount(); });
}
// Tells the role stored on the coupon, which need not match the list the caller filled: as the
// docstring of capped_floored_coupons() says, cap and floor swap roles when the gearing is zero or
// negative.
bool is_capped(const PyCappedFlooredYoYInflationCoupon& self) { return self.inner->is_capped(); }
bool is_floored(const PyCappedFlooredYoYInflationCoupon& self) { return self.inner->is_floored(); }
double effective_cap(const PyCappedFlooredYoYInflationCoupon& self) {
    // A reference is enough for the length of this call, since self keeps the capped coupon and
    // thereby its underlying. It must not be kept beyond that.
    const YoYInflationCoupon& underlying = *self.inner->underlying();
    // Solves gearing * index + spread = cap for the index. A cap of 0.05 with spread 0.01 and
    // gearing 2 gives 0.02, and an index rate of 0.02 indeed pays 2 * 0.02 + 0.01 = 0.05. The
    // subtraction has to come before the division, because the spread is added after gearing.
    return (self.inner->cap() - underlying.spread()) / underlying.gearing();
}
double effective_floor(const PyCappedFlooredYoYInflationCoupon& self) {
    const YoYInflationCoupon& underlying = *self.inner->underlying();
    // Same inversion as for the cap. With a negative gearing an upper limit on the coupon becomes
    // a lower limit on the index: gearing -1, spread 0.05 and a level of 0.04 give a strike of
    // 0.01, and the coupon exceeds 0.04 once the index falls below 0.01. That is why the two roles
    // swap.
    return (self.inner->floor() - underlying.spread()) / underlying.gearing();
}
std::string capped_repr(const PyCappedFlooredYoYInflationCoupon& self) {
    // The dates are taken from the underlying, so the text matches that of the plain coupon for
    // the same period apart from the class name.
    const YoYInflationCoupon& underlying = *self.inner->underlying();
    return fmt("CappedFlooredYoYInflationCoupon({}, {})", underlying.accrual_start_date(),
               underlying.accrual_end_date());
}

}  // namespace yoy_inflation_leg_binding

PyTypeObject* PyYoYInflationLeg::create_type() {
    namespace b = yoy_inflation_leg_binding;
    // The only one of the three classes with an initialiser. leg_new() supplies the parameters,
    // while their Python defaults are written in the docstring's signature, so a new option has to
    // be added in both places and in builder().
    return ClassBuilder<PyYoYInflationLeg>(b::LEG_DOC)
        .init<&b::leg_new>()
        .method<&b::coupons>(b::COUPONS_DOC)
        .method<&b::capped_floored_coupons>(b::CAPPED_FLOORED_COUPONS_DOC)
        .method<&b::build>(b::BUILD_DOC)
        .create();
}

PyTypeObject* PyYoYInflationCoupon::create_type() {
    namespace b = yoy_inflation_leg_binding;
    // Registers no initialiser, as coupons() is the place that creates these objects. The repr
    // function is entered twice, once as a documented method and once in the type slot that repr()
    // uses, and both entries must name the same function.
    return ClassBuilder<PyYoYInflationCoupon>(b::COUPON_DOC)
        .method<&b::date>(b::DATE_DOC)
        .method<&b::accrual_start_date>(b::ACCRUAL_START_DATE_DOC)
        .method<&b::accrual_end_date>(b::ACCRUAL_END_DATE_DOC)
        .method<&b::nominal>(b::NOMINAL_DOC)
        .method<&b::gearing>(b::GEARING_DOC)
        .method<&b::spread>(b::SPREAD_DOC)
        .method<&b::fixing_days>(b::FIXING_DAYS_DOC)
        .method<&b::observation_lag>(b::OBSERVATION_LAG_DOC)
        .method<&b::interpolation>(b::INTERPOLATION_DOC)
        .method<&b::day_counter>(b::DAY_COUNTER_DOC)
        .method<&b::accrual_period>(b::ACCRUAL_PERIOD_DOC)
        .method<&b::fixing_date>(b::FIXING_DATE_DOC)
        .method<&b::index_fixing>(b::INDEX_FIXING_DOC)
        .method<&b::rate>(b::RATE_DOC)
        .method<&b::amount>(b::AMOUNT_DOC)
        .method<&b::coupon_repr>(b::COUPON_REPR_DOC)
        .slot(Py_tp_repr, reinterpret_cast<void*>(&repr_slot<&b::coupon_repr>))
        .create();
}

PyTypeObject* PyCappedFlooredYoYInflationCoupon::create_type() {
    namespace b = yoy_inflation_leg_binding;
    // The capped functions carry their own C++ names because a second overload of rate() or
    // amount() would make an address such as &b::rate ambiguous as a template argument. Python
    // still sees rate and amount, as the docstrings spell them.
    return ClassBuilder<PyCappedFlooredYoYInflationCoupon>(b::CAPPED_DOC)
        .method<&b::capped_rate>(b::CAPPED_RATE_DOC)
        .method<&b::capped_amount>(b::CAPPED_AMOUNT_DOC)
        .method<&b::is_capped>(b::IS_CAPPED_DOC)
        .method<&b::is_floored>(b::IS_FLOORED_DOC)
        .method<&b::effective_cap>(b::EFFECTIVE_CAP_DOC)
        .method<&b::effective_floor>(b::EFFECTIVE_FLOOR_DOC)
        .method<&b::capped_repr>(b::CAPPED_REPR_DOC)
        .slot(Py_tp_repr, reinterpret_cast<void*>(&repr_slot<&b::capped_repr>))
        .create();
}

}  // namespace orvane::py
