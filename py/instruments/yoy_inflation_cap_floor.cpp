/*
 * Binds the year-on-year inflation cap, floor and collar to Python, together with a market builder
 * for caps and floors. An instrument comes either from a static constructor over a list of coupons
 * or from the builder's build(), and both roads end in built(), which wraps the core object. An
 * engine is then installed, by set_engine(), price() or the builder, before a live instrument can
 * be valued. The valuing functions run calculate() ahead of reading results, inside
 * guarded_date_call() so that date failures reach Python as exceptions. The builder object is
 * plain stored configuration, replayed into a fresh core builder on each build().
 */
#include "py/instruments/yoy_inflation_cap_floor.hpp"

#include <limits>
#include <utility>
#include <vector>

#include "core/instruments/make_yoy_inflation_cap_floor.hpp"
#include "py/cashflows/yoy_inflation_leg.hpp"
#include "py/indexes/inflation_index.hpp"
#include "py/instruments/cap_floor_type.hpp"
#include "py/instruments/fixed_vs_floating_swap.hpp"
#include "py/pricingengines/yoy_inflation_cap_floor_engine.hpp"
#include "py/settings.hpp"
#include "py/termstructures/yield_term_structure.hpp"
#include "py/time/calendar.hpp"
#include "py/time/date.hpp"
#include "py/time/day_counter.hpp"
#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

namespace yoy_inflation_cap_floor_binding {

// ---- docstrings ------------------------------------------------------------------

constexpr const char* CLASS_DOC = R"(A cap, floor or collar over a year-on-year inflation leg.

One optionlet per coupon, struck at that coupon's cap and/or floor rate;
unlike a nominal cap/floor the first optionlet is kept, so cap minus floor
at one strike is the year-on-year swap. A collar is long the cap and short
the floor. Built by the static constructors over the coupons of
YoYInflationLeg.coupons() (the only road to a collar) or by
MakeYoYInflationCapFloor; the class itself cannot be called. It is valued
lazily by the attached YoYInflationCapFloorEngine; once every coupon has
been paid it is worth 0.0 without consulting any engine.)";

// The "cap/floor and index must share settings" rule is about object identity: two Settings
// objects holding the same evaluation date still do not match.
constexpr const char* CAP_DOC = R"(cap(coupons, strikes, settings)
--

Build a cap over coupons, one caplet per coupon.

Args:
    coupons (list[YoYInflationCoupon]): The coupons, shared, in order.
    strikes (list[float]): The cap rates; the last one is repeated up to one
        per coupon.
    settings (Settings): The evaluation date that decides expiry; it must
        be the very object the coupons' index was built on.

Returns:
    YoYInflationCapFloor: The cap, with no floor rates.

Raises:
    OrvaneError: "no coupons given", "cap/floor and index must share
        settings" (a coupon's index on another Settings object) or "no cap
        rates given".)";

constexpr const char* FLOOR_DOC = R"(floor(coupons, strikes, settings)
--

Build a floor over coupons, one floorlet per coupon.

Args:
    coupons (list[YoYInflationCoupon]): The coupons, shared, in order.
    strikes (list[float]): The floor rates; the last one is repeated up to
        one per coupon.
    settings (Settings): The evaluation date that decides expiry; it must
        be the very object the coupons' index was built on.

Returns:
    YoYInflationCapFloor: The floor, with no cap rates.

Raises:
    OrvaneError: "no coupons given", "cap/floor and index must share
        settings" (a coupon's index on another Settings object) or "no floor
        rates given".)";

constexpr const char* COLLAR_DOC = R"(collar(coupons, cap_rates, floor_rates, settings)
--

Build a collar: long the cap at cap_rates, short the floor at floor_rates.

Args:
    coupons (list[YoYInflationCoupon]): The coupons, shared, in order.
    cap_rates (list[float]): The cap rates, padded with the last one.
    floor_rates (list[float]): The floor rates, padded with the last one.
    settings (Settings): The evaluation date that decides expiry; it must
        be the very object the coupons' index was built on.

Returns:
    YoYInflationCapFloor: The collar.

Raises:
    OrvaneError: "no coupons given", "cap/floor and index must share
        settings" (a coupon's index on another Settings object), "no cap
        rates given" or "no floor rates given".)";

