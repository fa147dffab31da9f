#include "core/patterns/observer.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <exception>
#include <new>
#include <span>

#include "core/patterns/pool_allocator.hpp"

namespace orvane {

namespace observer_detail {

// The thread's notification state: observers that still owe an update, the
// number of notify_observers() calls in progress and whether the outermost
// one is draining the queue.
struct ThreadState {
    std::vector<WeakObserverPtr> pending;
    std::size_t depth = 0;
    bool draining = false;
};

// Every notification reads the state. In a loaded module a thread_local
// object costs a runtime call per access; a pointer in the static TLS block
// costs one load, and is set on the thread's first notification.
[[gnu::tls_model("initial-exec")]] thread_local ThreadState* current_state = nullptr;

[[gnu::noinline]] ThreadState& first_thread_state() noexcept {
    thread_local ThreadState state;
    current_state = &state;
    return state;
}

ThreadState& thread_state() noexcept {
    if (ThreadState* state = current_state) return *state;
    return first_thread_state();
}

// Appends unless the list already holds the same cell.
void enqueue_once(std::vector<WeakObserverPtr>& list, const WeakObserverPtr& observer) {
    for (const auto& queued : list)
        if (queued.same_cell(observer)) return;
    list.push_back(observer);
}

void keep_first(std::exception_ptr& first, std::exception_ptr error) noexcept {
    if (!first) first = std::move(error);
}

struct DepthGuard {
    explicit DepthGuard(ThreadState& s) noexcept : state(s) { ++state.depth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
    ~DepthGuard() { --state.depth; }
    ThreadState& state;
};

// Restores the queue if a drain is left by an exception (only an allocation
// failure can do that: the updates' own exceptions are caught): the entries
// not yet handled and the still-busy ones go back to the queue.
struct DrainGuard {
    DrainGuard(ThreadState& s, std::vector<WeakObserverPtr>& b, std::vector<WeakObserverPtr>& busy) noexcept
        : state(s), batch(b), still_busy(busy) {
        state.draining = true;
    }
    DrainGuard(const DrainGuard&) = delete;
    DrainGuard& operator=(const DrainGuard&) = delete;
    ~DrainGuard() {
        if (!done) {
            try {
                for (std::size_t i = next; i < batch.size(); ++i) enqueue_once(state.pending, batch[i]);
                for (const auto& o : still_busy) enqueue_once(state.pending, o);
            } catch (...) {
                // Out of memory while recovering: the entries are lost, but
                // the thread state stays consistent.
            }
        }
        state.draining = false;
    }
    ThreadState& state;
    std::vector<WeakObserverPtr>& batch;
    std::vector<WeakObserverPtr>& still_busy;
    std::size_t next = 0;
    bool done = false;
};

// Delivers the queued updates until a pass finds the queue empty; observers
// still busy throughout stay queued for the next outermost notification.
void drain(ThreadState& state, std::exception_ptr& first_error) {
    std::vector<WeakObserverPtr> batch;
    std::vector<WeakObserverPtr> still_busy;
    DrainGuard guard(state, batch, still_busy);
    for (;;) {
        batch.clear();
        guard.next = 0;
        batch.swap(state.pending);
        if (batch.empty()) {
            state.pending.insert(state.pending.end(), still_busy.begin(), still_busy.end());
            guard.done = true;
            return;
        }
        for (; guard.next < batch.size(); ++guard.next) {
            const ObserverPtr observer = batch[guard.next].lock();
            if (!observer) continue;
            if (observer.is_busy()) {
                enqueue_once(still_busy, batch[guard.next]);
                continue;
            }
            try {
                observer.try_update();
            } catch (...) {
                keep_first(first_error, std::current_exception());
            }
        }
    }
}

std::size_t pending_count() noexcept { return thread_state().pending.size(); }
std::size_t notification_depth() noexcept { return thread_state().depth; }

}  // namespace observer_detail

// ---- observer pointers -------------------------------------------------------

bool ObserverPtr::try_update() const {
    if (!flag_->try_acquire_exclusive()) return false;
    struct Release {
        const BorrowFlag* flag;
        ~Release() { flag->release_exclusive(); }
    } release{flag_.get()};
    observer_->update();
    return true;
}

bool ObserverPtr::defer_reentrant_update() const { return defer_reentrant_update(*flag_, *observer_); }

bool ObserverPtr::defer_reentrant_update(const BorrowFlag& flag, const Observer& observer) {
    if (!flag.try_acquire_shared()) return true;
    struct Release {
        const BorrowFlag* flag;
        ~Release() { flag->release_shared(); }
    } release{&flag};
    return observer.defer_reentrant_update();
}

ObserverPtr WeakObserverPtr::lock() const noexcept {
    auto flag = flag_.lock();
    if (!flag) return ObserverPtr();
    return ObserverPtr(std::move(flag), observer_);
}

// ---- Observable ------------------------------------------------------------------

namespace observer_detail {

// Lists up to this length are searched by a linear scan.
constexpr std::size_t SHORT_LIST = 16;
// Registering prunes once the list has doubled since the last pruning, but
// never below this length.
constexpr std::size_t MIN_PRUNE_LENGTH = 32;

std::size_t address_hash(const void* address) noexcept {
    auto h = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(address) >> 4);
    h *= 0x9E3779B97F4A7C15ULL;
    return static_cast<std::size_t>(h ^ (h >> 29));
}

}  // namespace observer_detail

void Observable::index_insert(Registrations& regs, const void* address, std::size_t position) {
    const std::size_t mask = regs.index.size() - 1;
    std::size_t slot = observer_detail::address_hash(address) & mask;
    while (regs.index[slot].first != nullptr) slot = (slot + 1) & mask;
    regs.index[slot] = {address, position};
}

void Observable::rebuild_index(Registrations& regs) {
    // An empty table means a linear search, which is always right: a table
    // that cannot be allocated is simply left out.
    const std::size_t n = regs.list.size();
    if (n < observer_detail::SHORT_LIST) {
        regs.index.clear();
        return;
    }
    std::size_t capacity = 64;
    while (capacity < 4 * n) capacity *= 2;
    // A table of about the right size is reused: pruning a list that keeps
    // its length then costs no allocation.
    if (regs.index.size() >= capacity && regs.index.size() <= 4 * capacity) {
        std::fill(regs.index.begin(), regs.index.end(), std::pair<const void*, std::size_t>{nullptr, 0});
    } else {
        regs.index.clear();
        try {
            std::vector<std::pair<const void*, std::size_t>> table(capacity, {nullptr, 0});
            regs.index.swap(table);
        } catch (const std::bad_alloc&) {
            return;
        }
    }
    for (std::size_t k = 0; k < regs.list.size(); ++k) index_insert(regs, regs.list[k].observer.address(), k);
}

std::size_t Observable::find(const Registrations& regs, const WeakObserverPtr& observer) {
    const std::size_t n = regs.list.size();
    if (regs.index.empty()) {
        for (std::size_t k = 0; k < n; ++k)
            if (regs.list[k].observer.same_cell(observer)) return k;
        return n;
    }
    // A dead cell's address may have been reused by a live one: every slot
    // of that address is checked for the same cell.
    const std::size_t mask = regs.index.size() - 1;
    for (std::size_t slot = observer_detail::address_hash(observer.address()) & mask;
         regs.index[slot].first != nullptr; slot = (slot + 1) & mask) {
        if (regs.index[slot].first != observer.address()) continue;
        const std::size_t k = regs.index[slot].second;
        if (regs.list[k].observer.same_cell(observer)) return k;
    }
    return n;
}

void Observable::prune(Registrations& regs) {
    const std::size_t before = regs.list.size();
    regs.list.erase_if([](const Registration& r) { return r.observer.expired(); });
    regs.prune_at = std::max(observer_detail::MIN_PRUNE_LENGTH, 2 * regs.list.size());
    if (regs.list.size() != before) rebuild_index(regs);
}

bool Observable::register_observer(const WeakObserverPtr& observer) const {
    const ObserverPtr strong = observer.lock();
    if (!strong) return false;
    // Asked before the list is taken: no observer code runs while it is held.
    return add(observer, strong.defer_reentrant_update());
}

bool Observable::add(WeakObserverPtr observer, bool defer) const {
    auto regs = list_.borrow_mut();
    // Dead entries are left until the list has doubled since the last
    // pruning: they are never matched (a dead cell is not the same cell as a
    // live one) and never notified, and pruning each time would make a long
    // run of registrations quadratic.
    if (regs->list.size() >= regs->prune_at) prune(*regs);
    if (find(*regs, observer) != regs->list.size()) return false;
    const void* const address = observer.address();
    regs->list.push_back(Registration{std::move(observer), defer});
    const std::size_t n = regs->list.size();
    if (regs->index.empty() ? n >= observer_detail::SHORT_LIST : 2 * n > regs->index.size())
        rebuild_index(*regs);
    else if (!regs->index.empty())
        index_insert(*regs, address, n - 1);
    return true;
}

bool Observable::unregister_observer(const WeakObserverPtr& observer) const {
    auto regs = list_.borrow_mut();
    bool found = false;
    regs->list.erase_if([&](const Registration& r) {
        if (r.observer.expired()) return true;
        if (r.observer.same_cell(observer)) {
            found = true;
            return true;
        }
        return false;
    });
    regs->prune_at = std::max(observer_detail::MIN_PRUNE_LENGTH, 2 * regs->list.size());
    rebuild_index(*regs);
    return found;
}

void Observable::notify_observers() const {
    // Most coupons and instruments notify before anyone observes them.
    bool nobody;
    {
        auto regs = list_.borrow_mut();
        nobody = regs->list.size() == 0;
    }
    if (nobody && observer_detail::thread_state().pending.empty()) return;
    notify_listed();
}

void Observable::notify_listed() const {
    // The snapshot keeps every observer alive until it has been handled, and
    // the list is released before any observer runs. A short list (the usual
    // one: a coupon's instrument, a quote's helper) is copied to the stack.
    constexpr std::size_t near_size = 4;
    std::array<std::pair<ObserverPtr, bool>, near_size> near;
    std::vector<std::pair<ObserverPtr, bool>> far;
    std::size_t count = 0;
    {
        auto regs = list_.borrow_mut();
        prune(*regs);
        const bool spill = regs->list.size() > near_size;
        if (spill) far.reserve(regs->list.size());
        for (const auto& r : regs->list) {
            auto strong = r.observer.lock();
            if (!strong) continue;
            if (spill)
                far.emplace_back(std::move(strong), r.defer);
            else
                near[count] = {std::move(strong), r.defer};
            ++count;
        }
    }
    const std::span<std::pair<ObserverPtr, bool>> snapshot =
        far.empty() ? std::span(near.data(), count) : std::span(far);

    auto& state = observer_detail::thread_state();
    // nobody to tell and nothing deferred to drain
    if (snapshot.empty() && state.pending.empty()) return;
    std::exception_ptr first_error;
    {
        observer_detail::DepthGuard depth(state);
        for (auto& [observer, defer] : snapshot) {
            if (!observer.is_busy()) {
                try {
                    observer.try_update();
                } catch (...) {
                    observer_detail::keep_first(first_error, std::current_exception());
                }
            } else if (defer) {
                observer_detail::enqueue_once(state.pending, observer);
            }
            observer = ObserverPtr();
        }
    }
    if (state.depth == 0 && !state.draining) observer_detail::drain(state, first_error);
    if (first_error) std::rethrow_exception(first_error);
}

std::size_t Observable::registration_count() const { return list_.borrow()->list.size(); }

// ---- ResetThenNotify ----------------------------------------------------------------

ResetThenNotify::CellPtr ResetThenNotify::forwarding(std::shared_ptr<const Observable> observable) {
    return make_shared_cell<ResetThenNotify>(Reset(), Target(std::move(observable)));
}

ResetThenNotify::CellPtr ResetThenNotify::broadcasting(std::shared_ptr<const Observable> observable,
                                                        Reset reset) {
    return make_shared_cell<ResetThenNotify>(std::move(reset), Target(std::move(observable)));
}

ResetThenNotify::CellPtr ResetThenNotify::delivering(ObserverPtr target, Reset reset) {
    return make_shared_cell<ResetThenNotify>(std::move(reset), Target(std::move(target)));
}

namespace observer_detail {

// An observable and the observer that re-broadcasts to it. Every coupon,
// pricer and handle link owns such a pair: one block halves their
// allocations, and the forwarder's pointer to its sibling needs no count.
struct ForwarderBlock {
    Observable observable;
    Cell<ResetThenNotify> cell;
    ForwarderBlock() : cell(std::in_place, ResetThenNotify::Reset(), ResetThenNotify::Target(&observable)) {}
};

}  // namespace observer_detail

std::pair<std::shared_ptr<const Observable>, ResetThenNotify::CellPtr> ResetThenNotify::forwarder() {
    auto block = make_pooled<observer_detail::ForwarderBlock>();
    Cell<ResetThenNotify>* const forwarding_cell = &block->cell;
    std::shared_ptr<const Observable> observable(block, &block->observable);
    CellPtr cell(std::move(block), forwarding_cell);
    return {std::move(observable), std::move(cell)};
}

void ResetThenNotify::update() {
    // A failing reset still lets the notification through, so that nothing
    // downstream keeps results computed from the old state.
    std::exception_ptr reset_error;
    if (reset_) {
        try {
            reset_();
        } catch (...) {
            reset_error = std::current_exception();
        }
    }
    if (const auto* observable = std::get_if<std::shared_ptr<const Observable>>(&target_)) {
        if (*observable) (*observable)->notify_observers();
    } else if (const auto* sibling = std::get_if<const Observable*>(&target_)) {
        (*sibling)->notify_observers();
    } else if (const auto& observer = std::get<ObserverPtr>(target_)) {
        if (!observer.try_update())
            observer_detail::enqueue_once(observer_detail::thread_state().pending, observer);
    }
    if (reset_error) std::rethrow_exception(reset_error);
}

}  // namespace orvane
