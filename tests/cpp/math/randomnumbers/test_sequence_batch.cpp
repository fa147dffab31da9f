#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "core/interrupt.hpp"
#include "core/math/randomnumbers/generic_low_discrepancy.hpp"
#include "core/math/randomnumbers/halton_rsg.hpp"
#include "core/math/randomnumbers/pseudo_random.hpp"
#include "core/math/randomnumbers/random_sequence_generator.hpp"
#include "core/math/randomnumbers/sequence_batch.hpp"
#include "core/math/randomnumbers/sobol_rsg.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace {

using testing::InterruptingHook;
using Point = std::vector<Real>;

static_assert(SequenceBatchSource<RandomSequenceGenerator>);
static_assert(SequenceBatchSource<HaltonRsg>);
static_assert(SequenceBatchSource<SobolRsg>);
static_assert(SequenceBatchSource<PseudoRandom::rsg_type>);
static_assert(SequenceBatchSource<GenericLowDiscrepancy<>::rsg_type>);

Point values(const Point& p) { return p; }
Point values(const Sample<Point>& s) { return s.value; }

// What a caller can see of a generator without drawing: its last sequence,
// and a Sobol generator's integer point.
template <class G>
void expect_same_state(const G& g, const G& twin) {
    EXPECT_EQ(values(g.last_sequence()), values(twin.last_sequence()));
    if constexpr (requires { g.last_int32_sequence(); }) {
        EXPECT_EQ(g.last_int32_sequence(), twin.last_int32_sequence());
    }
}

// Row i of a batch is the (i + 1)-th single draw, whatever the batches'
// sizes, and the generator ends as the single draws leave theirs.
template <class G>
void expect_batches_equal_single_draws(const std::function<G()>& make) {
    G batch = make();
    G single = make();
    const std::size_t d = batch.dimension();
    for (const std::size_t count : {1u, 4u, 2u, 1u, 7u}) {
        std::vector<Real> rows(count * d, -1.0);
        batch.next_sequences(rows.data(), count);
        for (std::size_t i = 0; i < count; ++i)
            ASSERT_EQ(Point(rows.begin() + i * d, rows.begin() + (i + 1) * d), values(single.next_sequence()))
                << "batch of " << count << ", row " << i;
        expect_same_state(batch, single);
    }
    std::vector<Real> none;
    batch.next_sequences(none.data(), 0);
    expect_same_state(batch, single);
}

// A batch interrupted at its first or second poll leaves the generator as it
// was: the next draws are those of a twin that was never interrupted.
template <class G>
void expect_interrupted_batches_change_nothing(const std::function<G()>& make, std::size_t drawn_before) {
    G g = make();
    G twin = make();
    for (std::size_t i = 0; i < drawn_before; ++i) {
        (void)g.next_sequence();
        (void)twin.next_sequence();
    }
    const std::size_t d = g.dimension();
    // past two polls, whatever the dimension
    const std::size_t count = 2 * DRAWS_PER_POLL / d + 3;
    std::vector<Real> rows(count * d);
    {
        InterruptingHook hook;
        for (const std::size_t at : {1u, 2u}) {
            hook.restart(at);
            EXPECT_THROW(g.next_sequences(rows.data(), count), InterruptingHook::Interrupted) << "poll " << at;
            expect_same_state(g, twin);
        }
    }
    EXPECT_EQ(values(g.next_sequence()), values(twin.next_sequence()));
    std::vector<Real> again(count * d);
    g.next_sequences(rows.data(), count);
    twin.next_sequences(again.data(), count);
    EXPECT_EQ(rows, again);
    expect_same_state(g, twin);
}

template <class G>
struct Kind {
    std::string name;
    std::function<G(std::size_t)> make;
    std::vector<std::size_t> dimensions;
};

template <class G>
void check_kind(const Kind<G>& kind) {
    for (const std::size_t d : kind.dimensions) {
        SCOPED_TRACE(::testing::Message() << kind.name << ", dimension " << d);
        const std::function<G()> make = [&kind, d] { return kind.make(d); };
        expect_batches_equal_single_draws(make);
        for (const std::size_t drawn_before : {0u, 3u}) {
            SCOPED_TRACE(::testing::Message() << drawn_before << " drawn before");
            expect_interrupted_batches_change_nothing(make, drawn_before);
        }
    }
}

// Dimension 70000 puts a poll before every row, the first included.
TEST(SequenceBatch, PseudoRandomBatchesEqualSingleDrawsAndChangeNothingWhenInterrupted) {
    check_kind(Kind<RandomSequenceGenerator>{
        "uniform", [](std::size_t d) { return RandomSequenceGenerator::with_seed(d, 42); }, {1, 3, 700, 70000}});
    check_kind(Kind<PseudoRandom::rsg_type>{
        "Gaussian", [](std::size_t d) { return PseudoRandom::make_sequence_generator(d, 42); }, {1, 3, 70000}});
}

TEST(SequenceBatch, LowDiscrepancyBatchesEqualSingleDrawsAndChangeNothingWhenInterrupted) {
    check_kind(Kind<HaltonRsg>{"Halton", [](std::size_t d) { return HaltonRsg(d); }, {1, 3, 70000}});
    for (const bool gray : {true, false}) {
        check_kind(Kind<SobolRsg>{gray ? "Sobol, Gray code" : "Sobol, plain counter",
                                  [gray](std::size_t d) {
                                      return SobolRsg::with_gray_code(d, 7, DirectionIntegers::Jaeckel, gray);
                                  },
                                  {1, 3, 300, 21200}});
        check_kind(Kind<GenericLowDiscrepancy<>::rsg_type>{
            gray ? "Gaussian Sobol, Gray code" : "Gaussian Sobol, plain counter",
            [gray](std::size_t d) {
                return GenericLowDiscrepancy<>::rsg_type(
                    SobolSequence(SobolRsg::with_gray_code(d, 7, DirectionIntegers::Jaeckel, gray)),
                    InverseCumulativeNormal(0.0, 1.0));
            },
            {1, 3, 21200}});
    }
}

// A Gray-code point put back is recomputed from the counter: after a skip, with
// the first draw still to come, and at the end of the period.
TEST(SequenceBatch, ASobolPointPutBackIsThePointItWas) {
    for (const bool gray : {true, false}) {
        SCOPED_TRACE(gray ? "Gray code" : "plain counter");
        SobolRsg skipped = SobolRsg::with_gray_code(5, 3, DirectionIntegers::SobolLevitan, gray);
        (void)skipped.skip_to(1000);  // the next draw returns point 1000 itself
        const SobolRsg twin = skipped;
        const std::size_t count = DRAWS_PER_POLL / 5 + 2;
        std::vector<Real> rows(count * 5);
        {
            InterruptingHook hook;
            hook.restart(1);
            EXPECT_THROW(skipped.next_sequences(rows.data(), count), InterruptingHook::Interrupted);
        }
        expect_same_state(skipped, twin);
        SobolRsg after = twin;
        EXPECT_EQ(skipped.next_int32_sequence(), after.next_int32_sequence());
        EXPECT_EQ(skipped.next_sequence(), after.next_sequence());
    }
}

}  // namespace
}  // namespace orvane
