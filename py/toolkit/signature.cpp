/*
 * Reads parameter names and defaults out of a docstring's text signature and uses them to sort
 * call arguments into fixed slots. init_signature fills a Signature once, and parse_arguments
 * relies on its names, interned keys, default flags and positional count having the same order.
 * The text helpers return views into the docstring, so that text must outlive them.
 * vectorcall_from_tuple serves callers that hold a tuple and a dict, repacking them into the flat
 * layout that parse_arguments reads.
 */
#include "py/toolkit/signature.hpp"

#include <cctype>
#include <cstring>
#include <string_view>

#include "support/assert.hpp"
#include "support/format.hpp"

namespace orvane::py {

namespace signature_detail {

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\n')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\n')) s.remove_suffix(1);
    return s;
}

// Splits "a, b=(1, 2), c" at the top-level commas.
std::vector<std::string_view> split_parameters(std::string_view list) {
    std::vector<std::string_view> out;
    int depth = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const char c = list[i];
        if (c == '(' || c == '[' || c == '{') ++depth;
        if (c == ')' || c == ']' || c == '}') --depth;
        if (c == ',' && depth == 0) {
            out.push_back(trim(list.substr(start, i - start)));
            start = i + 1;
        }
    }
    // The last parameter has no comma after it, so it is added here; an empty list yields no
    // parameters at all.
    if (auto last = trim(list.substr(start)); !last.empty()) out.push_back(last);
    return out;
}

void set_count_error(const Signature& sig, Py_ssize_t given) {
    const Py_ssize_t n = sig.positional;
    PyErr_Format(PyExc_TypeError, "%s() takes %zd positional argument%s but %zd %s given", sig.qualname.c_str(), n,
                 n == 1 ? "" : "s", given, given == 1 ? "was" : "were");
}

// Expects at least one required slot of `out` to be null. The first pass gathers positional
// parameters and the second keyword-only ones, and the first group with a gap is the one reported,
// so one error never mixes both kinds.
void set_missing_error(const Signature& sig, PyObject* const* out) {
    // CPython's wording: "f() missing 2 required positional arguments: 'a' and 'b'"
    for (int keyword_only = 0; keyword_only < 2; ++keyword_only) {
        std::vector<std::string> missing;
        for (std::size_t i = 0; i < sig.names.size(); ++i) {
            const bool kw_only = static_cast<Py_ssize_t>(i) >= sig.positional;
            if (kw_only == static_cast<bool>(keyword_only) && !out[i] && !sig.has_default[i])
                missing.push_back("'" + sig.names[i] + "'");
        }
        if (missing.empty()) continue;
        std::string list;
        for (std::size_t i = 0; i < missing.size(); ++i) {
            // Two names give "'a' and 'b'"; three give "'a', 'b', and 'c'".
            if (i > 0) list += missing.size() == 2 ? " and " : (i + 1 == missing.size() ? ", and " : ", ");
            list += missing[i];
        }
        PyErr_Format(PyExc_TypeError, "%s() missing %zu required %s argument%s: %s", sig.qualname.c_str(),
                     missing.size(), keyword_only ? "keyword-only" : "positional", missing.size() == 1 ? "" : "s",
                     list.c_str());
        return;
    }
}

}  // namespace signature_detail

std::string signature_name(const char* doc) {
    if (!doc) return {};
    const char* paren = std::strchr(doc, '(');
    const char* newline = std::strchr(doc, '\n');
    // A "(" that first appears after the opening line belongs to prose, not to a signature.
    if (!paren || (newline && newline < paren)) return {};
    return std::string(doc, paren);
}

std::vector<std::string_view> text_parameters(const char* doc) {
    const std::string name = signature_name(doc);
    if (name.empty()) return {};
    const std::string_view text(doc);
    // Searching for the whole terminator rather than the first ")" keeps brackets inside defaults.
    // In "f(a, b=(1, 2))" the name has length 1 and the match is at 13, so the 11 characters "a,
    // b=(1, 2)" are split.
    const std::size_t close = text.find(")\n--\n\n", name.size());
    if (close == std::string_view::npos) return {};
    return signature_detail::split_parameters(text.substr(name.size() + 1, close - name.size() - 1));
}

