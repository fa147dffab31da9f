/*
 * Exercises the generic swap: construction from legs and payer flags, expiry, the transfer of
 * per-leg results from an engine, and the caching of those results. Pricing is replaced by an
 * engine that returns lists chosen by the test, so wrong counts, absent values and infinities can
 * be fed in at will. Reading a result calculates once and keeps the outcome until a change of
 * settings or a deep_update() discards it. Tests that alter the engine's lists must therefore call
 * deep_update() before reading again.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

#include "core/cashflows/fixed_rate_coupon.hpp"
#include "core/cashflows/simple_cash_flow.hpp"
#include "core/instruments/swap.hpp"
#include "core/patterns/cell.hpp"
#include "core/pricingengines/generic_engine.hpp"
#include "core/settings.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace swap_test {

// Default evaluation date; the flows are placed relative to it, so their offsets tell whether they
// are past or still to come.
const Date today(15, Month::January, 2024);

// Creates a new settings object on each call, so moving the date in one test leaves the others
// alone.
std::shared_ptr<Settings> settings_on(Date d = today) {
    auto s = Settings::make();
    s->set_evaluation_date(d);
    return s;
}

std::shared_ptr<CashFlow> flow(Date d, Real amount) { return SimpleCashFlow::make(d, amount); }

// Serves whatever lists the test puts in `canned`.
class CannedEngine final : public GenericEngine<SwapArguments, SwapResults> {
public:
    SwapResults canned;
    // Counts calculations, which lets a test tell a cached result from a fresh one and prove that
    // a refused call did not reach the engine.
    int runs = 0;
    void calculate() override {
        ++runs;
        // Copies six fields one by one; other fields of results_ are left as they were.
        results_.npv = canned.npv;
        results_.npv_date_discount = canned.npv_date_discount;
        results_.leg_npv = canned.leg_npv;
        results_.leg_bps = canned.leg_bps;
        results_.start_discounts = canned.start_discounts;
        results_.end_discounts = canned.end_discounts;
    }
};

// An argument record unrelated to SwapArguments, used to provoke the type check when a swap fills
// it.
struct OtherArguments final : Arguments {
    void validate() const override {}
};
class OtherEngine final : public GenericEngine<OtherArguments, SwapResults> {
public:
    void calculate() override {}
};

// Counts the notifications it receives as an observer.
struct Counter final : Observer {
    int count = 0;
    void update() override { ++count; }
};

TEST(Swap, ConstructionChecksFlagsAndSetsMultipliers) {
    const auto s = settings_on();
    // The number of payer flags must match the number of legs: one flag against two legs is
    // refused at construction.
    EXPECT_CORE_ERROR((void)Swap::make({Leg{}, Leg{}}, {true}, s), "size mismatch between payer (1) and legs (2)");
    const auto swap = Swap::two_leg(Leg{flow(today + 10, 1.0)}, Leg{flow(today + 20, 1.0)}, s);
    // In a two-leg swap the first leg is paid and the second received, which the multipliers
    // express as -1.0 and 1.0.
    EXPECT_EQ(swap->payer(), (std::vector<Real>{-1.0, 1.0}));
    // Maturity is the later of the two flow dates, 20 days out rather than 10.
    EXPECT_EQ(swap->maturity_date(), today + 20);
    EXPECT_CORE_ERROR((void)Swap::make({}, {}, s)->maturity_date(), "no legs given");
    // One empty leg is enough to make the maturity unavailable, even when another leg has a flow.
    EXPECT_CORE_ERROR((void)Swap::make({Leg{flow(today + 1, 1.0)}, Leg{}}, {false, false}, s)->maturity_date(),
                      "empty leg");
}

TEST(Swap, MissingLegIsRefusedWithoutCalculating) {
    const auto s = settings_on();
    const auto swap = Swap::two_leg(Leg{flow(today + 10, 1.0)}, Leg{flow(today + 20, 1.0)}, s);
    const auto engine = std::make_shared<CannedEngine>();
    swap->set_pricing_engine(engine);
    // Legs are counted from zero, so 2 is the first index past the end of a two-leg swap.
    EXPECT_CORE_ERROR((void)swap->leg_npv(2), "leg #2 doesn't exist!");
    EXPECT_CORE_ERROR((void)swap->leg_bps(2), "leg #2 doesn't exist!");
    EXPECT_CORE_ERROR((void)swap->end_discounts(2), "leg #2 doesn't exist!");
    // The index is checked before anything is priced, so a bad index costs no engine run and
    // leaves the swap uncalculated.
    EXPECT_EQ(engine->runs, 0);
    EXPECT_FALSE(swap->is_calculated());
}

TEST(Swap, ExpiredSwapIsZeroEverywhereWithoutItsEngine) {
    const auto s = settings_on();
    const auto swap = Swap::two_leg(Leg{flow(today - 10, 1.0)}, Leg{flow(today, 1.0)}, s);  // today's flow has occurred
    // No engine is set on this swap, so the zero can come only from the expiry path.
    EXPECT_EQ(swap->npv(), 0.0);
    EXPECT_EQ(swap->error_estimate(), 0.0);
    // Expiry fills the numbers with zero but supplies no valuation date.
    EXPECT_CORE_ERROR((void)swap->valuation_date(), "valuation date not provided");
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(swap->leg_npv(i), 0.0);
        EXPECT_EQ(swap->leg_bps(i), 0.0);
        EXPECT_EQ(swap->start_discounts(i), 0.0);
        EXPECT_EQ(swap->end_discounts(i), 0.0);
    }
    EXPECT_EQ(swap->npv_date_discount(), 0.0);
    // A swap without flows is expired too.
    EXPECT_EQ(Swap::make({Leg{}}, {false}, s)->npv(), 0.0);
    // Without an evaluation date the expiry test fails.
    const auto undated = Swap::two_leg(Leg{flow(today, 1.0)}, Leg{}, Settings::make());
    // Deciding whether a flow has occurred needs a reference date, so the failure appears at npv()
    // and not at construction.
    EXPECT_CORE_ERROR((void)undated->npv(), "no evaluation date set: an event needs a reference date");
}

TEST(Swap, FetchesPerLegValuesAndChecksTheirCounts) {
    const auto s = settings_on();
    const auto swap = Swap::two_leg(Leg{flow(today + 10, 1.0)}, Leg{flow(today + 20, 1.0)}, s);
    const auto engine = std::make_shared<CannedEngine>();
    swap->set_pricing_engine(engine);
    engine->canned.npv = 3.0;
    // NULL_REAL marks a value the engine does not provide. The calculation still succeeds, and the
    // error comes when that value is asked for.
    engine->canned.npv_date_discount = NULL_REAL;
    engine->canned.leg_npv = {1.0, 2.0};
    engine->canned.leg_bps = {};  // empty: every entry absent
    engine->canned.start_discounts = {NULL_REAL, 0.5};
    engine->canned.end_discounts = {0.9, 0.8};
    EXPECT_EQ(swap->npv(), 3.0);
    EXPECT_EQ(swap->leg_npv(1), 2.0);
    EXPECT_CORE_ERROR((void)swap->leg_bps(0), "result not available");
    EXPECT_CORE_ERROR((void)swap->start_discounts(0), "result not available");
    EXPECT_EQ(swap->start_discounts(1), 0.5);
    EXPECT_EQ(swap->end_discounts(0), 0.9);
    EXPECT_CORE_ERROR((void)swap->npv_date_discount(), "result not available");

    // The member pointer selects which list of the record to spoil, so one loop covers all four
    // count checks.
    struct Case {
        std::vector<Real> SwapResults::*list;
        const char* message;
    } cases[] = {
        {&SwapResults::leg_npv, "wrong number of leg NPV returned"},
        {&SwapResults::leg_bps, "wrong number of leg BPS returned"},
        {&SwapResults::start_discounts, "wrong number of leg start discounts returned"},
        {&SwapResults::end_discounts, "wrong number of leg end discounts returned"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.message);
        const std::vector<Real> kept = engine->canned.*k.list;
        // One entry against two legs: neither empty, which is accepted above, nor complete.
        engine->canned.*k.list = {1.0};
        // Discards the cached results; without this npv() would return the earlier 3.0 and the
        // short list would go unnoticed.
        swap->deep_update();
        EXPECT_CORE_ERROR((void)swap->npv(), k.message);
        EXPECT_FALSE(swap->is_calculated());
        // Restores the list so that the next row fails for its own reason.
        engine->canned.*k.list = kept;
    }
}

TEST(Swap, NonFiniteLegValuesAreRefusedNamingTheLeg) {
    const Real inf = std::numeric_limits<Real>::infinity();
    const auto s = settings_on();
    const auto swap = Swap::two_leg(Leg{flow(today + 10, 1.0)}, Leg{flow(today + 20, 1.0)}, s);
    const auto engine = std::make_shared<CannedEngine>();
    swap->set_pricing_engine(engine);
    engine->canned.npv = 3.0;
    engine->canned.leg_npv = {1.0, 2.0};
    engine->canned.leg_bps = {0.1, 0.2};
    engine->canned.start_discounts = {NULL_REAL, 0.5};  // null: no value, not a fault
    engine->canned.end_discounts = {0.9, 0.8};
    // Establishes a successful calculation first, whose npv is looked up again in the loop.
    EXPECT_EQ(swap->npv(), 3.0);

    struct Case {
        std::vector<Real> SwapResults::*list;
        const char* message;
    } cases[] = {
        {&SwapResults::leg_npv, "non-finite leg #1 NPV: inf"},
        {&SwapResults::leg_bps, "non-finite leg #1 BPS: inf"},
        {&SwapResults::start_discounts, "non-finite leg #1 start discount: inf"},
        {&SwapResults::end_discounts, "non-finite leg #1 end discount: inf"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.message);
        const std::vector<Real> kept = engine->canned.*k.list;
        (engine->canned.*k.list)[1] = inf;
        swap->deep_update();
        EXPECT_CORE_ERROR((void)swap->npv(), k.message);
        // The refused calculation made npv() raise, yet the stored npv still reads 3.0.
        EXPECT_EQ(swap->stored_results().npv, 3.0);
        engine->canned.*k.list = kept;
    }
    // NaN is told apart from NULL_REAL: it is reported as non-finite rather than as a result that
    // is not available.
    engine->canned.npv_date_discount = std::numeric_limits<Real>::quiet_NaN();
    swap->deep_update();
    EXPECT_CORE_ERROR((void)swap->npv_date_discount(), "non-finite NPV-date discount: NaN");
    engine->canned.npv_date_discount = 0.99;
    // A changed npv shows that the swap recovers: after the failures, valid lists are accepted and
    // the new 4.0 replaces the old 3.0.
    engine->canned.npv = 4.0;
    swap->deep_update();
    EXPECT_EQ(swap->npv(), 4.0);
    EXPECT_EQ(swap->leg_bps(1), 0.2);
}

TEST(Swap, RefusesRecordsOfAnotherKind) {
    const auto s = settings_on();
    const auto swap = Swap::two_leg(Leg{flow(today + 10, 1.0)}, Leg{flow(today + 20, 1.0)}, s);
    swap->set_pricing_engine(std::make_shared<OtherEngine>());
    // The swap finds that the engine's arguments are not of the kind it fills and raises an error
    // instead of pricing.
    EXPECT_CORE_ERROR((void)swap->npv(), "wrong argument type");
}

TEST(Swap, ObservesItsSettingsAndItsFlowsAndDeepUpdates) {
    const auto s = settings_on();
    const auto swap = Swap::two_leg(Leg{flow(today + 10, 1.0)}, Leg{flow(today + 20, 1.0)}, s);
    const auto engine = std::make_shared<CannedEngine>();
    engine->canned.npv = 1.0;
    swap->set_pricing_engine(engine);
    auto counter = make_shared_cell<Counter>();
    // Registered after the engine is set, so the count starts at zero with the changes made below.
    swap->observable().register_observer(counter);
    (void)swap->npv();
    (void)swap->npv();
    // The second npv() is served from the cache.
    EXPECT_EQ(engine->runs, 1);
    s->set_evaluation_date(today + 1);
    // Moving the evaluation date sends one notification and invalidates the value, so the next
    // npv() runs the engine a second time.
    EXPECT_EQ(counter->borrow()->count, 1);
    (void)swap->npv();
    EXPECT_EQ(engine->runs, 2);
    swap->deep_update();
    // deep_update() notifies observers as well as discarding the value, which takes the count from
    // 1 to 2.
    EXPECT_EQ(counter->borrow()->count, 2);
    (void)swap->npv();
    EXPECT_EQ(engine->runs, 3);
}

}  // namespace swap_test
}  // namespace orvane
