/*
 * Exercises the lazy valuation cycle of an instrument: test for expiry, fill the engine's
 * arguments, validate them, run the engine, then store its results until a notification makes them
 * stale. A scriptable engine counts its runs and can fail, spoil its results or call back in
 * mid-calculation, while a counter records what the instrument tells its own observers. Most cases
 * attach the engine, query a value, change something and compare run and notification counts.
 * Plain field changes on the engine or instrument notify nobody, so a case must call touch() or
 * use a notifying setter when a stored value has to be dropped.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "core/error.hpp"
#include "core/instruments/instrument.hpp"
#include "core/instruments/instrument_results.hpp"
#include "core/patterns/cell.hpp"
#include "core/patterns/observer.hpp"
#include "core/pricingengines/generic_engine.hpp"
#include "core/quotes/simple_quote.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace instrument_test {

struct TestArguments final : Arguments {
    Real notional = 0.0;
    // Zero is accepted, while a negative or NaN notional fails the comparison and stops the
    // valuation before the engine runs.
    void validate() const override { ORV_REQUIRE(notional >= 0.0, "negative notional"); }
};

// A second record type, unrelated to TestArguments, so that the exact cast in setup_arguments has
// something to refuse.
struct OtherArguments final : Arguments {
    void validate() const override {}
};

// An engine that values notional × factor and counts its runs.
class TestEngine final : public GenericEngine<TestArguments, InstrumentResults> {
public:
    int runs = 0;
    Real factor = 2.0;
    bool fail = false;
    bool with_error_estimate = false;
    std::function<void()> during;  // called inside calculate()
    std::function<void(InstrumentResults&)> then;  // may spoil the results written

    // The order matters to the tests. The run is counted first, so failed runs count too; the
    // callback comes before any result is written; a failure leaves this run's results unset; and
    // the spoiling hook comes last so it can overwrite finished values.
    void calculate() override {
        ++runs;
        if (during) during();
        ORV_REQUIRE(!fail, "engine failure");
        results_.npv = arguments_.notional * factor;
        if (with_error_estimate) results_.error_estimate = 0.25;
        results_.valuation_date = Date(5, Month::March, 2024);
        results_.set_additional("factor", factor);
        results_.set_additional("count", std::size_t{3});
        if (then) then(results_);
    }
    // Notifies this engine's observers, as a changed input would.
    void touch() const { observable().notify_observers(); }
};

class OtherEngine final : public GenericEngine<OtherArguments, InstrumentResults> {
public:
    void calculate() override {}
};

// The using declarations make the base class's lazy state, registration and updater public, so
// that tests can inspect the flags and hold the updater busy. With the default notional of 100 and
// factor of 2, a valuation gives 200.
class TestInstrument final : public Instrument {
public:
    bool expired = false;
    bool expiry_fails = false;
    Real notional = 100.0;

    using Instrument::lazy;
    using Instrument::register_with;
    using Instrument::updater;

private:
    bool is_expired() const override {
        ORV_REQUIRE(!expiry_fails, "expiry test failed");
        return expired;
    }
    void setup_arguments(Arguments& arguments) const override {
        // The cast yields null unless the record is a TestArguments, which turns an engine of the
        // wrong kind into an error instead of a write through a mismatched type.
        auto* a = exact_record_cast<TestArguments>(arguments);
        ORV_REQUIRE(a != nullptr, "wrong argument type");
        a->notional = notional;
    }
};

// Counts the notifications it receives.
struct Counter final : Observer {
    int count = 0;
    void update() override { ++count; }
};

// The engine is created but not attached, so each test decides when that happens. The counter is
// registered in the constructor, which means attaching the engine already counts as one
// notification; tests take a count beforehand and compare differences.
struct Fixture {
    std::shared_ptr<TestInstrument> instrument = std::make_shared<TestInstrument>();
    std::shared_ptr<TestEngine> engine = std::make_shared<TestEngine>();
    std::shared_ptr<Cell<Counter>> counter = make_shared_cell<Counter>();
    Fixture() { instrument->observable().register_observer(counter); }
    int notified() const { return counter->borrow()->count; }
};

}  // namespace instrument_test

namespace instrument_cases {

using instrument_test::Fixture;
using instrument_test::TestEngine;
using instrument_test::TestInstrument;

TEST(Instrument, UpdaterDropsNotificationsThatFindItBusy) {
    Fixture f;
    EXPECT_FALSE(f.instrument->updater()->borrow()->defer_reentrant_update());
    f.instrument->set_pricing_engine(f.engine);
    (void)f.instrument->npv();
    {
        // Busy: the engine's notification is dropped, not queued for later.
        const auto busy = f.instrument->updater()->borrow_mut();
        // The mutable borrow is held until the end of this block, so the update cannot get hold of
        // the updater. Because deferral is off, the notification is lost and the stored value
        // stays marked as calculated.
        f.engine->touch();
    }
    EXPECT_EQ(observer_detail::pending_count(), 0u);
    EXPECT_TRUE(f.instrument->is_calculated());
}

TEST(Instrument, WithoutEngineFailsThenCalculatesOnceAnEngineIsSet) {
    Fixture f;
    EXPECT_CORE_ERROR((void)f.instrument->npv(), "null pricing engine");
    EXPECT_TRUE(f.instrument->lazy()->borrow()->failed());
    EXPECT_FALSE(f.instrument->is_calculated());
    f.instrument->set_pricing_engine(f.engine);
    // Just one notification has arrived, from setting the engine; the failed query before it told
    // observers nothing.
    EXPECT_EQ(f.notified(), 1);
    EXPECT_FALSE(f.instrument->lazy()->borrow()->failed());  // cleared by the notification
    EXPECT_EQ(f.instrument->npv(), 200.0);
    EXPECT_TRUE(f.instrument->is_calculated());
    EXPECT_EQ(f.instrument->valuation_date(), Date(5, Month::March, 2024));
    EXPECT_EQ(f.engine->runs, 1);
}

TEST(Instrument, ExpiredInstrumentTakesFixedValuesWithoutItsEngine) {
    struct Case {
        const char* what;
        bool engine;
        bool frozen;
    } cases[] = {{"with engine", true, false}, {"without engine", false, false}, {"frozen", true, true}};
    // The three cases show that expiry overrides whatever state came before: never calculated, no
    // engine at all, and a frozen value of 200 that must still give way to zero.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        if (c.engine) f.instrument->set_pricing_engine(f.engine);
        if (c.frozen) {
            (void)f.instrument->npv();  // a stored value from before expiry
            f.instrument->freeze();
            f.engine->touch();  // stale, but frozen
        }
        // Assigning the field notifies nobody, yet the next query sees it, so expiry is tested on
        // the query itself and not just after an invalidation.
        f.instrument->expired = true;
        const int runs = f.engine->runs;
        EXPECT_EQ(f.instrument->npv(), 0.0);
        EXPECT_EQ(f.instrument->error_estimate(), 0.0);
        EXPECT_CORE_ERROR((void)f.instrument->valuation_date(), "valuation date not provided");
        EXPECT_CORE_ERROR((void)f.instrument->result<Real>("factor"), "factor not provided");
        EXPECT_EQ(f.engine->runs, runs);
        EXPECT_TRUE(f.instrument->is_calculated());
    }
}

// An error from the expiry test is raised before the lazy state is touched, unlike an engine
// error, which sets the failed flag.
TEST(Instrument, ExpiryErrorLeavesTheFlagsAlone) {
    Fixture f;
    f.instrument->set_pricing_engine(f.engine);
    f.instrument->expiry_fails = true;
    EXPECT_ERROR_MESSAGE((void)f.instrument->npv(), "expiry test failed");
    EXPECT_FALSE(f.instrument->is_calculated());
    EXPECT_FALSE(f.instrument->lazy()->borrow()->failed());
    EXPECT_EQ(f.engine->runs, 0);
}

TEST(Instrument, CalculatesOnceUntilNotified) {
    Fixture f;
    f.instrument->set_pricing_engine(f.engine);
    EXPECT_EQ(f.instrument->npv(), 200.0);
    EXPECT_EQ(f.instrument->npv(), 200.0);
    EXPECT_EQ(f.engine->runs, 1);
    const int before = f.notified();
    f.engine->factor = 3.0;
    f.engine->touch();
    EXPECT_EQ(f.notified(), before + 1);
    EXPECT_FALSE(f.instrument->is_calculated());
    EXPECT_EQ(f.instrument->npv(), 300.0);
    EXPECT_EQ(f.engine->runs, 2);
}

TEST(Instrument, NotificationFromAnyRegisteredInputInvalidates) {
    Fixture f;
    f.instrument->set_pricing_engine(f.engine);
    const auto quote = SimpleQuote::make(1.0);
    // The return value tells a new registration from a duplicate: true the first time, false when
    // the instrument already observes the quote.
    EXPECT_TRUE(f.instrument->register_with(quote->observable()));
    EXPECT_FALSE(f.instrument->register_with(quote->observable()));
    (void)f.instrument->npv();
    quote->set_value(2.0);
    (void)f.instrument->npv();
    // One run before the quote changed and one after. The engine never reads the quote, so the
    // second run comes purely from the notification.
    EXPECT_EQ(f.engine->runs, 2);
}

TEST(Instrument, FrozenInstrumentServesItsOldValueSilently) {
    Fixture f;
    f.instrument->set_pricing_engine(f.engine);
    EXPECT_EQ(f.instrument->npv(), 200.0);
    f.instrument->freeze();
    const int before = f.notified();
    f.engine->factor = 3.0;
    f.engine->touch();
    EXPECT_EQ(f.notified(), before);
    EXPECT_EQ(f.instrument->npv(), 200.0);
    EXPECT_EQ(f.engine->runs, 1);
    f.instrument->unfreeze();
    // The notification held back while frozen reaches observers on unfreezing, and the next query
    // then runs the engine with factor 3, giving 300.
    EXPECT_EQ(f.notified(), before + 1);
    EXPECT_EQ(f.instrument->npv(), 300.0);
    f.instrument->unfreeze();  // not frozen: nothing happens
    EXPECT_EQ(f.notified(), before + 1);
}

TEST(Instrument, FrozenNeverCalculatedInstrumentHasNoValue) {
    Fixture f;
    f.instrument->set_pricing_engine(f.engine);
    f.instrument->freeze();
    // Freezing blocks the first calculation as well, so the query finds an empty store and reports
    // a missing value rather than running the engine.
    EXPECT_CORE_ERROR((void)f.instrument->npv(), "NPV not provided");
    EXPECT_EQ(f.engine->runs, 0);
}

TEST(Instrument, RecalculateComputesWhenFrozenAndStaysFrozen) {
    Fixture f;
    f.instrument->set_pricing_engine(f.engine);
    (void)f.instrument->npv();
    f.instrument->freeze();
    f.engine->factor = 5.0;
    const int before = f.notified();
    // An explicit recalculation goes ahead despite the freeze and despite no notification about
    // the new factor: 100 * 5 = 500 is then what the frozen instrument serves.
    f.instrument->recalculate();
    EXPECT_EQ(f.engine->runs, 2);
    EXPECT_EQ(f.notified(), before + 1);
    EXPECT_TRUE(f.instrument->is_frozen());
    EXPECT_EQ(f.instrument->npv(), 500.0);
    // A failing recalculation still notifies, and reports its error.
    f.engine->fail = true;
    EXPECT_ERROR_MESSAGE(f.instrument->recalculate(), "engine failure");
    EXPECT_EQ(f.notified(), before + 2);
    EXPECT_TRUE(f.instrument->is_frozen());
}

TEST(Instrument, AdditionalResultsAndMissingValues) {
    Fixture f;
    f.instrument->set_pricing_engine(f.engine);
    EXPECT_EQ(f.instrument->result<Real>("factor"), 2.0);
    EXPECT_EQ(f.instrument->result<std::size_t>("count"), 3u);
    EXPECT_CORE_ERROR((void)f.instrument->result<Real>("x"), "x not provided");
    // A wrong type and a missing name give different errors, so a caller can tell a bad request
    // from an absent result.
    EXPECT_CORE_ERROR((void)f.instrument->result<std::vector<Real>>("factor"),
                      "factor does not hold the requested type");
    EXPECT_CORE_ERROR((void)f.instrument->error_estimate(), "error estimate not provided");
    f.engine->with_error_estimate = true;
    f.engine->touch();
    EXPECT_EQ(f.instrument->error_estimate(), 0.25);
}

TEST(Instrument, FailingEngineKeepsTheStoredValueButReportsTheError) {
    Fixture f;
    f.instrument->set_pricing_engine(f.engine);
    EXPECT_EQ(f.instrument->npv(), 200.0);
    f.engine->fail = true;
    f.engine->touch();
    for (int i = 0; i < 2; ++i) EXPECT_ERROR_MESSAGE((void)f.instrument->npv(), "engine failure");
    // One good run plus two failing ones. An error is not cached: while the engine keeps failing,
    // every query tries it again.
    EXPECT_EQ(f.engine->runs, 3);
    // Reading the stored results directly starts no calculation, so the last good value remains
    // visible although npv() throws.
    EXPECT_EQ(f.instrument->stored_results().npv, 200.0);
    EXPECT_TRUE(f.instrument->lazy()->borrow()->failed());
    f.engine->fail = false;
    f.engine->touch();
    EXPECT_EQ(f.instrument->npv(), 200.0);
    EXPECT_FALSE(f.instrument->lazy()->borrow()->failed());
}

TEST(Instrument, ValidationAndArgumentTypeErrorsStopTheSequence) {
    Fixture f;
    f.instrument->set_pricing_engine(f.engine);
    f.instrument->notional = -1.0;
    EXPECT_ERROR_MESSAGE((void)f.instrument->npv(), "negative notional");
    // Validation sits between filling the arguments and running the engine, so the engine's count
    // stays at zero.
    EXPECT_EQ(f.engine->runs, 0);
    f.instrument->set_pricing_engine(std::make_shared<instrument_test::OtherEngine>());
    EXPECT_ERROR_MESSAGE((void)f.instrument->npv(), "wrong argument type");
}

TEST(Instrument, RemovingTheEngineInvalidatesAndNotifies) {
    Fixture f;
    f.instrument->set_pricing_engine(f.engine);
    (void)f.instrument->npv();
    const int before = f.notified();
    f.instrument->set_pricing_engine(nullptr);
    EXPECT_EQ(f.notified(), before + 1);
    EXPECT_CORE_ERROR((void)f.instrument->npv(), "null pricing engine");
    // The old engine no longer reaches the instrument.
    f.engine->touch();
    EXPECT_EQ(f.notified(), before + 1);
    // Frozen: invalidated, observers not told.
    f.instrument->freeze();
    f.instrument->set_pricing_engine(f.engine);
    EXPECT_EQ(f.notified(), before + 1);
}

TEST(Instrument, SilentEngineChangeInvalidatesWithoutNotifying) {
    Fixture f;
    f.instrument->set_pricing_engine(f.engine);
    (void)f.instrument->npv();
    const int before = f.notified();
    auto other = std::make_shared<TestEngine>();
    other->factor = 7.0;
    // The silent setter drops the stored value but leaves observers uninformed; a caller who uses
    // it has to tell them by other means if they depend on the price.
    f.instrument->set_pricing_engine_silent(other);
    EXPECT_EQ(f.notified(), before);
    EXPECT_FALSE(f.instrument->is_calculated());
    EXPECT_EQ(f.instrument->npv(), 700.0);
    f.engine->touch();  // the old engine is unregistered
    EXPECT_TRUE(f.instrument->is_calculated());
}

TEST(Instrument, QueryDuringItsOwnCalculationDoesNotRecalculate) {
    Fixture f;
    f.instrument->set_pricing_engine(f.engine);
    // A stored value from an earlier run is what the inner query sees.
    (void)f.instrument->npv();
    f.engine->touch();
    Real inner = 0.0;
    // The inner query arrives while the outer one is still running. It returns the stored 200
    // instead of starting another run, which would otherwise recurse without end.
    f.engine->during = [&] { inner = f.instrument->npv(); };
    f.engine->factor = 4.0;
    EXPECT_EQ(f.instrument->npv(), 400.0);
    EXPECT_EQ(inner, 200.0);
    EXPECT_EQ(f.engine->runs, 2);
}

TEST(Instrument, EngineReenteredWhileCalculatingIsAnError) {
    Fixture f;
    auto second = std::make_shared<TestInstrument>();
    f.instrument->set_pricing_engine(f.engine);
    second->set_pricing_engine(f.engine);
    // Both instruments share one engine and thus one argument record. A nested valuation would
    // overwrite the inputs of the outer one, so the engine refuses it, and the error travels out
    // through the first instrument.
    f.engine->during = [&] { (void)second->npv(); };
    EXPECT_CORE_ERROR((void)f.instrument->npv(), "pricing engine re-entered while it calculates");
    // The in-use mark has to be cleared on the error path too, or the engine would refuse every
    // later valuation.
    EXPECT_FALSE(f.engine->in_use());
    f.engine->during = nullptr;
    EXPECT_EQ(f.instrument->npv(), 200.0);
}

TEST(Instrument, NotificationDuringCalculationLeavesItStale) {
    Fixture f;
    f.instrument->set_pricing_engine(f.engine);
    // The input changes while the value is being computed. The caller still gets 200, but the
    // result is kept as stale, so the next query runs the engine a second time.
    f.engine->during = [&] { f.engine->touch(); };
    EXPECT_EQ(f.instrument->npv(), 200.0);
    EXPECT_FALSE(f.instrument->is_calculated());
    f.engine->during = nullptr;
    (void)f.instrument->npv();
    EXPECT_EQ(f.engine->runs, 2);
}

TEST(Instrument, NonFiniteResultsAreRefusedWhereTheyAreStored) {
    const Real inf = std::numeric_limits<Real>::infinity();
    const Real nan = std::numeric_limits<Real>::quiet_NaN();
    struct Case {
        const char* message;
        std::function<void(InstrumentResults&)> spoil;
    } cases[] = {
        {"non-finite NPV: inf", [&](InstrumentResults& r) { r.npv = inf; }},
        {"non-finite NPV: -inf", [&](InstrumentResults& r) { r.npv = -inf; }},
        {"non-finite NPV: NaN", [&](InstrumentResults& r) { r.npv = nan; }},
        {"non-finite error estimate: inf", [&](InstrumentResults& r) { r.error_estimate = inf; }},
        {"non-finite additional result 'fairRate': NaN",
         [&](InstrumentResults& r) { r.set_additional("fairRate", nan); }},
        {"non-finite additional result 'legs' at index 1: -inf",
         [&](InstrumentResults& r) { r.set_additional("legs", std::vector<Real>{1.0, -inf, nan}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        Fixture f;
        f.instrument->set_pricing_engine(f.engine);
        EXPECT_EQ(f.instrument->npv(), 200.0);
        // Changing the factor along with the spoiled result makes a partial store visible: the
        // stored value would show 300, or the stored factor 3, instead of the old 200 and 2.
        f.engine->factor = 3.0;
        f.engine->then = c.spoil;
        f.engine->touch();
        // Refused on every query while the cause lasts; nothing of it is stored.
        for (int i = 0; i < 2; ++i) EXPECT_CORE_ERROR((void)f.instrument->npv(), c.message);
        EXPECT_FALSE(f.instrument->is_calculated());
        EXPECT_TRUE(f.instrument->lazy()->borrow()->failed());
        EXPECT_EQ(f.instrument->stored_results().npv, 200.0);
        EXPECT_EQ(*std::get_if<Real>(f.instrument->stored_results().additional_results.at("factor").get()), 2.0);
        EXPECT_FALSE(f.instrument->stored_results().additional_results.contains("legs"));
        // A frozen instrument keeps serving the last finite valuation.
        f.instrument->freeze();
        EXPECT_EQ(f.instrument->npv(), 200.0);
        f.instrument->unfreeze();
        // Finite results again: the instrument prices as before.
        f.engine->then = nullptr;
        f.engine->touch();
        EXPECT_EQ(f.instrument->npv(), 300.0);
        EXPECT_TRUE(f.instrument->is_calculated());
    }
}

TEST(Instrument, AbsentValuesAndNullEntriesAreNotRefused) {
    Fixture f;
    f.instrument->set_pricing_engine(f.engine);
    f.engine->then = [](InstrumentResults& r) {
        r.npv.reset();
        r.set_additional("legs", std::vector<Real>{NULL_REAL, -MAX_REAL, 0.0});
        r.set_additional("nothing", std::vector<Real>{});
    };
    EXPECT_CORE_ERROR((void)f.instrument->npv(), "NPV not provided");
    // A missing value is not a failed calculation. The run completed and counts as calculated;
    // only the request for the absent figure raises an error.
    EXPECT_TRUE(f.instrument->is_calculated());
    EXPECT_EQ(f.instrument->result<std::vector<Real>>("legs")[0], NULL_REAL);
}

TEST(InstrumentResults, ResetAndRecordIdentity) {
    InstrumentResults r;
    r.npv = 1.0;
    r.error_estimate = 0.1;
    r.valuation_date = Date(1, Month::January, 2024);
    r.set_additional("b", 1.0);
    r.set_additional("a", std::vector<Real>{1.0, 2.0});
    // Entries are ordered by name, not by insertion: "b" was added first, yet "a" leads.
    EXPECT_EQ(r.additional_results.begin()->first, "a");
    EXPECT_EQ(r.as_instrument_results(), &r);
    const Results& base = r;
    EXPECT_NE(exact_record_cast<InstrumentResults>(base), nullptr);
    r.reset();
    // The optionals are tested for presence, not for their numbers, so this holds only when all
    // three are empty.
    EXPECT_FALSE(r.npv || r.error_estimate || r.valuation_date);
    EXPECT_TRUE(r.additional_results.empty());
}

}  // namespace instrument_cases
}  // namespace orvane