// The Python name is new, but the bound function is make_new, because new is a reserved word in
// C++.
constexpr const char* NEW_DOC = R"(new(cap_floor_type, coupons, cap_rates, floor_rates, settings)
--

Build a cap, floor or collar of the given type.

The rates the type uses are padded with their last entry up to one per
coupon; a list the type does not use is stored unchanged.

Args:
    cap_floor_type (CapFloorType): Cap, Floor or Collar.
    coupons (list[YoYInflationCoupon]): The coupons, shared, in order.
    cap_rates (list[float]): The cap rates.
    floor_rates (list[float]): The floor rates.
    settings (Settings): The evaluation date that decides expiry; it must
        be the very object the coupons' index was built on.

Returns:
    YoYInflationCapFloor: The instrument.

Raises:
    OrvaneError: "no coupons given", "cap/floor and index must share
        settings" (a coupon's index on another Settings object), "no cap
        rates given" (a Cap or Collar) or "no floor rates given" (a Floor or
        Collar).)";

constexpr const char* WITH_STRIKES_DOC = R"(with_strikes(cap_floor_type, coupons, strikes, settings)
--

Build a cap or a floor from one strike list.

Args:
    cap_floor_type (CapFloorType): Cap or Floor.
    coupons (list[YoYInflationCoupon]): The coupons, shared, in order.
    strikes (list[float]): The cap rates of a Cap or the floor rates of a
        Floor, padded with the last one.
    settings (Settings): The evaluation date that decides expiry; it must
        be the very object the coupons' index was built on.

Returns:
    YoYInflationCapFloor: The instrument.

Raises:
    OrvaneError: "no strikes given", then "only Cap/Floor types allowed in
        this constructor" for a Collar, then "no coupons given", then
        "cap/floor and index must share settings" (a coupon's index on
        another Settings object).)";

// What an engine on another Settings does: set_engine and price say it alike.
#define ORV_YOY_CAP_FLOOR_ENGINE_SETTINGS_DOC \
    "No check is made that the engine's index and the instrument use the same\n" \
    "Settings object. The engine prices every optionlet, and tells those still\n" \
    "to come, on the evaluation date its index, surface and nominal curve\n" \
    "follow; the instrument's own Settings decides only when it has expired\n" \
    "(0.0 from then on). An engine on another Settings object therefore moves\n" \
    "the price with that object's evaluation date, with no error raised.\n"

// The raw string is closed, the macro's ordinary literals follow, and a second raw string opens;
// the compiler joins the adjacent pieces into one docstring. Keep the space between the closing
// quote and the macro name, or the name is read as a literal suffix and not expanded. The macro's
// lines carry explicit newline escapes, which the raw parts do not need.
constexpr const char* SET_ENGINE_DOC = R"(set_engine($self, engine)
--

Install a pricing engine, replacing any earlier one, and mark the instrument stale.

)" ORV_YOY_CAP_FLOOR_ENGINE_SETTINGS_DOC R"(
Args:
    engine (YoYInflationCapFloorEngine): The engine; it is shared, not
        copied.)";

constexpr const char* PRICE_DOC = R"(price($self, engine)
--

Install engine as set_engine does and return the NPV.

)" ORV_YOY_CAP_FLOOR_ENGINE_SETTINGS_DOC R"(
Args:
    engine (YoYInflationCapFloorEngine): The engine; it is shared, not
        copied.

Returns:
    float: The net present value.

Raises:
    OrvaneError: If the valuation fails.)";
#undef ORV_YOY_CAP_FLOOR_ENGINE_SETTINGS_DOC

constexpr const char* NPV_DOC = R"(npv($self)
--

Return the net present value, calculating if needed.

Returns:
    float: The NPV; 0.0 once every coupon has been paid.

Raises:
    OrvaneError: If no engine is installed (and the instrument has not
        expired) or the valuation fails.)";

constexpr const char* CALCULATE_DOC = R"(calculate($self)
--

Run the valuation if the cached results are stale.

Raises:
    OrvaneError: If no engine is installed (and the instrument has not
        expired) or the valuation fails.)";

constexpr const char* IS_CALCULATED_DOC = R"(is_calculated($self)
--

Return whether the cached results are valid.

Returns:
    bool: True when the next priced accessor reads the cache.)";

