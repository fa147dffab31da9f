/*
 * Binds the core finite-difference vanilla engine to Python. A class call reaches engine_new,
 * which fills in omitted arguments, checks the grid size, turns the Python scheme into a core
 * descriptor through scheme_desc and stores the engine that make returns. engine_init runs on the
 * finished value and only gives __init__ a signature and a docstring. create_type ties the two
 * functions to the Python class, so a change of the arguments has to be made in engine_new,
 * engine_init and both docstrings together.
 */
#include "py/pricingengines/fd_black_scholes_vanilla_engine.hpp"

#include <cstddef>
#include <limits>

#include "core/methods/finitedifferences/schemes/fdm_scheme_desc.hpp"
#include "py/processes/black_scholes_process.hpp"
#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

// These numbers have to equal the PyFdScheme enumerators in the header, since a mismatch would
// make a Python member select the other scheme.
const EnumDef EnumTraits<PyFdScheme>::def{
    "orvane.pricingengines",
    "FdScheme",
    "Supported rollback schemes for a one-dimensional Black-Scholes grid.",
    {{"Douglas", 0}, {"ImplicitEuler", 1}},
};

namespace fd_black_scholes_vanilla_engine_binding {

// CPython splits a docstring of this shape at the "--" line: the first line becomes the text
// signature, the rest the help text. The defaults in it are plain text, kept equal to those in
// engine_new by hand.
constexpr const char* CLASS_DOC =
    R"(FdBlackScholesVanillaEngine(process, t_grid=100, x_grid=100, damping_steps=0, scheme=FdScheme.Douglas)
--

Finite-difference engine for European, American and Bermudan vanilla options.)";

// The class docstring is fixed; help() shows the arguments with __init__.
constexpr const char* INIT_DOC =
    R"(__init__($self, process, t_grid=100, x_grid=100, damping_steps=0, scheme=FdScheme.Douglas)
--

Build an engine on a grid of t_grid time steps and x_grid spatial points.

The engine observes the process, so a change of its curves reaches every
option the engine is attached to; pricing errors surface when such an option
is calculated. The engine is complete once built: calling __init__ again
changes nothing.

The default 100 x 100 grid prices an American option low where early
exercise pays much: a call under a large dividend yield q, a put under a
large rate r. Its error grows with q (r) and the maturity: a one-year
at-the-money call at 20% volatility is 0.14% low at q = 5% and 3.9% low at
q = 50%, a two-year one 9.4% at q = 50%. The error halves with each
doubling of t_grid and x_grid together (first order): double both until the
price stops moving (docs/options-and-volatility.md).

Args:
    process (BlackScholesProcess): The market process the grid prices under.
    t_grid (int): The number of time steps, at least 1.
    x_grid (int): The number of spatial grid points, at least 3.
    damping_steps (int): Implicit-Euler steps taken before the scheme's.
    scheme (FdScheme): The rollback scheme.

Raises:
    ValueError: If t_grid is 0, x_grid is below 3, or t_grid plus
        damping_steps does not fit in 64 bits.)";

// Everything except ImplicitEuler falls through to Douglas, so a new PyFdScheme member needs its
// own branch here or it is priced as Douglas.
FdmSchemeDesc scheme_desc(PyFdScheme scheme) {
    if (scheme == PyFdScheme::ImplicitEuler) return {FdmSchemeType::ImplicitEuler, 0.0, 0.0};
    return {FdmSchemeType::Douglas, 0.5, 0.0};
}

PyFdBlackScholesVanillaEngine engine_new(const PyBlackScholesProcess& process, Opt<std::size_t> t_grid,
                                         Opt<std::size_t> x_grid, Opt<std::size_t> damping_steps,
                                         Opt<PyFdScheme> scheme) {
    const std::size_t time_steps = t_grid.value_or(100);
    const std::size_t space_points = x_grid.value_or(100);
    // The check that follows subtracts instead of adding, because time_steps + damping could wrap
    // round to a small number. With 100 time steps the largest damping accepted is 2^64 - 101,
    // which makes the total exactly 2^64 - 1.
    const std::size_t damping = damping_steps.value_or(0);
    // the rollback counts t_grid + damping_steps steps in one unsigned word
    if (time_steps < 1 || space_points < 3 || damping > std::numeric_limits<std::uint64_t>::max() - time_steps)
        throw_error(PyExc_ValueError, "FD grid requires t_grid > 0, x_grid >= 3, and finite step count");
    return {FdBlackScholesVanillaEngine::make(process.inner, time_steps, space_points, damping,
                                              scheme_desc(scheme.value_or(PyFdScheme::Douglas)))};
}

// The value is complete after construction, as for every bound class.
void engine_init(const PyFdBlackScholesVanillaEngine&, const PyBlackScholesProcess&, Opt<std::size_t>,
                 Opt<std::size_t>, Opt<std::size_t>, Opt<PyFdScheme>) {}

}  // namespace fd_black_scholes_vanilla_engine_binding

PyTypeObject* PyFdBlackScholesVanillaEngine::create_type() {
    namespace b = fd_black_scholes_vanilla_engine_binding;
    // Python passes the arguments of a class call to both __new__ and __init__, which is why
    // engine_init accepts the full list and ignores it.
    return ClassBuilder<PyFdBlackScholesVanillaEngine>(b::CLASS_DOC)
        .init<&b::engine_new>()
        .method<&b::engine_init>(b::INIT_DOC)
        .create();
}

}  // namespace orvane::py
