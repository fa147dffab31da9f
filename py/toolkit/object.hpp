// Per-object binding state: thread affinity and the borrow flag.
//
// Every bound class stores its C++ value inside a Holder<T>, the type that
// nanobind actually binds. The holder records the creating thread; a call
// from another thread is refused with the fault exception, and a release on
// another thread is reported as unraisable and leaks the value instead of
// running its destructor there (core objects are not thread-safe).
#pragma once

#include <Python.h>
#include <pythread.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>  // std::in_place

namespace orvane::py {

enum class Borrow { Shared, Exclusive };

struct Retained;
// Drops the references of `retained` and frees it (cycles.cpp).
void release_retained(Retained*& retained) noexcept;

// A bound class declares
//   static constexpr const char* python_module = "orvane.time";
//   static constexpr const char* python_name = "Date";
// and optionally `static constexpr bool unsendable = false;` for frozen value
// records that any thread may use (they are still never shared mutably).
template <class T, class = void>
struct unsendable_trait : std::true_type {};
template <class T>
struct unsendable_trait<T, std::void_t<decltype(T::unsendable)>> : std::bool_constant<T::unsendable> {};
template <class T>
inline constexpr bool is_unsendable = unsendable_trait<T>::value;

// A token unique to the calling thread for the life of the process. Thread
// idents are reused once a thread exits, so an object created on a finished
// thread could otherwise pass the check on a new one.
inline std::uint64_t current_thread_token() noexcept {
    static std::atomic<std::uint64_t> next{1};
    thread_local const std::uint64_t token = next.fetch_add(1, std::memory_order_relaxed);
    return token;
}

class ObjectState {
public:
    ObjectState() noexcept : owner_(current_thread_token()) {}
    // A copy is a new object: it belongs to the copying thread, unborrowed.
    ObjectState(const ObjectState&) noexcept : ObjectState() {}
    ObjectState& operator=(const ObjectState&) noexcept { return *this; }

    bool on_owner_thread() const noexcept { return owner_ == current_thread_token(); }

    // > 0: that many shared uses; -1: one exclusive use.
    std::intptr_t borrow = 0;
    // The Python objects this object retains (cycles.hpp); null when it keeps
    // none, which is what nearly every object does.
    Retained* retained = nullptr;

private:
    std::uint64_t owner_;
};

// Sets RuntimeError("Already mutably borrowed") / ("Already borrowed").
void set_borrow_error(Borrow kind) noexcept;
// Sets the fault exception "{module}.{name} is unsendable, but sent to
// another thread".
void set_thread_error(const char* module, const char* name) noexcept;
// Reports "{module}.{name} is unsendable, but is being dropped on another
// thread" through sys.unraisablehook, keeping any pending exception.
void report_foreign_drop(const char* module, const char* name) noexcept;

// The instance storage of a bound class. The value always starts at
// HOLDER_VALUE_OFFSET, so an instance of a bound subclass (whose value
// derives from its base's value, at offset 0) is also a valid Holder of its
// base: the base's methods and argument conversions reach the base part,
// and the object keeps one thread owner and one borrow flag whichever class
// view is used.
inline constexpr std::size_t HOLDER_VALUE_OFFSET = sizeof(ObjectState);

template <class T>
struct Holder {
    static_assert(alignof(T) <= alignof(ObjectState) || sizeof(ObjectState) % alignof(T) == 0,
                  "a bound value must start right after the object state");
    ObjectState state;
    union {
        T value;
    };

    template <class... A>
    explicit Holder(std::in_place_t, A&&... args) : value(std::forward<A>(args)...) {}
    Holder(const Holder&) = delete;
    Holder(Holder&&) = delete;
    Holder& operator=(const Holder&) = delete;
    ~Holder() {
        if (!is_unsendable<T> || state.on_owner_thread()) {
            value.~T();
            release_retained(state.retained);
        } else {
            // the value is leaked, and with it what it retains
            report_foreign_drop(T::python_module, T::python_name);
        }
    }
};

// RAII borrow of one object's flag; empty (false) when the borrow was refused,
// with the RuntimeError set.
template <Borrow K>
class BorrowGuard {
public:
    BorrowGuard() noexcept = default;
    explicit BorrowGuard(ObjectState& s) noexcept {
        if constexpr (K == Borrow::Shared) {
            if (s.borrow < 0) {
                set_borrow_error(K);
                return;
            }
            ++s.borrow;
        } else {
            if (s.borrow != 0) {
                set_borrow_error(K);
                return;
            }
            s.borrow = -1;
        }
        state_ = &s;
    }
    BorrowGuard(BorrowGuard&& o) noexcept : state_(std::exchange(o.state_, nullptr)) {}
    BorrowGuard& operator=(BorrowGuard&&) = delete;
    ~BorrowGuard() {
        if (!state_) return;
        if constexpr (K == Borrow::Shared)
            --state_->borrow;
        else
            state_->borrow = 0;
    }
    explicit operator bool() const noexcept { return state_ != nullptr; }

private:
    ObjectState* state_ = nullptr;
};

}  // namespace orvane::py