TextParameter split_default(std::string_view parameter) {
    // Only the first "=" separates, so any later one stays in the default's text.
    const std::size_t eq = parameter.find('=');
    if (eq == std::string_view::npos) return {signature_detail::trim(parameter), {}};
    return {signature_detail::trim(parameter.substr(0, eq)), signature_detail::trim(parameter.substr(eq + 1))};
}

bool names_member(std::string_view default_text) {
    // None and True have no dot, and 1.5 starts with a digit, so none of them counts as a member.
    return !default_text.empty() &&
           (std::isalpha(static_cast<unsigned char>(default_text.front())) || default_text.front() == '_') &&
           default_text.find('.') != std::string_view::npos;
}

bool has_member_default(const char* doc) {
    for (std::string_view p : text_parameters(doc))
        if (names_member(split_default(p).default_text)) return true;
    return false;
}

void init_signature(Signature& sig, const char* doc, const char* qualname_prefix, std::size_t arity) {
    const std::string name = signature_name(doc);
    ORV_ASSERT(!name.empty(), "binding docstring lacks a text signature: {}", doc ? doc : "(null)");
    ORV_ASSERT(std::string_view(doc).find(")\n--\n\n", name.size()) != std::string_view::npos,
               "binding docstring lacks a text signature: {}", doc);

    std::string qualname = qualname_prefix && *qualname_prefix ? std::string(qualname_prefix) + "." + name : name;
    // A constructor's signature carries the class name itself, so the prefix is dropped to report
    // "SimpleQuote()" and not "SimpleQuote.SimpleQuote()".
    const bool constructor = qualname_prefix && name == qualname_prefix;
    if (constructor) qualname = name;

    // Everything is built in a local first, so a failed assertion leaves `sig` as it was, with
    // `ready` unchanged.
    Signature fresh;
    fresh.qualname = std::move(qualname);
    bool keyword_only = false;
    for (std::string_view p : text_parameters(doc)) {
        if (p.front() == '$') continue;  // $self, $type, $module
        if (p == "*") {
            keyword_only = true;
            continue;
        }
        ORV_ASSERT(p != "/", "positional-only markers are not supported: {}", doc);
        const TextParameter written = split_default(p);
        fresh.names.emplace_back(written.name);
        fresh.has_default.push_back(!written.default_text.empty());
        // For "$self, a, b=None, *, c=0" this ends with names a, b, c and positional 2; "*" takes
        // no slot and only stops the count.
        if (!keyword_only) ++fresh.positional;
    }
    ORV_ASSERT(fresh.names.size() == arity, "binding {} takes {} arguments but its text signature lists {}",
               fresh.qualname, arity, fresh.names.size());
    // A repeated registration is checked and then keeps the first Signature, returning before any
    // key is interned again.
    if (sig.ready) {
        // One C++ function registered twice must carry the same signature.
        ORV_ASSERT(sig.names == fresh.names && sig.has_default == fresh.has_default,
                   "binding {} registered with two signatures", fresh.qualname);
        return;
    }
    // Interned keys let parse_arguments match most keywords by pointer alone.
    for (const std::string& n : fresh.names) {
        PyObject* key = PyUnicode_InternFromString(n.c_str());
        ORV_ASSERT(key != nullptr, "cannot intern parameter name {}", n);
        fresh.keys.push_back(key);  // kept for the life of the process
    }
    fresh.ready = true;
    sig = std::move(fresh);
}

