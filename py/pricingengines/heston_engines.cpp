/*
 * Binds two Fourier-type Heston engines and the control variate enumeration to Python. cos_new and
 * fitting_new fill in defaults and build a core engine on the core model held by the Python model,
 * so both follow its later calibrations. The cosine engine also offers inspectors, which all take
 * the same path: check_time first, then the core call, then a test that the result is finite. That
 * way a NaN or an infinity reaches Python as an error and not as a number. The create_type
 * functions register the constructors and, for the cosine engine, the inspectors.
 */
#include "py/pricingengines/heston_engines.hpp"

#include <cmath>
#include <complex>
#include <cstddef>
#include <optional>
#include <utility>

#include "core/error.hpp"
#include "py/models/heston_model.hpp"
#include "py/time/date.hpp"
#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

// The numbers must agree with the header's enumeration and with the core's, because to_core casts
// the number as it stands. A member added here alone would have no counterpart to be cast to.
const EnumDef EnumTraits<PyExponentialFittingControlVariate>::def{
    "orvane.pricingengines",
    "ExponentialFittingControlVariate",
    "Control variate used by the exponentially fitted Heston quadrature",
    {{"Optimal", 0},
     {"AndersenPiterbarg", 1},
     {"AndersenPiterbargOptCV", 2},
     {"AsymptoticChF", 3},
     {"AngledContour", 4},
     {"AngledContourNoCV", 5}},
};

namespace heston_engines_binding {

// The two errors listed are not raised in cos_new, which passes l and n on unchecked; they come
// out of the core's make.
constexpr const char* COS_DOC = R"(CosHestonEngine(model, l=16.0, n=200)
--

Fourier cosine expansion retaining its live Heston model.

The engine shares the model's core object: a later calibration of the
model changes its prices and its inspectors' values. It values European
plain-vanilla options (NPV only).

Args:
    model (HestonModel): The model, shared.
    l (float): The truncation width of the cosine expansion, in standard
        deviations of the log return.
    n (int): The number of expansion terms.

Raises:
    OrvaneError: "COS truncation width must be positive and finite", then
        "COS requires a nonzero expansion size".)";

// C1_DOC to C4_DOC differ only in the method name and the ordinal, since one template serves all
// four. The error texts are those of check_time and checked_result, so a new wording there has to
// be repeated in each of these strings and in those of chf and mu_t.
constexpr const char* C1_DOC = R"(c1($self, t)
--

Return the first normalised log-return cumulant at time t.

Args:
    t (float): The time, finite and not negative; 0.0 gives 0.0.

Returns:
    float: The cumulant under the model's current parameters.

Raises:
    OrvaneError: "time must be finite and nonnegative", or "COS inspector
        result is not finite".)";

constexpr const char* C2_DOC = R"(c2($self, t)
--

Return the second normalised log-return cumulant at time t.

Args:
    t (float): The time, finite and not negative; 0.0 gives 0.0.

Returns:
    float: The cumulant under the model's current parameters.

Raises:
    OrvaneError: "time must be finite and nonnegative", or "COS inspector
        result is not finite".)";

constexpr const char* C3_DOC = R"(c3($self, t)
--

Return the third normalised log-return cumulant at time t.

Args:
    t (float): The time, finite and not negative; 0.0 gives 0.0.

Returns:
    float: The cumulant under the model's current parameters.

Raises:
    OrvaneError: "time must be finite and nonnegative", or "COS inspector
        result is not finite".)";

constexpr const char* C4_DOC = R"(c4($self, t)
--

Return the fourth normalised log-return cumulant at time t.

Args:
    t (float): The time, finite and not negative; 0.0 gives 0.0.

Returns:
    float: The cumulant under the model's current parameters.

Raises:
    OrvaneError: "time must be finite and nonnegative", or "COS inspector
        result is not finite".)";

// The order of the errors matters to callers and follows chf: with both arguments NaN the time
// error is the one raised.
constexpr const char* CHF_DOC = R"(chf($self, u, t)
--

Return the normalised characteristic function at frequency u and time t.

Args:
    u (float): The frequency, finite.
    t (float): The time, finite and not negative.

Returns:
    tuple[float, float]: The real and imaginary parts.

Raises:
    OrvaneError: "time must be finite and nonnegative" (checked first),
        "frequency must be finite", or "COS inspector result is not
        finite".)";

// Errors of the curves appear only in this inspector's list, because mu_t is the one that reads
// them.
constexpr const char* MU_T_DOC = R"(mu_t($self, t)
--

Return the logarithm of the forward-to-spot ratio at time t.

It is read from the model's risk-free and dividend curves.

Args:
    t (float): The time, finite and not negative.

Returns:
    float: ln(Dq(t) / Dr(t)).

Raises:
    OrvaneError: "time must be finite and nonnegative", an error of the
        curves, or "COS inspector result is not finite".)";

// The order given under Raises is that of the core's make, as fitting_new tests nothing itself.
constexpr const char* FITTING_DOC = R"(ExponentialFittingHestonEngine(model, control_variate=ExponentialFittingControlVariate.Optimal, scaling=None, alpha=-0.5)
--

