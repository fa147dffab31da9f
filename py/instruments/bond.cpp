/*
 * Wraps one core bond for Python: dates are settled first, then checks run, then the core
 * computes. Cached valuations (npv, settlement value, dirty price, recalculation) go through
 * prepare(), which refreshes the bond after a settings change and runs the guard over the flows
 * about to be read. Analytics on a yield, curve or spread skip the cache and go through
 * analytical_settlement(), which fixes the date and runs the same guard. Core calls that value
 * something run inside guarded_date_call, and prices, rates and amounts leave through bond_finite.
 * The bond, its guard and the engine must agree on one Settings object and on the index order of
 * the bond's cash flows.
 */
#include "py/instruments/bond.hpp"

#include <cmath>
#include <cstdint>
#include <utility>

#include "core/cashflows/coupon.hpp"
#include "core/cashflows/cash_flows.hpp"
#include "core/pricingengines/bond/bond_functions.hpp"
#include "core/settings.hpp"
#include "py/instruments/bond_guards.hpp"
#include "py/pricingengines/discounting_bond_engine.hpp"
#include "py/termstructures/rate_helper.hpp"
#include "py/termstructures/yield_term_structure.hpp"
#include "py/time/date.hpp"
#include "py/time/day_counter.hpp"
#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

// The flag snapshot is taken in the body because read_flags() dereferences bond_ and tests guard_,
// so both must already be in place. The bond pointer must not be null. Starting from the current
// flags means the first prepare() does not force an update unless a flag was changed after
// construction.
PyBond::PyBond(std::shared_ptr<Bond> bond, PyCalendar calendar, SharedBondGuard guard)
    : bond_(std::move(bond)), calendar_(std::move(calendar)), guard_(std::move(guard)) {
    watched_ = read_flags();
}

// The null guard switches off more than the coupon checks: read_flags() then leaves the par-coupon
// flag unset, guard_accrued() returns at once, and prepare() stops after its flag comparison.
PyBond PyBond::from_inner(std::shared_ptr<Bond> bond, PyCalendar calendar) {
    return PyBond(std::move(bond), std::move(calendar), nullptr);
}

// The guard is called with positions in bond_->cashflows(), so it must have been built for this
// same bond and this same flow order.
PyBond PyBond::from_floating(std::shared_ptr<Bond> bond, PyCalendar calendar, SharedBondGuard guard) {
    return PyBond(std::move(bond), std::move(calendar), std::move(guard));
}

// Takes a snapshot that prepare() compares with the stored one. Without a guard
// using_at_par_coupons stays empty in both snapshots, so changing that setting never makes an
// unguarded bond look stale. The today flag is optional too, so going from unset to false counts
// as a change.
PyBond::WatchedFlags PyBond::read_flags() const {
    const Settings& s = *bond_->settings();
    WatchedFlags flags;
    flags.include_reference_date_events = s.include_reference_date_events();
    flags.include_todays_cash_flows = s.include_todays_cash_flows();
    if (guard_) flags.using_at_par_coupons = s.using_at_par_coupons();
    return flags;
}

// Moves the start date forward by the bond's settlement days on its calendar, then applies the
// issue-date floor. For example, with 2 settlement days and a calendar whose only holidays are
// Saturdays and Sundays, a Friday start settles on Tuesday; if the bond is issued on the Thursday
// after that, the result is that Thursday.
Date PyBond::settlement_date(std::optional<Date> date) const {
    if (!date) {
        // The fallback is read on each call and not stored, so a moved evaluation date is picked
        // up the next time any method asks for settlement.
        date = bond_->settings()->evaluation_date();
        if (!date) throw_plain_error("no evaluation date set");
    }
    const Date s = bond_advance(calendar_, *date, bond_->settlement_days(), TimeUnit::Days,
                                BusinessDayConvention::Following, false);
    const std::optional<Date> issue = bond_->issue_date();
    // The issue date is returned as it stands, without a calendar adjustment, so the result can be
    // a non-business day when the floor applies. A bond without an issue date has no floor.
    if (issue && *issue > s) return *issue;
    return s;
}

