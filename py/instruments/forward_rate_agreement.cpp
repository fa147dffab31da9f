/*
 * Binds a forward rate agreement and its Long or Short side to Python. Two factories build the
 * core object, one letting the index derive the maturity and one taking an explicit end date, and
 * both finish in holding(), which stores the dates next to it. The priced accessors first run the
 * guarded calculate() and then read from the core object, while the date accessors return the
 * stored copies and value nothing.
 */
#include "py/instruments/forward_rate_agreement.hpp"

#include <utility>

#include "core/indexes/ibor_index.hpp"
#include "py/indexes/ibor_index.hpp"
#include "py/termstructures/yield_term_structure.hpp"
#include "py/time/date.hpp"

namespace orvane::py {

// The numbers must stay equal to those of PyPosition in the header. The core's Position is not
// reached through them but through position_to_inner.
const EnumDef EnumTraits<PyPosition>::def{
    "orvane.instruments",
    "Position",
    "The side taken in a contract.\n\n"
    "Long is an FRA purchase (a future long loan, a short deposit), Short an\n"
    "FRA sale; the core applies the signed settlement multiplier they stand for.",
    {{"Long", 0}, {"Short", 1}},
};

// Maps by name instead of casting the number. Any value other than Long comes out as Short, so a
// further enumerator would need its own case here.
Position position_to_inner(PyPosition p) { return p == PyPosition::Long ? Position::Long : Position::Short; }

namespace forward_rate_agreement_binding {

constexpr const char* CLASS_DOC =
    R"(ForwardRateAgreement(index, value_date, fra_type, strike_forward_rate, notional_amount, discount_curve)
--

A forward rate agreement over an Ibor index.

It prices without an engine, and it settles and expires on its value date,
not on the later maturity. Passing None for the discount curve discounts on
the index's forwarding curve instead.

Build the indexed-coupon FRA.

The maturity is the index's own maturity of the value date and the forward
rate is the index fixing.

Args:
    index (IborIndex): The index the forward rate is forecast by.
    value_date (Date): The day the underlying loan begins.
    fra_type (Position): The side taken, Long or Short.
    strike_forward_rate (float): The simple rate agreed on.
    notional_amount (float): The notional the settlement accrues on.
    discount_curve (YieldTermStructure | None): The curve the settlement
        discounts on; None discounts on the index's forwarding curve.

Raises:
    OrvaneError: If the notional is not positive or the maturity cannot be
        derived; "FRA and discount curve must share settings" when
        discount_curve follows another Settings object than the index's.)";

constexpr const char* WITH_MATURITY_DOC =
    R"(with_maturity(index, value_date, maturity_date, fra_type, strike_forward_rate, notional_amount, discount_curve)
--

Build the FRA over an explicit [value_date, maturity_date] window.

The forward rate is the par approximation off the index's forwarding curve.
The maturity is adjusted on the index's fixing calendar under the index's
convention.

Args:
    maturity_date (Date): The day the underlying loan ends, before
        adjustment.

Returns:
    ForwardRateAgreement: The new FRA.

Raises:
    OrvaneError: If the notional is not positive or the value date is not
        earlier than the adjusted maturity date; "FRA and discount curve
        must share settings" when discount_curve follows another Settings
        object than the index's.)";

constexpr const char* NPV_DOC = R"(npv($self)
--

Return the settlement amount discounted to the value date.

It discounts on the discount curve, or on the index's forwarding curve when
none was given.

Returns:
    float: The NPV.

Raises:
    OrvaneError: If no evaluation date is set or the curves cannot cover the
        term.)";

constexpr const char* AMOUNT_DOC = R"(amount($self)
--

Return the payoff on the value date.

Returns:
    float: The settlement amount, signed by the position.

Raises:
    OrvaneError: "amount not provided" on an FRA that expired before it was
        ever valued.)";

constexpr const char* FORWARD_RATE_DOC = R"(forward_rate($self)
--

Return the forward rate associated with the FRA term.

Returns:
    float: The simple forward rate over the FRA window.

Raises:
    OrvaneError: If the index has no forwarding curve or fixing covering the
        term.)";

constexpr const char* VALUE_DATE_DOC = R"(value_date($self)
--

