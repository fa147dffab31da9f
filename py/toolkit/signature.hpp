// Text signatures and fastcall argument parsing.
//
// A binding's docstring starts with its text signature in CPython's form,
// "name($self, a, b=None, *, c=0)\n--\n\n...". The toolkit reads the
// parameter names and defaults from that one text, so the signature Python
// shows and the keywords the call accepts cannot drift apart.
#pragma once

#include <Python.h>

#include <string>
#include <string_view>
#include <vector>

namespace orvane::py {

struct Signature {
    std::string qualname;            // for messages: "SimpleQuote.set_value"
    std::vector<std::string> names;  // parameter names in order ($self dropped)
    std::vector<PyObject*> keys;     // the same names, interned
    std::vector<bool> has_default;
    Py_ssize_t positional = 0;       // parameters before "*"
    bool ready = false;
};

// The name before "(" of a docstring's text signature ("" when there is none).
std::string signature_name(const char* doc);

// The parameters of a docstring's text signature as written ("$self", "a",
// "b=None", "*"); empty when the doc has none.
std::vector<std::string_view> text_parameters(const char* doc);

// A parameter as written ("b=None") split into its name and its default's
// text ("b", "None"); the default is empty where there is none.
struct TextParameter {
    std::string_view name;
    std::string_view default_text;
};
TextParameter split_default(std::string_view parameter);

// Whether a default's text names an enumeration member ("FdScheme.Douglas"):
// a dotted name, which CPython's inspect cannot evaluate from the text
// (numbers such as 1e-10 start with a digit or a sign).
bool names_member(std::string_view default_text);

// Whether a default in the doc's text signature names an enumeration member
// ("scheme=FdScheme.Douglas"): a dotted name, which CPython's inspect cannot
// evaluate from the text (member_defaults.hpp shows it instead).
bool has_member_default(const char* doc);

// Fills `sig` from the docstring's text signature. `qualname_prefix` is the
// class name for methods ("" for functions). Throws FatalError when the doc
// has no text signature, or when `arity` disagrees with it (a binding bug).
void init_signature(Signature& sig, const char* doc, const char* qualname_prefix, std::size_t arity);

// Distributes fastcall arguments into out[0..sig.names.size()), leaving
// omitted parameters null. Returns false with TypeError set on a wrong count,
// an unknown or duplicated keyword, or a missing required argument.
bool parse_arguments(const Signature& sig, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
                     PyObject** out) noexcept;

// Converts tp_new's (tuple, dict) call into a vectorcall of `f`.
PyObject* vectorcall_from_tuple(vectorcallfunc f, PyObject* callable, PyObject* args, PyObject* kwargs) noexcept;

}  // namespace orvane::py