constexpr const char* RESULTS_DOC = R"(results($self)
--

Return a frozen snapshot of the valuation, calculating if needed.

The per-optionlet lists the engine publishes are not real numbers and are
left out.

Returns:
    Results: The NPV, error estimate, valuation date and the real-valued
        additional results.

Raises:
    OrvaneError: If no engine is installed (and the instrument has not
        expired) or the valuation fails.)";

constexpr const char* ATM_RATE_DOC = R"(atm_rate($self, discount_curve)
--

Return the strike at which the leg reprices on discount_curve.

The coupons' amounts come from their pricers; the leg is settled on the
curve's reference date.

Args:
    discount_curve (YieldTermStructure): The discounting curve.

Returns:
    float: The at-the-money year-on-year rate.

Raises:
    OrvaneError: On the curve's errors, the coupons' errors, "null bps:
        impossible atm rate", or "cap/floor and discount curve must share
        settings" for a curve that follows another Settings than the
        cap/floor's.)";

constexpr const char* CAP_RATES_DOC = R"(cap_rates($self)
--

Return the stored cap rates.

Returns:
    list[float]: A copy; empty for a floor built by floor or with_strikes.)";

constexpr const char* FLOOR_RATES_DOC = R"(floor_rates($self)
--

Return the stored floor rates.

Returns:
    list[float]: A copy; empty for a cap built by cap or with_strikes.)";

constexpr const char* START_DATE_DOC = R"(start_date($self)
--

Return the earliest accrual start of the coupons.

Returns:
    Date: The start date.)";

constexpr const char* MATURITY_DATE_DOC = R"(maturity_date($self)
--

Return the latest accrual end of the coupons.

Returns:
    Date: The maturity date.)";

constexpr const char* COUPON_COUNT_DOC = R"(coupon_count($self)
--

Return the number of coupons, one optionlet each.

Returns:
    int: The coupon count.)";

// The defaults in this signature are text for the reader. Those applied come from or_none() and
// value_or(false) in make_builder_new(); for a None, build() skips the matching setter and the
// core builder's own default stands. A changed default must therefore be edited here as well.
constexpr const char* MAKE_DOC =
    R"(MakeYoYInflationCapFloor(cap_floor_type, index, length, calendar, observation_lag, interpolation, settings, nominal=None, effective_date=None, payment_day_counter=None, payment_adjustment=None, fixing_days=None, engine=None, as_optionlet=False, forward_start=None, first_caplet_excluded=False, strike=None, atm_strike=None)
--

The standard market builder for a year-on-year inflation cap or floor.

It derives an annual year-on-year leg from a length in years, trims it to
the optionlets asked for, and strikes it at strike or at the money on the
atm_strike curve. The configuration is stored unchanged and checked at
build(), which starts a fresh builder from it each time; only an index, an
engine or an at-the-money curve on another Settings object is refused at
once. A collar has no road here (one strike): use
YoYInflationCapFloor.collar.

Args:
    cap_floor_type (CapFloorType): Cap or Floor.
    index (YoYInflationIndex): The index observed (shared).
    length (int): The length in years.
    calendar (Calendar): The calendar the start and the schedule roll on.
    observation_lag (Period): How far back each coupon observes the index.
    interpolation (CpiInterpolationType): Flat or Linear.
    settings (Settings): The evaluation date the start is derived from; it
        must be the very object index was built on.
    nominal (float | None): The nominal; None means 1,000,000.0.
    effective_date (Date | None): The start date; None derives it from the
        evaluation date, fixing_days and forward_start.
    payment_day_counter (DayCounter | None): The accrual day count; None
        means 30/360 Bond Basis.
    payment_adjustment (BusinessDayConvention | None): The payment roll;
        None means ModifiedFollowing.
    fixing_days (int | None): Business days from the evaluation date to the
        spot date; None means 0.
    engine (YoYInflationCapFloorEngine | None): The engine every built
        instrument carries, shared; its index must be on settings too.
    as_optionlet (bool): Keep only the last optionlet.
    forward_start (Period | None): The delay after the spot date.
    first_caplet_excluded (bool): Drop the first optionlet.
    strike (float | None): The explicit strike.
    atm_strike (YieldTermStructure | None): The nominal curve giving the
        at-the-money strike of the optionlets kept.

