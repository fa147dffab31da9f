/*
 * Builds the Python types for IBOR indices: a general index, five named families and a variant
 * with three calendars. A constructor checks the tenor, unwraps the Python arguments, lets the
 * core make a shared index and wraps that pointer beside Python copies of its calendars. Queries
 * then go through `inner`, with date arithmetic run inside guarded_date_call so that a date stop
 * reaches Python as OrvaneError. The family types hold the same core pointer a second time as
 * `own` and read `fixing` through it, so both routes see one index. The create_type functions join
 * these functions to their docstrings.
 */
#include "py/indexes/ibor_index.hpp"

#include <cmath>
#include <string>
#include <utility>

#include "core/indexes/ibor/eur_libor.hpp"
#include "core/indexes/ibor/euribor.hpp"
#include "core/indexes/ibor/libor.hpp"
#include "py/indexes/currency.hpp"
#include "py/settings.hpp"
#include "py/termstructures/yield_term_structure.hpp"
#include "py/time/date.hpp"
#include "py/time/day_counter.hpp"
#include "support/format.hpp"

namespace orvane::py {

// Rebuilds the three calendar wrappers from what the core index reports. Year bounds that a
// caller's own calendar carried are not recovered this way, so a constructor that was given Python
// calendars has to pass those on instead of coming through here. `index` is dereferenced at once
// and must not be null.
PyIborIndex PyIborIndex::from_inner(std::shared_ptr<IborIndex> index) {
    PyCalendar fixing(index->fixing_calendar());
    PyCalendar value(index->value_calendar());
    PyCalendar maturity(index->maturity_calendar());
    // The calendars were read into locals first because `index` is moved from in this call. C++
    // does not fix the order in which arguments are evaluated, so reading them inside the argument
    // list could dereference an already emptied pointer.
    return PyIborIndex(std::move(fixing), std::move(value), std::move(maturity), std::move(index));
}

namespace ibor_index_binding {

// The Raises section the two general constructors share.
#define ORV_IBOR_RAISES                                                                                \
    "Raises:\n"                                                                                      \
    "    OrvaneError: If the tenor is not positive; \"index and forwarding curve\n"                  \
    "        must share settings\" when forwarding follows another Settings object\n"                \
    "        (a curve over helpers priced on it, or one whose reference date\n"                       \
    "        moves with its evaluation date)."

// The opening signature, the `--` line and the blank line form the layout CPython splits off as
// the text signature, provided the name matches the type's. Argument names and order must be kept
// in step with ibor_index_new by hand, as the compiler does not compare them.
constexpr const char* IBOR_INDEX_DOC =
    R"(IborIndex(family_name, tenor, settlement_days, currency, fixing_calendar, convention, end_of_month, day_counter, forwarding, settings)
--

A general Inter-Bank-Offered-Rate index, spelling out every convention.

It is the form for an index outside the named families, and the base of the
family classes: every binding that takes an IborIndex accepts any of them.
Passing forwarding=None builds it over an empty handle, the form the
bootstrap rate helpers need.

Build an index spelling out every convention the core constructor takes.
The index fixes settlement_days business days before its value date on
the fixing calendar, rolls to maturity under convention and end_of_month,
accrues on day_counter and forecasts off forwarding.

Args:
    family_name (str): The family the fixings are stored under.
    tenor (Period): The index tenor.
    settlement_days (int): The fixing days, non-negative.
    currency (Currency): The index currency.
    fixing_calendar (Calendar): The calendar of fixing, value and maturity dates.
    convention (BusinessDayConvention): The roll from value date to maturity.
    end_of_month (bool): Whether the maturity roll keeps to month ends.
    day_counter (DayCounter): The accrual day counter.
    forwarding (YieldTermStructure | None): The forecasting curve.
    settings (Settings): The evaluation date and stored fixings.

)" ORV_IBOR_RAISES;

// Three calendars of one type stand side by side, so swapping two would still compile. The order
// fixing, value, maturity has to stay the same here, in custom_new and in its call to
// CustomIborIndex::make.
constexpr const char* CUSTOM_DOC =
    R"(CustomIborIndex(family_name, tenor, settlement_days, currency, fixing_calendar, value_calendar, maturity_calendar, convention, end_of_month, day_counter, forwarding, settings)
--

An IBOR index with three separate calendars.

Fixing dates roll back on the value calendar and adjust Preceding on the
fixing calendar, value dates advance on the value calendar, maturity dates
advance on the maturity calendar; passing the same calendar three times
reproduces a plain IborIndex. It is a subclass of IborIndex, accepted
wherever the general index is, and retains its own clone of the index the
base holds (the same object, not a rebuild), so its own fixing reads
exactly what the base reads.

Args:
    family_name (str): The family the fixings are stored under.
    tenor (Period): The index tenor.
    settlement_days (int): The fixing days, non-negative.
    currency (Currency): The index currency.
    fixing_calendar (Calendar): The calendar fixing dates adjust on.
    value_calendar (Calendar): The calendar value dates advance on.
    maturity_calendar (Calendar): The calendar maturity dates advance on.
    convention (BusinessDayConvention): The roll from value date to maturity.
    end_of_month (bool): Whether the maturity roll keeps to month ends.
    day_counter (DayCounter): The accrual day counter.
    forwarding (YieldTermStructure | None): The forecasting curve.
    settings (Settings): The evaluation date and stored fixings.

)" ORV_IBOR_RAISES;

