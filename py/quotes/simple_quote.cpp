/*
 * Lets Python hold a mutable market value that other bindings can observe. A write goes to the
 * shared core quote, which notifies its observers, unless a bootstrap callback is running. The
 * collectors at the end turn lists and grids of these objects into core handles on the same
 * quotes, so whatever is built on them follows later writes.
 */
#include "py/quotes/simple_quote.hpp"

#include "py/toolkit/callback_depth.hpp"
#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

namespace quotes_binding {

constexpr const char* SIMPLE_QUOTE_DOC = R"(SimpleQuote(value)
--

A mutable, observable market element.

It wraps a single value that pricing inputs observe. Setting a new value
notifies dependents, so any cached valuation recomputes lazily.

Args:
    value (float): The initial value.)";

constexpr const char* VALUE_DOC = R"(value($self)
--

Return the current value.

Returns:
    float: The quote's current market value.

Raises:
    OrvaneError: If the quote's value was never set.)";

constexpr const char* SET_VALUE_DOC = R"(set_value($self, value)
--

Set a new value and notify observers.

Args:
    value (float): The new value. Observers are notified when it actually
        changes, so dependent valuations recompute on next access.

Raises:
    OrvaneError: If called inside a bootstrap callback.)";

PySimpleQuote simple_quote_new(double value) { return PySimpleQuote{SimpleQuote::make(value)}; }

double simple_quote_value(const PySimpleQuote& self) { return self.inner->value(); }

// The depth test comes before the write, so a refused call leaves the value as it was and notifies
// nobody.
void simple_quote_set_value(const PySimpleQuote& self, double value) {
    // A bootstrap calling back into Python is reading its quotes.
    if (callback_depth() > 0) throw_plain_error("SimpleQuote mutation is not allowed inside bootstrap callbacks");
    self.inner->set_value(value);
}

}  // namespace quotes_binding

PyTypeObject* PySimpleQuote::create_type() {
    namespace b = quotes_binding;
    return ClassBuilder<PySimpleQuote>(b::SIMPLE_QUOTE_DOC)
        .init<&b::simple_quote_new>()
        .method<&b::simple_quote_value>(b::VALUE_DOC)
        .method<&b::simple_quote_set_value>(b::SET_VALUE_DOC)
        .create();
}

// An empty list gives an empty vector. A quote listed twice gives two handles on one quote, so a
// single set_value moves both entries.
std::vector<Handle<Quote>> quote_handles(const std::vector<Ref<PySimpleQuote>>& quotes) {
    std::vector<Handle<Quote>> out;
    out.reserve(quotes.size());
    for (const auto& q : quotes) out.push_back(q->handle());
    return out;
}

// Each row is converted separately and keeps its own length: rows of 3 and 2 quotes give 3 and 2
// handles, with no check that the grid is rectangular.
std::vector<std::vector<Handle<Quote>>> quote_handle_rows(const std::vector<std::vector<Ref<PySimpleQuote>>>& rows) {
    std::vector<std::vector<Handle<Quote>>> out;
    out.reserve(rows.size());
    for (const auto& row : rows) out.push_back(quote_handles(row));
    return out;
}

}  // namespace orvane::py
