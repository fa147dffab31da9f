/*
 * Checks how an observable delivers updates to weakly held observers, including observers that are
 * busy, die, throw or change the list midway. A notification takes a snapshot of the live
 * observers and updates them in registration order. An observer whose cell is borrowed at that
 * moment is either skipped or put in a per-thread queue, which is drained when the outermost
 * notification ends. Later tests cover the inline storage of the first registration and the
 * ResetThenNotify observers, which run an optional reset before passing the notification on. The
 * queue and nesting depth are shared by all observables on a thread, so the fixture checks that
 * both are back at zero after each test.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/patterns/observer.hpp"

namespace orvane {
namespace observer_test {

// Counts its updates and runs an optional action inside update().
struct Probe final : Observer {
    explicit Probe(bool defer_ = true) : defer(defer_) {}
    int updates = 0;
    // Read when the probe is registered; changing it later does not affect a registration already
    // made.
    bool defer;
    std::function<void()> action;
    void update() override {
        ++updates;
        // The cell is busy while this runs, so an action that looks at its own probe has to use
        // unchecked_value().
        if (action) action();
    }
    bool defer_reentrant_update() const override { return defer; }
};

using ProbeCell = std::shared_ptr<Cell<Probe>>;

// The caller must keep the returned pointer, because registering the probe does not keep it alive.
ProbeCell make_probe(bool defer = true) { return make_shared_cell<Probe>(defer); }
int updates(const ProbeCell& p) { return p->borrow()->updates; }

// Every test must leave the thread's notification state as it found it.
class ObserverTest : public ::testing::Test {
protected:
    void TearDown() override {
        // An entry left here would be delivered or discarded by a notification in a later test on
        // the same thread.
        EXPECT_EQ(observer_detail::pending_count(), 0u);
        EXPECT_EQ(observer_detail::notification_depth(), 0u);
    }
};

}  // namespace observer_test

namespace {

using observer_test::make_probe;
using observer_test::ObserverTest;
using observer_test::updates;

TEST_F(ObserverTest, NotifyingWithoutLiveObserversDoesNothingAndPrunes) {
    Observable empty;
    empty.notify_observers();
    EXPECT_EQ(empty.registration_count(), 0u);

    Observable subject;
    {
        auto a = make_probe();
        auto b = make_probe();
        EXPECT_TRUE(subject.register_observer(a));
        EXPECT_TRUE(subject.register_observer(b));
        EXPECT_EQ(subject.registration_count(), 2u);
    }  // both die without unregistering
    // Dead entries stay in the list until something sweeps it, here the notification, which takes
    // the count from 2 to 0.
    subject.notify_observers();
    EXPECT_EQ(subject.registration_count(), 0u);
}

TEST_F(ObserverTest, DuplicateRegistrationIsRefusedAndUpdatesOnce) {
    Observable subject;
    auto a = make_probe();
    EXPECT_TRUE(subject.register_observer(a));
    EXPECT_FALSE(subject.register_observer(a));
    // A weak pointer to the same cell counts as the same observer.
    EXPECT_FALSE(subject.register_observer(std::weak_ptr<Cell<observer_test::Probe>>(a)));
    subject.notify_observers();
    subject.notify_observers();
    EXPECT_EQ(updates(a), 2);
    EXPECT_EQ(subject.registration_count(), 1u);
}

TEST_F(ObserverTest, EmptyAndDeadPointersAreNotRegistered) {
    Observable subject;
    EXPECT_FALSE(subject.register_observer(WeakObserverPtr()));
    std::weak_ptr<Cell<observer_test::Probe>> dead;
    {
        auto a = make_probe();
        dead = a;
    }
    // The probe died at the end of the block above, so registration is refused rather than adding
    // an entry that is already dead.
    EXPECT_FALSE(subject.register_observer(dead));
    EXPECT_EQ(subject.registration_count(), 0u);
}

TEST_F(ObserverTest, UnregisterReportsWhetherFoundAndPrunesDeadEntries) {
    Observable subject;
    auto kept = make_probe();
    auto stranger = make_probe();
    subject.register_observer(kept);
    {
        auto dying = make_probe();
        subject.register_observer(dying);
    }
    // The dead probe is still counted, as nothing has swept the list yet.
    EXPECT_EQ(subject.registration_count(), 2u);
    // Reports that the stranger was not found, yet still removes the dead entry, so the count
    // drops from 2 to 1.
    EXPECT_FALSE(subject.unregister_observer(stranger));
    EXPECT_EQ(subject.registration_count(), 1u);
    EXPECT_TRUE(subject.unregister_observer(kept));
    EXPECT_FALSE(subject.unregister_observer(kept));
    subject.notify_observers();
    EXPECT_EQ(updates(kept), 0);
}

TEST_F(ObserverTest, NotificationOrderIsRegistrationOrder) {
    Observable subject;
    std::vector<int> order;
    std::vector<observer_test::ProbeCell> probes;
    for (int i = 0; i < 4; ++i) {
        probes.push_back(make_probe());
        probes.back()->borrow_mut()->action = [&order, i] { order.push_back(i); };
        subject.register_observer(probes.back());
    }
    subject.unregister_observer(probes[1]);
    // Registering again appends at the end, which moves probe 1 behind probe 3 and gives 0, 2, 3,
    // 1.
    subject.register_observer(probes[1]);
    subject.notify_observers();
    EXPECT_EQ(order, (std::vector<int>{0, 2, 3, 1}));
}

TEST_F(ObserverTest, ChangesToTheListDuringANotificationApplyToTheNextOne) {
    Observable subject;
    auto first = make_probe();
    auto late = make_probe();
    auto removed = make_probe();
    // Changes the list while it is being walked. The running notification works from its snapshot,
    // so neither change shows until the next one.
    first->borrow_mut()->action = [&] {
        subject.register_observer(late);
        subject.unregister_observer(removed);
    };
    subject.register_observer(first);
    subject.register_observer(removed);

    subject.notify_observers();
    EXPECT_EQ(updates(late), 0);     // registered during the notification
    EXPECT_EQ(updates(removed), 1);  // unregistered, but already in the snapshot
    first->borrow_mut()->action = nullptr;
    subject.notify_observers();
    EXPECT_EQ(updates(late), 1);
    EXPECT_EQ(updates(removed), 1);
}

TEST_F(ObserverTest, ObserverDroppedDuringANotificationIsStillUpdatedByIt) {
    Observable subject;
    auto first = make_probe();
    auto second = make_probe();
    std::weak_ptr<Cell<observer_test::Probe>> second_weak = second;
    // Kept outside the probe, because the probe no longer exists when the count is checked.
    int second_updates = 0;
    second->borrow_mut()->action = [&] { ++second_updates; };
    // Drops the last owner outside the snapshot. The snapshot holds a strong reference, so the
    // second probe lives long enough to be updated.
    first->borrow_mut()->action = [&] { second.reset(); };
    subject.register_observer(first);
    subject.register_observer(second);
    subject.notify_observers();
    EXPECT_EQ(second_updates, 1);
    EXPECT_TRUE(second_weak.expired());  // released with the snapshot
    // The entry outlived its observer; the next notification prunes it and leaves 1.
    EXPECT_EQ(subject.registration_count(), 2u);
    subject.notify_observers();
    EXPECT_EQ(subject.registration_count(), 1u);
}

TEST_F(ObserverTest, BusyObserverNotifiedThreeTimesReceivesOneDeferredUpdate) {
    // While `holder` updates it borrows `target`'s cell, making it busy, and
    // notifies the target's subject three times.
    Observable outer, inner;
    auto target = make_probe();
    auto holder = make_probe();
    holder->borrow_mut()->action = [&] {
        // Even a shared borrow makes the target busy, since updating it needs exclusive access.
        // The borrow ends with this action, before the drain runs.
        auto busy = target->borrow();
        inner.notify_observers();
        inner.notify_observers();
        inner.notify_observers();
        // Three notifications collapse into a single queue entry, so the target is told once that
        // something changed, not how often.
        EXPECT_EQ(observer_detail::pending_count(), 1u);
    };
    inner.register_observer(target);
    outer.register_observer(holder);
    outer.notify_observers();
    EXPECT_EQ(updates(target), 1);
    EXPECT_EQ(observer_detail::pending_count(), 0u);
}

TEST_F(ObserverTest, NonDeferringBusyObserverMissesTheNotification) {
    Observable outer, inner;
    auto target = make_probe(/*defer=*/false);
    auto holder = make_probe();
    holder->borrow_mut()->action = [&] {
        auto busy = target->borrow();
        inner.notify_observers();
    };
    inner.register_observer(target);
    outer.register_observer(holder);
    outer.notify_observers();
    EXPECT_EQ(updates(target), 0);
    // The missed notification is gone for good: the target is free now and reaches 1, not 2.
    inner.notify_observers();
    EXPECT_EQ(updates(target), 1);
}