Exponentially fitted quadrature retaining its live Heston model.

The engine shares the model's core object and sees its calibrations. It
values European plain-vanilla options (NPV only).

Args:
    model (HestonModel): The model, shared.
    control_variate (ExponentialFittingControlVariate): The control
        variate; Optimal by default.
    scaling (float | None): A fixed integration scaling; None lets each
        calculation pick its own.
    alpha (float): The damping exponent; -0.5 by default.

Raises:
    OrvaneError: "positive finite integration scaling required", "finite
        alpha required", or "asymptotic control variate requires alpha =
        -0.5", in this order.)";

// ---- CosHestonEngine ----------------------------------------------------------------

PyCosHestonEngine cos_new(const PyHestonModel& model, Opt<double> l, Opt<std::size_t> n) {
    // The core takes n before l, the reverse of the Python order. An integer and a double convert
    // into each other implicitly, so a swap could compile and change the expansion.
    return {CosHestonEngine::make(model.model, n.value_or(200), l.value_or(16.0))};
}

// Infinities fail the first test and so does NaN. Negative zero passes, since -0.0 >= 0.0 holds,
// and cumulant then treats it as zero.
void check_time(double t) { ORV_REQUIRE(std::isfinite(t) && t >= 0.0, "time must be finite and nonnegative"); }

// Shared by cumulant and mu_t; chf repeats the test itself because it has two parts to look at.
double checked_result(double value) {
    ORV_REQUIRE(std::isfinite(value), "COS inspector result is not finite");
    return value;
}

// c1..c4: zero time (of either sign) is answered here, without the core.
template <Real (CosHestonEngine::*Cumulant)(Real) const>
double cumulant(const PyCosHestonEngine& self, double t) {
    // The time is checked before the zero shortcut, so a negative or NaN time is refused and never
    // answered with 0.0.
    check_time(t);
    if (t == 0.0) return 0.0;
    // Unary * binds tighter than .*, so the shared pointer is dereferenced first and the member
    // chosen by the template argument is then called on the engine.
    return checked_result((*self.engine.*Cumulant)(t));
}

// Unlike cumulant there is no shortcut for t = 0: the core is asked at that time too.
std::pair<double, double> chf(const PyCosHestonEngine& self, double u, double t) {
    check_time(t);
    ORV_REQUIRE(std::isfinite(u), "frequency must be finite");
    // Both parts are tested, since one of them can be finite while the other is not.
    const std::complex<Real> value = self.engine->chf(u, t);
    ORV_REQUIRE(std::isfinite(value.real()) && std::isfinite(value.imag()), "COS inspector result is not finite");
    // Returned as a pair so that Python sees a tuple of two floats and not a complex number.
    return {value.real(), value.imag()};
}

double mu_t(const PyCosHestonEngine& self, double t) {
    check_time(t);
    // The core call runs inside guarded_date_call, which the other inspectors do without because
    // only this one goes to the curves. The finite test stays outside and sees the value after the
    // guard has returned it.
    return checked_result(guarded_date_call([&] { return self.engine->mu_t(t); }));
}

// ---- ExponentialFittingHestonEngine ---------------------------------------------------

PyExponentialFittingHestonEngine fitting_new(const PyHestonModel& model,
                                             Opt<PyExponentialFittingControlVariate> control_variate,
                                             Opt<std::optional<double>> scaling, Opt<double> alpha) {
    // Only scaling keeps its unset state on the way to the core, where empty means that each
    // calculation chooses; control_variate and alpha always arrive as definite values.
    return {ExponentialFittingHestonEngine::make(
        model.model, to_core(control_variate.value_or(PyExponentialFittingControlVariate::Optimal)),
        scaling.or_none(), alpha.value_or(-0.5))};
}

}  // namespace heston_engines_binding

PyTypeObject* PyCosHestonEngine::create_type() {
    namespace b = heston_engines_binding;
    // Each method call passes a function and its docstring but no separate name, so every
    // instantiation of cumulant has to stay paired with its own text. Crossing two of them would
    // publish one cumulant under the description of another.
    return ClassBuilder<PyCosHestonEngine>(b::COS_DOC)
        .init<&b::cos_new>()
        .method<&b::cumulant<&CosHestonEngine::c1>>(b::C1_DOC)
        .method<&b::cumulant<&CosHestonEngine::c2>>(b::C2_DOC)
        .method<&b::cumulant<&CosHestonEngine::c3>>(b::C3_DOC)
        .method<&b::cumulant<&CosHestonEngine::c4>>(b::C4_DOC)
        .method<&b::chf>(b::CHF_DOC)
        .method<&b::mu_t>(b::MU_T_DOC)
        .create();
}

PyTypeObject* PyExponentialFittingHestonEngine::create_type() {
    namespace b = heston_engines_binding;
    // The wrapper holds this engine as a plain PricingEngine pointer, so it offers a constructor
    // only. Inspectors like those of the cosine engine would need the concrete type in the header.
    return ClassBuilder<PyExponentialFittingHestonEngine>(b::FITTING_DOC).init<&b::fitting_new>().create();
}

}  // namespace orvane::py
