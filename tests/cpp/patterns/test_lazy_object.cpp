/*
 * Checks an object that calculates on demand, keeps its result until an upstream notification
 * makes it stale, and tells its own observers about the change. Notifications flow from an
 * upstream observable through an updater into the lazy object and on to a listener, while queries
 * run the other way and calculate only when needed. A small owner wires these parts together and
 * counts both calculations and forwarded notifications. The tests then vary freezing, failure,
 * forced recalculation, re-entry and the forwarding mode, and compare those counts with the state
 * flags.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>

#include "core/patterns/lazy_object.hpp"

namespace orvane {
namespace lazy_test {

// Counts notifications it receives.
struct Listener final : Observer {
    int updates = 0;
    std::function<void()> action;
    void update() override {
        ++updates;
        // Runs after the increment, so an action that throws has already been counted.
        if (action) action();
    }
};

// A lazily calculated object observing one upstream observable.
struct Owner {
    explicit Owner(const Observable& upstream, bool always_forward = true)
        : lazy(LazyObject::make(always_forward)), updater(LazyUpdater::make(lazy)) {
        // The upstream holds the updater weakly, so the owner keeps it as a member; otherwise the
        // chain would break at once.
        upstream.register_observer(updater);
        lazy->borrow()->observable()->register_observer(listener);
    }

    // Returns the stored result whether or not calculate() ran the function. A frozen owner that
    // never calculated therefore answers with the initial 0.0.
    double value() {
        LazyObject::calculate(lazy, [&] { run(); });
        return result;
    }
    void run() {
        // Counted before anything can throw, so failed attempts are included.
        ++calculations;
        if (reentrant_query) {
            // The inner query finds a calculation in progress and returns the result as it stands,
            // 0.0 on the first run, because the input is copied only below.
            EXPECT_EQ(value(), result);  // must not calculate again
        }
        // Thrown before the assignment, so a failure leaves the previous result in place.
        if (fail) throw std::runtime_error("calculation failed");
        result = input;
    }
    bool calculated() const { return lazy->borrow()->calculated(); }
    bool failed() const { return lazy->borrow()->failed(); }
    int notifications() const { return listener->borrow()->updates; }

    // Must stay declared before updater: members are initialised in declaration order, and the
    // updater is made from this cell.
    LazyCell lazy;
    std::shared_ptr<Cell<LazyUpdater>> updater;
    std::shared_ptr<Cell<Listener>> listener = make_shared_cell<Listener>();
    int calculations = 0;
    double input = 1.0;
    double result = 0.0;
    bool fail = false;
    bool reentrant_query = false;
};

}  // namespace lazy_test

namespace {

using lazy_test::Owner;

TEST(LazyObject, StartsWithEveryFlagClearButForwarding) {
    for (bool forward : {true, false}) {
        auto lazy = LazyObject::make(forward);
        auto state = lazy->borrow();
        EXPECT_FALSE(state->calculated());
        EXPECT_FALSE(state->frozen());
        EXPECT_FALSE(state->failed());
        EXPECT_FALSE(state->updating());
        EXPECT_EQ(state->always_forward(), forward);
        EXPECT_EQ(state->observable()->registration_count(), 0u);
    }
}

TEST(LazyObject, CalculatesOnceUntilNotified) {
    Observable upstream;
    Owner owner(upstream);
    EXPECT_EQ(owner.value(), 1.0);
    EXPECT_EQ(owner.value(), 1.0);
    EXPECT_EQ(owner.calculations, 1);

    // Changing the input marks nothing as stale; the notifications below do that.
    owner.input = 2.0;
    upstream.notify_observers();
    upstream.notify_observers();
    EXPECT_FALSE(owner.calculated());
    EXPECT_EQ(owner.notifications(), 2);  // both forwarded
    EXPECT_EQ(owner.value(), 2.0);
    EXPECT_EQ(owner.calculations, 2);     // one calculation for both
}

TEST(LazyObject, QueryFromInsideTheCalculationDoesNotRecalculate) {
    Observable upstream;
    Owner owner(upstream);
    owner.reentrant_query = true;
    EXPECT_EQ(owner.value(), 1.0);
    EXPECT_EQ(owner.calculations, 1);
}

TEST(LazyObject, ErrorsAreNeverCached) {
    Observable upstream;
    Owner owner(upstream);
    owner.fail = true;
    EXPECT_THROW(owner.value(), std::runtime_error);
    EXPECT_FALSE(owner.calculated());
    EXPECT_TRUE(owner.failed());
    // The failed calculation left no borrow behind, so the cell can be used again at once.
    EXPECT_FALSE(owner.lazy->is_borrowed());
    EXPECT_THROW(owner.value(), std::runtime_error);
    // The second query tried again instead of replaying the first error, giving two attempts.
    EXPECT_EQ(owner.calculations, 2);

    // A notification clears `failed` and is forwarded; a success clears it too.
    upstream.notify_observers();
    EXPECT_FALSE(owner.failed());
    EXPECT_EQ(owner.notifications(), 1);
    owner.fail = false;
    EXPECT_EQ(owner.value(), 1.0);
    EXPECT_TRUE(owner.calculated());
    EXPECT_FALSE(owner.failed());
}

TEST(LazyObject, CountsEveryNotificationAndForcedRecalculationButNotItsOwnMarks) {
    // The count tells an owner whether anything changed since a calculation
    // began: every notification moves it, frozen, absorbed or not forwarded
    // alike; the owner's own marks do not.
    Observable upstream;
    Owner owner(upstream, /*always_forward=*/false);
    const auto changes = [&] { return owner.lazy->borrow()->changes(); };
    EXPECT_EQ(changes(), 0u);
    upstream.notify_observers();  // stale already: not forwarded, still counted
    EXPECT_EQ(changes(), 1u);
    owner.fail = true;
    EXPECT_THROW(owner.value(), std::runtime_error);
    LazyObject::mark_stale(owner.lazy);
    LazyObject::mark_calculated(owner.lazy);
    // Still the one notification: the failed calculation and both marks added nothing.
    EXPECT_EQ(changes(), 1u);
    LazyObject::freeze(owner.lazy);
    upstream.notify_observers();
    EXPECT_EQ(changes(), 2u);
    owner.fail = false;
    // Moves the count from 2 to 3 although the object is frozen, and leaves it calculated. Without
    // always_forward that state is what lets the notification further down reach the listener.
    LazyObject::recalculate(owner.lazy, [&] { owner.run(); });
    EXPECT_EQ(changes(), 3u);
    LazyObject::unfreeze(owner.lazy);
    EXPECT_EQ(changes(), 3u);  // unfreezing tells the observers, not the owner
    owner.listener->borrow_mut()->action = [&] { (void)LazyObject::deferred_update(owner.lazy); };
    upstream.notify_observers();  // and once more from the listener, absorbed while forwarding
    // 3 before, plus one from upstream, plus one from the listener's deferred_update() call.
    EXPECT_EQ(changes(), 5u);
}

