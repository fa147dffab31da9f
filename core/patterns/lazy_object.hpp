// LazyObject: the cache-validity state of an object that calculates on demand
// and recalculates only after something upstream has changed.
//
// The state lives in a shared cell that the owner and its updater (the
// observer the owner registers upstream) both point to. Neither half holds the
// cell across a call into another object, so a calculation may query its own
// owner (a bootstrap helper asking the curve being built). Errors are never
// cached here: a failed calculation runs again on the next query. The count
// of notifications received tells an owner whether anything changed since a
// calculation began (a bootstrapped curve keeps its refusal by it).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "core/patterns/cell.hpp"
#include "core/patterns/observer.hpp"

namespace orvane {

class LazyObject;
using LazyCell = std::shared_ptr<Cell<LazyObject>>;

// A forwarded notification in progress: returned by LazyObject::deferred_update
// with `updating` set. The caller releases its own borrows, then calls
// notify_observers(), which clears `updating` however the notification ends.
class DeferredUpdate {
public:
    DeferredUpdate(LazyCell cell, std::shared_ptr<const Observable> observable) noexcept
        : cell_(std::move(cell)), observable_(std::move(observable)) {}
    DeferredUpdate(DeferredUpdate&& other) noexcept = default;
    DeferredUpdate(const DeferredUpdate&) = delete;
    DeferredUpdate& operator=(const DeferredUpdate&) = delete;
    DeferredUpdate& operator=(DeferredUpdate&&) = delete;
    // Clears `updating` if notify_observers() was never called.
    ~DeferredUpdate();

    // Notifies the lazy object's observers, then clears `updating` (also when
    // a notification throws; the exception then propagates).
    void notify_observers();

private:
    void finish();
    LazyCell cell_;
    std::shared_ptr<const Observable> observable_;
};

class LazyObject {
public:
    // A fresh observable; every flag clear except always_forward.
    explicit LazyObject(bool always_forward);
    [[nodiscard]] static LazyCell make(bool always_forward);

    // The owner's observable: the owner's observers register here.
    [[nodiscard]] const std::shared_ptr<const Observable>& observable() const noexcept { return observable_; }
    [[nodiscard]] bool calculated() const noexcept { return calculated_; }
    [[nodiscard]] bool frozen() const noexcept { return frozen_; }
    [[nodiscard]] bool failed() const noexcept { return failed_; }
    [[nodiscard]] bool always_forward() const noexcept { return always_forward_; }
    [[nodiscard]] bool updating() const noexcept { return updating_; }
    // The notifications received (and forced recalculations begun) so far,
    // absorbed ones included: unchanged means no input has changed since.
    [[nodiscard]] std::uint64_t changes() const noexcept { return changes_; }

    // The update rule, applied when an input notifies: marks the object stale
    // and returns the guard when its observers must be told.
    [[nodiscard]] static std::optional<DeferredUpdate> deferred_update(const LazyCell& cell);

    // The calculation protocol: runs `calculation` unless the cached results
    // are valid (or frozen). `calculated` is set while it runs, so queries from
    // inside it use the current state. If it throws, the object is left failed
    // and not calculated, and the exception propagates.
    template <class F>
    static void calculate(const LazyCell& cell, F&& calculation) {
        // the common case, valid results, without a call
        if (cell->borrow()->calculated_) return;
        if (!begin_calculation(cell)) return;
        try {
            std::forward<F>(calculation)();
        } catch (...) {
            end_calculation(cell, true);
            throw;
        }
        end_calculation(cell, false);
    }

    // Stops recalculation and forwarding; no notification.
    static void freeze(const LazyCell& cell);
    // Clears `frozen` and notifies the observers; nothing when not frozen.
    static void unfreeze(const LazyCell& cell);
    // Forces a calculation, even when frozen (the frozen flag is restored),
    // then notifies the observers, whether the calculation succeeded or not.
    template <class F>
    static void recalculate(const LazyCell& cell, F&& calculation) {
        const bool was_frozen = begin_recalculation(cell);
        try {
            calculate(cell, std::forward<F>(calculation));
        } catch (...) {
            end_recalculation(cell, was_frozen);
            throw;
        }
        end_recalculation(cell, was_frozen);
    }

    // Steps of the protocols above, for owners that need them separately.
    // True when a calculation must run (`calculated` has been set).
    [[nodiscard]] static bool begin_calculation(const LazyCell& cell);
    static void end_calculation(const LazyCell& cell, bool failed);
    // Clears calculated, frozen and failed; returns the old frozen flag.
    [[nodiscard]] static bool begin_recalculation(const LazyCell& cell);
    // Restores frozen and notifies the observers.
    static void end_recalculation(const LazyCell& cell, bool was_frozen);
    // Valid results set without a calculation (an expired instrument's
    // fixed values): sets calculated and clears failed, frozen or not.
    static void mark_calculated(const LazyCell& cell);
    // Clears calculated and failed without notifying anybody.
    static void mark_stale(const LazyCell& cell);

private:
    friend class DeferredUpdate;
    std::shared_ptr<const Observable> observable_;
    bool calculated_ = false;
    bool frozen_ = false;
    bool failed_ = false;
    bool always_forward_;
    bool updating_ = false;
    std::uint64_t changes_ = 0;
};

// The standard updater of a lazy object: applies the update rule and
// forwards the notification. With `defer_reentrant` false a notification
// that finds it busy is dropped instead of queued (instruments: the updating
// flag already stops the cycle, and a late delivery would only invalidate
// fresh results).
class LazyUpdater final : public Observer {
public:
    explicit LazyUpdater(LazyCell lazy, bool defer_reentrant = true) noexcept
        : lazy_(std::move(lazy)), defer_reentrant_(defer_reentrant) {}
    [[nodiscard]] static std::shared_ptr<Cell<LazyUpdater>> make(LazyCell lazy, bool defer_reentrant = true);
    void update() override;
    [[nodiscard]] bool defer_reentrant_update() const override { return defer_reentrant_; }

private:
    LazyCell lazy_;
    bool defer_reentrant_;
};

}  // namespace orvane
