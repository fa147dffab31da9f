/*
 * Tracks whether an owner's cached results are valid and decides which upstream notifications
 * travel on to its observers. The updater passes a notification to deferred_update(), which marks
 * the state stale and may return a guard that does the forwarding. Calculations are bracketed by
 * begin and end steps that set the flags. The cell is released before observers are notified,
 * since they may query the same state in response.
 */
#include "core/patterns/lazy_object.hpp"

namespace orvane {

// ---- DeferredUpdate ----------------------------------------------------------------

DeferredUpdate::~DeferredUpdate() {
    if (!cell_) return;
    // Not notified (the caller gave up): still end the update, or the object
    // would absorb every later notification. A cell still borrowed here is a
    // programming fault that a destructor cannot report; leave it as it is.
    if (auto lazy = cell_->try_borrow_mut()) (*lazy)->updating_ = false;
}

void DeferredUpdate::finish() {
    // Moving the pointer out leaves cell_ null, so the destructor and a repeated
    // notify_observers() then do nothing.
    LazyCell cell = std::move(cell_);
    cell->borrow_mut()->updating_ = false;
}

void DeferredUpdate::notify_observers() {
    if (!cell_) return;
    try {
        observable_->notify_observers();
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

// ---- LazyObject ------------------------------------------------------------------------

LazyObject::LazyObject(bool always_forward)
    : observable_(std::make_shared<const Observable>()), always_forward_(always_forward) {}

LazyCell LazyObject::make(bool always_forward) { return make_shared_cell<LazyObject>(always_forward); }

std::optional<DeferredUpdate> LazyObject::deferred_update(const LazyCell& cell) {
    auto lazy = cell->borrow_mut();
    ++lazy->changes_;
    // Absorbed while this object is forwarding a notification.
    if (lazy->updating_) return std::nullopt;
    // Already stale with no failed attempt since: a second change in a row, with no calculation
    // between, is not forwarded unless always_forward_ is set. A failure reopens forwarding for
    // one notification, which clears failed_ again.
    if (!lazy->calculated_ && !lazy->failed_ && !lazy->always_forward_) return std::nullopt;
    lazy->calculated_ = false;
    lazy->failed_ = false;
    // While frozen the stale mark is kept but not announced; unfreeze() notifies later.
    if (lazy->frozen_) return std::nullopt;
    lazy->updating_ = true;
    return DeferredUpdate(cell, lazy->observable_);
}

bool LazyObject::begin_calculation(const LazyCell& cell) {
    if (cell->borrow()->calculated_) return false;
    auto lazy = cell->borrow_mut();
    // A frozen object keeps its old results even when they are stale.
    if (lazy->calculated_ || lazy->frozen_) return false;
    // Set before calculating: queries made by the calculation itself use the
    // current state instead of starting over.
    lazy->calculated_ = true;
    return true;
}

void LazyObject::end_calculation(const LazyCell& cell, bool failed) {
    auto lazy = cell->borrow_mut();
    lazy->failed_ = failed;
    // Success leaves calculated_ untouched, so a notification that cleared it during the
    // calculation still forces another run on the next query.
    if (failed) lazy->calculated_ = false;
}

void LazyObject::freeze(const LazyCell& cell) { cell->borrow_mut()->frozen_ = true; }

void LazyObject::unfreeze(const LazyCell& cell) {
    std::shared_ptr<const Observable> observable;
    {
        auto lazy = cell->borrow_mut();
        if (!lazy->frozen_) return;
        lazy->frozen_ = false;
        observable = lazy->observable_;
    }
    observable->notify_observers();
}

bool LazyObject::begin_recalculation(const LazyCell& cell) {
    auto lazy = cell->borrow_mut();
    const bool was_frozen = lazy->frozen_;
    ++lazy->changes_;
    lazy->calculated_ = false;
    // begin_calculation() refuses a frozen object, so the flag is lifted here and put back by
    // end_recalculation().
    lazy->frozen_ = false;
    lazy->failed_ = false;
    return was_frozen;
}

void LazyObject::end_recalculation(const LazyCell& cell, bool was_frozen) {
    std::shared_ptr<const Observable> observable;
    {
        auto lazy = cell->borrow_mut();
        lazy->frozen_ = was_frozen;
        observable = lazy->observable_;
    }
    observable->notify_observers();
}

void LazyObject::mark_calculated(const LazyCell& cell) {
    auto lazy = cell->borrow_mut();
    lazy->calculated_ = true;
    lazy->failed_ = false;
}

void LazyObject::mark_stale(const LazyCell& cell) {
    auto lazy = cell->borrow_mut();
    lazy->calculated_ = false;
    lazy->failed_ = false;
}

// ---- LazyUpdater ---------------------------------------------------------------------

std::shared_ptr<Cell<LazyUpdater>> LazyUpdater::make(LazyCell lazy, bool defer_reentrant) {
    return make_shared_cell<LazyUpdater>(std::move(lazy), defer_reentrant);
}

void LazyUpdater::update() {
    if (auto deferred = LazyObject::deferred_update(lazy_)) deferred->notify_observers();
}

}  // namespace orvane
