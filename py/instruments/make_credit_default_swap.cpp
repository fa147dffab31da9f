/*
 * Exposes the core credit default swap builder to Python as a stored set of arguments. The
 * constructor only copies its arguments into a plain struct and calls no core builder, so a
 * rejected contract shows up when build() runs. Each build() replays the stored values onto a new
 * core builder and wraps the contract in its own Python object. The configuration shares the
 * caller's Settings object, so two builds can differ if its evaluation date moved between them.
 */
#include "py/instruments/make_credit_default_swap.hpp"

#include <optional>
#include <utility>

#include "core/instruments/make_credit_default_swap.hpp"
#include "py/settings.hpp"
#include "py/time/date.hpp"
#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

namespace make_cds_binding {

// The signature line, the `--` and the blank line follow CPython's text signature form, which
// inspect and help() read, so keep that layout. Parameter order must stay in step with
// make_cds_new.
constexpr const char* CLASS_DOC =
    R"(MakeCreditDefaultSwap(term_date, running_spread, settings, nominal=None, upfront_rate=None, side=None, trade_date=None)
--

A market-convention builder for a CreditDefaultSwap.

It derives the premium schedule from a maturity and the post-Big-Bang CDS
conventions and takes the trade date from the evaluation date that settings
carries. The configuration is fixed at construction; every build() starts a
fresh builder from it, so two builds give two independent contracts. An
option left as None keeps the builder's default: a Buyer side, a nominal of
1, no upfront, a 3M coupon tenor, the pre-CDS2015 DateGeneration.CDS rule, a
Following roll, an Act/360 day counter and three cash-settlement days.

Args:
    term_date (Date): The scheduled termination date of the contract.
    running_spread (float): The running spread the premium leg pays.
    settings (Settings): The explicit settings supplying the evaluation date.
    nominal (float | None): The notional; None keeps 1.
    upfront_rate (float | None): The upfront, as a fraction of the
        notional; None keeps no upfront.
    side (ProtectionSide | None): The side held; None keeps Buyer.
    trade_date (Date | None): The trade date; None derives it from the
        evaluation date at build time.)";

constexpr const char* BUILD_DOC = R"(build($self)
--

Build the contract, which carries no engine.

An engine must be attached with set_engine() or set_isda_engine() before
pricing.

Returns:
    CreditDefaultSwap: The contract on the market conventions.

Raises:
    OrvaneError: If no evaluation date is set, the trade date being derived
        from it, and on whatever the contract construction rejects.)";

PyMakeCreditDefaultSwap make_cds_new(Date term_date, double running_spread, const PySettings& settings,
                                     Opt<std::optional<double>> nominal, Opt<std::optional<double>> upfront_rate,
                                     Opt<std::optional<PyProtectionSide>> side,
                                     Opt<std::optional<Date>> trade_date) {
    PyMakeCreditDefaultSwap out;
    out.term_date = term_date;
    out.running_spread = running_spread;
    out.settings = settings.inner;
    // An omitted argument skips its line and an explicit None copies an empty optional, so both
    // leave the field empty.
    if (nominal) out.nominal = *nominal;
    if (upfront_rate) out.upfront_rate = *upfront_rate;
    if (side) out.side = *side;
    if (trade_date) out.trade_date = *trade_date;
    return out;
}

// A fresh core builder per call: nothing set on one build reaches the next.
PyCreditDefaultSwap build(const PyMakeCreditDefaultSwap& self) {
    // The schedule rolls on the weekends-only calendar: a date step past
    // 2199 becomes OrvaneError.
    return PyCreditDefaultSwap{guarded_date_call([&] {
        // The whole builder sequence sits inside the guard, so a date stop in any step is
        // converted, not just one in the final build().
        auto builder = MakeCreditDefaultSwap::from_term_date(self.term_date, self.running_spread, self.settings);
        // These tests ask whether a value is present, not whether it is nonzero: an upfront_rate
        // of 0.0 is passed to the builder, and only an empty field keeps the builder's default.
        if (self.nominal) builder.with_nominal(*self.nominal);
        if (self.upfront_rate) builder.with_upfront_rate(*self.upfront_rate);
        // The cast needs PyProtectionSide and ProtectionSide to number their sides alike; a member
        // added or reordered in one must be matched in the other.
        if (self.side) builder.with_side(static_cast<ProtectionSide>(*self.side));
        if (self.trade_date) builder.with_trade_date(*self.trade_date);
        return builder.build();
    })};
}

}  // namespace make_cds_binding

PyTypeObject* PyMakeCreditDefaultSwap::create_type() {
    namespace b = make_cds_binding;
    // build takes a const configuration and is registered without exclusive access, since it
    // changes nothing in the object.
    return ClassBuilder<PyMakeCreditDefaultSwap>(b::CLASS_DOC)
        .init<&b::make_cds_new>()
        .method<&b::build>(b::BUILD_DOC)
        .create();
}

}  // namespace orvane::py