// Every yield, curve and spread method gets its date here, so the guard has run on the flows that
// matter before the core starts pricing or solving. Unlike prepare(), it runs the guard on each
// call, with no shortcut for a calculated or frozen bond, because these results do not come from
// the cache.
Date PyBond::analytical_settlement(std::optional<Date> settlement, bool accrued_guard) const {
    // Leaving the date out and passing the null date are different: the first falls back to
    // settlement, the second is an error. The test comes first so that the null date never reaches
    // the flow comparisons.
    if (settlement && settlement->is_null()) throw_plain_error("null analytical date");
    const Date date = settlement ? *settlement : settlement_date(std::nullopt);
    if (guard_) {
        const Settings& settings = *bond_->settings();
        const Leg& flows = bond_->cashflows();
        for (std::size_t i = 0; i < flows.size(); ++i) {
            const CashFlow& flow = *flows[i];
            // Only the date tests run inside guarded_date_call; the guard itself is called after
            // it, outside the wrapper. The fixed false leaves flows on the settlement date to be
            // treated as paid, and does not consult include_reference_date_events. Flows that are
            // already paid or trading ex-coupon are skipped, so a coupon that can no longer be
            // priced does not block a valuation that ignores it.
            const bool live = guarded_date_call([&] {
                return !flow.has_occurred(settings, date, false) && !flow.trading_ex_coupon(settings, date);
            });
            if (live) guard_flow(i);
        }
    }
    // Clean results subtract accrued interest, which can depend on a coupon that the loop above
    // skipped, for instance one trading ex-coupon. Dirty results do not need it, so their callers
    // pass false.
    if (accrued_guard) guard_accrued(date);
    return date;
}

// Only picks the date. The caller must still run guard_accrued() on the result before it asks the
// core for accrued interest, as accrued_amount() does.
Date PyBond::accrual_date(std::optional<Date> date) const {
    if (date && date->is_null()) throw_plain_error("null accrual date");
    return date ? *date : settlement_date(std::nullopt);
}

// Finds the next payment after the date, then guards the coupons in that payment which are
// accruing on the date. Later coupons are left alone, so one that cannot be priced yet does not
// stop an accrued-interest query today.
void PyBond::guard_accrued(Date date) const {
    if (!guard_) return;
    const Leg& flows = bond_->cashflows();
    // The notional is tested first: with nothing outstanding there is no accrued interest to check
    // and the flow search is skipped. An empty result, from this test or from the search, means
    // there is nothing to guard.
    const std::optional<std::size_t> next = guarded_date_call([&]() -> std::optional<std::size_t> {
        if (bond_->notional(date) == 0.0) return std::nullopt;
        return CashFlows::next_cash_flow(flows, *bond_->settings(), false, date);
    });
    if (!next) return;
    const Date payment = flows[*next]->date();
    // Several flows can share one payment date, such as a coupon and a redemption, so the loop
    // goes on until the date changes. This relies on the leg being in payment order, with equal
    // dates next to each other. With payments on 15 March, 15 June and 15 June and a next index of
    // 1, it visits indices 1 and 2 and stops at the end.
    for (std::size_t i = *next; i < flows.size() && flows[i]->date() == payment; ++i) {
        const Coupon* coupon = flows[i]->as_coupon();
        // Both ends matter. For a coupon accruing from 15 March and paid on 15 June, 1 May passes
        // and is guarded; 15 March fails because no interest has built up yet, while 15 June still
        // passes. Flows that are not coupons give a null pointer and are skipped.
        if (coupon && coupon->accrual_start_date() < date && date <= payment) guard_flow(i);
    }
}

// The order of steps matters here: the settlement date is checked first, then stale flags are
// handled, and only then is it decided whether coupons need the guard. For an unguarded bond the
// settlement date is computed just for its errors, so a missing evaluation date is reported before
// the core values anything.
void PyBond::prepare(bool force) {
    const Date settlement = settlement_date(std::nullopt);
    const WatchedFlags flags = read_flags();
    // Setting these flags does not notify the bond, so a cached value could survive a change
    // without this comparison. The update comes before the is_calculated() test below, which
    // therefore sees the bond's state after the change. The snapshot is stored last: if update()
    // throws, the old one stays and the next call tries again.
    if (!(flags == watched_)) {
        bond_->update();
        watched_ = flags;
    }
    // Without an engine there is no reference date to test flows against. The missing engine is
    // not reported here; that is left to the core valuation that follows.
    if (!guard_ || !engine_) return;
    // A calculated bond answers from its cache, so its coupons are not about to be read and need
    // no guard. recalculate() passes force because it values the bond again whatever the cache
    // holds.
    if (!force && (frozen_ || bond_->is_calculated())) return;
    const Settings& settings = *bond_->settings();
    // An expired bond has no flows left to value, so it must not fail here over a coupon or over
    // the curve, whose reference date is read only after this test.
    const bool expired = guarded_date_call([&] { return bond_->is_expired(); });
    if (expired) return;
    // The curve is reached through the handle on every call and not remembered, so a relinked
    // curve or a moved reference date is followed without attaching the engine again.
    const Date reference = guarded_date_call([&] { return engine_->curve.current_link()->reference_date(); });
    // The engine's own choice wins when it has one, including an explicit false; the global
    // setting is used only when the engine left it open. This has to match what the engine itself
    // does, or the guard would check a different set of flows from the one being valued.
    const bool include = engine_->include_settlement_date_flows.value_or(settings.include_reference_date_events());
    const Leg& flows = bond_->cashflows();
    for (std::size_t i = 0; i < flows.size(); ++i) {
        const CashFlow& flow = *flows[i];
        // A valuation yields both a value at the curve's reference date and one at settlement, and
        // the two can read different flows, so a flow is guarded if either needs it. With a
        // reference date of 1 June and settlement on 3 June, a flow paid on 2 June that is not
        // ex-coupon passes the engine test alone and is still guarded.
        const bool live = guarded_date_call([&] {
            const bool for_engine =
                !flow.has_occurred(settings, reference, include) && !flow.trading_ex_coupon(settings, reference);
            return for_engine || (!flow.has_occurred(settings, settlement, false) &&
                                  !flow.trading_ex_coupon(settings, settlement));
        });
        if (live) guard_flow(i);
    }
}

