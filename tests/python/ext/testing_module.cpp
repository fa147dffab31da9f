// _orvane_testing: hooks for the Python tests, built with the tests only and
// never installed or added to the package. It converts errors through the
// package's own toolkit and shares the package's OrvaneError class; its
// classes and functions exercise the binding toolkit.
#include <nanobind/nanobind.h>
#include <nanobind/stl/string.h>

#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "core/error.hpp"
#include "core/math/randomnumbers/sequence_batch.hpp"
#include "core/time/calendar_impl.hpp"
#include "py/time/calendar.hpp"
#include "py/quotes/simple_quote.hpp"
#include "py/results/results.hpp"
#include "py/time/schedule.hpp"
#include "core/termstructures/yield/flat_forward.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "py/cashflows/cash_flows.hpp"
#include "py/cashflows/leg.hpp"
#include "py/instruments/bond_guards.hpp"
#include "py/termstructures/yield_term_structure.hpp"
#include "py/instruments/fixed_rate_bond.hpp"
#include "py/indexes/inflation_index.hpp"
#include "py/termstructures/interpolated_inflation_curves.hpp"
#include "py/termstructures/seasonality.hpp"
#include "py/time/day_counter.hpp"
#include "py/settings.hpp"
#include "py/time/date.hpp"
#include "py/toolkit/callback_depth.hpp"
#include "py/toolkit/toolkit.hpp"
#include "support/fatal.hpp"
#include "support/format.hpp"

namespace nb = nanobind;

namespace orvane::py {
namespace testing_module {

// Passed to make_function for each entry of the table in define(). The classes and the enumeration
// definitions below spell the same name out again, and NB_MODULE uses it too, so a rename has to
// touch them all.
constexpr const char* MODULE = "_orvane_testing";

// Converts through the toolkit exactly as a binding method does.
template <class F>
nb::object converted(F&& f) {
    // The callable runs inside the try so that whatever it throws, of any type, reaches the
    // toolkit while it is still the exception in flight; outside the handler there would be no
    // current exception to convert.
    try {
        f();
    } catch (...) {
        set_error_from_current_exception();
        // nb::python_error takes over the Python error that is set at this moment, so the
        // conversion on the line before must come first.
        throw nb::python_error();
    }
    return nb::none();
}

// ---- enumerations -------------------------------------------------------------

enum class Color : std::uint8_t { Red = 0, Green = 1, Blue = 2 };
enum class Shade : std::uint8_t { Light = 0, Dark = 1 };

}  // namespace testing_module

// A specialization cannot be written inside testing_module, because the primary template does not
// live there. That is why the namespace is closed here and opened again after the two definitions.
template <>
struct EnumTraits<testing_module::Color> {
    static const EnumDef def;
};
// The numbers restate the enumerators' values by hand. Nothing ties the two lists together, so a
// new or renumbered Color has to be entered in both.
const EnumDef EnumTraits<testing_module::Color>::def{
    "_orvane_testing", "Color", "A test enumeration.", {{"Red", 0}, {"Green", 1}, {"Blue", 2}}};

template <>
struct EnumTraits<testing_module::Shade> {
    static const EnumDef def;
};
const EnumDef EnumTraits<testing_module::Shade>::def{"_orvane_testing", "Shade", "Another test enumeration.",
                                                     {{"Light", 0}, {"Dark", 1}}};

namespace testing_module {

// ---- defaults that are enumeration members -----------------------------------

struct Painter {
    static constexpr const char* python_module = "_orvane_testing";
    static constexpr const char* python_name = "Painter";
    static PyTypeObject* create_type();

    Color color;
};

// An empty Opt means the argument was omitted. Each default is spelled twice, here as value_or and
// again in the signature text given to the ClassBuilder, and the two must agree.
Painter painter_new(Opt<Color> color) { return Painter{color.value_or(Color::Green)}; }
std::int64_t painter_color(const Painter& self) { return static_cast<std::int64_t>(self.color); }
// The result encodes both arguments in decimal: paint(3) gives 3 * 10 + 2 = 32 with the Blue
// default, and paint(3, Color.Red) gives 30.
std::int64_t painter_paint(const Painter&, std::int64_t times, Opt<Color> color) {
    return times * 10 + static_cast<std::int64_t>(color.value_or(Color::Blue));
}
std::int64_t painter_tint(Opt<Color> color) { return static_cast<std::int64_t>(color.value_or(Color::Red)); }
// Each argument gets its own decimal place, so one number shows which defaults applied:
// pick_color(4) gives 400 + 20 + 1 = 421, while Red and Light passed explicitly give 400.
std::int64_t pick_color(std::int64_t a, Opt<Color> color, Opt<Shade> shade) {
    return a * 100 + static_cast<std::int64_t>(color.value_or(Color::Blue)) * 10 +
           static_cast<std::int64_t>(shade.value_or(Shade::Dark));
}

// In each text the part before the "--" line is the signature Python's introspection reads, and
// the part after the blank line is the docstring. tint is registered as static, so its C++
// function takes no Painter and its signature has no $self.
PyTypeObject* Painter::create_type() {
    return ClassBuilder<Painter>("Painter(color=Color.Green)\n--\n\nA painter of one color.")
        .init<&painter_new>()
        .method<&painter_color>("color($self)\n--\n\nThe color, as an int.")
        .method<&painter_paint>("paint($self, times, color=Color.Blue)\n--\n\nPaint `times` times.")
        .static_method<&painter_tint>("tint(color=Color.Red)\n--\n\nA tint.")
        .subclassable()
        .create();
}

// ---- a bound class with every kind of member ----------------------------------

struct Counter {
    static constexpr const char* python_module = "_orvane_testing";
    static constexpr const char* python_name = "Counter";
    static PyTypeObject* create_type();