Raises:
    OrvaneError: If index was built on another Settings object ("cap/floor
        and index must share settings"), engine's index ("cap/floor and
        engine must share settings"), or atm_strike moves on another
        ("cap/floor and ATM curve must share settings"); every other check
        waits for build().)";

// A strike given together with an at-the-money curve, or neither of them, is accepted by the
// constructor and refused here, because the configuration is not checked as a whole until build().
constexpr const char* BUILD_DOC = R"(build($self)
--

Build the cap/floor, which already carries its engine when one was given.

Each call returns a new instrument; several builds share the stored engine.

Returns:
    YoYInflationCapFloor: The cap or floor.

Raises:
    OrvaneError: "no evaluation date set: ..." without an effective or
        evaluation date, "explicit strike and ATM curve both given", "no
        strike and no ATM curve given", "only Cap/Floor types allowed in
        this constructor" for a Collar, "no coupons given", and the leg's,
        the curve's and the at-the-money computation's errors.)";

// ---- YoYInflationCapFloor ------------------------------------------------------------

using Coupons = std::vector<Ref<PyYoYInflationCoupon>>;

// Turns the Python coupon references into the vector the core constructors take. Order matters,
// since strikes are matched to coupons by position. An empty list passes through as an empty
// vector and is left for the core to refuse with "no coupons given".
YoYInflationCapFloor::Coupons core_coupons(const Coupons& coupons) {
    YoYInflationCapFloor::Coupons out;
    out.reserve(coupons.size());
    // Pushes the core coupon held by the Python object, so the instrument and the Python coupon
    // refer to the same one.
    for (const auto& coupon : coupons) out.push_back(coupon->inner);
    return out;
}

// Construction and valuation roll dates (payment dates, fixings, the
// surface's reference date): a fatal stop there is an OrvaneError.
template <class F>
PyYoYInflationCapFloor built(F&& f) {
    // The callable's result becomes the wrapper's core pointer, so if it throws, no wrapper is
    // created. Callers pass a lambda and not a finished object because the core construction
    // itself has to run inside the guard.
    return PyYoYInflationCapFloor{guarded_date_call(std::forward<F>(f))};
}

PyYoYInflationCapFloor cap(const Coupons& coupons, std::vector<double> strikes, const PySettings& settings) {
    // The lambda captures by reference, which is valid because the guard runs it before this
    // function returns. It must run once only: strikes is moved out, so a second run would find it
    // emptied. Short lists are padded by the core: 0.02, 0.03 over four coupons means 0.02, 0.03,
    // 0.03, 0.03.
    return built([&] { return YoYInflationCapFloor::cap(core_coupons(coupons), std::move(strikes), settings.inner); });
}

PyYoYInflationCapFloor floor(const Coupons& coupons, std::vector<double> strikes, const PySettings& settings) {
    // Same path as cap(), but the list lands in the floor rates and the cap rates stay empty.
    return built(
        [&] { return YoYInflationCapFloor::floor(core_coupons(coupons), std::move(strikes), settings.inner); });
}

PyYoYInflationCapFloor collar(const Coupons& coupons, std::vector<double> cap_rates, std::vector<double> floor_rates,
                              const PySettings& settings) {
    // Both rate lists have the same type, so swapping them would compile and silently exchange the
    // long and the short side. Each is padded on its own: over three coupons, caps of 0.04 and
    // floors of 0.01, 0.02 become 0.04, 0.04, 0.04 and 0.01, 0.02, 0.02.
    return built([&] {
        return YoYInflationCapFloor::collar(core_coupons(coupons), std::move(cap_rates), std::move(floor_rates),
                                            settings.inner);
    });
}

PyYoYInflationCapFloor make_new(PyCapFloorType cap_floor_type, const Coupons& coupons, std::vector<double> cap_rates,
                                std::vector<double> floor_rates, const PySettings& settings) {
    // Both lists go to the core whatever the type, and the one the type does not use is kept as
    // given. A Cap made here with floor rates of 0.01 therefore still returns 0.01 from
    // floor_rates(), while one made by cap() returns an empty list.
    return built([&] {
        return YoYInflationCapFloor::make(cap_floor_type_to_inner(cap_floor_type), core_coupons(coupons),
                                          std::move(cap_rates), std::move(floor_rates), settings.inner);
    });
}