// Compares the Settings objects by address, and does so before changing anything, so a refused
// engine leaves the previous one attached. The bond keeps its own copy of the curve handle and
// flow choice because prepare() needs them to predict which flows the engine will read.
void PyBond::set_engine(const PyDiscountingBondEngine& engine) {
    if (engine.settings.get() != bond_->settings().get()) throw_plain_error("bond and engine must share settings");
    engine_ = EngineRecord{engine.curve, engine.include_settlement_date_flows};
    bond_->set_pricing_engine(engine.engine);
}

namespace bond_binding {

// These strings follow CPython's convention for built-in docstrings: the name and signature, a
// line with two dashes, a blank line, then the text. CPython turns the first part into
// __text_signature__ only if it starts with the real name, so renaming a method means changing its
// string as well.
constexpr const char* CLASS_DOC = R"(Bond(_unconstructible)
--

Shared bond interface, constructed only through concrete bond classes.)";

constexpr const char* NPV_DOC = R"(npv($self)
--

Present value in currency units, discounted to the curve reference date.)";
constexpr const char* SETTLEMENT_VALUE_DOC = R"(settlement_value($self)
--

Dirty currency value at settlement; the today-flow flag can override exclusion.)";
constexpr const char* IS_CALCULATED_DOC = R"(is_calculated($self)
--

Return whether the cached valuation is current.

Returns:
    bool: True when the next npv() reads the cache without recalculating.)";
constexpr const char* RECALCULATE_DOC = R"(recalculate($self)
--

Value the bond again now, even when frozen or already calculated.

Raises:
    OrvaneError: Without an engine, or when a coupon or the valuation
        fails.)";
constexpr const char* FREEZE_DOC = R"(freeze($self)
--

Pin cached results while unexpired; native expiry can still bypass freeze.)";
constexpr const char* UNFREEZE_DOC = R"(unfreeze($self)
--

Undo freeze(): the next npv() recalculates if anything has changed.)";
constexpr const char* IS_EXPIRED_DOC = R"(is_expired($self)
--

Return whether every cash flow has occurred at the evaluation date.

Returns:
    bool: True once the last flow has been paid.

Raises:
    OrvaneError: If a flow date cannot be compared.)";
constexpr const char* SET_ENGINE_DOC = R"(set_engine($self, engine)
--

Attach an engine sharing this bond's settings. Dependencies remain live.

Args:
    engine (DiscountingBondEngine): The engine, built on the bond's own
        Settings object.

Raises:
    OrvaneError: "bond and engine must share settings" when the engine was
        built on another Settings object (even one with the same date); the
        bond keeps the engine it had.)";
constexpr const char* CALENDAR_DOC = R"(calendar($self)
--

Return the calendar settlement dates are advanced on.

Returns:
    Calendar: The bond's calendar, over the same years.)";
constexpr const char* NOTIONAL_DOC = R"(notional($self, date=None)
--

Outstanding notional on date; omitted date uses settlement.)";
constexpr const char* ISSUE_DATE_DOC = R"(issue_date($self)
--

Return the issue date, which floors the settlement date.

Returns:
    Date | None: The issue date, or None when the bond has none.)";
constexpr const char* MATURITY_DATE_DOC = R"(maturity_date($self)
--

Return the maturity date.

Returns:
    Date: The schedule's end date, or a zero-coupon bond's maturity.)";
constexpr const char* SETTLEMENT_DAYS_DOC = R"(settlement_days($self)
--

Return the settlement lag.

Returns:
    int: The business days from the evaluation date to settlement.)";
constexpr const char* SETTLEMENT_DATE_DOC = R"(settlement_date($self, date=None)
--

Calendar-adjusted settlement, floored at the issue date.)";
constexpr const char* CASHFLOWS_DOC = R"(cashflows($self)
--

Return the coupons and redemptions in payment order.

Returns:
    Leg: The bond's own flows (shared, not copied).)";
constexpr const char* REDEMPTIONS_DOC = R"(redemptions($self)
--

Return the redemption flows in payment order.

Returns:
    Leg: The bond's own redemptions (shared, not copied).)";

constexpr const char* DIRTY_PRICE_DOC = R"(dirty_price($self)
--