// Needs a filled `sig` and room in `out` for every parameter. The slots receive the pointers from
// `args` without new references, so they are valid only while the caller keeps the arguments
// alive.
bool parse_arguments(const Signature& sig, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
                     PyObject** out) noexcept {
    namespace d = signature_detail;
    const std::size_t n = sig.names.size();
    // Checking the count before copying keeps the writes below inside `out`, because positional
    // never exceeds the number of names.
    if (nargs > sig.positional) {
        d::set_count_error(sig, nargs);
        return false;
    }
    for (Py_ssize_t i = 0; i < nargs; ++i) out[i] = args[i];
    // Null marks a slot as not given, which both the duplicate and the missing checks below depend
    // on.
    for (std::size_t i = static_cast<std::size_t>(nargs); i < n; ++i) out[i] = nullptr;
    if (kwnames) {
        const Py_ssize_t nkw = PyTuple_GET_SIZE(kwnames);
        for (Py_ssize_t k = 0; k < nkw; ++k) {
            PyObject* key = PyTuple_GET_ITEM(kwnames, k);
            // j == n means no match, for the pointer scan and for the text scan after it.
            std::size_t j = 0;
            while (j < n && sig.keys[j] != key) ++j;
            if (j == n) {
                // keyword names are usually interned; fall back to comparing text
                j = 0;
                while (j < n && PyUnicode_Compare(sig.keys[j], key) != 0) ++j;
            }
            if (j == n) {
                PyErr_Format(PyExc_TypeError, "%s() got an unexpected keyword argument '%U'", sig.qualname.c_str(),
                             key);
                return false;
            }
            // Catches a keyword that repeats a positional argument: in f(1, a=2), slot 0 is
            // already filled when "a" arrives.
            if (out[j]) {
                PyErr_Format(PyExc_TypeError, "%s() got multiple values for argument '%s'", sig.qualname.c_str(),
                             sig.names[j].c_str());
                return false;
            }
            // Vectorcall places keyword values right after the positional ones, in kwnames order.
            out[j] = args[nargs + k];
        }
    }
    // Runs after the keywords because they may fill required slots; a slot still null on success
    // belongs to a parameter with a default.
    for (std::size_t i = 0; i < n; ++i) {
        if (!out[i] && !sig.has_default[i]) {
            d::set_missing_error(sig, out);
            return false;
        }
    }
    return true;
}

namespace call_detail {
// Ties the C++ parameter type to the text, since parse_arguments lets a null slot through exactly
// where has_default is set.
void check_default(const Signature& sig, std::size_t i, bool omittable) {
    ORV_ASSERT(sig.has_default[i] == omittable, "binding {}: parameter {} must be Opt<> exactly when it has a default",
               sig.qualname, sig.names[i]);
}
}  // namespace call_detail

PyObject* vectorcall_from_tuple(vectorcallfunc f, PyObject* callable, PyObject* args, PyObject* kwargs) noexcept {
    const Py_ssize_t nargs = PyTuple_GET_SIZE(args);
    const Py_ssize_t nkw = kwargs ? PyDict_GET_SIZE(kwargs) : 0;
    // Without keywords the tuple's own item storage serves as the argument array, so nothing is
    // allocated.
    if (nkw == 0) return f(callable, &PyTuple_GET_ITEM(args, 0), static_cast<std::size_t>(nargs), nullptr);
    // Holds borrowed pointers; the references stay with `args` and `kwargs`.
    std::vector<PyObject*> stack(static_cast<std::size_t>(nargs + nkw));
    for (Py_ssize_t i = 0; i < nargs; ++i) stack[i] = PyTuple_GET_ITEM(args, i);
    PyObject* kwnames = PyTuple_New(nkw);
    if (!kwnames) return nullptr;
    Py_ssize_t pos = 0, k = 0;
    PyObject *key, *value;
    while (PyDict_Next(kwargs, &pos, &key, &value)) {
        // PyDict_Next lends the key but PyTuple_SET_ITEM steals a reference, so one must be added.
        Py_INCREF(key);
        PyTuple_SET_ITEM(kwnames, k, key);
        // For f(1, 2, c=3) the stack becomes 1, 2, 3 with kwnames ("c",), and the count passed on
        // is 2, without the keyword.
        stack[nargs + k] = value;
        ++k;
    }
    PyObject* result = f(callable, stack.data(), static_cast<std::size_t>(nargs), kwnames);
    Py_DECREF(kwnames);
    return result;
}

}  // namespace orvane::py
