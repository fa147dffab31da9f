// Cyclic garbage collection of bound objects.
//
// Every bound class is a GC type (ClassBuilder installs tp_traverse and
// tp_clear). The Python objects a bound object keeps are of two kinds:
//
//   - Held objects: callables a core component calls back (a global
//     bootstrap's penalties and dates). They are kept by a HeldObjects block
//     that the component shares with exactly one bound object, the one that
//     received them (its value has a `HeldObjectsOwner held` member). That
//     object visits them; its tp_clear or its destruction releases them, after
//     which the component reads null and reports an error, never a dangling
//     object.
//   - Retained objects: when a call's inputs (self and bound arguments) hold
//     Python objects, directly or through what they retain, every bound object
//     the call creates (a constructed instance, a result handed back) retains
//     those inputs, and a method's object retains its bound arguments (a later
//     call of the same method replaces them: setters store, they do not pile
//     up). So each Python object that shares a core part with the owner of
//     held objects keeps that owner alive through references the collector
//     sees, and a cycle through a callback (a closure, a bound method, a
//     callable that stores the curve, an index or swap built on it) is found
//     and freed.
//
// Objects that keep nothing are untracked. Classes whose instances can never
// keep anything (plain values, ClassBuilder::without_gc) are not GC types at
// all: they retain nothing, and creating one costs the collector nothing.
#pragma once

#include <Python.h>

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <span>
#include <vector>

#include "py/toolkit/object.hpp"

namespace orvane::py {

// Python objects a bound object retains, each under the key of the method
// that stored it (null: stored at creation, never replaced).
struct Retained {
    struct Entry {
        const void* key;
        PyObject* object;  // strong
    };
    std::vector<Entry> entries;
};

// Python objects a core component calls, owned by one bound object.
class HeldObjects {
public:
    // Takes new references to `objects` (null entries stay null).
    explicit HeldObjects(std::initializer_list<PyObject*> objects);
    HeldObjects(const HeldObjects&) = delete;
    HeldObjects& operator=(const HeldObjects&) = delete;
    // Releases what is still held, under the interpreter lock.
    ~HeldObjects();

    // Borrowed; null when absent or released.
    [[nodiscard]] PyObject* get(std::size_t i) const noexcept { return objects_[i]; }
    // Whether the owner has released them (get() is then null).
    [[nodiscard]] bool released() const noexcept { return released_; }

    int traverse(visitproc visit, void* arg) const;
    // Drops the references; the interpreter lock is held.
    void release() noexcept;

private:
    std::vector<PyObject*> objects_;
    bool released_ = false;
};

// The owner's share of a HeldObjects block: move-only (one owner), and its
// destruction releases the objects.
class HeldObjectsOwner {
public:
    HeldObjectsOwner() noexcept = default;
    explicit HeldObjectsOwner(std::shared_ptr<HeldObjects> held) noexcept : held_(std::move(held)) {}
    HeldObjectsOwner(HeldObjectsOwner&&) noexcept = default;
    HeldObjectsOwner& operator=(HeldObjectsOwner&& o) noexcept;
    HeldObjectsOwner(const HeldObjectsOwner&) = delete;
    HeldObjectsOwner& operator=(const HeldObjectsOwner&) = delete;
    ~HeldObjectsOwner() { clear(); }

    explicit operator bool() const noexcept { return held_ != nullptr; }
    int traverse(visitproc visit, void* arg) const { return held_ ? held_->traverse(visit, arg) : 0; }
    void clear() noexcept {
        if (held_) held_->release();
    }

private:
    std::shared_ptr<HeldObjects> held_;
};

template <class T>
concept HoldsObjects = requires(T& t) {
    { t.held } -> std::same_as<HeldObjectsOwner&>;
};

// ---- the inputs of the call in progress --------------------------------------------

namespace cycles_detail {
struct InputStack {
    std::vector<PyObject*> inputs;  // strong: an input may outlive its argument's conversion
    std::size_t frame = 0;          // where the innermost call's inputs start
    std::size_t open = 0;           // frames open on this thread
    void drop_to(std::size_t mark) noexcept;
};
InputStack& input_stack() noexcept;
}  // namespace cycles_detail

// Records `obj` (a bound object that keeps Python objects) as an input of the
// call in progress; nothing outside any call.
void note_holding_input(PyObject* obj);

// RAII: the inputs noted from here on belong to this call (every trampoline
// opens one).
class InputFrame {
public:
    InputFrame() noexcept
        : stack_(cycles_detail::input_stack()), mark_(stack_.inputs.size()), saved_(stack_.frame) {
        stack_.frame = mark_;
        ++stack_.open;
    }
    ~InputFrame() {
        --stack_.open;
        if (stack_.inputs.size() != mark_) [[unlikely]]
            stack_.drop_to(mark_);
        stack_.frame = saved_;
    }
    InputFrame(const InputFrame&) = delete;
    InputFrame& operator=(const InputFrame&) = delete;

    [[nodiscard]] bool empty() const noexcept { return stack_.inputs.size() == mark_; }
    [[nodiscard]] std::span<PyObject* const> inputs() const noexcept {
        return {stack_.inputs.data() + mark_, stack_.inputs.size() - mark_};
    }

private:
    cycles_detail::InputStack& stack_;
    std::size_t mark_;
    std::size_t saved_;
};

// A new instance `obj` (state `state`, whose value holds objects when
// `holds`): retains the current call's inputs; tracked by the collector only
// when it keeps anything or is of a Python subclass (which has a __dict__).
void adopt_new_instance(PyObject* obj, ObjectState& state, bool holds, bool exact_type);

// After a method call: `self` retains the call's inputs other than itself
// under `key`, replacing what an earlier call with that key stored. Sets
// MemoryError and returns false on failure.
[[nodiscard]] bool retain_method_inputs(PyObject* self, ObjectState& state, const void* key,
                                        std::span<PyObject* const> inputs) noexcept;

int traverse_retained(const Retained* retained, visitproc visit, void* arg);
void clear_retained(Retained* retained) noexcept;

}  // namespace orvane::py