Settlement price per 100 of current notional.

The bond is valued under its engine at the settlement date; a bond with
nothing outstanding there prices at 0.0 without valuation.

Returns:
    float: The dirty price per 100 of the notional at settlement.

Raises:
    OrvaneError: Without an evaluation date, without an engine, or when a
        bond date or the valuation fails.)";
constexpr const char* CLEAN_PRICE_DOC = R"(clean_price($self)
--

Dirty quote less accrued interest, per 100 of current notional.

Returns:
    float: The clean price per 100 of the notional at settlement.

Raises:
    OrvaneError: As dirty_price() and accrued_amount().)";
constexpr const char* ACCRUED_AMOUNT_DOC = R"(accrued_amount($self, date=None)
--

Accrued interest per 100; omitted date uses settlement.

Args:
    date (Date | None): The accrual date itself (not moved by the settlement
        days); None uses the settlement date.

Returns:
    float: The accrued interest per 100 of the notional at the date.

Raises:
    OrvaneError: For the null date ("null accrual date"), without an
        evaluation date when no date is given, or when a coupon cannot be
        priced at the date.)";
// The defaults shown in this signature are text. The values used when an argument is left out come
// from the value_or() calls in yield_rate(), so a change to one must be made in both places.
constexpr const char* YIELD_RATE_DOC =
    R"(yield_rate($self, price, day_counter, compounding, frequency, *, price_type=BondPriceType.Clean, settlement=None, accuracy=1e-10, max_evaluations=100, guess=0.05)
--

Solve the yield repricing a clean or dirty per-100 quote.

Args:
    price (float): The quote per 100 of the notional at settlement.
    day_counter (DayCounter): The day counter of the yield.
    compounding (Compounding): The compounding of the yield.
    frequency (Frequency): The compounding frequency of the yield.
    price_type (BondPriceType): Clean (the default) or Dirty.
    settlement (Date | None): The settlement date itself; None uses the
        bond's settlement date.
    accuracy (float): The solver accuracy, positive.
    max_evaluations (int): The solver's evaluation budget, positive.
    guess (float): The starting yield.

Returns:
    float: The flat yield at which the flows after settlement are worth the
        price.

Raises:
    OrvaneError: For a non-finite price, accuracy or guess, a non-positive
        accuracy or evaluation budget, a bad settlement date, nothing
        outstanding at settlement, or when the solver fails; "valuation at
        yield {yield} failed: {reason}" when the flows cannot be valued at
        a yield the search tries, with the reason of the valuation.)";
// As with yield_rate, the defaults are repeated in the function body. The starting guess differs
// between the two solvers: 0.0 for a spread, 0.05 for a yield.
constexpr const char* Z_SPREAD_DOC =
    R"(z_spread($self, price, discount_curve, compounding, frequency, *, price_type=BondPriceType.Clean, settlement=None, accuracy=1e-10, max_evaluations=100, guess=0.0)
--

Solve the parallel zero-rate spread repricing a clean or dirty per-100 quote.

Args:
    price (float): The quote per 100 of the notional at settlement.
    discount_curve (YieldTermStructure): The curve whose zero rates are shifted.
    compounding (Compounding): The compounding of the spread.
    frequency (Frequency): The compounding frequency of the spread.
    price_type (BondPriceType): Clean (the default) or Dirty.
    settlement (Date | None): The settlement date itself; None uses the
        bond's settlement date.
    accuracy (float): The solver accuracy, positive.
    max_evaluations (int): The solver's evaluation budget, positive.
    guess (float): The starting spread.

Returns:
    float: The spread at which the flows after settlement are worth the
        price.

Raises:
    OrvaneError: "bond and discount curve must share settings" first, when
        discount_curve follows another Settings object than the bond (a curve
        over helpers pricing on it); as yield_rate(), and for an empty curve;
        "valuation at z-spread {spread} failed: {reason}" when the flows
        cannot be valued at a spread the search tries (a curve that ends
        before the bond does, say), with the curve's own reason.)";
constexpr const char* CLEAN_PRICE_FROM_CURVE_DOC = R"(clean_price_from_curve($self, discount_curve, *, settlement=None)
--

Clean analytical quote per 100 using an explicit discount curve.

Args:
    discount_curve (YieldTermStructure): The curve discounting the flows.
    settlement (Date | None): The settlement date itself; None uses the
        bond's settlement date.

Returns:
    float: The clean price per 100 of the notional at settlement.

Raises:
    OrvaneError: "bond and discount curve must share settings" first, when
        discount_curve follows another Settings object than the bond (a curve
        over helpers pricing on it); for a bad settlement date, nothing
        outstanding at settlement, an empty curve or a failing valuation.)";
constexpr const char* DIRTY_PRICE_FROM_CURVE_DOC = R"(dirty_price_from_curve($self, discount_curve, *, settlement=None)
--

Dirty analytical quote per 100 using an explicit discount curve.

