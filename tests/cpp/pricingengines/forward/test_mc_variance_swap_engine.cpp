/*
 * Exercises the Monte Carlo variance swap engine without an instrument in between: the fixture
 * fills the engine's argument record, calculates and hands back the engine's own result record.
 * Expected values come from a flat volatility, whose variance is known exactly, from bounds on a
 * skewed local volatility, and from results stored to the last bit. Refusals are checked by
 * message, both at construction and at calculation, where a failed run must leave the results
 * empty. A separate comparison drives two path pricers, one with tabulated nodes and one without,
 * over the same paths and expects equal values and the same first error.
 */
#include "core/pricingengines/forward/mc_variance_swap_engine.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/math/randomnumbers/pseudo_random.hpp"
#include "core/methods/montecarlo/path_generator.hpp"
#include "core/settings.hpp"
#include "core/termstructures/volatility/local_constant_vol.hpp"
#include "core/termstructures/volatility/black_variance_curve.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "support/assert.hpp"
#include "core/termstructures/volatility/local_vol_term_structure.hpp"
#include "core/termstructures/term_structure.hpp"
#include "tests/cpp/pricingengines/vanilla/vanilla_engine_test_helpers.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane::mc_variance_swap_engine_test {

using vanilla_testing::BlackScholesMarket;
using vanilla_testing::flat_curve;
using vanilla_testing::kExpiry;
using vanilla_testing::kToday;

// Serves both as a tolerance the engine must refuse and as a volatility that makes a path fail.
constexpr Real kNaN = std::numeric_limits<Real>::quiet_NaN();

// sigma(t, S) = scale * sqrt(100 / S): a local volatility that makes the
// integrated variance depend on the path.
class SkewLocalVol final : public LocalVolTermStructure {
public:
    // The reference date is a parameter so that a test can put this surface on another day than
    // the rest of the market.
    explicit SkewLocalVol(Real scale, Date reference = kToday)
        : base_(TermStructureBase::with_reference_date(reference, std::nullopt, Actual365Fixed::make())),
          scale_(scale) {}
    [[nodiscard]] const TermStructureBase& base() const override { return base_; }
    // The latest date and the strike bounds are as wide as they go, so a range check does not get
    // in the way before the volatility itself is read.
    [[nodiscard]] Date max_date() const override { return Date::from_serial(Date::MAX_SERIAL); }
    [[nodiscard]] BusinessDayConvention business_day_convention() const override {
        return BusinessDayConvention::Following;
    }
    [[nodiscard]] Real min_strike() const override { return -MAX_REAL; }
    [[nodiscard]] Real max_strike() const override { return MAX_REAL; }
    // The squared volatility is scale² x 100 / S, so a scale of 0.2 gives a variance of 0.04 at a
    // spot of 100 and 0.05 at 80. A negative scale gives a negative volatility, which the failure
    // test relies on.
    [[nodiscard]] Real local_vol_impl(Real, Real s) const override { return scale_ * std::sqrt(100.0 / s); }

private:
    TermStructureBase base_;
    Real scale_;
};

// The defaults describe a swap the engine accepts: it starts on the evaluation date and matures
// later. Tests override a single field by name, so a refusal can be traced to that field.
struct Swap {
    Position position = Position::Long;
    Real strike = 0.05;
    Real notional = 1000.0;
    Date start = kToday;
    Date maturity = kExpiry;
};

struct Fixture {
    std::shared_ptr<Settings> settings = Settings::make();
    BlackScholesMarket market{100.0, 0.05, 0.02, 0.2};
    // The evaluation date has to equal the swap's default start, because the engine refuses a
    // start that is not current.
    Fixture() { settings->set_evaluation_date(kToday); }

    // Returns a reference into the engine's own record, not a copy. A second run on the same
    // engine writes to that record again, so callers copy the numbers they want to compare before
    // they run it again. When calculate throws, nothing is returned and the record is read through
    // results instead.
    const VarianceSwapResults& run(MCVarianceSwapEngine& engine, const Swap& swap = {}) const {
        engine.reset();
        auto* args = exact_record_cast<VarianceSwapArguments>(engine.arguments_mut());
        ORV_ASSERT(args != nullptr, "not a variance swap engine");
        args->position = swap.position;
        args->strike = swap.strike;
        args->notional = swap.notional;
        args->start_date = swap.start;
        args->maturity_date = swap.maturity;
        args->settings = settings;
        engine.calculate();
        return results(engine);
    }
    // Needs no run to have succeeded, so it can show what a refused calculation left behind.
    static const VarianceSwapResults& results(const MCVarianceSwapEngine& engine) {
        return *exact_record_cast<VarianceSwapResults>(engine.results());
    }
};