#undef ORV_IBOR_RAISES

// The three parameters must be string literals, since the text is joined at compile time. CLS has
// to equal the type's python_name for CPython to recognise the signature. WHAT brings its own
// article: "a Euribor" gives "Build a Euribor index of the given tenor."
#define ORV_FAMILY_DOC(CLS, FAMILY, WHAT)                                                              \
    CLS "(tenor, curve, settings)\n--\n\n" FAMILY "\n\n"                                              \
        "It is a subclass of IborIndex, accepted wherever the general index is, and\n"                 \
        "retains its own clone of the index the base holds (the same object, not a\n"                  \
        "rebuild), so its own fixing reads exactly what the base reads.\n\n"                          \
        "Build " WHAT " index of the given tenor.\n\n"                                                 \
        "Args:\n"                                                                                      \
        "    tenor (Period): The index tenor.\n"                                                       \
        "    curve (YieldTermStructure | None): The forwarding curve; None builds the\n"               \
        "        index over an empty handle.\n"                                                        \
        "    settings (Settings): The evaluation date and stored fixings.\n\n"                         \
        "Raises:\n"                                                                                    \
        "    OrvaneError: If the tenor is not positive or is a daily tenor;\n"                         \
        "        \"index and forwarding curve must share settings\" when curve\n"                      \
        "        follows another Settings object (a curve over helpers priced on\n"                    \
        "        it, or one whose reference date moves with its evaluation date)."

constexpr const char* EURIBOR_DOC = ORV_FAMILY_DOC("Euribor", "The Euribor IBOR index family.", "a Euribor");
// FAMILY may run over several paragraphs. The macro supplies the blank line after it, so the text
// passed in ends without a newline.
constexpr const char* EUR_LIBOR_DOC = ORV_FAMILY_DOC(
    "EurLibor",
    "The Euro ICE Libor fixed in London.\n\nIts fixing dates roll on the joint UK-exchange and TARGET calendar while\n"
    "value and maturity dates roll on TARGET alone.",
    "a EUR Libor");
constexpr const char* GBP_LIBOR_DOC = ORV_FAMILY_DOC("GbpLibor", "The GBP Libor index family.", "a GBP Libor");
constexpr const char* JPY_LIBOR_DOC = ORV_FAMILY_DOC("JpyLibor", "The JPY Libor index family.", "a JPY Libor");
constexpr const char* USD_LIBOR_DOC = ORV_FAMILY_DOC("UsdLibor", "The USD Libor index family.", "a USD Libor");
#undef ORV_FAMILY_DOC

// There is no `$self` in this signature because the function is registered as a static method and
// called as Euribor.six_months(curve, settings). None is not offered for the curve here, in
// contrast to the family constructors.
constexpr const char* SIX_MONTHS_DOC = R"(six_months(curve, settings)
--