Args:
    discount_curve (YieldTermStructure): The curve discounting the flows.
    settlement (Date | None): The settlement date itself; None uses the
        bond's settlement date.

Returns:
    float: The dirty price per 100 of the notional at settlement.

Raises:
    OrvaneError: "bond and discount curve must share settings" first, when
        discount_curve follows another Settings object than the bond (a curve
        over helpers pricing on it); as clean_price_from_curve() otherwise.)";
constexpr const char* CLEAN_PRICE_FROM_YIELD_DOC =
    R"(clean_price_from_yield($self, yield_rate, day_counter, compounding, frequency, *, settlement=None)
--

Clean analytical quote per 100 from a flat yield with supplied conventions.

Args:
    yield_rate (float): The flat yield.
    day_counter (DayCounter): The day counter of the yield.
    compounding (Compounding): The compounding of the yield.
    frequency (Frequency): The compounding frequency of the yield.
    settlement (Date | None): The settlement date itself; None uses the
        bond's settlement date.

Returns:
    float: The clean price per 100 of the notional at settlement.

Raises:
    OrvaneError: For a non-finite yield, a bad settlement date, nothing
        outstanding at settlement or a failing valuation.)";
constexpr const char* DIRTY_PRICE_FROM_YIELD_DOC =
    R"(dirty_price_from_yield($self, yield_rate, day_counter, compounding, frequency, *, settlement=None)
--

Dirty analytical quote per 100 from a flat yield with supplied conventions.

Args:
    yield_rate (float): The flat yield.
    day_counter (DayCounter): The day counter of the yield.
    compounding (Compounding): The compounding of the yield.
    frequency (Frequency): The compounding frequency of the yield.
    settlement (Date | None): The settlement date itself; None uses the
        bond's settlement date.

Returns:
    float: The dirty price per 100 of the notional at settlement.

Raises:
    OrvaneError: As clean_price_from_yield().)";
constexpr const char* CLEAN_PRICE_AT_Z_SPREAD_DOC =
    R"(clean_price_at_z_spread($self, discount_curve, z_spread, compounding, frequency, *, settlement=None)
--

Clean analytical quote per 100 using a parallel zero-rate spread.

Args:
    discount_curve (YieldTermStructure): The curve whose zero rates are shifted.
    z_spread (float): The spread added to the zero rates.
    compounding (Compounding): The compounding of the spread.
    frequency (Frequency): The compounding frequency of the spread.
    settlement (Date | None): The settlement date itself; None uses the
        bond's settlement date.

Returns:
    float: The clean price per 100 of the notional at settlement.

Raises:
    OrvaneError: "bond and discount curve must share settings" first, when
        discount_curve follows another Settings object than the bond (a curve
        over helpers pricing on it); for a non-finite spread, a bad settlement
        date, nothing outstanding at settlement, an empty curve or a failing
        valuation.)";
constexpr const char* DIRTY_PRICE_AT_Z_SPREAD_DOC =
    R"(dirty_price_at_z_spread($self, discount_curve, z_spread, compounding, frequency, *, settlement=None)
--

Dirty analytical quote per 100 using a parallel zero-rate spread.

Args:
    discount_curve (YieldTermStructure): The curve whose zero rates are shifted.
    z_spread (float): The spread added to the zero rates.
    compounding (Compounding): The compounding of the spread.
    frequency (Frequency): The compounding frequency of the spread.
    settlement (Date | None): The settlement date itself; None uses the
        bond's settlement date.

Returns:
    float: The dirty price per 100 of the notional at settlement.

Raises:
    OrvaneError: "bond and discount curve must share settings" first, when
        discount_curve follows another Settings object than the bond (a curve
        over helpers pricing on it); as clean_price_at_z_spread() otherwise.)";

// The base has no constructor of its own: the concrete classes build bonds.
PyBond bond_new(PyObject*) { throw_error(PyExc_TypeError, "Bond is constructed through a concrete bond class"); }

// prepare() has to come first: it drops a value cached under old flags and runs the coupon guard
// before the core reads the flows. The finite check is applied on each call, to cached values too.
double npv(PyBond& self) {
    self.prepare(false);
    return bond_finite(guarded_date_call([&] { return self.bond()->npv(); }));
}

double settlement_value(PyBond& self) {
    self.prepare(false);
    return bond_finite(guarded_date_call([&] { return self.bond()->settlement_value(); }));
}

bool is_calculated(const PyBond& self) { return self.bond()->is_calculated(); }

// Forces the guard to run even for a calculated or frozen bond, since the core is about to read
// the coupons again. Nothing is returned, so no finite check is made here; npv() makes its own
// when the value is read.
void recalculate(PyBond& self) {
    self.prepare(true);
    guarded_date_call([&] { self.bond()->recalculate(); });
}