TEST(LazyObject, FrozenObjectKeepsItsResultsAndStopsForwarding) {
    Observable upstream;
    Owner owner(upstream);
    EXPECT_EQ(owner.value(), 1.0);
    LazyObject::freeze(owner.lazy);
    EXPECT_EQ(owner.notifications(), 0);

    owner.input = 3.0;
    // Not forwarded while frozen, but not lost either: after unfreezing, the next query calculates
    // again and picks up 3.0.
    upstream.notify_observers();
    EXPECT_EQ(owner.notifications(), 0);
    EXPECT_EQ(owner.value(), 1.0);
    EXPECT_EQ(owner.calculations, 1);

    LazyObject::unfreeze(owner.lazy);
    EXPECT_EQ(owner.notifications(), 1);
    EXPECT_EQ(owner.value(), 3.0);
    EXPECT_EQ(owner.calculations, 2);

    LazyObject::unfreeze(owner.lazy);  // not frozen: nothing
    EXPECT_EQ(owner.notifications(), 1);
}

TEST(LazyObject, FrozenBeforeTheFirstCalculationDoesNotCalculate) {
    Observable upstream;
    Owner owner(upstream);
    LazyObject::freeze(owner.lazy);
    // The initial result, not the input of 1.0, since run() was never called.
    EXPECT_EQ(owner.value(), 0.0);
    EXPECT_EQ(owner.calculations, 0);
}