Return the 6-month Euribor index forwarding off curve.

Args:
    curve (YieldTermStructure): The forwarding curve.
    settings (Settings): The explicit settings supplying the evaluation date
        and the stored fixings.

Returns:
    Euribor: The Euribor6M index.

Raises:
    OrvaneError: "index and forwarding curve must share settings" when curve
        follows another Settings object than settings.)";

constexpr const char* THREE_MONTHS_DOC = R"(three_months(curve, settings)
--

Return the 3-month Euribor index forwarding off curve.

Args:
    curve (YieldTermStructure): The forwarding curve.
    settings (Settings): The explicit settings supplying the evaluation date
        and the stored fixings.

Returns:
    Euribor: The Euribor3M index.

Raises:
    OrvaneError: "index and forwarding curve must share settings" when curve
        follows another Settings object than settings.)";

// `$self` is CPython's marker for the bound first parameter, which is dropped when the signature
// of a bound method is shown. The day counter is part of the name, so two indices that differ in
// it alone keep separate fixings.
constexpr const char* NAME_DOC = R"(name($self)
--

Return the index name, under which fixings are stored (e.g. "Euribor6M Actual/360").)";

constexpr const char* TENOR_DOC = R"(tenor($self)
--

Return the index tenor, normalized at construction.)";

constexpr const char* CURRENCY_DOC = R"(currency($self)
--

Return the index currency.)";

constexpr const char* DAY_COUNTER_DOC = R"(day_counter($self)
--

Return the index day counter.)";

constexpr const char* FIXING_CALENDAR_DOC = R"(fixing_calendar($self)
--

Return the calendar the fixing and value dates roll on.)";

constexpr const char* CONVENTION_DOC = R"(business_day_convention($self)
--

Return the convention applied when rolling the value date to maturity.)";

constexpr const char* END_OF_MONTH_DOC = R"(end_of_month($self)
--

Return whether the maturity roll keeps to month ends.)";

// The move counts business days, not calendar days. With two fixing days and no holidays, a Monday
// fixing has its value date on Wednesday, and a Thursday fixing has it on the following Monday.
constexpr const char* VALUE_DATE_DOC = R"(value_date($self, fixing_date)
--

Return the fixing date moved forward by the fixing days.

Args:
    fixing_date (Date): A fixing date.

Returns:
    Date: The value date.

Raises:
    OrvaneError: If fixing_date is not a business day of the fixing calendar.)";

constexpr const char* FIXING_DATE_DOC = R"(fixing_date($self, value_date)
--

Return the value date moved back by the fixing days, the inverse of value_date.

Args:
    value_date (Date): A value date.

Returns:
    Date: The fixing date.)";

constexpr const char* MATURITY_DATE_DOC = R"(maturity_date($self, value_date)
--

Return the value date rolled on by the tenor under the index's own convention and end-of-month flag.

Args:
    value_date (Date): The start of the loan.

Returns:
    Date: The maturity date.)";

constexpr const char* FIXING_DOC = R"(fixing($self, fixing_date, forecast_todays_fixing)
--

Return the index fixing for fixing_date.

Args:
    fixing_date (Date): The date read or forecast.
    forecast_todays_fixing (bool): Whether a fixing dated today is forecast
        rather than looked up.

Returns:
    float: The fixing rate.

Raises:
    OrvaneError: If the fixing date is not valid, the evaluation date is
        unset, a past fixing is missing, or the forwarding handle is empty on
        a forecast.)";

// Storing the same value again for a date is not listed as an error; a different value is.
// Replacing a stored figure is therefore not possible through this method.
constexpr const char* ADD_FIXING_DOC = R"(add_fixing($self, fixing_date, value)
--

Store a historical fixing and notify all same-name indices in these settings.

Args:
    fixing_date (Date): A valid fixing date.
    value (float): The fixing, finite.

Raises:
    OrvaneError: If value is not finite, the date is not a valid fixing date,
        or a different value is already stored for it.)";