    // Fixed once the counter is built; advancing changes only value. The start property and the
    // repr read it.
    std::int64_t start;
    std::int64_t step;
    std::int64_t value;
};

// CPython splits a signature from its docstring at the closing parenthesis followed by a "--" line
// and an empty line, so the line breaks of this raw string are part of its meaning.
constexpr const char* COUNTER_DOC = R"(Counter(start, step=1)
--

A counter that steps from a start value.)";

// The current value begins at start. Counter(10, 3) holds 10, and advance(4) then takes it to 10 +
// 3 * 4 = 22.
Counter counter_new(std::int64_t start, Opt<std::int32_t> step) { return Counter{start, step.value_or(1), start}; }

std::int64_t counter_value(const Counter& self) { return self.value; }

// The count is unsigned, so a counter moves only in the direction of its step. A step from Python
// comes in as 32 bits, which keeps the product with a 32-bit count within 64 bits.
void counter_advance(Counter& self, std::uint32_t times) { self.value += self.step * static_cast<std::int64_t>(times); }

// Shared use that calls back into Python while the object is borrowed.
PyObject* counter_peek_with(const Counter&, PyObject* callback) {
    PyObject* r = PyObject_CallNoArgs(callback);
    // A null result means the callback raised and Python's error indicator is already set, so the
    // C++ exception carries no message of its own. On success the new reference goes straight to
    // the caller.
    if (!r) throw ErrorAlreadySet{};
    return r;
}

// Exclusive use that calls back into Python while the object is borrowed.
PyObject* counter_update_with(Counter& self, PyObject* callback) {
    PyObject* r = PyObject_CallNoArgs(callback);
    if (!r) throw ErrorAlreadySet{};
    // Counted only after the callback has returned normally; one that raises leaves the value as
    // it was.
    self.value += 1;
    return r;
}

Counter counter_zero() { return Counter{0, 1, 0}; }

std::int64_t counter_start(const Counter& self) { return self.start; }

// The second number is the current value, not the step: Counter(10, 3) after one step prints as
// Counter(10, 13).
std::string counter_repr(const Counter& self) { return fmt("Counter({}, {})", self.start, self.value); }

// Only the current value counts, so Counter(0) advanced by 5 equals Counter(5) although their
// starts differ. counter_hash must read the same field and no other, since Python requires equal
// objects to have equal hashes.
bool counter_eq(const Counter& a, const Counter& b) { return a.value == b.value; }

Py_hash_t counter_hash(const Counter& self) { return static_cast<Py_hash_t>(self.value); }

PyObject* counter_add(const Counter& self, PyObject* other) {
    // NotImplemented lets Python try the other operand and raise its own TypeError if that fails
    // too. A bool passes this check, being a subclass of int.
    if (!PyLong_Check(other)) Py_RETURN_NOTIMPLEMENTED;
    const auto n = Arg<std::int32_t>::load(other, "other");
    // Builds a new counter and leaves self alone. Start and step carry over, so Counter(1) + 5 has
    // start 1 and value 6.
    return make_instance<Counter>(Counter{self.start, self.step, self.value + n});
}

// The macro leaves by throwing, which is why a function with a return type has no return
// statement. The message reads "counter failed at 3".
PyObject* counter_fail(const Counter&) { ORV_FAIL("counter failed at {}", 3); }

// The two methods that take a non-const Counter& are the two marked Borrow::Exclusive; a new
// method that changes the counter needs the same mark. The slot functions are cast to void*
// because CPython's slot table stores them untyped.
PyTypeObject* Counter::create_type() {
    return ClassBuilder<Counter>(COUNTER_DOC)
        .init<&counter_new>()
        .method<&counter_value>("value($self)\n--\n\nThe current value.")
        .method<&counter_advance, Borrow::Exclusive>("advance($self, times)\n--\n\nStep `times` times.")
        .method<&counter_peek_with>("peek_with($self, callback)\n--\n\nCall back under a shared borrow.")
        .method<&counter_update_with, Borrow::Exclusive>(
            "update_with($self, callback)\n--\n\nCall back under an exclusive borrow.")
        .method<&counter_fail>("fail($self)\n--\n\nRaise a located error.")
        .static_method<&counter_zero>("zero()\n--\n\nA counter at zero.")
        .property<&counter_start>("start", "The start value.")
        .slot(Py_tp_repr, reinterpret_cast<void*>(&repr_slot<&counter_repr>))
        .slot(Py_tp_richcompare, reinterpret_cast<void*>(&equality_slot<&counter_eq>))
        .slot(Py_tp_hash, reinterpret_cast<void*>(&hash_slot<&counter_hash>))
        .slot(Py_nb_add, reinterpret_cast<void*>(&binary_slot<&counter_add>))
        .create();
}

// ---- a value record usable from any thread, without constructor ------------------

struct Record {
    static constexpr const char* python_module = "_orvane_testing";
    static constexpr const char* python_name = "Record";
    // Opts out of the toolkit's tie to one thread. That fits this class because x is set when
    // make_record builds the object and is exposed only as a read-only property.
    static constexpr bool unsendable = false;
    static PyTypeObject* create_type();
    double x;
};

double record_x(const Record& self) { return self.x; }

PyTypeObject* Record::create_type() {
    return ClassBuilder<Record>("A frozen record.").property<&record_x>("x", "The value.").create();
}

// ---- a class whose destruction is observable --------------------------------------

int g_destroyed = 0;

struct Tracked {
    static constexpr const char* python_module = "_orvane_testing";
    static constexpr const char* python_name = "Tracked";
    static PyTypeObject* create_type();
    // The count hangs on this pointer's deleter and not on a destructor of Tracked. Moving a
    // Tracked into its Python object leaves an empty pointer behind, which runs no deleter, so
    // each resource is counted once.
    std::shared_ptr<int> resource;
};

// The deleter raises the module-wide count and then frees the int. Nothing resets the count, so a
// test has to compare destroyed_count() before and after.
Tracked tracked_new() { return Tracked{std::shared_ptr<int>(new int(0), [](int* p) { ++g_destroyed, delete p; })}; }

PyTypeObject* Tracked::create_type() {
    return ClassBuilder<Tracked>("Tracked()\n--\n\nCounts its destructions.").init<&tracked_new>().create();
}

// ---- an observer of a SimpleQuote copy, through SimpleQuote::handle() -------------

struct CountingObserver final : Observer {
    int count = 0;
    void update() override { ++count; }
};

struct QuoteWatch {
    static constexpr const char* python_module = "_orvane_testing";
    static constexpr const char* python_name = "QuoteWatch";
    static PyTypeObject* create_type();
    // Held here so that watch_count can read the observer for as long as the watch exists. Cell
    // adds a borrow check around the object, which is why readers go through borrow().
    std::shared_ptr<Cell<CountingObserver>> observer;
    Handle<Quote> handle;
};

QuoteWatch watch_quote(const PySimpleQuote& quote) {
    QuoteWatch w{make_shared_cell<CountingObserver>(), quote.handle()};
    // Registered on the watch's own handle, the one watch_value reads later, so the count and the
    // value concern the same link.
    w.handle.register_observer(w.observer);
    return w;
}

int watch_count(const QuoteWatch& self) { return self.observer->borrow()->count; }
// Reads through the link at the time of the call, so it gives the quote's present value and not
// the one it had at the last notification.
double watch_value(const QuoteWatch& self) { return self.handle.current_link()->value(); }

PyTypeObject* QuoteWatch::create_type() {
    return ClassBuilder<QuoteWatch>("Counts the notifications a quote's handle passes on.")
        .method<&watch_count>("count($self)\n--\n\n")
        .method<&watch_value>("value($self)\n--\n\n")
        .create();
}

// ---- an observer of a Settings copy's evaluation date -----------------------------

struct DateObserver final : Observer {
    // Weak, so watching does not by itself keep the Settings alive, nor can the observer and the
    // settings it is registered with end up owning each other. The price is the lock() in
    // update().
    std::weak_ptr<Settings> settings;
    int count = 0;
    std::int32_t seen_serial = 0;  // the evaluation date in place when notified
    explicit DateObserver(std::weak_ptr<Settings> s) : settings(std::move(s)) {}
    void update() override {
        ++count;
        // If the settings are gone or no evaluation date is set, the notification is still counted
        // but seen_serial keeps its earlier value, which is 0 until a dated notification arrives.
        if (auto s = settings.lock(); s && s->evaluation_date()) seen_serial = s->evaluation_date()->serial_number();
    }
};

struct SettingsWatch {
    static constexpr const char* python_module = "_orvane_testing";
    static constexpr const char* python_name = "SettingsWatch";
    static PyTypeObject* create_type();
    std::shared_ptr<Cell<DateObserver>> observer;
};

SettingsWatch watch_settings(const PySettings& settings) {
    // The observer is given the same inner settings it is registered with on the next line, so the
    // date it reads in update() belongs to the object that notified it.
    SettingsWatch w{make_shared_cell<DateObserver>(settings.inner)};
    settings.inner->observable().register_observer(w.observer);
    return w;
}

int settings_watch_count(const SettingsWatch& self) { return self.observer->borrow()->count; }
std::int32_t settings_watch_serial(const SettingsWatch& self) { return self.observer->borrow()->seen_serial; }

PyTypeObject* SettingsWatch::create_type() {
    return ClassBuilder<SettingsWatch>("Counts evaluation-date notifications.")
        .method<&settings_watch_count>("count($self)\n--\n\n")
        .method<&settings_watch_serial>("seen_serial($self)\n--\n\n")
        .create();
}

// ---- a class hierarchy ------------------------------------------------------------------

// A base without constructor holding a shared value; two bound subclasses,
// one adding state of its own; a second base with a constructor.
struct Shape {
    static constexpr const char* python_module = "_orvane_testing";
    static constexpr const char* python_name = "Shape";
    static PyTypeObject* create_type();
    // Must be set before an instance is handed out, because the methods below dereference it
    // unchecked; square_new and dot_new both do so. Copies of a Shape share the one number, so
    // scaling one is seen through the others.
    std::shared_ptr<double> area;
};

// bound_base names the class whose Python type this one extends. python_module is not repeated
// because it is found through C++ inheritance, while python_name and create_type must be
// redeclared or Shape's would be picked up.
struct Square : Shape {
    using bound_base = Shape;
    static constexpr const char* python_name = "Square";
    static PyTypeObject* create_type();
    std::shared_ptr<double> side;  // the subclass's own state
};

struct Dot : Shape {
    using bound_base = Shape;
    static constexpr const char* python_name = "Dot";
    static PyTypeObject* create_type();
};

struct Labeled {
    static constexpr const char* python_module = "_orvane_testing";
    static constexpr const char* python_name = "Labeled";
    static PyTypeObject* create_type();
    std::string label;
};

double shape_area(const Shape& self) { return *self.area; }
// Changes the shared area only. A Square(3) scaled by 2 reports area 18, while its side stays 3.
void shape_scale(Shape& self, double factor) { *self.area *= factor; }
// Calls back into Python while the object is borrowed exclusively.
PyObject* shape_update_with(Shape& self, PyObject* callback) {
    PyObject* r = PyObject_CallNoArgs(callback);
    // Leaving here skips the addition below, so the area grows by 1 only when the callback has
    // returned normally.
    if (!r) throw ErrorAlreadySet{};
    *self.area += 1.0;
    return r;
}
// Square and Dot set no repr slot of their own, so they print through this one, under the name
// Shape and with their area.
std::string shape_repr(const Shape& self) { return fmt("Shape({})", *self.area); }

// Fills both the base's pointer and the subclass's own: square_new(3) gives area 9 and side 3.
// Leaving either unset would make the matching accessor dereference null.
Square square_new(double side) {
    Square s;
    s.area = std::make_shared<double>(side * side);
    s.side = std::make_shared<double>(side);
    return s;
}
double square_side(const Square& self) { return *self.side; }
Square square_unit() { return square_new(1.0); }

// The area is zero but must still be allocated. Scaling a dot keeps it at 0, while update_with
// takes it to 1.
Dot dot_new() {
    Dot d;
    d.area = std::make_shared<double>(0.0);
    return d;
}

Labeled labeled_new(std::string label) { return Labeled{std::move(label)}; }
std::string labeled_label(const Labeled& self) { return self.label; }

// No init here, so in Python a shape is obtained through Square or Dot. subclassable() is what
// lets those two build on this type.
PyTypeObject* Shape::create_type() {
    return ClassBuilder<Shape>("A shape; no constructor of its own.")
        .subclassable()
        .method<&shape_area>("area($self)\n--\n\nThe area.")
        .method<&shape_scale, Borrow::Exclusive>("scale($self, factor)\n--\n\nScale the area.")
        .method<&shape_update_with, Borrow::Exclusive>("update_with($self, callback)\n--\n\n")
        .slot(Py_tp_repr, reinterpret_cast<void*>(&repr_slot<&shape_repr>))
        .create();
}

PyTypeObject* Square::create_type() {
    return ClassBuilder<Square>("Square(side)\n--\n\nA square.")
        .init<&square_new>()
        .method<&square_side>("side($self)\n--\n\nThe side.")
        .static_method<&square_unit>("unit()\n--\n\nThe unit square.")
        .create();
}

PyTypeObject* Dot::create_type() { return ClassBuilder<Dot>("Dot()\n--\n\nA point.").init<&dot_new>().create(); }

PyTypeObject* Labeled::create_type() {
    return ClassBuilder<Labeled>("Labeled(label)\n--\n\nA base with a constructor.")
        .subclassable()
        .init<&labeled_new>()
        .method<&labeled_label>("label($self)\n--\n\nThe label.")
        .create();
}

double total_area(const Shape& a, const Shape& b) { return *a.area + *b.area; }
// Takes a Square where total_area takes any Shape, so a Dot is valid there but not here.
double side_of(const Square& s) { return *s.side; }

// ---- module functions exercising the converters ---------------------------------------

std::int32_t echo_i32(std::int32_t x) { return x; }
// The parameter and return types of these echo functions select the converters, so each width has
// its own function. Widening one of them would change which Python integers are accepted.
std::int64_t echo_i64(std::int64_t x) { return x; }
std::uint8_t echo_u8(std::uint8_t x) { return x; }
std::uint32_t echo_u32(std::uint32_t x) { return x; }
std::uint64_t echo_u64(std::uint64_t x) { return x; }
double echo_real(double x) { return x; }
bool echo_bool(bool x) { return x; }
// The view only refers to the argument's characters, so the result is copied into a string that
// owns its own.
std::string echo_str(std::string_view x) { return std::string(x); }
std::vector<double> echo_reals_impl(std::vector<double> x) { return x; }
PyObject* echo_reals(std::vector<double> x) {
    PyObject* list = PyList_New(static_cast<Py_ssize_t>(x.size()));
    if (!list) throw ErrorAlreadySet{};
    // PyList_SET_ITEM takes over the new float and does not release what the slot held before.
    // That suits only a list fresh from PyList_New, whose slots are still empty.
    for (std::size_t i = 0; i < x.size(); ++i) PyList_SET_ITEM(list, i, PyFloat_FromDouble(x[i]));
    return list;
}
std::optional<bool> echo_optional_bool(std::optional<bool> x) { return x; }
Color echo_color(Color c) { return c; }
// The cast checks no range. Values 0 to 2 are members, while 3 yields a Color that no member
// names, and this is what the return converter then has to handle.
Color color_of(std::uint8_t v) { return static_cast<Color>(v); }

std::string three(std::int32_t a, bool b, double c) { return fmt("{} {} {}", a, b, c); }

// Two layers of optional keep three cases apart: an empty Opt is an omitted argument, an empty
// inner optional is an explicit None, and otherwise there is a string. defaults(1) gives "1
// omitted omitted", and defaults(1, None, c=5) gives "1 None 5".
std::string defaults(std::int32_t a, Opt<std::optional<std::string>> b, Opt<std::int32_t> c) {
    std::string bs = !b ? "omitted" : (!*b ? "None" : **b);
    return fmt("{} {} {}", a, bs, c ? fmt("{}", *c) : std::string("omitted"));
}

Record make_record(double x) { return Record{x}; }

// The plain cast also lets through core frequencies that the Python enumeration does not name, so
// the conversion can be tried on them.
PyFrequency frequency_from_core(std::int16_t value) { return frequency_from_inner(static_cast<Frequency>(value)); }
std::int16_t frequency_to_core(PyFrequency f) { return static_cast<std::int16_t>(frequency_to_inner(f)); }
PyObject* results_of(std::optional<double> npv, std::optional<double> error_estimate,
                     std::optional<std::int32_t> valuation_serial, PyObject* additional) {
    PyResults r{npv, error_estimate, std::nullopt, {}};
    // The date comes in as a serial number and stays unset when None is passed.
    if (valuation_serial) r.valuation_date = Date::from_serial(*valuation_serial);
    PyObject *key, *value;
    Py_ssize_t pos = 0;
    // The keys and values are borrowed references, and pos belongs to PyDict_Next, so the loop
    // must neither release the former nor touch the latter. Entries are appended in the dict's own
    // order. An argument that is not a dict ends the loop at once and adds nothing.
    while (PyDict_Next(additional, &pos, &key, &value))
        r.additional_results.emplace_back(Arg<std::string>::load(key, "additional"),
                                          Arg<double>::load(value, "additional"));
    return make_results(std::move(r));
}

// Calls back with the thread's callback depth raised, as a bootstrap does.
PyObject* with_callback_depth(PyObject* callback) {
    // The guard needs its name: an unnamed temporary would be gone before the call. As a local it
    // lowers the depth again on the way out, also when the callback raises. A callback can read
    // the raised depth through current_callback_depth.
    CallbackDepthGuard guard;
    return call_python(callback);
}

std::uint32_t current_callback_depth() { return callback_depth(); }

// Returns the core enumeration's number, which need not be the Python member's own.
// bdc_from_core_value goes the opposite way, so a test can check the mapping in both directions.
std::uint8_t bdc_core_value(PyBusinessDayConvention c) {
    return static_cast<std::uint8_t>(business_day_convention_to_inner(c));
}
PyBusinessDayConvention bdc_from_core_value(std::uint8_t v) {
    return business_day_convention_from_inner(static_cast<BusinessDayConvention>(v));
}

// ---- a market whose holidays are tabulated only for a span of years ----------------

// Weekends and 1 January are holidays; like a tabulated market it stops
// fatally on a year outside its tables.
class TabulatedImpl final : public SatSunWeekendImpl {
public:
    TabulatedImpl(std::int32_t first, std::int32_t last) : first_(first), last_(last) {}
    std::string name() const override { return fmt("tabulated {}-{}", first_, last_); }
    bool is_business_day(Date d) const override {
        const DayFields f = day_fields(d);
        // Both year checks come before the holiday rule, so a weekend outside the span stops as
        // well. Both ends are included: with 2020 to 2022, the year 2022 passes, 2023 stops here
        // and 2019 stops at the next line.
        require_tabulated_year(f.year, last_, "test holidays are tabulated only through {}; year {} is beyond");
        ORV_ASSERT(f.year >= first_, "test holidays start in {}; year {} is before", first_, f.year);
        // 1 January is not moved when it falls on a weekend; the following Monday is then an
        // ordinary business day.
        return !is_weekend(f.weekday) && !(f.day == 1 && f.month == Month::January);
    }

private:
    std::int32_t first_;
    std::int32_t last_;
};

// A Calendar copy over that market, recording its span as a market
// constructor does.
PyCalendar tabulated_calendar(std::int32_t first_year, std::int32_t last_year) {
    // The span goes in twice. The implementation uses it to stop fatally, and the wrapper records
    // it for its own date guard, so the two must be given the same years.
    return PyCalendar(Calendar::from_impl(std::make_shared<const TabulatedImpl>(first_year, last_year)), first_year,
                      last_year);
}

// The date guard of a Calendar copy on the null date.
PyObject* check_null_date(const PyCalendar& calendar, std::string_view verb) {
    (void)calendar.checked(Date(), verb);
    // Reached only if the guard accepted the null date; a refusal leaves through the exception
    // instead.
    return Py_NewRef(Py_None);
}

// What another binding does with a schedule: roll on the core schedule's own
// calendar, converting a fatal stop as the shared date helper does.
PyDate roll_on_schedule_calendar(const PySchedule& schedule, const PyDate& date, PyBusinessDayConvention c) {
    // Takes the core schedule, whose calendar is the core one without the Calendar wrapper's own
    // guard. A year outside the tables therefore reaches the fatal stop, which guarded_date_call
    // has to convert.
    const Schedule inner = schedule.inner();
    const BusinessDayConvention convention = business_day_convention_to_inner(c);
    return PyDate{guarded_date_call([&] { return inner.calendar().adjust(date.inner, convention); })};
}

// A schedule stepping by `months` months, a tenor the Python Schedule
// cannot express (its Frequency names only 12, 6, 3 and 1 months).
PySchedule schedule_with_tenor(const PyDate& start, const PyDate& end, std::int32_t months, const PyCalendar& calendar) {
    // The steps are counted forward from the start date, and dates that fall on holidays roll to
    // the following business day. The calendar is used twice: its core form builds the dates here,
    // and the wrapper is stored with the result below.
    Schedule schedule = MakeSchedule()
                            .with_effective_date(start.inner)
                            .with_termination_date(end.inner)
                            .with_tenor(Period(months, TimeUnit::Months))
                            .with_calendar(calendar.inner())
                            .with_convention(BusinessDayConvention::Following)
                            .with_rule(DateGeneration::Forward)
                            .with_end_of_month(false)
                            .build();
    return PySchedule(std::move(schedule), calendar);
}

// The guarded bond date arithmetic, on a Calendar copy.
PyDate guarded_bond_adjust(const PyCalendar& calendar, const PyDate& date, PyBusinessDayConvention c) {
    return PyDate{bond_adjust(calendar, date.inner, business_day_convention_to_inner(c))};
}

PyDate guarded_bond_advance(const PyCalendar& calendar, const PyDate& date, std::int64_t n, std::string_view unit,
                            PyBusinessDayConvention c, bool end_of_month) {
    // "Hours" reaches the refusal of units finer than days.
    const TimeUnit u = unit == "Hours" ? TimeUnit::Hours : time_unit_from_name(unit);
    // n is handed on at its full 64 bits, so nothing is cut off before bond_advance sees it.
    return PyDate{bond_advance(calendar, date.inner, n, u, business_day_convention_to_inner(c), end_of_month)};
}

double checked_bond_amount(double x) { return bond_finite(x); }

void checked_solver_settings(std::uint32_t max_evaluations, double accuracy, double guess) {
    // Called for its argument checks alone; whatever it returns is dropped.
    analytical_solver(max_evaluations, accuracy, guess);
}

// The bond analytics' checks of the null date, which no Python Date can be.
PyDate null_analytical_settlement(const PyFixedRateBond& bond) {
    return PyDate{bond.analytical_settlement(Date(), false)};
}
PyDate null_accrual_date(const PyFixedRateBond& bond) { return PyDate{bond.accrual_date(Date())}; }

// A Date object holding the null date, as a binding may hand one back.
PyDate null_date() { return PyDate{Date()}; }

// Merton76Process.time on the null date, which no Python Date can be
// (defined with the copy of the binding, package_copies.cpp).
double merton_time_of_null_date();

// What no package binding hands out: an empty leg and a curve over an
// empty handle, for the leg functions' copies below.
PyLeg empty_leg() { return PyLeg{}; }
// A handle with no curve linked to it, as opposed to flat_curve, which always links one.
PyYieldTermStructure empty_curve() { return PyYieldTermStructure{Handle<YieldTermStructure>::empty()}; }
// With continuous compounding the discount factor is exp(-rate * t), where t is the number of days
// over 365. A rate of 0.05 gives about 0.9512 after 365 days.
PyYieldTermStructure flat_curve(const PyDate& reference_date, double rate) {
    return PyYieldTermStructure{Handle<YieldTermStructure>(FlatForward::with_rate(
        reference_date.inner, rate, Actual365Fixed::make(), Compounding::Continuous, Frequency::Annual))};
}

std::int64_t counter_total(const Counter& a, const Counter& b) { return a.value + b.value; }

// The same three cases as in defaults(), here with a bound class: maybe_counter() gives "omitted",
// maybe_counter(None) gives "None", and a Counter gives its value as text.
std::string maybe_counter(Opt<std::optional<Ref<Counter>>> c) {
    if (!c) return "omitted";
    if (!*c) return "None";
    return fmt("{}", (**c)->value);
}

// a.data points into the memory owned by a.array, so it is filled before the array is returned and
// not used afterwards. Three elements come out as 0, 0.5 and 1.
nb::object fresh_reals(std::uint32_t n) {
    auto a = fresh_array<double>({n});
    for (std::uint32_t i = 0; i < n; ++i) a.data[i] = 0.5 * i;
    return a.array;
}

// Filled by one running index, so the values 0, 1, 2 and so on show the order in which the
// elements lie in memory.
nb::object fresh_u32(std::uint32_t rows, std::uint32_t cols) {
    auto a = fresh_array<std::uint32_t>({rows, cols});
    for (std::uint32_t i = 0; i < rows * cols; ++i) a.data[i] = i;
    return a.array;
}

// Alternates the sign to cover negative values in a signed type: three elements are 1, -1, 1.
nb::object fresh_i8(std::uint32_t n) {
    auto a = fresh_array<std::int8_t>({n});
    for (std::uint32_t i = 0; i < n; ++i) a.data[i] = static_cast<std::int8_t>(i % 2 == 0 ? 1 : -1);
    return a.array;
}

// Batch draws of a counter: value k is the k-th draw (1, 2, ...); returns the
// array and the number of draws made, which a refused batch leaves at 0.
PyObject* counted_scalars(std::uint64_t count) {
    std::uint64_t draws = 0;
    // The lambda advances the same variable that is handed to draw_scalars, so the count in the
    // result is the real number of calls. It increments before returning, so a count of 3 yields
    // 1, 2, 3 and leaves draws at 3.
    nb::object a = draw_scalars(count, draws, [&]() noexcept { return static_cast<double>(++draws); });
    // The tuple is built only after the batch, when draws is final. release() gives up ownership,
    // so the caller receives the reference.
    return nb::make_tuple(a, draws).release().ptr();
}

// Row k (k = 1, 2, ...) is k + 0.001 j; its row buffer is sized at the first
// draw, so a refused batch allocates nothing.
struct CountedRows {
    std::size_t rows_dimension;
    // The whole state of the generator: a row depends only on this number and the dimension.
    // counted_sequences fills the fields by position, so their order matters.
    std::uint64_t draws = 0;
    std::vector<double> row;