// Fixes the steps and the sample count and leaves their alternatives, steps per year and
// tolerance, empty, since the engine wants exactly one of each pair. The default seed makes runs
// repeatable.
std::shared_ptr<MCVarianceSwapEngine> fixed(const std::shared_ptr<GeneralizedBlackScholesProcess>& process,
                                            std::size_t steps, std::size_t samples, std::uint64_t seed = 42) {
    return MCVarianceSwapEngine::make(process, steps, std::nullopt, samples, std::nullopt, std::nullopt, seed);
}

// With a flat volatility of 0.2 each path integrates to the same 0.04, so 50 samples are enough
// and the spread between them is rounding alone.
TEST(MCVarianceSwapEngine, ConstantVolatilityGivesItsVarianceExactly) {
    const Fixture f;
    const auto engine = fixed(f.market.process, 12, 50);
    const Real discount = std::exp(-0.05);
    const auto& long_leg = f.run(*engine);
    EXPECT_NEAR(*long_leg.variance, 0.04, 1e-15);
    EXPECT_NEAR(*long_leg.variance_error, 0.0, 1e-15);
    EXPECT_EQ(*long_leg.samples, 50u);
    // The strike of 0.05 lies above the variance, so the long side loses: 0.9512 x 1000 x -0.01 is
    // about -9.51.
    EXPECT_NEAR(*long_leg.npv, discount * 1000.0 * (0.04 - 0.05), 1e-12);
    EXPECT_TRUE(long_leg.option_weights.empty());
    // Copied because the next run refills the record that long_leg refers to.
    const Real long_npv = *long_leg.npv;
    const Real long_error = *long_leg.error_estimate;

    // The seed is unchanged, so the same paths are drawn again and the position does no more than
    // flip the sign. That is why the comparison is exact, for the error estimate as well as for
    // the value.
    const auto& short_leg = f.run(*engine, Swap{.position = Position::Short});
    EXPECT_EQ(*short_leg.npv, -long_npv);
    EXPECT_EQ(*short_leg.error_estimate, -long_error);
}

TEST(MCVarianceSwapEngine, SkewedVolatilityIsSampledAndReproducible) {
    const Fixture f;
    // The handle passed last supplies the local volatility, which the paths then follow in place
    // of the market's flat 0.2.
    const auto process = GeneralizedBlackScholesProcess::assemble(
        f.market.spot_handle, f.market.dividend, f.market.risk_free, f.market.volatility,
        Handle<LocalVolTermStructure>(std::make_shared<SkewLocalVol>(0.2)));
    const auto engine = fixed(process, 50, 2000, 7);
    const auto& first = f.run(*engine);
    // Taken by value: first and again below name the same record, so without these copies the
    // second run would be compared with itself.
    const Real npv = *first.npv, error = *first.error_estimate, variance = *first.variance;
    // a lower spot carries a higher volatility: E[100 / S] grows from 1
    EXPECT_GT(variance, 0.04);
    // Near the starting spot 1 / S drifts at about the variance less the carry, 0.04 - (0.05 -
    // 0.02) = 0.01 a year. Averaged over the year that lifts 0.04 to roughly 0.0402, so 0.045
    // leaves wide room for sampling noise.
    EXPECT_LT(variance, 0.045);
    EXPECT_GT(*first.variance_error, 0.0);
    EXPECT_GT(error, 0.0);
    const auto& again = f.run(*engine);
    EXPECT_EQ(*again.npv, npv);
    EXPECT_EQ(*again.error_estimate, error);
    EXPECT_EQ(*again.variance, variance);

    // a tolerance the first batch already meets stops after it
    const auto tolerant = MCVarianceSwapEngine::make(process, 20, std::nullopt, std::nullopt, 1e-3, std::nullopt, 7);
    const auto& batch = f.run(*tolerant);
    // The initial batch is 1023 samples, which is also why a maximum of 1022 is refused at
    // construction.
    EXPECT_EQ(*batch.samples, 1023u);
    EXPECT_LE(*batch.variance_error, 1e-3);
}

