/*
 * Collects the settings of a floating ibor leg and turns them into core coupons only on demand.
 * The constructor stores the schedule and the index with every option unset, and each setter
 * copies the leg, changes one field of the copy and returns it. coupons() replays the stored
 * options onto a core builder, so configuration errors appear there and not in the setters.
 * Because no coupon is stored, two calls never hand out the same coupon objects.
 */
#include "py/cashflows/ibor_leg.hpp"

#include "core/cashflows/ibor_leg.hpp"
#include "py/indexes/ibor_index.hpp"
#include "py/time/date.hpp"
#include "py/time/day_counter.hpp"
#include "py/time/schedule.hpp"
#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

std::vector<std::shared_ptr<IborCoupon>> PyIborLeg::coupons() const {
    // Building rolls dates on the schedule's and the index's calendars: a
    // fatal stop there becomes OrvaneError.
    return guarded_date_call([&] {
        // Created inside the guarded call, so errors from setting up the builder are translated in
        // the same way as errors from building the coupons.
        IborLeg leg(schedule, index);
        // The core setters return the changed builder, so each result has to be assigned back or
        // the option would be lost. The test asks whether a value was given, not whether it is
        // nonzero: a notional of 0.0 is still passed on.
        if (notional) leg = leg.with_notional(*notional);
        if (payment_day_counter) leg = leg.with_payment_day_counter(*payment_day_counter);
        if (payment_adjustment) leg = leg.with_payment_adjustment(*payment_adjustment);
        // Zero is a real setting here: with_fixing_days(0) overrides the index's own count, while
        // an unset field leaves that count in force.
        if (fixing_days) leg = leg.with_fixing_days(*fixing_days);
        return leg.coupons();
    });
}

namespace ibor_leg_binding {

constexpr const char* CLASS_DOC = R"(IborLeg(schedule, index)
--

Builds a sequence of floating ibor coupons from a schedule.

The setters keep the core's fluent shape, but each returns a NEW leg carrying
the extra setting, so a leg bound to a name never changes under a later
call. An unset option leaves the core default in place: a Following payment
roll, and the index's own fixing days and day counter. Payments roll on the
schedule's own calendar.

The coupons are not exposed: they are consumed by the cap, floor and collar
constructors of the cap/floor class, which is why this builder exists. There
is no caps/floors setter, because a capped leg withholds the default coupon
pricer in the core, so strikes belong on the cap/floor constructor.

Args:
    schedule (Schedule): The accrual schedule, one coupon per period.
    index (IborIndex): The index the coupons fix on.)";

constexpr const char* WITH_NOTIONAL_DOC = R"(with_notional($self, notional)
--

Return the leg with notional on every coupon.

The notional is required: a leg built without one reports "no notional
given" from coupon_count().

Args:
    notional (float): The notional of every coupon.

Returns:
    IborLeg: A new leg carrying the notional.)";

constexpr const char* WITH_FIXING_DAYS_DOC = R"(with_fixing_days($self, fixing_days)
--

Return the leg fixing fixing_days business days before each accrual start.

Overrides the index's own count.

Args:
    fixing_days (int): The fixing days, an unsigned 32-bit count.

Returns:
    IborLeg: A new leg carrying the fixing days.)";

constexpr const char* WITH_PAYMENT_ADJUSTMENT_DOC = R"(with_payment_adjustment($self, convention)
--

Return the leg rolling its payment dates with convention.

Overrides the core default, Following.

Args:
    convention (BusinessDayConvention): The roll of the payment dates.

Returns:
    IborLeg: A new leg carrying the convention.)";

constexpr const char* WITH_PAYMENT_DAY_COUNTER_DOC = R"(with_payment_day_counter($self, day_counter)
--

Return the leg accruing with day_counter, overriding the index's.

Args:
    day_counter (DayCounter): The accrual day counter of the coupons.

Returns:
    IborLeg: A new leg carrying the day counter.)";

constexpr const char* COUPON_COUNT_DOC = R"(coupon_count($self)
--

Return the number of coupons the leg builds, one per schedule period.

The leg is rebuilt on every call, here and in the cap/floor constructors, so
this counts the coupons a construction would produce rather than a stored
list.

Returns:
    int: The coupon count.

Raises:
    OrvaneError: If the leg has no notional, the schedule holds fewer than
        two dates, or a coupon's own preconditions reject.)";

// The four empty values fill notional, fixing_days, payment_adjustment and payment_day_counter in
// field order. Nothing is built yet, so a schedule that is too short is accepted here and rejected
// only by coupons().
PyIborLeg ibor_leg_new(const PySchedule& schedule, const PyIborIndex& index) {
    return PyIborLeg{schedule.inner(), index.inner, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
}

// Works on a copy, which shares the index with the original. After b = a.with_notional(100.0), b
// carries 100.0 while a still has none, so a.coupon_count() raises and b.coupon_count() can
// succeed. Setting the same option twice keeps the later value.
PyIborLeg with_notional(const PyIborLeg& self, double notional) {
    PyIborLeg leg = self;
    leg.notional = notional;
    return leg;
}

PyIborLeg with_fixing_days(const PyIborLeg& self, std::uint32_t fixing_days) {
    PyIborLeg leg = self;
    leg.fixing_days = fixing_days;
    return leg;
}

PyIborLeg with_payment_adjustment(const PyIborLeg& self, PyBusinessDayConvention convention) {
    PyIborLeg leg = self;
    // Converted at once because the field holds the core's numbering, which coupons() passes on
    // without a further conversion.
    leg.payment_adjustment = business_day_convention_to_inner(convention);
    return leg;
}

PyIborLeg with_payment_day_counter(const PyIborLeg& self, const PyDayCounter& day_counter) {
    PyIborLeg leg = self;
    leg.payment_day_counter = day_counter.inner;
    return leg;
}

// Pays for a full build and then drops the coupons, so a leg that cannot be built raises here
// rather than counting as zero.
std::size_t coupon_count(const PyIborLeg& self) { return self.coupons().size(); }

}  // namespace ibor_leg_binding

PyTypeObject* PyIborLeg::create_type() {
    namespace b = ibor_leg_binding;
    // No Python name is passed along with a function; name and signature are spelled only in the
    // first line of its docstring, so renaming a method means editing that text.
    return ClassBuilder<PyIborLeg>(b::CLASS_DOC)
        .init<&b::ibor_leg_new>()
        .method<&b::with_notional>(b::WITH_NOTIONAL_DOC)
        .method<&b::with_fixing_days>(b::WITH_FIXING_DAYS_DOC)
        .method<&b::with_payment_adjustment>(b::WITH_PAYMENT_ADJUSTMENT_DOC)
        .method<&b::with_payment_day_counter>(b::WITH_PAYMENT_DAY_COUNTER_DOC)
        .method<&b::coupon_count>(b::COUPON_COUNT_DOC)
        .create();
}

}  // namespace orvane::py