    std::size_t dimension() const noexcept { return rows_dimension; }
    // Writes exactly rows_dimension values to out, which the caller must have room for. The count
    // goes up first, so with dimension 3 the second row is 2, 2.001, 2.002.
    void next_row(double* out) noexcept {
        ++draws;
        for (std::size_t j = 0; j < rows_dimension; ++j) out[j] = static_cast<double>(draws) + 0.001 * j;
    }
    // The reference is to the member buffer, so the next call overwrites the row; a caller that
    // wants to keep it has to copy it.
    const std::vector<double>& next_sequence() {
        row.resize(rows_dimension);
        next_row(row.data());
        return row;
    }
    // Hands the batch to the shared routine with this object as the source of rows. out needs room
    // for count rows of rows_dimension values each.
    void next_sequences(double* out, std::size_t count) { draw_sequence_batch(*this, out, count); }
    std::uint64_t position() const noexcept { return draws; }
    // Setting the count back is enough to replay the same rows, because nothing else enters into
    // them.
    void restore(std::uint64_t position) noexcept { draws = position; }
    // Matches the noexcept on next_row. If producing a row could ever throw, both would have to
    // change together.
    static constexpr bool rows_can_fail() noexcept { return false; }
};

PyObject* counted_sequences(std::uint64_t count, std::size_t dimension) {
    CountedRows rows{dimension, 0, {}};
    // rows stays a named local so that its draw count can be read on the next line, after the
    // batch.
    nb::object a = draw_sequences(count, rows);
    return nb::make_tuple(a, rows.draws).release().ptr();
}

// Takes over the reference to f in every case. A null f means its creation failed with a Python
// error already set. PyModule_AddObject takes the reference only on success, so a failure has to
// release it here.
int add_function(PyObject* m, PyObject* f, const char* name) {
    if (!f) return -1;
    const int rc = PyModule_AddObject(m, name, f);
    if (rc < 0) Py_DECREF(f);
    return rc;
}

void define(nb::module_& m) {
    nb::object package = nb::module_::import_("orvane");
    // Has to come before any hook converts an error, so that a test catching the package's
    // OrvaneError also catches errors raised by this module. The import above makes the package a
    // requirement for loading the module.
    adopt_orvane_error_type(package.attr("OrvaneError").ptr());
    register_exception_translators();  // as the package's module does, for the nanobind-bound hooks below

    m.def("raise_core_error", [](const std::string& message, std::uint32_t line) {
        // a located error as the settings source would raise it
        return converted([&] { throw CoreError(message, "core/settings.cpp", line); });
    });
    // The text is passed as an argument to "{}" and not as the format itself, so braces in a
    // test's message are left alone.
    m.def("raise_located_here", [](const std::string& message) { return converted([&] { ORV_FAIL("{}", message); }); });
    m.def("raise_fatal", [](const std::string& text) { return converted([&] { throw FatalError(text); }); });
    m.def("raise_bad_alloc", [] { return converted([] { throw std::bad_alloc(); }); });
    // straight through nanobind's translators, as a nanobind-bound function fails
    m.def("raise_bad_alloc_in_nanobind", []() -> int { throw std::bad_alloc(); });
    // borrow adds a reference of its own to a type the toolkit keeps. The entries below use steal
    // instead, because each entry function hands over a new reference.
    m.def("fault_type", [] { return nb::borrow(fault_error_type()); });
    m.def("destroyed_count", [] { return g_destroyed; });
    m.def("bare", [] { return 1; });

    PyObject* mod = m.ptr();
    m.attr("Counter") = nb::steal(class_entry<Counter>(mod));
    m.attr("Painter") = nb::steal(class_entry<Painter>(mod));
    m.attr("Record") = nb::steal(class_entry<Record>(mod));
    m.attr("Tracked") = nb::steal(class_entry<Tracked>(mod));
    m.attr("QuoteWatch") = nb::steal(class_entry<QuoteWatch>(mod));
    m.attr("SimpleQuoteCopy") = nb::steal(class_entry<PySimpleQuote>(mod));
    m.attr("SettingsWatch") = nb::steal(class_entry<SettingsWatch>(mod));
    m.attr("SettingsCopy") = nb::steal(class_entry<PySettings>(mod));
    m.attr("DateCopy") = nb::steal(class_entry<PyDate>(mod));
    // Square is registered before its base, so the order of these lines does not have to follow
    // the hierarchy; building Square's type must itself bring in Shape's.
    m.attr("Square") = nb::steal(class_entry<Square>(mod));
    m.attr("Shape") = nb::steal(class_entry<Shape>(mod));
    m.attr("Dot") = nb::steal(class_entry<Dot>(mod));
    m.attr("Labeled") = nb::steal(class_entry<Labeled>(mod));
    m.attr("Color") = nb::steal(enum_entry<Color>(mod));
    m.attr("Shade") = nb::steal(enum_entry<Shade>(mod));
    // copies of the package's classes (see time_enums_copy.cpp)
    m.attr("FrequencyCopy") = nb::steal(enum_entry<PyFrequency>(mod));
    m.attr("BusinessDayConventionCopy") = nb::steal(enum_entry<PyBusinessDayConvention>(mod));
    m.attr("DateGenerationCopy") = nb::steal(enum_entry<PyDateGeneration>(mod));
    m.attr("CompoundingCopy") = nb::steal(enum_entry<PyCompounding>(mod));
    m.attr("CalendarCopy") = nb::steal(class_entry<PyCalendar>(mod));
    m.attr("ScheduleCopy") = nb::steal(class_entry<PySchedule>(mod));
    m.attr("DayCounterCopy") = nb::steal(class_entry<PyDayCounter>(mod));
    m.attr("FixedRateBondCopy") = nb::steal(class_entry<PyFixedRateBond>(mod));
    m.attr("PeriodCopy") = nb::steal(class_entry<PyPeriod>(mod));
    m.attr("ZeroInflationIndexCopy") = nb::steal(class_entry<PyZeroInflationIndex>(mod));
    m.attr("YoYInflationIndexCopy") = nb::steal(class_entry<PyYoYInflationIndex>(mod));
    m.attr("InterpolatedZeroInflationCurveCopy") = nb::steal(class_entry<PyInterpolatedZeroInflationCurve>(mod));
    m.attr("InterpolatedYoYInflationCurveCopy") = nb::steal(class_entry<PyInterpolatedYoYInflationCurve>(mod));
    m.attr("MultiplicativePriceSeasonalityCopy") = nb::steal(class_entry<PyMultiplicativePriceSeasonality>(mod));
    m.attr("KerkhofSeasonalityCopy") = nb::steal(class_entry<PyKerkhofSeasonality>(mod));
    // These three come from the leg functions' own entry functions, with name and signature
    // already attached, so they bypass the table below.
    m.attr("npv") = nb::steal(npv_entry(mod));
    m.attr("npv_at_z_spread") = nb::steal(npv_at_z_spread_entry(mod));
    m.attr("z_spread") = nb::steal(z_spread_entry(mod));

    // make is make_function instantiated for one C++ function, so the converters are fixed at
    // compile time. doc serves as signature, docstring and source of the Python name.
    struct F {
        PyObject* (*make)(const char*, const char*);
        const char* doc;
    };
    // To add a hook, write the function above and add one line here. The signature text must list
    // the parameters in the C++ order, since nothing else gives their names.
    const F functions[] = {
        {&make_function<&echo_i32>, "echo_i32(x)\n--\n\n"},
        {&make_function<&echo_i64>, "echo_i64(x)\n--\n\n"},
        {&make_function<&echo_u8>, "echo_u8(x)\n--\n\n"},
        {&make_function<&echo_u32>, "echo_u32(x)\n--\n\n"},
        {&make_function<&echo_u64>, "echo_u64(x)\n--\n\n"},
        {&make_function<&echo_real>, "echo_real(x)\n--\n\n"},
        {&make_function<&echo_bool>, "echo_bool(x)\n--\n\n"},
        {&make_function<&echo_str>, "echo_str(x)\n--\n\n"},
        {&make_function<&echo_reals>, "echo_reals(values)\n--\n\n"},
        {&make_function<&echo_optional_bool>, "echo_optional_bool(value)\n--\n\n"},
        {&make_function<&echo_color>, "echo_color(color)\n--\n\n"},
        {&make_function<&color_of>, "color_of(value)\n--\n\n"},
        {&make_function<&three>, "three(a, b, c)\n--\n\nThree arguments of three kinds."},
        {&make_function<&defaults>, "defaults(a, b=None, *, c=0)\n--\n\nDefaults and a keyword-only option."},
        {&make_function<&pick_color>, "pick_color(a, color=Color.Blue, *, shade=Shade.Dark)\n--\n\nPick a color."},
        {&make_function<&make_record>, "make_record(x)\n--\n\n"},
        {&make_function<&results_of>, "results_of(npv, error_estimate, valuation_serial, additional)\n--\n\n"},
        {&make_function<&watch_quote>, "watch_quote(quote)\n--\n\n"},
        {&make_function<&watch_settings>, "watch_settings(settings)\n--\n\n"},
        {&make_function<&with_callback_depth>, "with_callback_depth(callback)\n--\n\n"},
        {&make_function<&current_callback_depth>, "current_callback_depth()\n--\n\n"},
        {&make_function<&frequency_from_core>, "frequency_from_core(value)\n--\n\n"},
        {&make_function<&frequency_to_core>, "frequency_to_core(frequency)\n--\n\n"},
        {&make_function<&bdc_core_value>, "bdc_core_value(convention)\n--\n\n"},
        {&make_function<&bdc_from_core_value>, "bdc_from_core_value(value)\n--\n\n"},
        {&make_function<&tabulated_calendar>, "tabulated_calendar(first_year, last_year)\n--\n\n"},
        {&make_function<&check_null_date>, "check_null_date(calendar, verb)\n--\n\n"},
        {&make_function<&guarded_bond_adjust>, "guarded_bond_adjust(calendar, date, convention)\n--\n\n"},
        {&make_function<&guarded_bond_advance>,
         "guarded_bond_advance(calendar, date, n, unit, convention, end_of_month)\n--\n\n"},
        {&make_function<&checked_bond_amount>, "checked_bond_amount(x)\n--\n\n"},
        {&make_function<&checked_solver_settings>, "checked_solver_settings(max_evaluations, accuracy, guess)\n--\n\n"},
        {&make_function<&null_analytical_settlement>, "null_analytical_settlement(bond)\n--\n\n"},
        {&make_function<&null_accrual_date>, "null_accrual_date(bond)\n--\n\n"},
        {&make_function<&null_date>, "null_date()\n--\n\n"},
        {&make_function<&merton_time_of_null_date>, "merton_time_of_null_date()\n--\n\n"},
        {&make_function<&empty_leg>, "empty_leg()\n--\n\n"},
        {&make_function<&empty_curve>, "empty_curve()\n--\n\n"},
        {&make_function<&flat_curve>, "flat_curve(reference_date, rate)\n--\n\n"},
        {&make_function<&schedule_with_tenor>, "schedule_with_tenor(start, end, months, calendar)\n--\n\n"},
        {&make_function<&roll_on_schedule_calendar>, "roll_on_schedule_calendar(schedule, date, convention)\n--\n\n"},
        {&make_function<&counter_total>, "counter_total(a, b)\n--\n\n"},
        {&make_function<&total_area>, "total_area(a, b)\n--\n\n"},
        {&make_function<&side_of>, "side_of(square)\n--\n\n"},
        {&make_function<&maybe_counter>, "maybe_counter(counter=None)\n--\n\n"},
        {&make_function<&fresh_reals>, "fresh_reals(n)\n--\n\n"},
        {&make_function<&fresh_u32>, "fresh_u32(rows, cols)\n--\n\n"},
        {&make_function<&fresh_i8>, "fresh_i8(n)\n--\n\n"},
        {&make_function<&counted_scalars>, "counted_scalars(count)\n--\n\n"},
        {&make_function<&counted_sequences>, "counted_sequences(count, dimension)\n--\n\n"},
    };
    for (const F& f : functions) {
        PyObject* obj = f.make(f.doc, MODULE);
        // Takes the name from the front of the signature, so "echo_i32(x)" is registered as
        // echo_i32 and the name cannot drift from the documentation.
        const std::string name = signature_name(f.doc);
        // obj is not checked before this point because add_function treats null as a failure.
        // Either way a Python error is set by then, which nb::python_error needs.
        if (add_function(mod, obj, name.c_str()) < 0) throw nb::python_error();
    }
}

}  // namespace testing_module
}  // namespace orvane::py

// The name becomes part of the init function that Python looks up on import, so it must match the
// file name of the built extension.
NB_MODULE(_orvane_testing, m) { orvane::py::testing_module::define(m); }
