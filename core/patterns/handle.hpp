// Handles: shared references, through a Link, to an object that may be
// replaced later (a quote, a curve, a volatility structure).
//
// Every copy of a handle shares one link. The link holds its target strongly
// (and then forwards the target's notifications to the handle's observers),
// weakly (neither keeping the target alive nor listening to it: helpers reach
// the curve they build this way), or not at all. Observers of a handle hear
// both relinks and, while strongly linked, the target's own changes.
// RelinkableHandle adds the relinking operations; everything that only reads
// takes a Handle, so read-only users cannot relink.
#pragma once

#include <memory>
#include <utility>

#include "core/patterns/cell.hpp"
#include "core/patterns/observer.hpp"

namespace orvane {

namespace handle_detail {
// Throws the CoreError "empty Handle cannot be dereferenced".
[[noreturn]] void fail_empty_handle();
}  // namespace handle_detail

// T is the target interface; it derives from AsObservable.
template <class T>
class Link {
public:
    // A link with a fresh observable and its forwarder, linked strongly to
    // `target` when one is given (registering the forwarder). Notifies nobody.
    explicit Link(std::shared_ptr<T> target = nullptr) {
        auto [observable, forwarder] = ResetThenNotify::forwarder();
        observable_ = std::move(observable);
        forwarder_ = std::move(forwarder);
        link_to(std::move(target));
    }
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

    // Links strongly to `target` (or empties the link), unregistering from
    // the old strong target and registering with the new one; drops any weak
    // target. Does not notify: the caller notifies the returned observable
    // once it has released the link.
    std::shared_ptr<const Observable> link_to(std::shared_ptr<T> target) {
        if (target_) target_->observable().unregister_observer(forwarder_);
        if (target) target->observable().register_observer(forwarder_);
        target_ = std::move(target);
        weak_target_.reset();
        return observable_;
    }

    // Links weakly to `target`: unregisters from (and drops) the strong target;
    // the weak target is not listened to. Does not notify.
    std::shared_ptr<const Observable> link_to_weak(std::weak_ptr<T> target) {
        if (target_) {
            target_->observable().unregister_observer(forwarder_);
            target_.reset();
        }
        weak_target_ = std::move(target);
        return observable_;
    }

    // Strong target links without listening to it.
    void link_unregistered(std::shared_ptr<T> target) {
        link_to(nullptr);
        target_ = std::move(target);
    }

    // The strong target, else the live weak target, else null. Forced inline,
    // as current_link(): curves read it on every query, and the copy the
    // linker keeps must not depend on which file happened to inline it.
    [[nodiscard, gnu::always_inline]] std::shared_ptr<T> target() const {
        if (target_) return target_;
        return weak_target_.lock();
    }
    [[nodiscard]] const std::shared_ptr<const Observable>& observable() const noexcept { return observable_; }

private:
    std::shared_ptr<const Observable> observable_;
    ResetThenNotify::CellPtr forwarder_;
    std::shared_ptr<T> target_;
    std::weak_ptr<T> weak_target_;
};

template <class T>
class Handle {
public:
    // An empty handle on a new link.
    Handle() : link_(make_shared_cell<Link<T>>()) {}
    // A handle on a new link to `target`, forwarding its notifications.
    explicit Handle(std::shared_ptr<T> target) : link_(make_shared_cell<Link<T>>(std::move(target))) {}

    [[nodiscard]] static Handle empty() { return Handle(); }
    // Dereferences to `target` but does not pass on its notifications.
    [[nodiscard]] static Handle new_unregistered(std::shared_ptr<T> target) {
        Handle h;
        h.link_->borrow_mut()->link_unregistered(std::move(target));
        return h;
    }

    // The same link, also keeping `owner` alive as long as this handle (and its
    // copies) live; replaces any previously retained owner.
    [[nodiscard]] Handle retaining(std::shared_ptr<const void> owner) const& {
        Handle h(*this);
        h.retained_ = std::move(owner);
        return h;
    }
    [[nodiscard]] Handle retaining(std::shared_ptr<const void> owner) && {
        retained_ = std::move(owner);
        return std::move(*this);
    }

    // The current target; throws CoreError "empty Handle cannot be
    // dereferenced" when the handle is empty or its weak target is gone.
    [[nodiscard, gnu::always_inline]] std::shared_ptr<T> current_link() const {
        auto target = link_->borrow()->target();
        if (!target) handle_detail::fail_empty_handle();
        return target;
    }
    // True when current_link() would fail.
    [[nodiscard]] bool is_empty() const { return !link_->borrow()->target(); }

    // Registers with the link's observable: the observer hears relinks and,
    // while the link is strong and registered, the target's notifications.
    bool register_observer(const WeakObserverPtr& observer) const {
        return observable()->register_observer(observer);
    }
    bool unregister_observer(const WeakObserverPtr& observer) const {
        return observable()->unregister_observer(observer);
    }
    // The link's observable.
    [[nodiscard]] std::shared_ptr<const Observable> observable() const { return link_->borrow()->observable(); }

    // Whether two handles share one link.
    [[nodiscard]] bool same_link(const Handle& other) const noexcept { return link_ == other.link_; }

protected:
    std::shared_ptr<Cell<Link<T>>> link_;
    std::shared_ptr<const void> retained_;
};

template <class T>
class RelinkableHandle : public Handle<T> {
public:
    RelinkableHandle() = default;
    explicit RelinkableHandle(std::shared_ptr<T> target) : Handle<T>(std::move(target)) {}
    [[nodiscard]] static RelinkableHandle empty() { return RelinkableHandle(); }

    // Links strongly to `target` (or empties the handle) and notifies the
    // handle's observers, also when nothing changed.
    void link_to(std::shared_ptr<T> target) const {
        std::shared_ptr<const Observable> observable;
        {
            auto link = this->link_->borrow_mut();
            observable = link->link_to(std::move(target));
        }
        observable->notify_observers();
    }
    // Links weakly to `target` (not listened to) and notifies the handle's
    // observers.
    void link_to_weak(std::weak_ptr<T> target) const {
        std::shared_ptr<const Observable> observable;
        {
            auto link = this->link_->borrow_mut();
            observable = link->link_to_weak(std::move(target));
        }
        observable->notify_observers();
    }
};

}  // namespace orvane