// Each refusal comes from make itself, before any swap or market date is looked at.
TEST(MCVarianceSwapEngine, ConfigurationIsCheckedAtConstruction) {
    const Fixture f;
    const auto& p = f.market.process;
    using std::nullopt;
    // The fields follow the argument order of make after the process. The seed has 64 bits so that
    // a row can hold 2^32, the first value that no longer fits in 32.
    struct Case {
        std::optional<std::size_t> steps, per_year, samples;
        std::optional<Real> tolerance;
        std::optional<std::size_t> maximum;
        std::uint64_t seed;
        const char* message;
    };
    // The checks have an order that some rows depend on: a maximum of 1 is out of range by itself
    // and is reported as such, though it is also below the 10 samples asked for, while 9 passes
    // the range check and fails against the 10. The work row has 99999 x 2 + 2 = 200000 units per
    // path, times 500 samples, which makes 100 million and is refused. The accepted call after the
    // loop stays just below, with 99998 x 1000 = 99998000.
    const Case cases[] = {
        {10, 10, 10, nullopt, nullopt, 1, "exactly one of steps and steps per year must be given"},
        {nullopt, nullopt, 10, nullopt, nullopt, 1, "exactly one of steps and steps per year must be given"},
        {0, nullopt, 10, nullopt, nullopt, 1, "variance MC step limit exceeded"},
        {nullopt, 100001, 10, nullopt, nullopt, 1, "variance MC step limit exceeded"},
        {10, nullopt, 10, 0.1, nullopt, 1, "exactly one of samples and tolerance must be given"},
        {10, nullopt, nullopt, nullopt, nullopt, 1, "exactly one of samples and tolerance must be given"},
        {10, nullopt, nullopt, 0.0, nullopt, 1, "variance MC tolerance must be finite and positive"},
        {10, nullopt, nullopt, kNaN, nullopt, 1, "variance MC tolerance must be finite and positive"},
        {10, nullopt, nullopt, 0.1, 1022, 1, "variance MC maximum samples below initial batch"},
        {10, nullopt, nullopt, 0.1, 1000001, 1, "variance MC samples outside supported range"},
        {10, nullopt, 1, nullopt, nullopt, 1, "variance MC samples outside supported range"},
        {10, nullopt, 10, nullopt, 1, 1, "variance MC samples outside supported range"},
        {10, nullopt, 10, nullopt, 9, 1, "required samples exceed maximum samples"},
        {100000, nullopt, 500, nullopt, nullopt, 1, "variance MC work limit exceeded"},
        {10, nullopt, 10, nullopt, nullopt, std::uint64_t{1} << 32, "variance MC seed exceeds 32-bit range"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(::testing::Message() << "row " << i);
        const Case& c = cases[i];
        EXPECT_CORE_ERROR(
            (void)MCVarianceSwapEngine::make(p, c.steps, c.per_year, c.samples, c.tolerance, c.maximum, c.seed),
            c.message);
    }
    // at the limits
    EXPECT_NO_THROW((void)MCVarianceSwapEngine::make(p, 49999, nullopt, 1000, nullopt, nullopt, 0xFFFFFFFFu));
    // With a tolerance and no maximum, the engine fills in a maximum of its own, and config
    // reports that value.
    const auto defaulted = MCVarianceSwapEngine::make(p, 10, nullopt, nullopt, 0.1, nullopt, 1);
    EXPECT_EQ(defaulted->config().max_samples, std::optional<std::size_t>(50000));
    // the defaulted maximum enters the work product: 999 x 2 + 2 = 2000 per path
    EXPECT_CORE_ERROR((void)MCVarianceSwapEngine::make(p, 1000, nullopt, nullopt, 0.1, nullopt, 1),
                      "variance MC work limit exceeded");
}

// These checks depend on the swap or on the market's current dates, so they can run only in
// calculate, after the engine was built without complaint.
TEST(MCVarianceSwapEngine, RefusesSeasonedStartsAndMismatchedMarkets) {
    Fixture f;
    const auto engine = fixed(f.market.process, 4, 10);
    EXPECT_CORE_ERROR((void)f.run(*engine, Swap{.start = kToday + 1}),
                      "variance swap requires current spot start; forward/seasoned starts unsupported");
    // The refused run threw before it could return the record, so the record is fetched
    // separately.
    EXPECT_TRUE(Fixture::results(*engine).npv == std::nullopt);

    // The process holds the handle, so relinking it reaches the engine that already exists. The
    // curve is put back right after the check, because the later cases share this market.
    f.market.dividend.link_to(flat_curve(0.02, kToday + 1));
    EXPECT_CORE_ERROR((void)f.run(*engine), "variance swap start must match all market reference dates");
    f.market.dividend.link_to(flat_curve(0.02));

    // The local volatility has its own date check and message: the other curves here agree with
    // the start, and the surface alone lies a day earlier.
    const auto elsewhere = GeneralizedBlackScholesProcess::assemble(
        f.market.spot_handle, f.market.dividend, f.market.risk_free, f.market.volatility,
        Handle<LocalVolTermStructure>(std::make_shared<SkewLocalVol>(0.2, kToday - 1)));
    EXPECT_CORE_ERROR((void)f.run(*fixed(elsewhere, 4, 10)), "variance MC local-vol reference date mismatch");

    // A maturity equal to the start leaves no time to integrate over and is refused.
    EXPECT_CORE_ERROR((void)f.run(*engine, Swap{.maturity = kToday}),
                      "variance swap requires valid start before maturity");

    // 2 years at 60000 steps a year: the step count comes from the horizon
    const auto per_year =
        MCVarianceSwapEngine::make(f.market.process, std::nullopt, 60000, 10, std::nullopt, std::nullopt, 1);
    // 730 / 365 x 60000 = 120000 steps, above the limit of 100000. Construction cannot catch this,
    // since 60000 a year is acceptable until the maturity is known.
    EXPECT_CORE_ERROR((void)f.run(*per_year, Swap{.maturity = kToday + 730}), "variance MC step limit exceeded");
    // one year at 60000 steps, 10 samples: well within the work limit
    EXPECT_NO_THROW((void)f.run(*per_year, Swap{.maturity = kToday + 1}));
}

TEST(MCVarianceSwapEngine, KeepsThePathPricersFirstErrorAndLeavesNoResults) {
    const Fixture f;
    // A scale of -0.2 makes the volatility negative at the very first spot. The path pricer
    // answers a failed path with NaN and keeps its first error, and the engine has to raise that
    // error instead of averaging the NaN.
    const auto negative = GeneralizedBlackScholesProcess::assemble(
        f.market.spot_handle, f.market.dividend, f.market.risk_free, f.market.volatility,
        Handle<LocalVolTermStructure>(std::make_shared<SkewLocalVol>(-0.2)));
    const auto engine = fixed(negative, 4, 10);
    EXPECT_CORE_ERROR((void)f.run(*engine), "variance MC diffusion must be finite and nonnegative");
    const auto& r = Fixture::results(*engine);
    EXPECT_FALSE(r.npv.has_value());
    EXPECT_FALSE(r.variance.has_value());
    EXPECT_FALSE(r.samples.has_value());
}

// Variances and their errors as the engine gave them when every step and
// node read the process, to the last bit: tabulating must not move them.
TEST(MCVarianceSwapEngine, VariancesArePinnedToTheLastBit) {
    Fixture f;
    // The total variance, volatility² x time, rises through 0.0224, 0.0484 and 0.125 at these
    // dates, so the variance between any two of them is positive.
    const std::vector<Date> dates{kToday + 91, kToday + 365, kToday + 730};
    const std::vector<Real> vols{0.3, 0.22, 0.25};
    // A market of its own, so that linking the curve leaves the flat volatility of the fixture's
    // market alone for the other rows.
    BlackScholesMarket curve_market{100.0, 0.05, 0.02, 0.2};
    curve_market.volatility.link_to(BlackVarianceCurve::with_interpolator(
        kToday, dates, vols, Actual365Fixed::make(), false, BlackVolTimeExtrapolation::FlatVolatility));
    const auto skew = GeneralizedBlackScholesProcess::assemble(
        f.market.spot_handle, f.market.dividend, f.market.risk_free, f.market.volatility,
        Handle<LocalVolTermStructure>(std::make_shared<SkewLocalVol>(0.2)));
    struct Case {
        const char* name;
        std::shared_ptr<MCVarianceSwapEngine> engine;
        Real variance, error;
    };
    // Hexadecimal literals state a double exactly, where a rounded decimal could be a bit off. In
    // decimals the variances are about 0.0400, 0.0560, 0.0403 and 0.0404. The second agrees with
    // the curve: at 500 days its total variance, interpolated linearly, is 0.0767, and 0.0767 /
    // 1.37 = 0.0560. The last error is about 1.83e-4, just within the tolerance of 2e-4.
    const Case cases[] = {
        {"constant", fixed(f.market.process, 30, 500, 3), 0x1.47ae147ae1433p-5, 0x1.b37c2ec6c414dp-56},
        {"variance curve", fixed(curve_market.process, 40, 500, 5), 0x1.cac8344076571p-5, 0x1.f2840d202a911p-56},
        {"skew", fixed(skew, 50, 2000, 7), 0x1.49d23b116f477p-5, 0x1.0d1e506eaac35p-13},
        {"skew, tolerance", MCVarianceSwapEngine::make(skew, 20, std::nullopt, std::nullopt, 2e-4, 3000, 9), 0x1.4a8c54bf60941p-5,
         0x1.7efad3da7a105p-13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 500 days falls between the second and third curve dates, so the horizon is not itself a
        // tabulated volatility.
        const auto& r = f.run(*c.engine, Swap{.maturity = kToday + 500});
        EXPECT_EQ(*r.variance, c.variance);
        EXPECT_EQ(*r.variance_error, c.error);
    }
}

// sigma(t, S) = 0.2 sqrt(100 / S), negative below `floor` and NaN after
// `until`: the paths fail at their own nodes, or all at one time.
class FailingLocalVol final : public LocalVolTermStructure {
public:
    // Each limit can be put out of reach to test the other: a floor of 0 lies below any positive
    // spot, and an end of 10 years lies beyond the grids used here.
    FailingLocalVol(Real floor, Real until)
        : base_(TermStructureBase::with_reference_date(kToday, std::nullopt, Actual365Fixed::make())),
          floor_(floor),
          until_(until) {}
    [[nodiscard]] const TermStructureBase& base() const override { return base_; }
    [[nodiscard]] Date max_date() const override { return Date::from_serial(Date::MAX_SERIAL); }
    [[nodiscard]] BusinessDayConvention business_day_convention() const override {
        return BusinessDayConvention::Following;
    }
    [[nodiscard]] Real min_strike() const override { return -MAX_REAL; }
    [[nodiscard]] Real max_strike() const override { return MAX_REAL; }
    [[nodiscard]] Real local_vol_impl(Real t, Real s) const override {
        // Time is tested before the spot, so past the limit the answer is NaN at any spot. A time
        // equal to the limit still gets a volatility.
        if (t > until_) return kNaN;
        return s < floor_ ? -0.1 : 0.2 * std::sqrt(100.0 / s);
    }

private:
    TermStructureBase base_;
    // The floor is a spot level, the other limit a time in years.
    Real floor_, until_;
};

// A pricer with tabulated nodes prices every path of a grid (and of a second
// grid after it) exactly as the node-by-node pricer does, NaN on the same
// paths, and keeps the same first error. Returns that error's message. The
// paths come from `paths`, whose steps never fail.
std::string expect_tabulated_pricer_follows_live(const std::shared_ptr<GeneralizedBlackScholesProcess>& process,
                                                 const std::shared_ptr<GeneralizedBlackScholesProcess>& paths,
                                                 const TimeGrid& grid, const TimeGrid& second) {
    using Generator = PathGenerator<PseudoRandom::rsg_type>;
    VariancePathPricer live(process);
    VariancePathPricer tabulated(process);
    // Called once, before the first path. The second grid gets no further call, so the pricer has
    // to notice by itself that its table belongs to another grid.
    tabulated.tabulate_nodes();
    std::size_t priced = 0;
    for (const TimeGrid* g : {&grid, &second}) {
        // The sequence has one draw per step, one fewer than the grid has points. The fixed seed
        // gives the same paths on each run.
        Generator generator = Generator::assemble(
            paths, *g, PseudoRandom::make_sequence_generator(g->size() - 1, 42), false);
        for (std::size_t p = 0; p < 200; ++p) {
            SCOPED_TRACE(::testing::Message() << "path " << p);
            const Path& path = generator.generate(p % 2 == 1).value;
            // Both pricers see the same path object, so a difference can come only from how the
            // nodes are read.
            const Real expected = live.price(path);
            const Real value = tabulated.price(path);
            // NaN compares unequal to itself, so failed paths need a check of their own, and they
            // are left out of the count.
            if (std::isnan(expected)) {
                EXPECT_TRUE(std::isnan(value)) << value;
            } else {
                EXPECT_EQ(value, expected);
                ++priced;
            }
        }
    }
    // Read after both grids, so an error from the first grid must have survived the pricing on the
    // second.
    const std::optional<CoreError> expected = live.error();
    const std::optional<CoreError> error = tabulated.error();
    EXPECT_EQ(error.has_value(), expected.has_value());
    if (!expected) {
        // Without an error no path may be NaN: 2 grids x 200 paths = 400.
        EXPECT_EQ(priced, 400u);
        return "";
    }
    EXPECT_STREQ(error->what(), expected->what());
    return expected->message();
}

TEST(MCVarianceSwapEngine, TabulatedNodesPriceEveryPathAsTheProcessDoes) {
    const Fixture f;
    // Keeps the fixture's spot and curves and changes the local volatility alone, so the rows
    // differ in nothing else.
    const auto external = [&](std::shared_ptr<LocalVolTermStructure> local) {
        return GeneralizedBlackScholesProcess::assemble(f.market.spot_handle, f.market.dividend, f.market.risk_free,
                                                        f.market.volatility,
                                                        Handle<LocalVolTermStructure>(std::move(local)));
    };
    const std::vector<Date> dates{kToday + 91, kToday + 365, kToday + 730};
    const std::vector<Real> vols{0.3, 0.22, 0.25};
    BlackScholesMarket curve_market{100.0, 0.05, 0.02, 0.2};
    curve_market.volatility.link_to(BlackVarianceCurve::with_interpolator(
        kToday, dates, vols, Actual365Fixed::make(), false, BlackVolTimeExtrapolation::FlatVolatility));
    // Also passed as the second grid of each row. After the uneven or the short grid the table has
    // to change, while after itself the same nodes are met again.
    const TimeGrid uniform(1.5, 24);
    const TimeGrid uneven = TimeGrid::with_mandatory_times(std::vector<Real>{0.1, 0.37, 0.5, 1.2}, 13);
    // four nodes a quarter apart in the first step: the integrand's node at
    // the horizon has no state index
    const TimeGrid short_first = TimeGrid::from_mandatory_times(std::vector<Real>{0.25, 0.5, 1.0});
    struct Case {
        const char* name;
        std::shared_ptr<GeneralizedBlackScholesProcess> process;
        const TimeGrid* grid;
        const char* failure;  // the first error's message
    };
    // For the last two rows the first grid is 0, 0.25, 0.5, 1: the horizon counts as node 4 in
    // quarters, but the states end at index 3. The uniform grid that follows must not replace that
    // error.
    const Case cases[] = {
        {"constant", f.market.process, &uniform, ""},
        {"variance curve", curve_market.process, &uneven, ""},
        {"external constant", external(LocalConstantVol::make(kToday, 0.3, Actual365Fixed::make())), &uniform, ""},
        {"skew", external(std::make_shared<SkewLocalVol>(0.2)), &uneven, ""},
        {"negative below 85", external(std::make_shared<FailingLocalVol>(85.0, 10.0)), &uniform,
         "variance MC diffusion must be finite and nonnegative"},
        {"NaN after 0.6", external(std::make_shared<FailingLocalVol>(0.0, 0.6)), &uniform,
         "volatility (NaN) must be finite"},
        {"constant, node past the states", f.market.process, &short_first, "variance MC integration index invalid"},
        {"skew, node past the states", external(std::make_shared<SkewLocalVol>(0.2)), &short_first,
         "variance MC integration index invalid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The paths come from the flat market in each row, so the process under test is used for
        // pricing only.
        EXPECT_EQ(expect_tabulated_pricer_follows_live(c.process, f.market.process, *c.grid, uniform), c.failure);
    }
}

}  // namespace orvane::mc_variance_swap_engine_test