// The frozen state is kept in two places: the wrapper's flag lets prepare() skip the guard, and
// the core's own state holds the results. Both must change together, here and in unfreeze().
void freeze(const PyBond& self) {
    self.set_frozen(true);
    self.bond()->freeze();
}

void unfreeze(const PyBond& self) {
    self.set_frozen(false);
    self.bond()->unfreeze();
}

// Does not run prepare(), so it works without an engine.
bool is_expired(const PyBond& self) {
    return guarded_date_call([&] { return self.bond()->is_expired(); });
}

void set_engine(PyBond& self, const PyDiscountingBondEngine& engine) { self.set_engine(engine); }

PyCalendar calendar(const PyBond& self) { return self.calendar(); }

// A given date is used exactly as it is, without adding settlement days. Leaving the argument out
// and passing None both arrive as an empty optional and mean the settlement date, while the null
// date is refused before the core sees it.
double notional(const PyBond& self, Opt<std::optional<Date>> date) {
    std::optional<Date> given = date.or_none();
    if (given && given->is_null()) throw_plain_error("null notional date");
    const Date d = given ? *given : self.settlement_date(std::nullopt);
    return bond_finite(self.bond()->notional(d));
}

std::optional<PyDate> issue_date(const PyBond& self) {
    const std::optional<Date> issue = self.bond()->issue_date();
    if (!issue) return std::nullopt;
    return PyDate{*issue};
}

PyDate maturity_date(const PyBond& self) { return PyDate{self.bond()->maturity_date()}; }

std::uint32_t settlement_days(const PyBond& self) { return self.bond()->settlement_days(); }

// Here the argument is the starting point that settlement days are added to, unlike the date in
// notional() and accrued_amount(), which is the target date itself.
PyDate settlement_date(const PyBond& self, Opt<std::optional<Date>> date) {
    return PyDate{self.settlement_date(date.or_none())};
}

// The leg gets the bond's guard because its positions are the ones the guard expects. Amounts read
// through the leg are then checked in the same way as those read through the bond.
PyLeg cashflows(const PyBond& self) { return PyLeg{self.bond()->cashflows(), self.guard()}; }

// The bond's own guard cannot be passed on, since it expects positions in the full cash flow list:
// for a bond whose flow 0 is a coupon, reading redemption 0 would check that coupon instead. A
// guard that accepts every index is used in its place, built once and shared by all bonds.
PyLeg redemptions(const PyBond& self) {
    // Guarded when the bond is: the leg then refuses non-finite amounts.
    static const SharedBondGuard always_succeeds = std::make_shared<const BondGuard>([](bool, std::size_t) {});
    return PyLeg{self.bond()->redemptions(), self.guard() ? always_succeeds : nullptr};
}

// ---- prices, yields and spreads ----

BondPriceType price_type_of(const Opt<PyBondPriceType>& price_type) {
    return price_type.value_or(PyBondPriceType::Clean) == PyBondPriceType::Clean ? BondPriceType::Clean
                                                                                 : BondPriceType::Dirty;
}

// The settlement value is turned into a price per 100 of the notional still outstanding at
// settlement, not of the original one: a value of 985,000 on 1,000,000 outstanding gives 98.5. The
// settlement date is worked out before the zero test, so a missing evaluation date is an error
// even when nothing is outstanding.
double dirty_price(PyBond& self) {
    const Date s = self.settlement_date(std::nullopt);
    const double n = self.bond()->notional(s);
    // Nothing outstanding: no valuation, so no engine needed either.
    if (n == 0.0) return 0.0;
    self.prepare(false);
    const double v = guarded_date_call([&] { return self.bond()->settlement_value(); });
    // Multiplying first is the normal path. With a value and a notional of 1e307 the product would
    // be infinite, so the other branch computes 1e307 / 1e307 * 100 = 100. A value that is not
    // finite to begin with stays so on both paths and is left to bond_finite.
    const double scaled = v * 100.0;
    // Divide first when scaling would overflow.
    return bond_finite(std::isfinite(scaled) ? scaled / n : v / n * 100.0);
}

// The guard and the core call must use the same date, because the guard only covers coupons
// accruing on the date it is given. No engine is involved, so prepare() is not run.
double accrued_amount(const PyBond& self, Opt<std::optional<Date>> date) {
    const Date a = self.accrual_date(date.or_none());
    self.guard_accrued(a);
    return bond_finite(guarded_date_call([&] { return self.bond()->accrued_amount(a); }));
}

double clean_price(PyBond& self) {
    const double dirty = dirty_price(self);
    return bond_finite(dirty - accrued_amount(self, Opt<std::optional<Date>>{}));
}