PyYoYInflationCapFloor with_strikes(PyCapFloorType cap_floor_type, const Coupons& coupons,
                                    std::vector<double> strikes, const PySettings& settings) {
    // The type decides whether the single list becomes the cap or the floor rates. One list cannot
    // describe a Collar, so the core refuses that type; the empty-list check comes before it, so a
    // Collar without strikes reports the missing strikes.
    return built([&] {
        return YoYInflationCapFloor::with_strikes(cap_floor_type_to_inner(cap_floor_type), core_coupons(coupons),
                                                  std::move(strikes), settings.inner);
    });
}

void set_engine(PyYoYInflationCapFloor& self, const PyYoYInflationCapFloorEngine& engine) {
    // Passes on the shared engine held by the Python wrapper, so one engine can serve several
    // instruments. The typed parameter means no instance test is needed here.
    self.inner->set_pricing_engine(engine.engine);
}

// calculate() brings the cache up to date and npv() then reads it. Both calls sit inside one
// guard, so a date failure in either becomes an OrvaneError. price() reuses this function.
double npv(PyYoYInflationCapFloor& self) {
    return guarded_date_call([&] {
        self.inner->calculate();
        return self.inner->npv();
    });
}

double price(PyYoYInflationCapFloor& self, const PyYoYInflationCapFloorEngine& engine) {
    // The engine goes in before the value is read: installing it marks the instrument stale, so
    // npv() cannot return a figure cached under the earlier engine. The new engine stays installed
    // afterwards, even when the valuation fails.
    self.inner->set_pricing_engine(engine.engine);
    return npv(self);
}

void calculate(PyYoYInflationCapFloor& self) {
    guarded_date_call([&] { self.inner->calculate(); });
}

bool is_calculated(const PyYoYInflationCapFloor& self) { return self.inner->is_calculated(); }

PyObject* results(PyYoYInflationCapFloor& self) {
    // A failed valuation leaves by exception at this line, so no snapshot is made from results of
    // an earlier run. The snapshot is built after the guard, as it only copies what has been
    // calculated.
    guarded_date_call([&] { self.inner->calculate(); });
    return results_snapshot(self.inner->stored_results());
}

double atm_rate(const PyYoYInflationCapFloor& self, const CurveArg& discount_curve) {
    // Works from the coupons and the given curve, not from the installed engine, so it can be
    // called before set_engine(). Nothing is written to self, which lets the method stay const and
    // be registered without an exclusive borrow.
    return guarded_date_call([&] {
        // The handle is resolved once per call, and the local shared pointer keeps that curve
        // alive while the core works through a plain reference to it.
        const std::shared_ptr<YieldTermStructure> curve = discount_curve.handle.current_link();
        return self.inner->atm_rate(*curve);
    });
}

// Returned by value: changing the list in Python does not change the instrument's strikes.
std::vector<double> cap_rates(const PyYoYInflationCapFloor& self) { return self.inner->cap_rates(); }
std::vector<double> floor_rates(const PyYoYInflationCapFloor& self) { return self.inner->floor_rates(); }
Date start_date(const PyYoYInflationCapFloor& self) {
    // Guarded although it only reads, because going through the coupons' dates can meet the same
    // date failures as construction. Needs no engine and starts no valuation.
    return guarded_date_call([&] { return self.inner->start_date(); });
}
Date maturity_date(const PyYoYInflationCapFloor& self) {
    return guarded_date_call([&] { return self.inner->maturity_date(); });
}
// Counts optionlets, which equals the number of coupons: a collar over five coupons gives 5, not
// 10.
std::size_t coupon_count(const PyYoYInflationCapFloor& self) { return self.inner->optionlet_count(); }

// ---- MakeYoYInflationCapFloor --------------------------------------------------------