// The accessors from here on ask the core index at the time of the call, so the wrapper holds no
// second copy of these facts that could drift from it. The exception is fixing_calendar, which
// reads the wrapper.
std::string name(const PyIborIndex& self) { return self.inner->name(); }
PyPeriod tenor(const PyIborIndex& self) { return PyPeriod{self.inner->tenor()}; }
PyCurrency currency(const PyIborIndex& self) { return PyCurrency{self.inner->currency()}; }
PyDayCounter day_counter(const PyIborIndex& self) { return PyDayCounter{self.inner->day_counter()}; }
// Returns the retained wrapper instead of building one from the core's calendar, so the year
// bounds that came with the caller's calendar survive the round trip.
PyCalendar fixing_calendar(const PyIborIndex& self) { return self.fixing_calendar(); }
PyBusinessDayConvention business_day_convention(const PyIborIndex& self) {
    // The Python enum is a separate type from the core's. This conversion is the counterpart of
    // business_day_convention_to_inner, which the general constructors apply on the way in.
    return business_day_convention_from_inner(self.inner->business_day_convention());
}
bool end_of_month(const PyIborIndex& self) { return self.inner->end_of_month(); }

// Date rolls may leave 1901-2199 or a calendar's tabulated years: such a
// stop becomes OrvaneError.
PyDate value_date(const PyIborIndex& self, Date fixing_date) {
    // The roll has to happen inside the lambda: computed before guarded_date_call, a failing roll
    // would escape the translation to OrvaneError.
    return PyDate{guarded_date_call([&] { return self.inner->value_date(fixing_date); })};
}
PyDate fixing_date(const PyIborIndex& self, Date value_date) {
    // Steps back where value_date steps forward: with two fixing days and no holidays, a Wednesday
    // value date gives Monday.
    return PyDate{guarded_date_call([&] { return self.inner->fixing_date(value_date); })};
}
PyDate maturity_date(const PyIborIndex& self, Date value_date) {
    // The end-of-month flag matters when the value date is a month end. Before any business-day
    // adjustment, 28 February 2023 plus six months goes to 31 August with the flag set and to 28
    // August without it.
    return PyDate{guarded_date_call([&] { return self.inner->maturity_date(value_date); })};
}

// Common path for the base and the family types. It takes the core index itself, so the caller
// chooses which pointer to read through while the date guard stays the same. A read needs the
// guard too, because checking or forecasting a fixing can involve date rolls.
double read_fixing(const IborIndex& index, Date fixing_date, bool forecast_todays_fixing) {
    return guarded_date_call([&] { return index.fixing(fixing_date, forecast_todays_fixing); });
}

double fixing(const PyIborIndex& self, Date fixing_date, bool forecast_todays_fixing) {
    return read_fixing(*self.inner, fixing_date, forecast_todays_fixing);
}

// The subclasses' own fixing, through their second reference.
template <class F>
double family_fixing(const F& self, Date fixing_date, bool forecast_todays_fixing) {
    // `own` and `inner` point at one core object when the wrapper comes from family_of or
    // custom_new, so this equals the base reading. Code that replaced one pointer alone would
    // leave an object whose fixing and name belong to different indices.
    return read_fixing(*self.own, fixing_date, forecast_todays_fixing);
}

// `self` can be const although a fixing is stored, because the history belongs to the Settings
// behind the shared core index and not to the wrapper.
void add_fixing(const PyIborIndex& self, Date fixing_date, double value) {
    // Refuses NaN and both infinities before anything reaches the history. Sign is not tested, so
    // a negative rate such as -0.005 passes.
    if (!std::isfinite(value)) throw_plain_error("fixing must be finite");
    const std::pair<Date, double> pair{fixing_date, value};
    // The core takes a batch, so the single pair is presented as a span of length 1. The span does
    // not own its data; `pair` has to stay alive until the call returns.
    guarded_date_call([&] { self.inner->add_fixings(std::span(&pair, 1)); });
}

// A zero or negative tenor has no rate period: an index built on one would
// only fail later, at a forecast, with an unrelated message.
void require_positive_tenor(const PyPeriod& tenor) {
    // Looks at the length alone, whatever the unit: 0 days and -3 months are refused, 6 months
    // passes. Further limits, such as the families' refusal of daily tenors, are not tested here
    // and have to come from the core's make functions.
    if (tenor.inner.length() <= 0) throw_plain_error(fmt("index tenor must be positive, not {}", tenor.inner));
}