// Plain number checks come first, then the settlement date and the coupon guard, then the solver.
// A coupon that cannot be priced is thus reported as such before the search starts, not as a
// failure at some trial yield. The bond's cached value and its engine are not used.
double yield_rate(const PyBond& self, double price, const PyDayCounter& day_counter, PyCompounding compounding,
                  PyFrequency frequency, Opt<PyBondPriceType> price_type, Opt<std::optional<Date>> settlement,
                  Opt<double> accuracy, Opt<std::size_t> max_evaluations, Opt<double> guess) {
    bond_finite(price);
    const double tolerance = accuracy.value_or(1e-10);
    const std::size_t budget = max_evaluations.value_or(100);
    const double start = guess.value_or(0.05);
    // Called only for its checks on the evaluation budget, tolerance and starting point; it must
    // come before the search, which relies on them.
    analytical_solver(budget, tolerance, start);
    const BondPriceType type = price_type_of(price_type);
    // A clean quote has to be compared with accrued interest included or removed, so the accrued
    // guard is requested for clean prices only.
    const Date s = self.analytical_settlement(settlement.or_none(), type == BondPriceType::Clean);
    return bond_finite(guarded_date_call([&] {
        return BondFunctions::yield_rate(*self.bond(), price, type, day_counter.inner, compounding_to_inner(compounding),
                                         frequency_to_inner(frequency), s, tolerance, budget, start);
    }));
}

// Follows the same steps as yield_rate(), with one check added in front. The solver is given the
// curve handle itself, not the curve it points to at the moment.
double z_spread(const PyBond& self, double price, CurveArg discount_curve, PyCompounding compounding,
                PyFrequency frequency, Opt<PyBondPriceType> price_type, Opt<std::optional<Date>> settlement,
                Opt<double> accuracy, Opt<std::size_t> max_evaluations, Opt<double> guess) {
    // the two inputs' Settings first, before any other argument is read
    BondFunctions::require_curve_settings(*self.bond(), discount_curve.handle);
    bond_finite(price);
    const double tolerance = accuracy.value_or(1e-10);
    const std::size_t budget = max_evaluations.value_or(100);
    const double start = guess.value_or(0.0);
    analytical_solver(budget, tolerance, start);
    const BondPriceType type = price_type_of(price_type);
    const Date s = self.analytical_settlement(settlement.or_none(), type == BondPriceType::Clean);
    return bond_finite(guarded_date_call([&] {
        return BondFunctions::z_spread(*self.bond(), price, type, discount_curve.handle,
                                       compounding_to_inner(compounding), frequency_to_inner(frequency), s, tolerance,
                                       budget, start);
    }));
}

// Shared by the clean and dirty versions, so both make their checks in the same order. The flag is
// used twice: it asks for the accrued guard and selects the core function, and the two must stay
// in step.
double price_from_curve(const PyBond& self, const CurveArg& discount_curve, const Opt<std::optional<Date>>& settlement,
                        bool clean) {
    BondFunctions::require_curve_settings(*self.bond(), discount_curve.handle);
    const Date s = self.analytical_settlement(settlement.or_none(), clean);
    // The local shared pointer keeps the curve alive for the whole valuation, since the core
    // function receives only a reference to it.
    const std::shared_ptr<YieldTermStructure> curve = discount_curve.handle.current_link();
    return bond_finite(guarded_date_call([&] {
        return clean ? BondFunctions::clean_price(*self.bond(), *curve, s)
                     : BondFunctions::dirty_price(*self.bond(), *curve, s);
    }));
}

double clean_price_from_curve(const PyBond& self, CurveArg discount_curve, Opt<std::optional<Date>> settlement) {
    return price_from_curve(self, discount_curve, settlement, true);
}

double dirty_price_from_curve(const PyBond& self, CurveArg discount_curve, Opt<std::optional<Date>> settlement) {
    return price_from_curve(self, discount_curve, settlement, false);
}

// Shared by the clean and dirty versions. The yield is checked before any date work, so a
// non-finite yield is reported even if no evaluation date is set.
double price_from_yield(const PyBond& self, double yield, const PyDayCounter& day_counter, PyCompounding compounding,
                        PyFrequency frequency, const Opt<std::optional<Date>>& settlement, bool clean) {
    bond_finite(yield);
    const Date s = self.analytical_settlement(settlement.or_none(), clean);
    const Compounding c = compounding_to_inner(compounding);
    const Frequency f = frequency_to_inner(frequency);
    return bond_finite(guarded_date_call([&] {
        return clean ? BondFunctions::clean_price_from_yield(*self.bond(), day_counter.inner, c, f, yield, s)
                     : BondFunctions::dirty_price_from_yield(*self.bond(), day_counter.inner, c, f, yield, s);
    }));
}

double clean_price_from_yield(const PyBond& self, double yield_rate, const PyDayCounter& day_counter,
                              PyCompounding compounding, PyFrequency frequency, Opt<std::optional<Date>> settlement) {
    return price_from_yield(self, yield_rate, day_counter, compounding, frequency, settlement, true);
}