TEST_F(ObserverTest, DeferralIsReadAtRegistration) {
    Observable outer, inner;
    auto target = make_probe(/*defer=*/false);
    inner.register_observer(target);
    target->borrow_mut()->defer = true;  // too late: the registration keeps false
    auto holder = make_probe();
    holder->borrow_mut()->action = [&] {
        auto busy = target->borrow();
        inner.notify_observers();
    };
    outer.register_observer(holder);
    // The target is busy when inner notifies, and its registration still says not to defer, so the
    // update is dropped.
    outer.notify_observers();
    EXPECT_EQ(updates(target), 0);
}

TEST_F(ObserverTest, ObserverRegisteringWhileExclusivelyBorrowedDefers) {
    Observable outer, inner;
    auto target = make_probe(/*defer=*/false);
    {
        auto busy = target->borrow_mut();
        inner.register_observer(target);  // its answer cannot be read: taken as true
    }
    auto holder = make_probe();
    holder->borrow_mut()->action = [&] {
        auto busy = target->borrow();
        inner.notify_observers();
    };
    outer.register_observer(holder);
    outer.notify_observers();
    // The probe itself says not to defer, but the registration made under the exclusive borrow
    // defers, so the drain delivers one update.
    EXPECT_EQ(updates(target), 1);
}