PyMakeYoYInflationCapFloor make_builder_new(
    PyCapFloorType cap_floor_type, const PyYoYInflationIndex& index, std::uint32_t length, const PyCalendar& calendar,
    const PyPeriod& observation_lag, PyCpiInterpolationType interpolation, const PySettings& settings,
    Opt<std::optional<double>> nominal, Opt<std::optional<Date>> effective_date,
    Opt<std::optional<Ref<PyDayCounter>>> payment_day_counter,
    Opt<std::optional<PyBusinessDayConvention>> payment_adjustment, Opt<std::optional<std::uint32_t>> fixing_days,
    Opt<std::optional<Ref<PyYoYInflationCapFloorEngine>>> engine, Opt<bool> as_optionlet,
    Opt<std::optional<Ref<PyPeriod>>> forward_start, Opt<bool> first_caplet_excluded,
    Opt<std::optional<double>> strike, Opt<std::optional<Ref<PyYieldTermStructure>>> atm_strike) {
    // The core counts years in a signed 32-bit integer.
    if (length > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()))
        throw_error(PyExc_OverflowError, "argument 'length': int out of range for a 32-bit signed integer");
    // The cast cannot change the value, since the check above lets 2147483647 through and refuses
    // 2147483648. Designated initializers must follow the order in which the struct declares its
    // members, so reordering them there means reordering them here. The optional settings are
    // filled in below.
    PyMakeYoYInflationCapFloor out{.cap_floor_type = cap_floor_type_to_inner(cap_floor_type),
                                   .index = index.inner,
                                   .length = static_cast<std::int32_t>(length),
                                   .calendar = calendar.guarded_calendar(),
                                   .observation_lag = observation_lag.inner,
                                   .interpolation = cpi_interpolation_to_inner(interpolation),
                                   .settings = settings.inner};
    // or_none() treats an omitted argument and an explicit None alike: both leave the field unset.
    // Nothing is replaced by a default here, so build() can tell "not given" from a given value.
    out.nominal = nominal.or_none();
    out.effective_date = effective_date.or_none();
    // For arguments that are Python objects, a null pointer stands for omitted or None. The core
    // value inside is stored, not the Python wrapper.
    if (const auto* dc = payment_day_counter.pointer_or_null()) out.payment_day_counter = dc->inner;
    // The condition tests whether a convention was given, not its numeric value, so the enumerator
    // numbered zero is still stored.
    if (const std::optional<PyBusinessDayConvention> c = payment_adjustment.or_none())
        out.payment_adjustment = business_day_convention_to_inner(*c);
    out.fixing_days = fixing_days.or_none();
    if (const auto* e = engine.pointer_or_null()) out.engine = e->engine;
    // The two flags have no unset state: leaving one out means false, the same as passing False.
    out.as_optionlet = as_optionlet.value_or(false);
    if (const auto* p = forward_start.pointer_or_null()) out.forward_start = p->inner;
    out.first_caplet_excluded = first_caplet_excluded.value_or(false);
    out.strike = strike.or_none();
    // Stores the handle and does not resolve it to a curve here, unlike atm_rate(), which needs
    // the curve at once.
    if (const auto* curve = atm_strike.pointer_or_null()) out.atm_strike = curve->handle;
    // The core builder refuses an index, an engine or an ATM curve on another
    // Settings object; asking it now makes the refusal come at construction,
    // not at the first build().
    MakeYoYInflationCapFloor probe(out.cap_floor_type, out.index, out.length, out.calendar, out.observation_lag,
                                   out.interpolation, out.settings);
    // The setters work on an expiring builder and return it, hence the move out and the assignment
    // back. The order fixes which error wins: the index is checked by the probe's constructor,
    // then the engine, then the curve, so with both of the last two on another Settings object the
    // engine's message is raised.
    if (out.engine) probe = std::move(probe).with_pricing_engine(out.engine);
    if (out.atm_strike) probe = std::move(probe).with_atm_strike(*out.atm_strike);
    // The plain configuration is returned and the probe is thrown away unbuilt. Passing the
    // probe's checks therefore says nothing about the length, the schedule or the strike choice.
    return out;
}