PyIborIndex ibor_index_new(std::string family_name, const PyPeriod& tenor, std::uint32_t settlement_days,
                           const PyCurrency& currency, const PyCalendar& fixing_calendar,
                           PyBusinessDayConvention convention, bool end_of_month, const PyDayCounter& day_counter,
                           OptionalCurveArg forwarding, const PySettings& settings) {
    // The check comes before the core call, so a bad tenor is reported with its own message and no
    // index is made.
    require_positive_tenor(tenor);
    auto index = IborIndex::make(std::move(family_name), tenor.inner, settlement_days, currency.inner,
                                 fixing_calendar.guarded_calendar(), business_day_convention_to_inner(convention),
                                 end_of_month, day_counter.inner, std::move(forwarding.handle), settings.inner);
    // One calendar serves all three roles here, hence the three copies. Keeping the caller's
    // wrapper, where from_inner would rebuild it, preserves its year bounds.
    return PyIborIndex(fixing_calendar, fixing_calendar, fixing_calendar, std::move(index));
}

PyCustomIborIndex custom_new(std::string family_name, const PyPeriod& tenor, std::uint32_t settlement_days,
                             const PyCurrency& currency, const PyCalendar& fixing_calendar,
                             const PyCalendar& value_calendar, const PyCalendar& maturity_calendar,
                             PyBusinessDayConvention convention, bool end_of_month, const PyDayCounter& day_counter,
                             OptionalCurveArg forwarding, const PySettings& settings) {
    require_positive_tenor(tenor);
    // The core receives the guarded form of each calendar, while the Python wrappers themselves
    // are left untouched for the result below.
    auto index = CustomIborIndex::make(std::move(family_name), tenor.inner, settlement_days, currency.inner,
                                       fixing_calendar.guarded_calendar(), value_calendar.guarded_calendar(),
                                       maturity_calendar.guarded_calendar(),
                                       business_day_convention_to_inner(convention), end_of_month, day_counter.inner,
                                       std::move(forwarding.handle), settings.inner);
    // `index` is copied twice on purpose: one reference becomes the base's `inner`, the other
    // becomes `own`. Moving it into the first would risk handing an empty pointer to the second.
    return PyCustomIborIndex(PyIborIndex(fixing_calendar, value_calendar, maturity_calendar, index), index);
}

// Turns a core index into a family object whose base state and `own` share that index. Both uses
// copy the pointer, so neither can empty it for the other. The calendars come from the core
// because a family caller supplies none.
template <class F>
F family_of(std::shared_ptr<IborIndex> index) {
    return F(PyIborIndex::from_inner(index), index);
}

// Make is a template argument, so each family gets a distinct function that can be named in
// `.init<...>` without any run-time state. Calendars, currency and conventions are not arguments:
// they are left to the core function Make points to.
template <class F, auto Make>
F family_new(const PyPeriod& tenor, OptionalCurveArg curve, const PySettings& settings) {
    require_positive_tenor(tenor);
    return family_of<F>(Make(tenor.inner, std::move(curve.handle), settings.inner));
}

// No tenor check is needed, as the caller supplies no tenor. The parameter is a CurveArg where
// family_new takes an OptionalCurveArg, in line with None being documented for the constructors
// alone.
PyEuribor six_months(CurveArg curve, const PySettings& settings) {
    return family_of<PyEuribor>(Euribor::six_months(std::move(curve.handle), settings.inner));
}
PyEuribor three_months(CurveArg curve, const PySettings& settings) {
    return family_of<PyEuribor>(Euribor::three_months(std::move(curve.handle), settings.inner));
}

// Registers the family's own `fixing`, instantiated for F so that it reads `own`. Returning the
// builder lets the caller chain create(). The word `template` is required because the builder's
// type depends on F.
template <class F>
ClassBuilder<F>& with_family_fixing(ClassBuilder<F>& builder) {
    return builder.template method<&family_fixing<F>>(FIXING_DOC);
}

}  // namespace ibor_index_binding

