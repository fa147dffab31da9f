// Change notification: observables hold their observers weakly; observers
// live in shared cells (Cell<T>), and an observer whose cell is borrowed is
// busy.
//
// A notification that reaches a busy observer is queued in a per-thread queue
// and delivered once the outermost notification on the thread has finished,
// or dropped when the observer's defer_reentrant_update() says so. Nothing is
// recalculated during a notification: observers mark themselves stale and
// pass the news on. Observation graphs must be acyclic.
//
// Single-threaded: objects that take part in notifications stay on the thread
// that created them; the queue is thread_local.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "core/patterns/cell.hpp"

namespace orvane {

class Observer {
public:
    virtual ~Observer() = default;
    // Receives a notification; called with the observer's cell exclusively
    // borrowed. Should only mark state stale and notify onward.
    virtual void update() = 0;
    // Whether a notification that finds this observer busy is queued (true)
    // or dropped (false). Read once, when the observer registers.
    [[nodiscard]] virtual bool defer_reentrant_update() const { return true; }

protected:
    Observer() = default;
    Observer(const Observer&) = default;
    Observer& operator=(const Observer&) = default;
};

namespace observer_detail {
template <class T>
concept ObserverType = std::is_base_of_v<Observer, T>;
}  // namespace observer_detail

class WeakObserverPtr;

// A strong pointer to an observer's cell, whatever the cell's value type.
class ObserverPtr {
public:
    ObserverPtr() noexcept = default;
    template <observer_detail::ObserverType T>
    ObserverPtr(std::shared_ptr<Cell<T>> cell)  // NOLINT: implicit by design
        : flag_(cell, cell ? &cell->flag() : nullptr),
          observer_(cell ? static_cast<Observer*>(&cell->unchecked_value()) : nullptr) {}

    [[nodiscard]] explicit operator bool() const noexcept { return flag_ != nullptr; }
    // The cell's borrow state.
    [[nodiscard]] const BorrowFlag& flag() const noexcept { return *flag_; }
    [[nodiscard]] bool is_busy() const noexcept { return flag_->is_borrowed(); }
    // Identity of the cell.
    [[nodiscard]] const void* address() const noexcept { return flag_.get(); }

    // Delivers update() under an exclusive borrow of the cell. Returns false,
    // without calling anything, when the cell is busy.
    bool try_update() const;
    // defer_reentrant_update() under a shared borrow; true while the cell is
    // exclusively borrowed.
    [[nodiscard]] bool defer_reentrant_update() const;
    // The same for a cell's flag and observer.
    [[nodiscard]] static bool defer_reentrant_update(const BorrowFlag& flag, const Observer& observer);

private:
    friend class WeakObserverPtr;
    ObserverPtr(std::shared_ptr<const BorrowFlag> flag, Observer* observer) noexcept
        : flag_(std::move(flag)), observer_(observer) {}
    std::shared_ptr<const BorrowFlag> flag_;
    Observer* observer_ = nullptr;
};

// A weak pointer to an observer's cell: what observables keep. It keeps the
// allocation, not the observer, alive.
class WeakObserverPtr {
public:
    WeakObserverPtr() noexcept = default;
    WeakObserverPtr(const ObserverPtr& strong) noexcept  // NOLINT: implicit by design
        : flag_(strong.flag_), address_(strong.flag_.get()), observer_(strong.observer_) {}
    template <observer_detail::ObserverType T>
    WeakObserverPtr(const std::shared_ptr<Cell<T>>& cell)  // NOLINT: implicit by design
        : flag_(cell ? std::shared_ptr<const BorrowFlag>(cell, &cell->flag()) : nullptr),
          address_(cell ? &cell->flag() : nullptr),
          observer_(cell ? static_cast<Observer*>(&cell->unchecked_value()) : nullptr) {}
    template <observer_detail::ObserverType T>
    WeakObserverPtr(const std::weak_ptr<Cell<T>>& cell)  // NOLINT: implicit by design
        : WeakObserverPtr(ObserverPtr(cell.lock())) {}

    // The observer, or an empty pointer once it has been dropped.
    [[nodiscard]] ObserverPtr lock() const noexcept;
    [[nodiscard]] bool expired() const noexcept { return flag_.expired(); }
    // Identity of the cell (possibly reused once the cell is gone).
    [[nodiscard]] const void* address() const noexcept { return address_; }
    // Same cell: same address and same allocation (an address alone could be
    // reused by a new cell once a dead one's memory is freed).
    [[nodiscard]] bool same_cell(const WeakObserverPtr& other) const noexcept {
        return address_ == other.address_ && !flag_.owner_before(other.flag_) &&
               !other.flag_.owner_before(flag_);
    }

private:
    std::weak_ptr<const BorrowFlag> flag_;
    const void* address_ = nullptr;
    Observer* observer_ = nullptr;
};

// An ordered list of weakly held observers. Non-copyable: owners keep it
// inline or behind a shared pointer. All operations are const because the
// list sits in its own borrow-tracked cell (registering through a shared
// reference is the normal case).
class Observable {
public:
    Observable() = default;
    Observable(const Observable&) = delete;
    Observable& operator=(const Observable&) = delete;

