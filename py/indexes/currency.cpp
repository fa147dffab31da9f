/*
 * Gives Python a small value class for currencies. Four static factories wrap core currencies, and
 * the code and repr functions read the code back from the wrapped value. No init is registered, so
 * the factories are the way to get an instance.
 */
#include "py/indexes/currency.hpp"

#include <string>

#include "py/toolkit/toolkit.hpp"
#include "support/format.hpp"

namespace orvane::py {

namespace currency_binding {

constexpr const char* CURRENCY_DOC = R"(An ISO 4217 currency specification.

Only the four named currencies are exposed, through eur(), usd(), gbp() and
jpy(); there is no general constructor.)";

constexpr const char* EUR_DOC = R"(eur()
--

Return the European Euro.

Returns:
    Currency: The currency with ISO code EUR.)";

constexpr const char* USD_DOC = R"(usd()
--

Return the U.S. dollar.

Returns:
    Currency: The currency with ISO code USD.)";

constexpr const char* GBP_DOC = R"(gbp()
--

Return the British pound sterling.

Returns:
    Currency: The currency with ISO code GBP.)";

constexpr const char* JPY_DOC = R"(jpy()
--

Return the Japanese yen.

Returns:
    Currency: The currency with ISO code JPY.)";

constexpr const char* CODE_DOC = R"(code($self)
--

Return the ISO 4217 three-letter code.

Returns:
    str: The code, for example EUR.)";

// Each call builds a new wrapper, so two calls to eur() give separate objects.
PyCurrency eur() { return PyCurrency{Currency::eur()}; }
PyCurrency usd() { return PyCurrency{Currency::usd()}; }
PyCurrency gbp() { return PyCurrency{Currency::gbp()}; }
PyCurrency jpy() { return PyCurrency{Currency::jpy()}; }

std::string code(const PyCurrency& self) { return self.inner.code; }

// Gives Currency(EUR) for the euro, with no quotes around the code.
std::string currency_repr(const PyCurrency& self) { return fmt("Currency({})", self.inner.code); }

}  // namespace currency_binding

// without_gc() leaves instances out of cyclic garbage collection, which holds only while they keep
// no Python references that could form a cycle.
PyTypeObject* PyCurrency::create_type() {
    namespace b = currency_binding;
    return ClassBuilder<PyCurrency>(b::CURRENCY_DOC)
        .static_method<&b::eur>(b::EUR_DOC)
        .static_method<&b::usd>(b::USD_DOC)
        .static_method<&b::gbp>(b::GBP_DOC)
        .static_method<&b::jpy>(b::JPY_DOC)
        .method<&b::code>(b::CODE_DOC)
        .slot(Py_tp_repr, reinterpret_cast<void*>(&repr_slot<&b::currency_repr>))
        .without_gc()
        .create();
}

}  // namespace orvane::py
