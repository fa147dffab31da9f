/*
 * Tests the bookkeeping that global optimizers share: counted evaluations with best-point
 * tracking, tolerance defaults, spread measures, population set-up and the opening checks. Most
 * tests build a Search from small budgets, pass it objective values, and read back the
 * termination, the counters and the final result. The population test replays the random stream
 * from the same seed to learn which points to expect. The end of the code replaces the global
 * allocation functions for the whole test binary, so that a running count can be read before and
 * after a piece of work.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <limits>
#include <span>
#include <vector>

#include "optimize/global_search.hpp"
#include "tests/cpp/optimize/global_test_support.hpp"
#include "tests/cpp/optimize/opt_test_support.hpp"

namespace orvane::opt::global_search_test {

constexpr double inf = std::numeric_limits<double>::infinity();

// Returns the queued values in turn.
struct Scripted {
    std::vector<double> values;
    std::size_t calls = 0;
    // The point is ignored and the index is not range-checked, so a test must queue at least as
    // many values as the search will ask for.
    double value(std::span<const double>) { return values[calls++]; }
};

TEST(OptGlobalSearch, ValueTracksFirstAndStrictlyBestPoints) {
    Scripted objective{{3.0, 1.0, 1.0, 2.0}};
    global::Search search(global_test::budgets(10, 10), 1);
    const std::vector<std::vector<double>> xs{{0.0}, {1.0}, {2.0}, {3.0}};
    double f = 0.0;
    for (const auto& x : xs) EXPECT_FALSE(search.value(objective, x, f).has_value());
    EXPECT_EQ(f, 2.0);
    EXPECT_EQ(search.counters.nfev, 4u);
    // the earlier of two equal values stays best
    EXPECT_EQ(search.best_point()[0], 1.0);
    EXPECT_EQ(search.best_value(), 1.0);
    // The second argument is a fallback point; 9.0 must not appear because a best point exists.
    const Minimize r = search.result(Termination::MaxIterations, std::vector<double>{9.0});
    EXPECT_EQ(r.x, std::vector<double>{1.0});
    EXPECT_EQ(r.fun, 1.0);
    EXPECT_EQ(r.nfev, 4u);
    EXPECT_EQ(r.njev, 0u);
    EXPECT_FALSE(r.success);
}

TEST(OptGlobalSearch, NonfiniteValuesStopTheRun) {
    // Negative infinity is less than every finite value, so a plain less-than comparison would
    // accept it as the best.
    for (const double bad : {std::nan(""), inf, -inf}) {
        Scripted objective{{bad}};
        global::Search search(global_test::budgets(10, 10), 2);
        double f = 0.0;
        EXPECT_EQ(search.value(objective, std::vector<double>{1.0, 2.0}, f), Termination::Nonfinite);
        EXPECT_FALSE(search.has_best());
        // the first point is kept even though its value is not finite
        const Minimize r = search.result(Termination::Nonfinite, std::vector<double>{0.0, 0.0});
        EXPECT_EQ(r.x, (std::vector<double>{1.0, 2.0}));
        // NaN does not equal itself, so the test compares NaN-ness: fun must be NaN for a NaN
        // value and not NaN for either infinity.
        EXPECT_EQ(std::isnan(r.fun), std::isnan(bad));
        EXPECT_EQ(r.message, "a nonfinite value ended the search");
    }
    // the best point wins over the first point
    Scripted objective{{2.0, 1.0, std::nan("")}};
    // The best point 2.0 differs from the first point 1.0, the last point 3.0 and the fallback
    // 0.0, so the final check tells which one was returned.
    global::Search search(global_test::budgets(10, 10), 1);
    double f = 0.0;
    (void)search.value(objective, std::vector<double>{1.0}, f);
    (void)search.value(objective, std::vector<double>{2.0}, f);
    EXPECT_EQ(search.value(objective, std::vector<double>{3.0}, f), Termination::Nonfinite);
    EXPECT_EQ(search.result(Termination::Nonfinite, std::vector<double>{0.0}).x, std::vector<double>{2.0});
}

TEST(OptGlobalSearch, EvaluationBudgetStopsBeforeTheCall) {
    Scripted objective{{5.0, 4.0}};
    global::Search search(global_test::budgets(10, 1), 1);
    double f = 0.0;
    EXPECT_FALSE(search.value(objective, std::vector<double>{1.0}, f).has_value());
    EXPECT_EQ(search.value(objective, std::vector<double>{2.0}, f), Termination::MaxEvaluations);
    // The unread 4.0 would have improved on 5.0; one call shows that the refusal came before the
    // objective ran.
    EXPECT_EQ(objective.calls, 1u);
    EXPECT_EQ(search.counters.nfev, 1u);
    // with nothing evaluated the result is x0 with NaN
    global::Search none(global_test::budgets(10, 10), 2);
    const Minimize r = none.result(Termination::Cancelled, std::vector<double>{7.0, 8.0});
    EXPECT_EQ(r.x, (std::vector<double>{7.0, 8.0}));
    EXPECT_TRUE(std::isnan(r.fun));
}

TEST(OptGlobalSearch, Tolerances) {
    // Optional inputs, then the expected xatol in x and fatol in f. In the third row an explicit
    // 0.0 still beats tol 0.5, so zero counts as given; in the fourth, a given xatol leaves fatol
    // at its 1e-8 default.
    struct Case {
        std::optional<double> xatol, fatol, tol;
        double x, f;
    } cases[] = {
        {std::nullopt, std::nullopt, std::nullopt, 1e-6, 1e-8},
        {std::nullopt, std::nullopt, 0.5, 0.5, 0.5},
        {0.0, 2.0, 0.5, 0.0, 2.0},
        {3.0, std::nullopt, std::nullopt, 3.0, 1e-8},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        const auto t = global::tolerances(c.xatol, c.fatol, global_test::budgets(std::nullopt, std::nullopt, c.tol));
        EXPECT_EQ(t.xatol, c.x);
        EXPECT_EQ(t.fatol, c.f);
    }
}

TEST(OptGlobalSearch, SpreadTests) {
    EXPECT_EQ(global::spread(std::vector<double>{3.0, -1.0, 2.0}), 4.0);
    EXPECT_EQ(global::spread(std::vector<double>{3.0}), 0.0);
    // Comparisons with NaN are false, so a minimum and maximum scan could skip it; the spread has
    // to carry it through.
    EXPECT_TRUE(std::isnan(global::spread(std::vector<double>{3.0, std::nan("")})));

    // The second coordinate has zero width, where spread over width would be 0/0, and the third is
    // 1e300 wide to force underflow.
    const Bounds bounds{{0.0, 5.0, 0.0}, {10.0, 5.0, 1e300}};
    const BoxSpace box(bounds);
    // rows (0, 5, 0) and (1, 5, 1e-20): relative spreads 0.1 and 1e-320 (subnormal)
    const std::vector<double> rows{0.0, 5.0, 0.0, 1.0, 5.0, 1e-20};
    EXPECT_TRUE(global::coordinates_within(box, rows, 2, 0.1));
    EXPECT_FALSE(global::coordinates_within(box, rows, 2, 0.0999));
    // The third spread relative to its width is 1e-300 / 1e300 = 1e-600, which rounds to 0 in a
    // double.
    const std::vector<double> tight{0.0, 5.0, 0.0, 0.0, 5.0, 1e-300};
    EXPECT_TRUE(global::coordinates_within(box, tight, 2, 1e-320));
    // xatol 0 asks for an exactly zero spread, even where the relative one underflows
    EXPECT_FALSE(global::coordinates_within(box, tight, 2, 0.0));
    const std::vector<double> equal{4.0, 5.0, 2.0, 4.0, 5.0, 2.0};
    EXPECT_TRUE(global::coordinates_within(box, equal, 2, 0.0));
}

TEST(OptGlobalSearch, PopulationSetUpAlternatesDrawsAndEvaluations) {
    const Problem problem{{0.5, 2.0}, Bounds{{0.0, 2.0}, {1.0, 2.0}}};
    const BoxSpace box(*problem.bounds);
    global_test::Recording objective;
    global::Search search(global_test::budgets(10, 10), 2);
    SplitMix64 stream(0);
    std::vector<double> points(8), values(4);
    EXPECT_FALSE(global::set_up_population(objective, search, problem, GlobalOptions{}, box, stream, points, values));
    SplitMix64 reference(0);
    // A braced list is evaluated left to right, so the reference draws come in row order. The
    // start fills row 0 without a draw, and the fixed second coordinate takes none, which leaves
    // three draws in total.
    const std::vector<std::vector<double>> expected{{0.5, 2.0},
                                                    {box.coordinate(0, reference.uniform()), 2.0},
                                                    {box.coordinate(0, reference.uniform()), 2.0},
                                                    {box.coordinate(0, reference.uniform()), 2.0}};
    EXPECT_EQ(objective.points, expected);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(values[i], global_test::shifted_sphere(expected[i]));
    EXPECT_EQ(stream.state(), reference.state());

    // initial population rows, unchanged, without x0 and without draws
    const GlobalOptions given{.initial_population = std::vector<std::vector<double>>{{1, 2}, {0, 2}, {0.25, 2}, {1, 2}}};
    global_test::Recording second;
    global::Search search2(global_test::budgets(10, 10), 2);
    SplitMix64 untouched(0);
    EXPECT_FALSE(global::set_up_population(second, search2, problem, given, box, untouched, points, values));
    EXPECT_EQ(second.points, *given.initial_population);
    EXPECT_EQ(untouched.state(), 0u);

    // a stop during set-up ends it there
    global_test::Recording third;
    global::Search search3(global_test::budgets(10, 2), 2);
    SplitMix64 s3(0);
    EXPECT_EQ(global::set_up_population(third, search3, problem, GlobalOptions{}, box, s3, points, values),
              Termination::MaxEvaluations);
    // Two of the four rows fit the budget; the third is refused before it reaches the objective.
    EXPECT_EQ(third.points.size(), 2u);
}

TEST(OptGlobalSearch, OpeningResolvesBudgetsThenRequiresABox) {
    const Problem unbounded{{1.0}, std::nullopt};
    // Both errors apply here, and the budget error is the one reported.
    EXPECT_INVALID((void)global::opening(unbounded, global_test::budgets(0)), InvalidKind::NotPositive,
                   "maxiter must be positive");
    EXPECT_INVALID((void)global::opening(unbounded, global_test::budgets()), InvalidKind::MissingBox,
                   "global optimization requires box bounds");
}

}  // namespace orvane::opt::global_search_test

// Counts every allocation of the test binary, for the checks that a global
// run allocates nothing once it is under way.
namespace orvane::opt::global_test {
namespace allocation_detail {
// Constant-initialised, so allocations made by static initialisers before main are counted too;
// atomic because threads may allocate at once.
inline std::atomic<std::size_t> count{0};
}
// Frees do not lower the total, so a check must compare two readings.
std::size_t allocation_count() noexcept { return allocation_detail::count.load(); }
}  // namespace orvane::opt::global_test

// The replacements pair malloc with free, which GCC cannot see through the
// standard allocator once both are inlined into one unit.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    ++orvane::opt::global_test::allocation_detail::count;
    // malloc(0) may return null, which would look like a failure, so an empty request asks for one
    // byte.
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
// The nothrow forms too (std::stable_sort's buffer uses them): a sanitizer
// runtime would otherwise allocate them itself and see them freed here.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    ++orvane::opt::global_test::allocation_detail::count;
    return std::malloc(size == 0 ? 1 : size);
}
// These forms of delete must call free because the memory comes from malloc; free ignores a null
// pointer.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
#pragma GCC diagnostic pop
