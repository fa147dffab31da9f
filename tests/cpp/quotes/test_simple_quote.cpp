/*
 * Checks when a settable quote notifies its observers and what they can read at that moment. An
 * observer is registered on a quote, the value is set, and the test then inspects the observer's
 * count and the stored value. The last test moves from the bare quote to a handle that wraps one
 * and passes its changes on.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "core/quotes/simple_quote.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace quote_test {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Counts notifications and records the value read during each.
struct Reader final : Observer {
    explicit Reader(std::shared_ptr<SimpleQuote> q) : quote(std::move(q)) {}
    std::shared_ptr<SimpleQuote> quote;
    int updates = 0;
    double seen = 0.0;
    // Reading the quote inside the callback requires that the new value is already stored and that
    // reading is allowed while the notification is running.
    void update() override {
        ++updates;
        seen = quote->value();
    }
};

}  // namespace quote_test

namespace {

using quote_test::NaN;

TEST(SimpleQuote, NotifiesOnlyWhenTheValueReallyChanges) {
    // The outcomes follow the == operator. Zero and negative zero compare equal, so nothing is
    // stored and the old sign survives, while NaN differs even from itself and therefore notifies
    // every time.
    struct Case {
        const char* what;
        std::optional<double> initial;
        double set;
        int notifications;
        double stored;  // NaN: expect NaN
        bool negative_zero;
    } cases[] = {
        {"first value", std::nullopt, 0.05, 1, 0.05, false},
        {"same value", 0.05, 0.05, 0, 0.05, false},
        {"new value", 0.05, 0.06, 1, 0.06, false},
        {"0 to -0 keeps 0", 0.0, -0.0, 0, 0.0, false},
        {"-0 to 0 keeps -0", -0.0, 0.0, 0, -0.0, true},
        {"NaN to NaN", NaN, NaN, 1, NaN, false},
        {"value to NaN", 1.0, NaN, 1, NaN, false},
        {"NaN to value", NaN, 1.0, 1, 1.0, false},
        {"infinity again", INFINITY, INFINITY, 0, INFINITY, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto quote = SimpleQuote::make(c.initial);
        auto reader = make_shared_cell<quote_test::Reader>(quote);
        // Registration comes after the initial value is in place, so only the set_value below can
        // be counted.
        quote->observable().register_observer(reader);
        quote->set_value(c.set);
        EXPECT_EQ(reader->borrow()->updates, c.notifications);
        const double v = quote->value();
        // NaN never equals itself, so EXPECT_EQ could not confirm it.
        if (std::isnan(c.stored)) {
            EXPECT_TRUE(std::isnan(v));
        } else {
            EXPECT_EQ(v, c.stored);
            // EXPECT_EQ treats 0 and -0 as equal; only the sign bit shows which one was kept.
            EXPECT_EQ(std::signbit(v), c.negative_zero);
        }
    }
}

TEST(SimpleQuote, ObserverReadsTheNewValueDuringTheNotification) {
    auto quote = SimpleQuote::make(1.0);
    auto reader = make_shared_cell<quote_test::Reader>(quote);
    quote->observable().register_observer(reader);
    quote->set_value(2.5);
    EXPECT_EQ(reader->borrow()->seen, 2.5);
}

TEST(SimpleQuote, QuoteWithoutValueFailsToRead) {
    SimpleQuote empty;
    EXPECT_FALSE(empty.is_valid());
    EXPECT_CORE_ERROR((void)empty.value(), "invalid SimpleQuote");
    empty.set_value(3.0);
    EXPECT_TRUE(empty.is_valid());
    EXPECT_EQ(empty.value(), 3.0);
}

TEST(SimpleQuote, MakeQuoteHandleBuildsIndependentQuotes) {
    auto h1 = make_quote_handle(0.25);
    auto h2 = make_quote_handle(0.25);
    ASSERT_TRUE(h1.current_link()->is_valid());
    EXPECT_EQ(h1.current_link()->value(), 0.25);
    // Equal values must not lead to a shared quote, otherwise the change to the first handle below
    // would also move the second.
    EXPECT_NE(h1.current_link().get(), h2.current_link().get());
    EXPECT_FALSE(h1.same_link(h2));

    // The handle forwards its quote's changes.
    struct Counter final : Observer {
        int n = 0;
        void update() override { ++n; }
    };
    auto counter = make_shared_cell<Counter>();
    h1.register_observer(counter);
    // The cast is valid because make_quote_handle puts a SimpleQuote behind the handle, and it is
    // needed to reach set_value.
    std::static_pointer_cast<SimpleQuote>(h1.current_link())->set_value(0.3);
    EXPECT_EQ(counter->borrow()->n, 1);
    EXPECT_EQ(h2.current_link()->value(), 0.25);
}

}  // namespace
}  // namespace orvane