Return the day the underlying loan begins.

Returns:
    Date: The value date.)";

constexpr const char* MATURITY_DATE_DOC = R"(maturity_date($self)
--

Return the day the underlying loan ends.

Returns:
    Date: The maturity, adjusted on the index's fixing calendar under the
        index's convention.)";

PyForwardRateAgreement holding(std::shared_ptr<ForwardRateAgreement> fra, Date value_date) {
    // the core stores the maturity adjusted on the index's fixing calendar
    const Date maturity = fra->maturity_date();
    // The maturity was copied out above because fra is moved from here: members are initialized in
    // order, so reading fra->maturity_date() as the third one would go through an empty pointer.
    return PyForwardRateAgreement{std::move(fra), value_date, maturity};
}

PyForwardRateAgreement fra_new(const PyIborIndex& index, Date value_date, PyPosition fra_type,
                               double strike_forward_rate, double notional_amount, OptionalCurveArg discount_curve) {
    // The maturity is derived during this call, so it runs in guarded_date_call, which turns a
    // fatal stop in date arithmetic into an OrvaneError. The curve handle is moved out of the
    // by-value argument, which is not used again.
    auto fra = guarded_date_call([&] {
        return ForwardRateAgreement::make(index.inner, value_date, position_to_inner(fra_type),
                                          std::move(discount_curve.handle), strike_forward_rate, notional_amount);
    });
    return holding(std::move(fra), value_date);
}

PyForwardRateAgreement with_maturity(const PyIborIndex& index, Date value_date, Date maturity_date,
                                     PyPosition fra_type, double strike_forward_rate, double notional_amount,
                                     OptionalCurveArg discount_curve) {
    // Unlike fra_new, this passes an end date, which the core may move to a business day. The
    // maturity_date Python later reads is the adjusted day, so an end date on a holiday is not
    // echoed back.
    auto fra = guarded_date_call([&] {
        return ForwardRateAgreement::with_maturity(index.inner, value_date, maturity_date,
                                                   position_to_inner(fra_type), std::move(discount_curve.handle),
                                                   strike_forward_rate, notional_amount);
    });
    return holding(std::move(fra), value_date);
}

// Not bound to Python itself; it is the common first step of the three priced accessors. The
// reference can be const because the core object behind the pointer changes, not the wrapper.
void calculate(const PyForwardRateAgreement& self) {
    guarded_date_call([&] { self.fra->calculate(); });
}

double npv(PyForwardRateAgreement& self) {
    // Valuing under the guard first means that a failing date surfaces as an error before the
    // plain read below.
    calculate(self);
    return self.fra->npv();
}

double amount(PyForwardRateAgreement& self) {
    calculate(self);
    return self.fra->amount();
}

double forward_rate(PyForwardRateAgreement& self) {
    calculate(self);
    // The rate is asked for in a second guarded call, so a date failure while it is worked out is
    // also turned into an OrvaneError.
    return guarded_date_call([&] { return self.fra->forward_rate().rate(); });
}

PyDate value_date(const PyForwardRateAgreement& self) { return PyDate{self.value_date}; }
PyDate maturity_date(const PyForwardRateAgreement& self) { return PyDate{self.maturity_date}; }

}  // namespace forward_rate_agreement_binding

PyTypeObject* PyForwardRateAgreement::create_type() {
    namespace b = forward_rate_agreement_binding;
    // The three priced accessors ask for exclusive access because calculate() can change the core
    // object's state; the date accessors only read stored fields and take the default.
    return ClassBuilder<PyForwardRateAgreement>(b::CLASS_DOC)
        .init<&b::fra_new>()
        .static_method<&b::with_maturity>(b::WITH_MATURITY_DOC)
        .method<&b::npv, Borrow::Exclusive>(b::NPV_DOC)
        .method<&b::amount, Borrow::Exclusive>(b::AMOUNT_DOC)
        .method<&b::forward_rate, Borrow::Exclusive>(b::FORWARD_RATE_DOC)
        .method<&b::value_date>(b::VALUE_DATE_DOC)
        .method<&b::maturity_date>(b::MATURITY_DATE_DOC)
        .create();
}

}  // namespace orvane::py