double dirty_price_from_yield(const PyBond& self, double yield_rate, const PyDayCounter& day_counter,
                              PyCompounding compounding, PyFrequency frequency, Opt<std::optional<Date>> settlement) {
    return price_from_yield(self, yield_rate, day_counter, compounding, frequency, settlement, false);
}

// The settings check comes before the spread is looked at, so mismatched settings are reported
// first even when the spread is also bad. As in z_spread(), the curve goes to the core as a
// handle.
double price_at_z_spread(const PyBond& self, const CurveArg& discount_curve, double z_spread,
                         PyCompounding compounding, PyFrequency frequency, const Opt<std::optional<Date>>& settlement,
                         bool clean) {
    BondFunctions::require_curve_settings(*self.bond(), discount_curve.handle);
    bond_finite(z_spread);
    const Date s = self.analytical_settlement(settlement.or_none(), clean);
    const Compounding c = compounding_to_inner(compounding);
    const Frequency f = frequency_to_inner(frequency);
    return bond_finite(guarded_date_call([&] {
        return clean ? BondFunctions::clean_price_at_z_spread(*self.bond(), discount_curve.handle, c, f, z_spread, s)
                     : BondFunctions::dirty_price_at_z_spread(*self.bond(), discount_curve.handle, c, f, z_spread, s);
    }));
}

double clean_price_at_z_spread(const PyBond& self, CurveArg discount_curve, double z_spread,
                               PyCompounding compounding, PyFrequency frequency,
                               Opt<std::optional<Date>> settlement) {
    return price_at_z_spread(self, discount_curve, z_spread, compounding, frequency, settlement, true);
}

double dirty_price_at_z_spread(const PyBond& self, CurveArg discount_curve, double z_spread,
                               PyCompounding compounding, PyFrequency frequency,
                               Opt<std::optional<Date>> settlement) {
    return price_at_z_spread(self, discount_curve, z_spread, compounding, frequency, settlement, false);
}

}  // namespace bond_binding

// The borrow mode follows from what each function changes. Those marked Exclusive take a non-const
// bond, because prepare() may replace the flag snapshot and set_engine() the engine record; the
// rest take a const bond and use the default borrow. A new method that calls prepare() must be
// marked Exclusive as well.
PyTypeObject* PyBond::create_type() {
    namespace b = bond_binding;
    return ClassBuilder<PyBond>(b::CLASS_DOC)
        .subclassable()
        .init<&b::bond_new>()
        .method<&b::npv, Borrow::Exclusive>(b::NPV_DOC)
        .method<&b::settlement_value, Borrow::Exclusive>(b::SETTLEMENT_VALUE_DOC)
        .method<&b::is_calculated>(b::IS_CALCULATED_DOC)
        .method<&b::recalculate, Borrow::Exclusive>(b::RECALCULATE_DOC)
        .method<&b::freeze>(b::FREEZE_DOC)
        .method<&b::unfreeze>(b::UNFREEZE_DOC)
        .method<&b::is_expired>(b::IS_EXPIRED_DOC)
        .method<&b::set_engine, Borrow::Exclusive>(b::SET_ENGINE_DOC)
        .method<&b::calendar>(b::CALENDAR_DOC)
        .method<&b::notional>(b::NOTIONAL_DOC)
        .method<&b::issue_date>(b::ISSUE_DATE_DOC)
        .method<&b::maturity_date>(b::MATURITY_DATE_DOC)
        .method<&b::settlement_days>(b::SETTLEMENT_DAYS_DOC)
        .method<&b::settlement_date>(b::SETTLEMENT_DATE_DOC)
        .method<&b::cashflows>(b::CASHFLOWS_DOC)
        .method<&b::redemptions>(b::REDEMPTIONS_DOC)
        .method<&b::clean_price, Borrow::Exclusive>(b::CLEAN_PRICE_DOC)
        .method<&b::dirty_price, Borrow::Exclusive>(b::DIRTY_PRICE_DOC)
        .method<&b::accrued_amount>(b::ACCRUED_AMOUNT_DOC)
        .method<&b::yield_rate>(b::YIELD_RATE_DOC)
        .method<&b::z_spread>(b::Z_SPREAD_DOC)
        .method<&b::clean_price_from_curve>(b::CLEAN_PRICE_FROM_CURVE_DOC)
        .method<&b::dirty_price_from_curve>(b::DIRTY_PRICE_FROM_CURVE_DOC)
        .method<&b::clean_price_from_yield>(b::CLEAN_PRICE_FROM_YIELD_DOC)
        .method<&b::dirty_price_from_yield>(b::DIRTY_PRICE_FROM_YIELD_DOC)
        .method<&b::clean_price_at_z_spread>(b::CLEAN_PRICE_AT_Z_SPREAD_DOC)
        .method<&b::dirty_price_at_z_spread>(b::DIRTY_PRICE_AT_Z_SPREAD_DOC)
        .create();
}

}  // namespace orvane::py