    // Adds the observer; false when the same cell is already registered (or
    // the pointer is empty or dead), true otherwise. The observer's
    // defer_reentrant_update() is read here, once. Prunes dead registrations.
    bool register_observer(const WeakObserverPtr& observer) const;
    // The same for an observer the caller holds: its cell needs no locking.
    template <observer_detail::ObserverType T>
    bool register_observer(const std::shared_ptr<Cell<T>>& cell) const {
        if (!cell) return false;
        const bool defer = ObserverPtr::defer_reentrant_update(cell->flag(), cell->unchecked_value());
        return add(WeakObserverPtr(cell), defer);
    }
    // Removes the observer's registration; true when there was one. Prunes
    // dead registrations in the same pass.
    bool unregister_observer(const WeakObserverPtr& observer) const;
    // Delivers one update() to every live observer, in registration order.
    // Busy observers are queued or skipped (see the file comment); queued
    // updates are delivered when the outermost notification on the thread
    // ends. If an update throws, the others are still delivered and the first
    // exception is rethrown at the end.
    void notify_observers() const;

    // Live and dead registrations currently held (diagnostics and tests).
    [[nodiscard]] std::size_t registration_count() const;

private:
    struct Registration {
        WeakObserverPtr observer;
        bool defer;
    };
    // The registrations in order, with what keeps registering cheap on long
    // lists (a shared Settings or index is observed by every live coupon):
    // an open-addressing table from cell address to list position, kept once
    // the list is long, and the length at which registering prunes dead
    // entries, so that pruning costs O(1) per registration on average.
    // The registrations in order. Most observables (a coupon's, a pricer's)
    // only ever have one observer: the first is kept inline, without an
    // allocation, and moves to the heap with the second.
    class RegistrationList {
    public:
        [[nodiscard]] std::size_t size() const noexcept {
            return spilled_ ? many_.size() : static_cast<std::size_t>(one_.has_value());
        }
        [[nodiscard]] const Registration& operator[](std::size_t k) const noexcept {
            return spilled_ ? many_[k] : *one_;
        }
        [[nodiscard]] const Registration* begin() const noexcept {
            return spilled_ ? many_.data() : (one_ ? &*one_ : nullptr);
        }
        [[nodiscard]] const Registration* end() const noexcept { return begin() + size(); }
        void push_back(Registration r) {
            if (!spilled_) {
                if (!one_) {
                    one_.emplace(std::move(r));
                    return;
                }
                many_.reserve(2);
                many_.push_back(std::move(*one_));
                one_.reset();
                spilled_ = true;
            }
            many_.push_back(std::move(r));
        }
        // Removes, in order, the registrations `drop` selects.
        template <class Pred>
        void erase_if(Pred drop) {
            if (spilled_)
                std::erase_if(many_, drop);
            else if (one_ && drop(std::as_const(*one_)))
                one_.reset();
        }

    private:
        std::optional<Registration> one_;
        std::vector<Registration> many_;
        bool spilled_ = false;
    };
    struct Registrations {
        RegistrationList list;
        // Slots of (address, position); an empty slot has a null address.
        std::vector<std::pair<const void*, std::size_t>> index;
        std::size_t prune_at = 0;
    };
    // Appends a live observer unless its cell is registered already.
    bool add(WeakObserverPtr observer, bool defer) const;
    static void prune(Registrations& regs);
    // notify_observers once there is someone to tell or something to drain.
    void notify_listed() const;
    static void rebuild_index(Registrations& regs);
    // The position of a registration for the cell at `address`, or the list
    // size when there is none.
    [[nodiscard]] static std::size_t find(const Registrations& regs, const WeakObserverPtr& observer);
    static void index_insert(Registrations& regs, const void* address, std::size_t position);
    mutable Cell<Registrations> list_{Registrations{}};
};

// The interface of objects that others observe.
class AsObservable {
public:
    virtual ~AsObservable() = default;
    [[nodiscard]] virtual const Observable& observable() const = 0;

protected:
    AsObservable() = default;
    AsObservable(const AsObservable&) = default;
    AsObservable& operator=(const AsObservable&) = default;
};

// The ready-made glue observer: on update it runs a reset action, then
// notifies an observable's observers or updates one observer directly.
class ResetThenNotify final : public Observer {
public:
    using Reset = std::function<void()>;
    // The observable to notify (held strongly, or a sibling in the same
    // allocation, see forwarder()), or the observer to update.
    using Target = std::variant<std::shared_ptr<const Observable>, ObserverPtr, const Observable*>;
    using CellPtr = std::shared_ptr<Cell<ResetThenNotify>>;

    // No reset; re-broadcasts to `observable`'s observers.
    [[nodiscard]] static CellPtr forwarding(std::shared_ptr<const Observable> observable);
    // Runs `reset`, then notifies `observable`'s observers.
    [[nodiscard]] static CellPtr broadcasting(std::shared_ptr<const Observable> observable, Reset reset);
    // Runs `reset`, then updates `target` (held strongly); a busy target is
    // queued whatever its own deferral answer.
    [[nodiscard]] static CellPtr delivering(ObserverPtr target, Reset reset);
    // A fresh observable and a forwarding observer aimed at it, in one
    // allocation: each keeps the other alive.
    [[nodiscard]] static std::pair<std::shared_ptr<const Observable>, CellPtr> forwarder();

    void update() override;

    ResetThenNotify(Reset reset, Target target) : reset_(std::move(reset)), target_(std::move(target)) {}

private:
    Reset reset_;
    Target target_;
};

// Per-thread notification state, for tests and diagnostics.
namespace observer_detail {
// Observers queued on this thread and not yet delivered.
[[nodiscard]] std::size_t pending_count() noexcept;
// notify_observers() calls in progress on this thread.
[[nodiscard]] std::size_t notification_depth() noexcept;
}  // namespace observer_detail

}  // namespace orvane