// A fresh core builder per call: its build() consumes it.
PyYoYInflationCapFloor build(const PyMakeYoYInflationCapFloor& self) {
    // self is const and its fields are copied into the local builder, so repeated calls start from
    // the same configuration and do not affect one another. The whole replay runs inside the guard
    // because deriving the start date and the schedule rolls dates.
    return built([&] {
        MakeYoYInflationCapFloor builder(self.cap_floor_type, self.index, self.length, self.calendar,
                                         self.observation_lag, self.interpolation, self.settings);
        // A setter is called only for a value that was given; otherwise the core builder keeps its
        // default, which for the nominal is 1,000,000.0. A new optional field needs a line here as
        // well as in make_builder_new(), or it would be stored and have no effect.
        if (self.nominal) builder = std::move(builder).with_nominal(*self.nominal);
        if (self.effective_date) builder = std::move(builder).with_effective_date(*self.effective_date);
        if (self.payment_day_counter)
            builder = std::move(builder).with_payment_day_counter(*self.payment_day_counter);
        if (self.payment_adjustment) builder = std::move(builder).with_payment_adjustment(*self.payment_adjustment);
        // Tests presence, not value: an explicit 0 is passed on like any other number.
        if (self.fixing_days) builder = std::move(builder).with_fixing_days(*self.fixing_days);
        // Hands over the same shared engine on each call, so instruments from several builds are
        // priced by one engine object.
        if (self.engine) builder = std::move(builder).with_pricing_engine(self.engine);
        if (self.as_optionlet) builder = std::move(builder).as_optionlet(true);
        if (self.forward_start) builder = std::move(builder).with_forward_start(*self.forward_start);
        // Passed on only when true, since false is the state a fresh builder starts in. With a
        // length of 5 the annual leg has five coupons; this flag drops the first and leaves four,
        // whereas as_optionlet alone keeps just the fifth.
        if (self.first_caplet_excluded) builder = std::move(builder).with_first_caplet_excluded(true);
        // A strike of 0.0 counts as given, because the optional is tested and not the number. If a
        // curve is set too, both are passed on without preferring one, which lets the core's
        // build() see the conflict and refuse it.
        if (self.strike) builder = std::move(builder).with_strike(*self.strike);
        if (self.atm_strike) builder = std::move(builder).with_atm_strike(*self.atm_strike);
        // build() consumes the builder, so this must be the last use of it. The result goes back
        // through built(), which wraps it like an instrument from the static constructors.
        return std::move(builder).build();
    });
}

}  // namespace yoy_inflation_cap_floor_binding

PyTypeObject* PyYoYInflationCapFloor::create_type() {
    namespace b = yoy_inflation_cap_floor_binding;
    // No init is registered, so Python code gets instances from the static methods or from the
    // builder. The functions that take a non-const self, because they install an engine or may
    // write cached results, carry Borrow::Exclusive; the others take a const reference. The b::
    // prefix also makes sure that floor names the function above and not the C library's.
    return ClassBuilder<PyYoYInflationCapFloor>(b::CLASS_DOC)
        .static_method<&b::cap>(b::CAP_DOC)
        .static_method<&b::floor>(b::FLOOR_DOC)
        .static_method<&b::collar>(b::COLLAR_DOC)
        .static_method<&b::make_new>(b::NEW_DOC)
        .static_method<&b::with_strikes>(b::WITH_STRIKES_DOC)
        .method<&b::set_engine, Borrow::Exclusive>(b::SET_ENGINE_DOC)
        .method<&b::price, Borrow::Exclusive>(b::PRICE_DOC)
        .method<&b::npv, Borrow::Exclusive>(b::NPV_DOC)
        .method<&b::calculate, Borrow::Exclusive>(b::CALCULATE_DOC)
        .method<&b::is_calculated>(b::IS_CALCULATED_DOC)
        .method<&b::results, Borrow::Exclusive>(b::RESULTS_DOC)
        .method<&b::atm_rate>(b::ATM_RATE_DOC)
        .method<&b::cap_rates>(b::CAP_RATES_DOC)
        .method<&b::floor_rates>(b::FLOOR_RATES_DOC)
        .method<&b::start_date>(b::START_DATE_DOC)
        .method<&b::maturity_date>(b::MATURITY_DATE_DOC)
        .method<&b::coupon_count>(b::COUPON_COUNT_DOC)
        .create();
}

PyTypeObject* PyMakeYoYInflationCapFloor::create_type() {
    namespace b = yoy_inflation_cap_floor_binding;
    // build() is the one method and takes the builder as const, so it needs no exclusive borrow.
    // With no setters registered, the configuration stays as the constructor stored it; a
    // different setup needs a new object.
    return ClassBuilder<PyMakeYoYInflationCapFloor>(b::MAKE_DOC)
        .init<&b::make_builder_new>()
        .method<&b::build>(b::BUILD_DOC)
        .create();
}

}  // namespace orvane::py
