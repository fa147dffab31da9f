/*
 * Exposes a SABR smile to Python as a thin wrapper that keeps no numbers of its own. The
 * constructor function fills in the optional arguments and has the core section built, and the
 * read functions then forward to that section and hand back plain doubles. Range checks and the
 * volatility formula belong to the core, so its errors surface either while the object is built or
 * when a strike is read. The parameters are fixed at construction: Python gets two strike methods
 * and six getters, but no setters.
 */
#include "py/termstructures/sabr_smile_section.hpp"

#include "py/termstructures/volatility_type.hpp"
#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

namespace sabr_smile_section_binding {

// The defaults written in this signature are applied by the value_or calls in sabr_new, so change
// both together.
constexpr const char* CLASS_DOC =
    R"(SabrSmileSection(exercise_time, forward, alpha, beta, nu, rho, shift=0.0, volatility_type=VolatilityType.ShiftedLognormal)
--

Build the smile at a given exercise time and forward.

The volatility is the closed-form (Hagan) lognormal SABR volatility at known
parameters; nothing is calibrated. Strikes below 1e-5 are read at 1e-5.

Args:
    exercise_time (float): The option's exercise time in years, not negative.
    forward (float): The at-the-money level the smile is centred on.
    alpha (float): The SABR alpha, positive.
    beta (float): The SABR beta, in [0, 1].
    nu (float): The SABR nu, not negative.
    rho (float): The SABR rho, with rho squared below one.
    shift (float): The lognormal shift; only 0.0 is supported.
    volatility_type (VolatilityType): Only ShiftedLognormal is supported.

Raises:
    OrvaneError: On a non-zero shift, a Normal volatility type, a forward
        not positive, a SABR parameter out of range or an exercise time that
        is negative or NaN, checked in that order.)";

constexpr const char* VOLATILITY_DOC = R"(volatility($self, strike)
--

Return the volatility at strike.

Args:
    strike (float): The strike; below 1e-5 it is read at 1e-5.

Returns:
    float: The lognormal SABR volatility.

Raises:
    OrvaneError: Where the SABR expansion is not positive (it turns
        negative at low strikes for some parameters).)";

constexpr const char* VARIANCE_DOC = R"(variance($self, strike)
--

Return the Black variance at strike.

Args:
    strike (float): The strike; below 1e-5 it is read at 1e-5.

Returns:
    float: The volatility squared times the exercise time.

Raises:
    OrvaneError: Where the SABR expansion is not positive.)";

PySabrSmileSection sabr_new(double exercise_time, double forward, double alpha, double beta, double nu, double rho,
                            Opt<double> shift, Opt<PyVolatilityType> volatility_type) {
    PySabrSmileSection out;
    // Six doubles follow the volatility type in a row, so two swapped arguments would still
    // compile and give a wrong smile. If the core throws here, the half-filled wrapper is dropped
    // and Python never gets an object without a section.
    out.section = SabrSmileSection::with_exercise_time(
        to_core(volatility_type.value_or(PyVolatilityType::ShiftedLognormal)), exercise_time, forward, alpha, beta, nu,
        rho, shift.value_or(0.0));
    return out;
}

double volatility(const PySabrSmileSection& self, double strike) { return self.section->volatility(strike); }
// The time factor is already included: a volatility of 0.2 at an exercise time of 4 years gives
// 0.2 * 0.2 * 4 = 0.16.
double variance(const PySabrSmileSection& self, double strike) { return self.section->variance(strike); }
double exercise_time(const PySabrSmileSection& self) { return self.section->exercise_time(); }
// Python's atm_level is the forward passed to the constructor, under another name.
double atm_level(const PySabrSmileSection& self) { return self.section->forward(); }
double alpha(const PySabrSmileSection& self) { return self.section->alpha(); }
double beta(const PySabrSmileSection& self) { return self.section->beta(); }
double nu(const PySabrSmileSection& self) { return self.section->nu(); }
double rho(const PySabrSmileSection& self) { return self.section->rho(); }

}  // namespace sabr_smile_section_binding

PyTypeObject* PySabrSmileSection::create_type() {
    namespace b = sabr_smile_section_binding;
    return ClassBuilder<PySabrSmileSection>(b::CLASS_DOC)
        .init<&b::sabr_new>()
        .method<&b::volatility>(b::VOLATILITY_DOC)
        .method<&b::variance>(b::VARIANCE_DOC)
        .property<&b::exercise_time>("exercise_time", "The exercise time the smile was built for.")
        .property<&b::atm_level>("atm_level", "The at-the-money level.")
        .property<&b::alpha>("alpha", "The SABR alpha parameter.")
        .property<&b::beta>("beta", "The SABR beta parameter.")
        .property<&b::nu>("nu", "The SABR nu parameter.")
        .property<&b::rho>("rho", "The SABR rho parameter.")
        .create();
}

}  // namespace orvane::py
