/*
 * Checks how handles resolve a target, pass on its notifications and behave when relinked. A quote
 * acts as the target, a handle or bare link sits in front of it, and a counting observer
 * registered on the handle records what arrives downstream. The tests change the quote or move the
 * link, then compare the running count with the value read back. The quote's own registration
 * count shows whether the handle is listening to it, which is separate from whether it can be
 * read.
 */
#include <gtest/gtest.h>

#include <memory>

#include "core/patterns/handle.hpp"
#include "core/quotes/simple_quote.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace handle_test {

// The count goes up before the action runs, so an action can test for updates == 1 to act on the
// first update alone. The counter's cell is busy during update(), which is why actions read it
// through unchecked_value() instead of borrow().
struct Counter final : Observer {
    int updates = 0;
    std::function<void()> action;
    void update() override {
        ++updates;
        if (action) action();
    }
};

// Owns the counter for the length of a test. Registration alone would not keep it alive, since
// observers are held weakly.
struct Watched {
    std::shared_ptr<Cell<Counter>> counter = make_shared_cell<Counter>();
    int updates() const { return counter->borrow()->updates; }
};

}  // namespace handle_test

namespace {

using handle_test::Watched;

TEST(Handle, EmptyHandleCannotBeDereferenced) {
    EXPECT_CORE_ERROR((void)Handle<Quote>::empty().current_link(), "empty Handle cannot be dereferenced");
    EXPECT_CORE_ERROR((void)RelinkableHandle<Quote>::empty().current_link(), "empty Handle cannot be dereferenced");
    EXPECT_CORE_ERROR((void)Handle<Quote>().current_link(), "empty Handle cannot be dereferenced");
    EXPECT_TRUE(Handle<Quote>().is_empty());
}

TEST(Handle, StrongHandleForwardsTheTargetsNotifications) {
    auto quote = SimpleQuote::make(1.0);
    Handle<Quote> handle(quote);
    Watched w;
    EXPECT_TRUE(handle.register_observer(w.counter));
    // The refused duplicate matters below: one set_value() must give one update, not two.
    EXPECT_FALSE(handle.register_observer(w.counter));
    EXPECT_EQ(handle.current_link().get(), quote.get());
    quote->set_value(2.0);
    EXPECT_EQ(w.updates(), 1);
    EXPECT_EQ(handle.current_link()->value(), 2.0);
}

TEST(Handle, UnregisteredHandleDereferencesButDoesNotForward) {
    auto quote = SimpleQuote::make(1.0);
    auto handle = Handle<Quote>::new_unregistered(quote);
    Watched w;
    // This registration is on the handle. The handle itself never registered with the quote, so
    // the quote's change has no path to the counter.
    handle.register_observer(w.counter);
    quote->set_value(2.0);
    EXPECT_EQ(w.updates(), 0);
    EXPECT_EQ(handle.current_link()->value(), 2.0);
    EXPECT_EQ(quote->observable().registration_count(), 0u);
}

TEST(Handle, RelinkNotifiesOnceAndMovesTheForwarding) {
    auto a = SimpleQuote::make(1.0);
    auto b = SimpleQuote::make(10.0);
    RelinkableHandle<Quote> handle(a);
    Watched w;
    handle.register_observer(w.counter);

    // Relinking counts as a change, so the counter goes from 0 to 1 although neither quote changed
    // value.
    handle.link_to(b);
    EXPECT_EQ(w.updates(), 1);
    EXPECT_EQ(handle.current_link()->value(), 10.0);
    EXPECT_EQ(a->observable().registration_count(), 0u);
    a->set_value(2.0);
    EXPECT_EQ(w.updates(), 1);
    b->set_value(11.0);
    EXPECT_EQ(w.updates(), 2);

    handle.link_to(b);  // same target: still notifies
    EXPECT_EQ(w.updates(), 3);
    b->set_value(12.0);  // registered once only
    EXPECT_EQ(w.updates(), 4);

    handle.link_to(nullptr);
    EXPECT_EQ(w.updates(), 5);
    EXPECT_CORE_ERROR((void)handle.current_link(), "empty Handle cannot be dereferenced");
    // The handle no longer listens to b, so the count stays at the 5 reached by unlinking.
    b->set_value(13.0);
    EXPECT_EQ(w.updates(), 5);
}

TEST(Handle, WeakLinkNeitherKeepsAliveNorListens) {
    auto strong = SimpleQuote::make(1.0);
    auto curve = SimpleQuote::make(5.0);
    RelinkableHandle<Quote> handle(strong);
    Watched w;
    handle.register_observer(w.counter);

    handle.link_to_weak(curve);
    EXPECT_EQ(w.updates(), 1);
    EXPECT_EQ(strong->observable().registration_count(), 0u);  // unregistered from the old target
    EXPECT_EQ(handle.current_link()->value(), 5.0);
    curve->set_value(6.0);
    EXPECT_EQ(w.updates(), 1);
    // With no registration on the weak target, its change to 6.0 reached nobody and the count
    // stayed at 1.
    EXPECT_EQ(curve->observable().registration_count(), 0u);

    // Drops the only strong reference, so the weak link expires and the handle then reads as
    // empty.
    curve.reset();
    EXPECT_CORE_ERROR((void)handle.current_link(), "empty Handle cannot be dereferenced");

    // A strong relink clears the weak target.
    auto other = SimpleQuote::make(7.0);
    handle.link_to_weak(other);
    handle.link_to(strong);
    // 1 from the first weak link plus one for each relink just above. The death of curve added
    // nothing.
    EXPECT_EQ(w.updates(), 3);
    other.reset();
    EXPECT_EQ(handle.current_link()->value(), 1.0);
    handle.link_to(nullptr);
    EXPECT_TRUE(handle.is_empty());
}

TEST(Handle, CopiesShareTheLink) {
    auto a = SimpleQuote::make(1.0);
    auto b = SimpleQuote::make(2.0);
    RelinkableHandle<Quote> relinkable(a);
    Handle<Quote> reader = relinkable;
    RelinkableHandle<Quote> clone = relinkable;
    EXPECT_TRUE(reader.same_link(relinkable));
    Watched w;
    reader.register_observer(w.counter);
    // All three handles share one link, so relinking the clone moves the reader too and notifies
    // its observer once.
    clone.link_to(b);
    EXPECT_EQ(reader.current_link()->value(), 2.0);
    EXPECT_EQ(relinkable.current_link()->value(), 2.0);
    EXPECT_EQ(w.updates(), 1);
}

TEST(Handle, RetainingKeepsTheOwnerAlive) {
    auto owner = std::make_shared<int>(42);
    std::weak_ptr<int> watch = owner;
    auto quote = SimpleQuote::make(1.0);
    Handle<Quote> handle = Handle<Quote>(quote).retaining(owner);
    owner.reset();
    EXPECT_FALSE(watch.expired());
    Handle<Quote> copy = handle;
    // Drops one holder of the owner; the copy still retains it.
    handle = Handle<Quote>();
    EXPECT_FALSE(watch.expired());
    copy = copy.retaining(nullptr);  // replaced
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(copy.current_link()->value(), 1.0);
}

TEST(Handle, RelinkingFromInsideAnObserversUpdateIsAllowed) {
    auto a = SimpleQuote::make(1.0);
    auto b = SimpleQuote::make(2.0);
    RelinkableHandle<Quote> handle(a);
    Watched w;
    w.counter->borrow_mut()->action = [&] {
        // Without the guard the relink's own notification would relink again, because linking to
        // the same target still notifies.
        if (w.counter->unchecked_value().updates == 1) handle.link_to(b);
    };
    handle.register_observer(w.counter);
    a->set_value(1.5);
    // The relink's notification reached the busy observer and was delivered
    // by the drain.
    EXPECT_EQ(w.updates(), 2);
    EXPECT_EQ(handle.current_link()->value(), 2.0);
}

TEST(Handle, RelinkMayDropTheTargetThatIsNotifying) {
    // The handle holds the only strong reference to `a`; an observer relinks
    // while `a` is still announcing its change, so `a` dies inside its own
    // notification. The rest of that notification must not touch it.
    auto a = SimpleQuote::make(1.0);
    // A raw pointer, so that the test adds no strong reference. It dangles once set_value() below
    // returns and must not be used after that.
    SimpleQuote* notifying = a.get();
    std::weak_ptr<SimpleQuote> a_alive = a;
    RelinkableHandle<Quote> handle(a);
    a.reset();
    auto b = SimpleQuote::make(2.0);
    Watched w;
    w.counter->borrow_mut()->action = [&] {
        if (w.counter->unchecked_value().updates == 1) handle.link_to(b);
    };
    handle.register_observer(w.counter);
    notifying->set_value(5.0);
    EXPECT_TRUE(a_alive.expired());
    EXPECT_EQ(w.updates(), 2);  // the change, then the relink (deferred)
    EXPECT_EQ(handle.current_link()->value(), 2.0);
    b->set_value(3.0);
    EXPECT_EQ(w.updates(), 3);
}

TEST(Handle, LinkNotifiesNobodyOnConstruction) {
    auto quote = SimpleQuote::make(1.0);
    Link<Quote> link(quote);
    Watched w;
    link.observable()->register_observer(w.counter);
    EXPECT_EQ(w.updates(), 0);
    quote->set_value(2.0);
    EXPECT_EQ(w.updates(), 1);
    // Unlike the handle's link_to(), this only returns the observable to notify, so the count
    // stays at 1. It is the same observable as before, so existing registrations survive the
    // relink.
    auto observable = link.link_to(nullptr);  // the caller notifies
    EXPECT_EQ(w.updates(), 1);
    EXPECT_EQ(observable.get(), link.observable().get());
}

}  // namespace
}  // namespace orvane
