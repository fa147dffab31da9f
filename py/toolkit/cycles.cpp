/*
 * Keeps the Python references of bound objects visible to the cyclic garbage collector, so that
 * cycles through callbacks or call inputs can be found. A thread-local stack collects the inputs
 * noted while a call's frame is open; adopt_new_instance copies them into a new object's Retained
 * block, and retain_method_inputs stores a method's inputs under its key. The traverse functions
 * report these references and the clear functions drop them. Dropping one can run a Python
 * finalizer, so containers are put in order first.
 */
#include "py/toolkit/cycles.hpp"

#include <algorithm>
#include <new>
#include <utility>

#include "py/toolkit/errors.hpp"

namespace orvane::py {

HeldObjects::HeldObjects(std::initializer_list<PyObject*> objects) : objects_(objects) {
    for (PyObject* o : objects_) Py_XINCREF(o);
}

HeldObjects::~HeldObjects() {
    if (released_ || !Py_IsInitialized()) return;  // the interpreter is gone: nothing to release
    // The last share may go on a thread that does not hold the interpreter lock, which dropping
    // references needs.
    const PyGILState_STATE gil = PyGILState_Ensure();
    release();
    PyGILState_Release(gil);
}

int HeldObjects::traverse(visitproc visit, void* arg) const {
    for (PyObject* o : objects_) Py_VISIT(o);
    return 0;
}

void HeldObjects::release() noexcept {
    released_ = true;
    // null first: a finalizer run by a release may look at the block
    for (PyObject*& o : objects_) Py_CLEAR(o);
}

HeldObjectsOwner& HeldObjectsOwner::operator=(HeldObjectsOwner&& o) noexcept {
    if (this != &o) {
        // Dropping the share alone would leave the objects held through the component's own share,
        // so they are released first. The self check keeps a self-move from releasing them.
        clear();
        held_ = std::move(o.held_);
    }
    return *this;
}

namespace cycles_detail {
InputStack& input_stack() noexcept {
    thread_local InputStack stack;
    return stack;
}
}  // namespace cycles_detail

void cycles_detail::InputStack::drop_to(std::size_t mark) noexcept {
    // one at a time: a finalizer run by a release may open frames of its own
    while (inputs.size() > mark) {
        PyObject* o = inputs.back();
        // Popped before the release, so frames opened by a finalizer start from a stack without
        // this object.
        inputs.pop_back();
        Py_DECREF(o);
    }
}

void note_holding_input(PyObject* obj) {
    cycles_detail::InputStack& stack = cycles_detail::input_stack();
    // With no frame open, nothing would drop the reference again.
    if (stack.open == 0) return;
    // Pushed before the count is raised: if push_back throws, no reference is leaked.
    stack.inputs.push_back(obj);
    Py_INCREF(obj);
}

namespace {

void track(PyObject* obj) noexcept {
    if (!PyObject_GC_IsTracked(obj)) PyObject_GC_Track(obj);
}

}  // namespace

void adopt_new_instance(PyObject* obj, ObjectState& state, bool holds, bool exact_type) {
    const cycles_detail::InputStack& stack = cycles_detail::input_stack();
    // Inputs of the innermost frame: with frame 2 and 5 entries, n is 3. The min keeps the
    // unsigned subtraction from wrapping.
    const std::size_t n = stack.inputs.size() - std::min(stack.frame, stack.inputs.size());
    if (n > 0 || holds) {
        auto retained = std::make_unique<Retained>();
        retained->entries.reserve(n);
        for (std::size_t i = stack.frame; i < stack.inputs.size(); ++i) {
            PyObject* input = stack.inputs[i];
            if (input == obj) continue;
            const bool seen = std::any_of(retained->entries.begin(), retained->entries.end(),
                                          [&](const Retained::Entry& e) { return e.object == input; });
            if (!seen) retained->entries.push_back({nullptr, Py_NewRef(input)});
        }
        state.retained = retained.release();
        track(obj);
    } else if (exact_type && PyObject_GC_IsTracked(obj)) {
        PyObject_GC_UnTrack(obj);
    }
}

bool retain_method_inputs(PyObject* self, ObjectState& state, const void* key,
                          std::span<PyObject* const> inputs) noexcept {
    try {
        if (!state.retained) {
            if (std::all_of(inputs.begin(), inputs.end(), [&](PyObject* o) { return o == self; })) return true;
            state.retained = new Retained();
        }
        std::vector<Retained::Entry>& entries = state.retained->entries;
        std::vector<PyObject*> dropped;
        // With entries {null: A}, {k: B} and a call under k with inputs self, C, C, B moves to
        // dropped and the list ends as {null: A}, {k: C}.
        for (auto it = entries.begin(); it != entries.end();) {
            if (it->key == key) {
                dropped.push_back(it->object);
                it = entries.erase(it);
            } else {
                ++it;
            }
        }
        for (PyObject* input : inputs) {
            if (input == self) continue;
            const bool seen = std::any_of(entries.begin(), entries.end(), [&](const Retained::Entry& e) {
                return e.key == key && e.object == input;
            });
            if (!seen) entries.push_back({key, Py_NewRef(input)});
        }
        track(self);
        // released last: a finalizer they run sees a consistent object
        for (PyObject* o : dropped) Py_DECREF(o);
        return true;
    } catch (const std::bad_alloc&) {
        set_error_from_current_exception();
        return false;
    }
}

int traverse_retained(const Retained* retained, visitproc visit, void* arg) {
    if (!retained) return 0;
    // An object stored under two keys is visited twice, once per strong reference, as the
    // collector's counting requires.
    for (const Retained::Entry& e : retained->entries) Py_VISIT(e.object);
    return 0;
}

void clear_retained(Retained* retained) noexcept {
    if (!retained) return;
    // Moved out first, so a finalizer finds an empty list, not one with entries already released.
    std::vector<Retained::Entry> entries = std::move(retained->entries);
    retained->entries.clear();
    for (const Retained::Entry& e : entries) Py_DECREF(e.object);
}

void release_retained(Retained*& retained) noexcept {
    if (!retained) return;
    clear_retained(retained);
    delete std::exchange(retained, nullptr);
}

}  // namespace orvane::py