TEST(LazyObject, RecalculateForcesACalculationAndKeepsFrozen) {
    Observable upstream;
    Owner owner(upstream);
    EXPECT_EQ(owner.value(), 1.0);
    LazyObject::freeze(owner.lazy);
    owner.input = 4.0;
    // Runs although the object is both calculated and frozen, and notifies the listener once.
    LazyObject::recalculate(owner.lazy, [&] { owner.run(); });
    EXPECT_EQ(owner.result, 4.0);
    EXPECT_EQ(owner.calculations, 2);
    EXPECT_EQ(owner.notifications(), 1);
    EXPECT_TRUE(owner.lazy->borrow()->frozen());
    EXPECT_TRUE(owner.calculated());

    owner.fail = true;
    EXPECT_THROW(LazyObject::recalculate(owner.lazy, [&] { owner.run(); }), std::runtime_error);
    EXPECT_EQ(owner.notifications(), 2);  // notified on failure too
    EXPECT_TRUE(owner.lazy->borrow()->frozen());
    EXPECT_TRUE(owner.failed());
    EXPECT_FALSE(owner.calculated());
}

TEST(LazyObject, WithoutAlwaysForwardNothingIsForwardedBeforeACalculation) {
    Observable upstream;
    Owner owner(upstream, /*always_forward=*/false);
    upstream.notify_observers();
    EXPECT_EQ(owner.notifications(), 0);
    owner.value();
    // The query above left the object calculated, so this notification is forwarded and makes it
    // stale again.
    upstream.notify_observers();
    EXPECT_EQ(owner.notifications(), 1);
    upstream.notify_observers();  // stale again and never recalculated
    EXPECT_EQ(owner.notifications(), 1);
}

TEST(LazyObject, UpdateRuleIsAbsorbedWhileForwarding) {
    Observable upstream;
    Owner owner(upstream);
    owner.value();
    int absorbed = 0;
    owner.listener->borrow_mut()->action = [&] {
        EXPECT_TRUE(owner.lazy->borrow()->updating());
        // An empty return means that an update is already under way and there is nothing for the
        // caller to forward. This keeps a cycle of observers from looping.
        if (!LazyObject::deferred_update(owner.lazy)) ++absorbed;
    };
    upstream.notify_observers();
    EXPECT_EQ(absorbed, 1);
    EXPECT_FALSE(owner.lazy->borrow()->updating());
}

TEST(LazyObject, NotificationReachingTheBusyUpdaterForwardsAgainOnceDelivered) {
    // A downstream listener re-notifies upstream while the updater is busy
    // forwarding: the updater is queued and forwards once more from the drain.
    Observable upstream;
    Owner owner(upstream);
    owner.listener->borrow_mut()->action = [&] {
        // The guard limits this to one extra round; without it each delivery would start another.
        if (owner.listener->unchecked_value().updates == 1) upstream.notify_observers();
    };
    upstream.notify_observers();
    // The first forward brings the listener to 1. Its action notifies upstream, the busy updater
    // is queued, and the drain forwards again, making 2.
    EXPECT_EQ(owner.notifications(), 2);
}

TEST(LazyObject, ThrowingDownstreamObserverStillEndsTheUpdate) {
    Observable upstream;
    Owner owner(upstream);
    owner.listener->borrow_mut()->action = [] { throw std::runtime_error("downstream failed"); };
    EXPECT_THROW(upstream.notify_observers(), std::runtime_error);
    EXPECT_FALSE(owner.lazy->borrow()->updating());
    owner.listener->borrow_mut()->action = nullptr;
    upstream.notify_observers();
    // The listener counts before its action throws, so the failed round gave 1 and this one gives
    // 2.
    EXPECT_EQ(owner.notifications(), 2);
}

TEST(LazyObject, DroppedDeferredUpdateEndsTheUpdate) {
    auto lazy = LazyObject::make(true);
    {
        // The returned value stands for the update in progress. Letting it go out of scope must
        // clear the updating flag, or later updates would be absorbed as if one were still
        // running.
        auto deferred = LazyObject::deferred_update(lazy);
        ASSERT_TRUE(deferred.has_value());
        EXPECT_TRUE(lazy->borrow()->updating());
    }
    EXPECT_FALSE(lazy->borrow()->updating());
}

}  // namespace
}  // namespace orvane
