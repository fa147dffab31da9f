/*
 * Keeps a swaption configuration for Python and turns it into a new swaption on each build(). The
 * constructor settles all defaults and checks that one date source is given, and build relies on
 * that check when it picks the core builder's constructor. Required settings are then applied in
 * one chain, optional ones only when present, and the core builder is used up by the last call.
 * The stored configuration is only read, so build() can be repeated.
 */
#include "py/instruments/make_swaption.hpp"

#include <utility>

#include "core/instruments/make_swaption.hpp"
#include "py/indexes/swap_index.hpp"
#include "py/instruments/settlement.hpp"
#include "py/instruments/swaption.hpp"
#include "py/time/calendar.hpp"
#include "py/time/date.hpp"
#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

namespace make_swaption_binding {

// The defaults in the signature line are text only; the values applied come from the value_or
// calls in make_new, so a changed default must be edited in both places.
constexpr const char* CLASS_DOC =
    R"(MakeSwaption(swap_index, option_tenor=None, strike=None, *, fixing_date=None, nominal=1.0, settlement_type=SettlementType.Physical, settlement_method=SettlementMethod.PhysicalOTC, option_convention=BusinessDayConvention.ModifiedFollowing, exercise_date=None, exercise_calendar=None, indexed_coupons=None)
--

Build a payer vanilla swaption from a SwapIndex and exactly one option date source.

Give option_tenor (counted from the evaluation date of the index's
Settings) or fixing_date, not both. A missing strike requests the fair
rate of the forward swap. Overnight swap indexes and the choice of the
underlying swap type are not offered. The built swaption carries no
engine: attach one separately.

Retain the index and overrides for repeatable build calls.

Args:
    swap_index (SwapIndex): The index whose swap underlies the option.
    option_tenor (Period | None): The time to the fixing date.
    strike (float | None): The fixed rate; None takes the fair rate.
    fixing_date (Date | None): The fixing date itself.
    nominal (float): The swap nominal.
    settlement_type (SettlementType): Physical when omitted.
    settlement_method (SettlementMethod): PhysicalOTC when omitted.
    option_convention (BusinessDayConvention): The roll of a fixing date
        derived from option_tenor; ModifiedFollowing when omitted.
    exercise_date (Date | None): The exercise date, not after the fixing
        date; the fixing date when None.
    exercise_calendar (Calendar | None): The calendar of the option dates;
        the index's fixing calendar when None.
    indexed_coupons (bool | None): Whether the floating coupons are
        indexed; the builder's default when None.

Raises:
    ValueError: "specify exactly one of option_tenor and fixing_date".)";

constexpr const char* BUILD_DOC = R"(build($self)
--

Build the swaption, propagating date, forwarding and coupon-setting errors.)";

// Opt marks an argument that may be omitted, and the optional inside it one that may also be None.
// Both cases end as an empty field or null pointer here, so build has a single "not given" state
// to test.
PyMakeSwaption make_new(const PySwapIndex& swap_index, Opt<std::optional<Ref<PyPeriod>>> option_tenor,
                        Opt<std::optional<double>> strike, Opt<std::optional<Date>> fixing_date, Opt<double> nominal,
                        Opt<PySettlementType> settlement_type, Opt<PySettlementMethod> settlement_method,
                        Opt<PyBusinessDayConvention> option_convention, Opt<std::optional<Date>> exercise_date,
                        Opt<std::optional<Ref<PyCalendar>>> exercise_calendar,
                        Opt<std::optional<bool>> indexed_coupons) {
    const PyPeriod* tenor = option_tenor.pointer_or_null();
    const std::optional<Date> fixing = fixing_date.or_none();
    // Equality catches both bad cases: tenor and fixing date both given compares true with true,
    // neither given compares false with false, and both throw. Exactly one given compares unequal
    // and passes. The check comes before anything is stored, so no configuration without a date
    // source can reach build.
    if ((tenor != nullptr) == fixing.has_value())
        throw_error(PyExc_ValueError, "specify exactly one of option_tenor and fixing_date");
    PyMakeSwaption made;
    made.swap_index = swap_index.inner;
    // The period is stored by value, so the configuration does not rely on the Python Period
    // staying alive.
    if (tenor) made.option_tenor = tenor->inner;
    made.fixing_date = fixing;
    made.strike = strike.or_none();
    // This argument and the three enums below have no None form in their types, so omission is
    // settled here and build can pass them on without a test.
    made.nominal = nominal.value_or(1.0);
    made.settlement_type = to_core(settlement_type.value_or(PySettlementType::Physical));
    made.settlement_method = to_core(settlement_method.value_or(PySettlementMethod::PhysicalOTC));
    made.option_convention =
        business_day_convention_to_inner(option_convention.value_or(PyBusinessDayConvention::ModifiedFollowing));
    made.exercise_date = exercise_date.or_none();
    // An omitted calendar leaves the field empty, which lets the builder fall back to the index's
    // fixing calendar.
    if (const PyCalendar* calendar = exercise_calendar.pointer_or_null())
        made.exercise_calendar = calendar->guarded_calendar();
    made.indexed_coupons = indexed_coupons.or_none();
    return made;
}

PySwaption build(const PyMakeSwaption& self) {
    // Dereferencing fixing_date in the second branch is valid only because make_new guarantees it
    // is set whenever option_tenor is not. Code that fills the struct another way must keep that
    // rule.
    MakeSwaption builder = self.option_tenor ? MakeSwaption(self.swap_index, *self.option_tenor, self.strike)
                                             : MakeSwaption(self.swap_index, *self.fixing_date, self.strike);
    // The core setters are called on a moved builder, so each result is assigned back before the
    // next step uses it.
    builder = std::move(builder)
                  .with_nominal(self.nominal)
                  .with_settlement_type(self.settlement_type)
                  .with_settlement_method(self.settlement_method)
                  .with_option_convention(self.option_convention);
    if (self.exercise_date) builder = std::move(builder).with_exercise_date(*self.exercise_date);
    // This tests presence, not the flag itself: a stored false is still passed to the builder, and
    // only an empty field keeps the builder's default.
    if (self.indexed_coupons) builder = std::move(builder).with_indexed_coupons(*self.indexed_coupons);
    if (self.exercise_calendar) builder = std::move(builder).with_exercise_calendar(*self.exercise_calendar);
    // The swaption is built inside the guard so that a fatal date stop reaches Python as an
    // OrvaneError. The builder is consumed here and must not be used afterwards.
    return PySwaption{guarded_date_call([&] { return std::move(builder).build(); })};
}

}  // namespace make_swaption_binding

PyTypeObject* PyMakeSwaption::create_type() {
    namespace b = make_swaption_binding;
    return ClassBuilder<PyMakeSwaption>(b::CLASS_DOC).init<&b::make_new>().method<&b::build>(b::BUILD_DOC).create();
}

}  // namespace orvane::py