TEST_F(ObserverTest, ObserverBusyThroughTheDrainWaitsForTheNextOutermostNotification) {
    Observable subject, unrelated;
    auto target = make_probe();
    subject.register_observer(target);
    {
        auto held = target->borrow();  // the caller holds the observer
        // This is an outermost notification, so it drains before returning. The caller still holds
        // the target, so the entry goes back to waiting instead of being lost.
        subject.notify_observers();
        EXPECT_EQ(updates(target), 0);
        EXPECT_EQ(observer_detail::pending_count(), 1u);
    }
    // Freeing it delivers nothing by itself.
    EXPECT_EQ(updates(target), 0);
    EXPECT_EQ(observer_detail::pending_count(), 1u);
    // The queue is per thread: another thread neither sees nor drains it.
    std::thread([] {
        EXPECT_EQ(observer_detail::pending_count(), 0u);
        Observable local;
        local.notify_observers();
    }).join();
    EXPECT_EQ(updates(target), 0);
    EXPECT_EQ(observer_detail::pending_count(), 1u);
    // This observable has no observers at all; ending an outermost notification is enough to run
    // the drain.
    unrelated.notify_observers();  // any outermost notification drains
    EXPECT_EQ(updates(target), 1);
    EXPECT_EQ(observer_detail::pending_count(), 0u);
}

TEST_F(ObserverTest, QueuedObserverThatDiesIsDiscardedByTheDrain) {
    Observable subject, unrelated;
    auto target = make_probe();
    subject.register_observer(target);
    {
        auto held = target->borrow();
        subject.notify_observers();
    }
    // The queue does not keep the observer alive, so this destroys the probe while its entry is
    // still waiting.
    target.reset();
    unrelated.notify_observers();
    EXPECT_EQ(observer_detail::pending_count(), 0u);
}

TEST_F(ObserverTest, UpdateThatRenotifiesItselfIsDeliveredAfterwards) {
    // An observer notified through a chain while its own update runs gets one
    // more update from the drain, not a re-entrant one.
    Observable subject;
    auto probe = make_probe();
    probe->borrow_mut()->action = [&] {
        // Limited to the first update; otherwise each drained update would queue another and the
        // drain would not end.
        if (probe->unchecked_value().updates == 1) subject.notify_observers();
    };
    subject.register_observer(probe);
    subject.notify_observers();
    // The first update queues the busy probe, and the drain then delivers the second.
    EXPECT_EQ(updates(probe), 2);
}

