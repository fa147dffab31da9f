// Signatures whose defaults are enumeration members.
//
// A text signature may write a default as "scheme=FdScheme.Douglas". CPython's
// inspect evaluates a text signature's defaults only when they are plain
// values (numbers, strings, None), so from the text alone help() could show
// no signature at all. A callable whose text names a member therefore carries
// a __signature__, built from its text on first use, whose default is the
// member itself (shown "FdScheme.Douglas"):
//   - a class gets a __signature__ attribute seen on that class only (its
//     subclasses and instances read None, so inspect falls back as usual);
//   - a method, static method or module function is replaced by a callable
//     that forwards every call, attribute and binding to the original and
//     adds the __signature__.
// ClassBuilder and make_function do this whenever has_member_default(doc).
#pragma once

#include <Python.h>

namespace orvane::py {

// A new reference to a callable standing for `inner` (a method descriptor
// when `method`, else a function) whose __signature__ follows `doc`'s text
// signature. Throws ErrorAlreadySet on failure.
PyObject* with_member_defaults(PyObject* inner, const char* doc, bool method);

// Gives `type` a __signature__ following `doc` (the class docstring, whose
// text signature is the constructor's). Throws ErrorAlreadySet on failure.
void add_class_signature(PyTypeObject* type, const char* doc);

// Replaces the method `name` in `type`'s dict by with_member_defaults(...);
// a static method stays static. Throws ErrorAlreadySet on failure.
void replace_with_member_defaults(PyTypeObject* type, const char* name, const char* doc, bool is_static);

}  // namespace orvane::py