PyTypeObject* PyIborIndex::create_type() {
    namespace b = ibor_index_binding;
    // The type must allow subclassing because the family types name PyIborIndex as their
    // bound_base. The methods registered here are the ones those types rely on for everything
    // except construction and `fixing`.
    return ClassBuilder<PyIborIndex>(b::IBOR_INDEX_DOC)
        .subclassable()
        .init<&b::ibor_index_new>()
        .method<&b::name>(b::NAME_DOC)
        .method<&b::tenor>(b::TENOR_DOC)
        .method<&b::currency>(b::CURRENCY_DOC)
        .method<&b::day_counter>(b::DAY_COUNTER_DOC)
        .method<&b::fixing_calendar>(b::FIXING_CALENDAR_DOC)
        .method<&b::business_day_convention>(b::CONVENTION_DOC)
        .method<&b::end_of_month>(b::END_OF_MONTH_DOC)
        .method<&b::value_date>(b::VALUE_DATE_DOC)
        .method<&b::fixing_date>(b::FIXING_DATE_DOC)
        .method<&b::maturity_date>(b::MATURITY_DATE_DOC)
        .method<&b::fixing>(b::FIXING_DOC)
        .method<&b::add_fixing>(b::ADD_FIXING_DOC)
        .create();
}

PyTypeObject* PyEuribor::create_type() {
    namespace b = ibor_index_binding;
    // The builder is a named variable because with_family_fixing takes a non-const reference, to
    // which a temporary cannot bind.
    ClassBuilder<PyEuribor> builder(b::EURIBOR_DOC);
    builder.init<&b::family_new<PyEuribor, &Euribor::make>>()
        .static_method<&b::six_months>(b::SIX_MONTHS_DOC)
        .static_method<&b::three_months>(b::THREE_MONTHS_DOC);
    // create() has to come last: `fixing` is added to the builder just before the type is made
    // from it.
    return b::with_family_fixing(builder).create();
}

PyTypeObject* PyEurLibor::create_type() {
    namespace b = ibor_index_binding;
    ClassBuilder<PyEurLibor> builder(b::EUR_LIBOR_DOC);
    // The make function named here is what ties the Python class to its core family. family_new
    // calls the makers with the same arguments, so naming another family's maker could compile and
    // quietly build the wrong index.
    builder.init<&b::family_new<PyEurLibor, &EurLibor::make>>();
    return b::with_family_fixing(builder).create();
}

PyTypeObject* PyGbpLibor::create_type() {
    namespace b = ibor_index_binding;
    ClassBuilder<PyGbpLibor> builder(b::GBP_LIBOR_DOC);
    // Name, dates and add_fixing are not registered again, here or in the other family types; they
    // come from the base type.
    builder.init<&b::family_new<PyGbpLibor, &GbpLibor::make>>();
    return b::with_family_fixing(builder).create();
}

PyTypeObject* PyJpyLibor::create_type() {
    namespace b = ibor_index_binding;
    ClassBuilder<PyJpyLibor> builder(b::JPY_LIBOR_DOC);
    builder.init<&b::family_new<PyJpyLibor, &JpyLibor::make>>();
    return b::with_family_fixing(builder).create();
}

PyTypeObject* PyUsdLibor::create_type() {
    namespace b = ibor_index_binding;
    ClassBuilder<PyUsdLibor> builder(b::USD_LIBOR_DOC);
    builder.init<&b::family_new<PyUsdLibor, &UsdLibor::make>>();
    return b::with_family_fixing(builder).create();
}

PyTypeObject* PyCustomIborIndex::create_type() {
    namespace b = ibor_index_binding;
    ClassBuilder<PyCustomIborIndex> builder(b::CUSTOM_DOC);
    // custom_new stands in for family_new because this constructor takes the full set of
    // conventions and three calendars. From there on the type is assembled like the families, with
    // `fixing` read through `own`.
    builder.init<&b::custom_new>();
    return b::with_family_fixing(builder).create();
}

}  // namespace orvane::py