TEST_F(ObserverTest, NestedNotificationsDrainOnlyAtTheOutermostLevel) {
    Observable a, b;
    auto in_b = make_probe();
    auto in_a = make_probe();
    std::vector<std::size_t> depths;
    in_b->borrow_mut()->action = [&] { depths.push_back(observer_detail::notification_depth()); };
    in_a->borrow_mut()->action = [&] {
        depths.push_back(observer_detail::notification_depth());
        b.notify_observers();
    };
    a.register_observer(in_a);
    b.register_observer(in_b);
    a.notify_observers();
    // The observer of a runs at depth 1, and the notification it starts on b runs its observer at
    // depth 2.
    EXPECT_EQ(depths, (std::vector<std::size_t>{1, 2}));
}

TEST_F(ObserverTest, ThrowingUpdateDoesNotStopTheOthersAndRestoresState) {
    Observable subject;
    auto before = make_probe();
    auto thrower = make_probe();
    auto after = make_probe();
    thrower->borrow_mut()->action = [] { throw std::runtime_error("update failed"); };
    subject.register_observer(before);
    subject.register_observer(thrower);
    subject.register_observer(after);
    // The error is held back until the remaining observers have been updated, then thrown to the
    // caller.
    EXPECT_THROW(subject.notify_observers(), std::runtime_error);
    EXPECT_EQ(updates(before), 1);
    EXPECT_EQ(updates(after), 1);
    // The borrow taken for the update is released although update() threw. Otherwise the thrower
    // would look busy from then on.
    EXPECT_FALSE(thrower->is_borrowed());
    EXPECT_EQ(observer_detail::notification_depth(), 0u);
    // The list was released and the thread can notify again.
    thrower->borrow_mut()->action = nullptr;
    subject.notify_observers();
    EXPECT_EQ(updates(after), 2);
}

TEST_F(ObserverTest, ThrowingDeferredUpdateStillDrainsTheRest) {
    Observable outer, inner;
    auto first = make_probe();
    auto second = make_probe();
    auto holder = make_probe();
    first->borrow_mut()->action = [] { throw std::runtime_error("deferred failed"); };
    holder->borrow_mut()->action = [&] {
        // Holding both cells sends both observers to the queue, so the throw happens in the drain
        // rather than in the direct round.
        auto b1 = first->borrow();
        auto b2 = second->borrow();
        inner.notify_observers();
    };
    inner.register_observer(first);
    inner.register_observer(second);
    outer.register_observer(holder);
    // The deferred error leaves through the outermost notification, after the second queued
    // observer has had its update.
    EXPECT_THROW(outer.notify_observers(), std::runtime_error);
    EXPECT_EQ(updates(first), 1);
    EXPECT_EQ(updates(second), 1);
}

// The first registration is kept inline and moves to the heap with the
// second: order, duplicates and removal hold across that move.
TEST_F(ObserverTest, FirstRegistrationInlineThenSpilled) {
    Observable subject;
    std::vector<int> order;
    auto probe = [&](int id) {
        auto p = make_probe();
        // The id is captured by value, so each probe logs its own number after this helper
        // returns.
        p->borrow_mut()->action = [&order, id] { order.push_back(id); };
        return p;
    };
    auto a = probe(1);
    auto b = probe(2);
    auto c = probe(3);
    EXPECT_TRUE(subject.register_observer(a));
    EXPECT_FALSE(subject.register_observer(a));
    EXPECT_TRUE(subject.unregister_observer(a));  // the inline slot emptied
    EXPECT_EQ(subject.registration_count(), 0u);
    EXPECT_TRUE(subject.register_observer(b));  // and reused
    EXPECT_TRUE(subject.register_observer(a));  // spills
    EXPECT_FALSE(subject.register_observer(b));
    EXPECT_TRUE(subject.register_observer(c));
    subject.notify_observers();
    // Order follows registration and not id: b went into the reused inline slot first, then a,
    // then c.
    EXPECT_EQ(order, (std::vector<int>{2, 1, 3}));
    // Removes the entry that began in the inline slot, now that the list has spilled; the other
    // two keep their order.
    EXPECT_TRUE(subject.unregister_observer(b));
    order.clear();
    subject.notify_observers();
    EXPECT_EQ(order, (std::vector<int>{1, 3}));
    {
        Observable single;
        {
            auto dying = make_probe();
            single.register_observer(dying);
        }
        single.notify_observers();  // the dead inline entry is pruned
        EXPECT_EQ(single.registration_count(), 0u);
        // The pruned slot can be used again.
        EXPECT_TRUE(single.register_observer(c));
        EXPECT_EQ(single.registration_count(), 1u);
    }
}

// The observable and its forwarder share one allocation: either keeps the
// pair alive, and once both are dropped the registration is dead.
TEST_F(ObserverTest, ForwarderPairLivesAndDiesTogether) {
    auto downstream = make_probe();
    Observable upstream;
    {
        // The forwarder is registered upstream and passes each notification to the observable's
        // own observers, with no reset step in between.
        auto [observable, forwarder] = ResetThenNotify::forwarder();
        observable->register_observer(downstream);
        upstream.register_observer(forwarder);
        forwarder.reset();  // the observable keeps it
        upstream.notify_observers();
        EXPECT_EQ(updates(downstream), 1);
    }
    upstream.notify_observers();
    EXPECT_EQ(updates(downstream), 1);
    // Both halves went out of scope with the block, so this notification found a dead entry and
    // pruned it. Downstream stayed at 1.
    EXPECT_EQ(upstream.registration_count(), 0u);
}

TEST_F(ObserverTest, ForwardingAndBroadcastingResetThenNotify) {
    std::vector<std::string> log;
    auto downstream = make_probe();
    downstream->borrow_mut()->action = [&] { log.push_back("notified"); };

    auto [observable, forwarder] = ResetThenNotify::forwarder();
    observable->register_observer(downstream);
    Observable upstream;
    upstream.register_observer(forwarder);
    upstream.notify_observers();
    EXPECT_EQ(log, (std::vector<std::string>{"notified"}));

    log.clear();
    auto target = std::make_shared<const Observable>();
    target->register_observer(downstream);
    // Runs the given function first and then notifies the target's observers, so an observer that
    // reads back during its update sees the state after the reset.
    auto broadcaster = ResetThenNotify::broadcasting(target, [&] { log.push_back("reset"); });
    upstream.register_observer(broadcaster);
    // Downstream is registered on both observables. Leaving the forwarder in place would log a
    // second "notified".
    upstream.unregister_observer(forwarder);
    upstream.notify_observers();
    EXPECT_EQ(log, (std::vector<std::string>{"reset", "notified"}));
}

TEST_F(ObserverTest, FailingResetStillNotifiesAndReports) {
    auto downstream = make_probe();
    auto target = std::make_shared<const Observable>();
    target->register_observer(downstream);
    auto broadcaster = ResetThenNotify::broadcasting(target, [] { throw std::runtime_error("reset failed"); });
    Observable upstream;
    upstream.register_observer(broadcaster);
    EXPECT_THROW(upstream.notify_observers(), std::runtime_error);
    // The reset threw, yet downstream was told: observers learn of the change even when the reset
    // fails, and the caller still gets the error.
    EXPECT_EQ(updates(downstream), 1);
}

TEST_F(ObserverTest, DeliveringUpdatesItsTargetOrQueuesItEvenWithoutDeferral) {
    auto target = make_probe(/*defer=*/false);
    int resets = 0;
    // Unlike broadcasting, this updates one given observer directly and not through an
    // observable's list.
    auto deliverer = ResetThenNotify::delivering(target, [&] { ++resets; });
    Observable upstream;
    upstream.register_observer(deliverer);

    upstream.notify_observers();
    // A free target is reset and updated at once, with no trip through the queue.
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(updates(target), 1);

    // Busy target: queued although it does not defer, delivered by the drain.
    auto holder = make_probe();
    Observable outer;
    holder->borrow_mut()->action = [&] {
        auto busy = target->borrow();
        upstream.notify_observers();
        // Still 1, because the update is waiting in the queue. Reading the count takes a second
        // shared borrow, which can coexist with the one held above.
        EXPECT_EQ(updates(target), 1);
    };
    outer.register_observer(holder);
    outer.notify_observers();
    // The reset ran straight away for each notification; only the target's update was postponed to
    // the drain.
    EXPECT_EQ(resets, 2);
    EXPECT_EQ(updates(target), 2);
}

TEST_F(ObserverTest, ObserversAreHeldWeakly) {
    Observable subject;
    auto probe = make_probe();
    std::weak_ptr<Cell<observer_test::Probe>> weak = probe;
    subject.register_observer(probe);
    // This was the only strong reference, so the probe dies here although it is still registered.
    probe.reset();
    EXPECT_TRUE(weak.expired());
    subject.notify_observers();
    EXPECT_EQ(subject.registration_count(), 0u);
}

}  // namespace
}  // namespace orvane
