/*
 * Checks a swaption volatility cube that fits SABR parameters at its option and swap nodes, by
 * quoting it from known smiles and comparing what it serves with them. SabrMarket turns the
 * parameters of truth() into at-the-money and spread quotes, make_cube() builds a cube over them
 * from an Options record, and the tests then read volatilities, parameter layers or error
 * messages. Calibration is lazy: construction only validates, the first volatility query runs the
 * fits, and a moved quote makes the next query run them again. A test that expects a calibration
 * error therefore has to query the cube. Quotes are shared, live objects, so setting one also
 * reaches cubes already built on it.
 */
#include "core/termstructures/volatility/swaption/sabrvolcube/sabr_swaption_volatility_cube.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "core/math/optimization/levenberg_marquardt.hpp"
#include "core/termstructures/volatility/sabr.hpp"
#include "core/termstructures/volatility/swaption/constant_swaption_volatility.hpp"
#include "support/format.hpp"
#include "tests/cpp/termstructures/volatility/swaption/swaption_cube_market.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace sabr_swaption_volatility_cube_test {

using namespace swaption_cube_test;
using Cube8 = SabrSwaptionVolatilityCube;
// Used both for the smiles behind the quotes and as the default held value, so a fit of the other
// three parameters can match the quotes.
constexpr Real BETA = 0.5;
// The zero spread must stay at index 3: the recalibration test passes 3 to market_vol() to get the
// at-the-money volatility.
const std::vector<Real> SPREADS{-0.02, -0.01, -0.005, 0.0, 0.005, 0.01, 0.02};

// The message of a CoreError must start with `prefix`.
#define EXPECT_CORE_ERROR_PREFIX(statement, prefix)                                             \
    do {                                                                                        \
        try {                                                                                   \
            statement;                                                                          \
            ADD_FAILURE() << "expected CoreError starting \"" << (prefix) << "\"";             \
        } catch (const ::orvane::CoreError& e_) {                                               \
            EXPECT_EQ(e_.message().substr(0, std::string(prefix).size()), std::string(prefix)) \
                << e_.message();                                                                \
        }                                                                                       \
    } while (false)

// Levenberg-Marquardt that counts its minimisations.
class CountingMethod final : public OptimizationMethod {
public:
    // The cube takes ownership of the method, so the counter is shared to stay readable from the
    // test.
    explicit CountingMethod(std::shared_ptr<int> count) : count_(std::move(count)) {}
    // Counts before delegating, so a minimisation that throws is counted as well.
    EndCriteriaType minimize(Problem& problem, const EndCriteria& end_criteria) override {
        ++*count_;
        return inner_.minimize(problem, end_criteria);
    }

private:
    std::shared_ptr<int> count_;
    LevenbergMarquardt inner_{1e-8, 1e-8, 1e-8, false};
};

// The SABR parameters (alpha, nu, rho; beta 0.5) behind the quotes of node (i, j).
std::array<Real, 3> truth(std::size_t i, std::size_t j) {
    // truth(1, 1) is {0.036, 0.45, -0.2}. Nu moves with the option only and rho with the swap
    // only, so swapped node indices show up in the comparisons.
    return {0.035 + 0.002 * static_cast<Real>(i) - 0.001 * static_cast<Real>(j), 0.4 + 0.05 * static_cast<Real>(i),
            -0.3 + 0.1 * static_cast<Real>(j)};
}

// A cube market whose spreads are read off known SABR smiles: the at-the-
// money matrix holds each cube node's SABR volatility at its forward, the
// spread quotes the SABR volatility at forward + spread minus it. Matrix nodes
// off the cube's grid hold 0.21.
struct SabrMarket {
    CubeMarket m;
    std::vector<Period> options;
    std::vector<Period> swaps;
    // Rows and columns follow the matrix's own tenors, not the cube's; kept so that tests can move
    // the quotes behind atm_surface.
    QuoteRows atm_quotes;
    std::shared_ptr<SwaptionVolatilityMatrix> atm_surface;
    RelinkableHandle<SwaptionVolatilityStructure> atm;
    // Row i * swaps.size() + j belongs to node (i, j), and the columns follow SPREADS.
    QuoteRows spreads;
    // Rows are ordered as in spreads; the four columns are alpha, beta, nu and rho.
    QuoteRows guesses;
    std::vector<Real> forwards;  // by node
    std::vector<Real> times;     // by option

    // Works in two passes because the smiles need forwards and times that only a built grid can
    // give: first a matrix of placeholder volatilities and a plain cube over it, then the real
    // values written into the live quotes. Each cube tenor must also be a tenor of the
    // at-the-money matrix, or index_of() records a failure.
    SabrMarket(std::vector<Period> options_, std::vector<Period> swaps_, std::vector<Period> atm_options,
               std::vector<Period> atm_swaps, SwaptionVolatilityMatrix::ShiftRows shifts = {})
        : options(std::move(options_)), swaps(std::move(swaps_)) {
        atm_quotes = constant_rows(atm_options.size(), atm_swaps.size(), 0.21);
        atm_surface = m.atm_matrix(atm_options, atm_swaps, atm_quotes, std::move(shifts));
        atm.link_to(atm_surface);
        QuoteRows zero = constant_rows(options.size() * swaps.size(), SPREADS.size(), 0.0);
        // This zero-spread cube serves only to supply option dates, times and forwards. Taking
        // them from the library's own grid lets the tests compare the FORWARD layer for exact
        // equality.
        const auto base = SwaptionVolatilityCube::make(atm, options, swaps, SPREADS, std::move(zero),
                                                       m.long_index, m.short_index, false, m.market.settings);
        // Leaves extrapolation off on the surface, which gives the tests of refused constructions
        // a known state to compare with afterwards.
        atm_surface->disable_extrapolation();
        const auto state = base.discrete().state();
        times = state->grid.option_times;
        spreads.resize(options.size() * swaps.size());
        for (std::size_t i = 0; i < options.size(); ++i) {
            for (std::size_t j = 0; j < swaps.size(); ++j) {
                const Real forward = base.atm_strike(state->grid.option_dates[i], swaps[j]);
                forwards.push_back(forward);
                const auto [alpha, nu, rho] = truth(i, j);
                // The init captures copy the structured bindings, since C++17 does not let a
                // lambda capture the bindings themselves.
                const auto sabr = [&, alpha = alpha, nu = nu, rho = rho](Real k) {
                    return unsafe_sabr_volatility(VolatilityType::ShiftedLognormal, k, forward, times[i], alpha, BETA,
                                                  nu, rho);
                };
                const Real atm_vol = sabr(forward);
                // The matrix may have more tenors than the cube, so positions are looked up. With
                // matrix options 1Y, 2Y, 3Y and cube options 1Y, 3Y, the cube's i = 1 is the
                // matrix's row 2.
                const std::size_t ai = index_of(atm_options, options[i]);
                const std::size_t aj = index_of(atm_swaps, swaps[j]);
                // Writes through the handle into the quote the matrix already watches, so the
                // matrix need not be rebuilt. The cast holds because constant_rows() fills the
                // rows with SimpleQuote objects.
                std::dynamic_pointer_cast<SimpleQuote>(atm_quotes[ai][aj].current_link())->set_value(atm_vol);
                // The quote is a difference from the at-the-money volatility, so it is exactly 0
                // at x = 0.
                for (const Real x : SPREADS)
                    spreads[i * swaps.size() + j].emplace_back(SimpleQuote::make(sabr(forward + x) - atm_vol));
            }
        }
        // Alpha 0.03, nu 0.3 and rho 0.0 differ from the truth at the nodes used here, such as
        // 0.035, 0.4 and -0.3 at (0, 0), so the optimiser has to move to reach the quotes.
        guesses = quote_rows(options.size() * swaps.size(), 4, [](std::size_t, std::size_t k) {
            return std::array<Real, 4>{0.03, BETA, 0.3, 0.0}[k];
        });
    }

    // A missing tenor is recorded as a test failure and index 0 is returned, so that construction
    // can go on; the values of that market then mean nothing.
    static std::size_t index_of(const std::vector<Period>& tenors, const Period& p) {
        for (std::size_t i = 0; i < tenors.size(); ++i)
            if (tenors[i] == p) return i;
        ADD_FAILURE() << "cube tenor missing from the at-the-money grid";
        return 0;
    }
    // Recomputes the volatility from truth() rather than from the quotes, which keeps the expected
    // value unaffected when a test moves a quote. Here k is an index into SPREADS, not a strike.
    [[nodiscard]] Real market_vol(std::size_t i, std::size_t j, std::size_t k) const {
        const auto [alpha, nu, rho] = truth(i, j);
        return unsafe_sabr_volatility(VolatilityType::ShiftedLognormal, forwards[i * swaps.size() + j] + SPREADS[k],
                                      forwards[i * swaps.size() + j], times[i], alpha, BETA, nu, rho);
    }
    // Gives access to the live quote in row r, column c. The reference cast throws std::bad_cast
    // if the handle holds some other kind of quote.
    [[nodiscard]] SimpleQuote& quote(const QuoteRows& rows, std::size_t r, std::size_t c) const {
        return dynamic_cast<SimpleQuote&>(*rows[r][c].current_link());
    }
};

// The construction options, the test's defaults.
struct Options {
    // Flags in the order alpha, beta, nu, rho; only beta is held by default.
    std::array<bool, 4> fixed{false, true, false, false};
    bool atm_calibrated = false;
    bool vega_weighted = false;
    std::optional<EndCriteria> end_criteria;
    // Left empty, the cube picks the tolerance by weighting: 0.01 unweighted, 0.0015 vega
    // weighted.
    std::optional<Real> tolerance;
    // Null means no counting; otherwise make_cube() wraps the optimiser in a CountingMethod that
    // shares this counter.
    std::shared_ptr<int> count;
    std::optional<Real> error_accept;
    bool use_max_error = false;
    // One try per node, which is what lets the counting test equate minimisations with nodes.
    std::size_t max_guesses = 1;
    bool backward_flat = false;
    // Strikes below this level are left out of the fit. A level of 1.0 leaves none, and a negative
    // one lets negative strikes in.
    Real cutoff = 0.0;
    // Empty means the market's own guesses. When set, the quotes stay reachable here, so a test
    // can move them after the cube is built.
    std::optional<QuoteRows> guesses;
};

// Copies of the quote rows still refer to the same quotes, so later changes through SabrMarket or
// Options reach the cube.
std::shared_ptr<SabrSwaptionVolatilityCube> make_cube(const SabrMarket& s, const Options& o = Options{}) {
    std::unique_ptr<OptimizationMethod> method;
    // Without a counter the pointer stays null and the cube uses its own optimiser.
    if (o.count) method = std::make_unique<CountingMethod>(o.count);
    return SabrSwaptionVolatilityCube::make(s.atm, s.options, s.swaps, SPREADS, s.spreads, s.m.long_index,
                                            s.m.short_index, o.vega_weighted, s.m.market.settings,
                                            o.guesses ? *o.guesses : s.guesses, o.fixed, o.atm_calibrated,
                                            o.end_criteria, o.tolerance, std::move(method), o.error_accept,
                                            o.use_max_error, o.max_guesses, o.backward_flat, o.cutoff);
}

// The matrix grid equals the cube grid, so no node is added between the four. Quote rows 0 to 3
// are (1Y, 2Y), (1Y, 10Y), (3Y, 2Y) and (3Y, 10Y).
SabrMarket two_by_two() { return SabrMarket({y(1), y(3)}, {y(2), y(10)}, {y(1), y(3)}, {y(2), y(10)}); }

TEST(SabrSwaptionVolatilityCube, ReproducesTheSmilesBehindTheQuotes) {
    const SabrMarket s = two_by_two();
    const auto cube = make_cube(s);
    // The swap tenors 2Y and 10Y as lengths in years, so the queries fall exactly on nodes and the
    // 1e-6 tolerance measures the fit rather than interpolation.
    const auto sparse_lengths = std::vector<Real>{2.0, 10.0};
    for (std::size_t i = 0; i < 2; ++i) {
        for (std::size_t j = 0; j < 2; ++j) {
            const Real forward = s.forwards[i * 2 + j];
            for (std::size_t k = 0; k < SPREADS.size(); ++k) {
                SCOPED_TRACE(::testing::Message() << "node " << i << "," << j << " spread " << k);
                EXPECT_NEAR(cube->volatility_time(s.times[i], sparse_lengths[j], forward + SPREADS[k]),
                            s.market_vol(i, j, k), 1e-6);
            }
            const auto [alpha, nu, rho] = truth(i, j);
            const auto parameters = cube->sparse_parameters();
            EXPECT_NEAR(parameters->points()[Cube8::ALPHA](i, j), alpha, 1e-5);
            // Beta is held, so only the rounding of its way through the fit's parameter maps is
            // allowed, against 1e-5 to 1e-3 for the fitted parameters.
            EXPECT_NEAR(parameters->points()[Cube8::BETA](i, j), BETA, 1e-15);
            EXPECT_NEAR(parameters->points()[Cube8::NU](i, j), nu, 1e-3);
            EXPECT_NEAR(parameters->points()[Cube8::RHO](i, j), rho, 1e-3);
            EXPECT_EQ(parameters->points()[Cube8::FORWARD](i, j), forward);
            EXPECT_LT(parameters->points()[Cube8::RMS_ERROR](i, j), 1e-6);
            const Real code = parameters->points()[Cube8::END_CRITERIA](i, j);
            // The layer stores an enumeration code in a matrix of reals, so it has to be a whole
            // number.
            EXPECT_EQ(code, std::floor(code));
            EXPECT_GE(code, 2.0);
        }
    }
    // Without at-the-money calibration the dense cube stays zero.
    for (const Matrix& layer : cube->dense_parameters()->points())
        for (const Real v : layer.data()) EXPECT_EQ(v, 0.0);
    // Queries answer what the served section does, between nodes too.
    for (const Real k : {0.0, 0.02, 0.035, 0.06}) {
        SCOPED_TRACE(k);
        EXPECT_EQ(cube->volatility_time(1.7, 4.0, k), cube->served_smile_section(1.7, 4.0)->volatility(k));
    }
    // Past the last option time the parameters are flat, not the volatility.
    const auto late = cube->served_smile_section(5.0, 10.0);
    const auto last = cube->served_smile_section(s.times[1], 10.0);
    // Exact equality shows that the parameters are carried on unchanged rather than extrapolated.
    EXPECT_EQ(late->alpha(), last->alpha());
    EXPECT_EQ(late->exercise_time(), 5.0);
    // The SABR formula also takes the exercise time, so equal parameters at about 3 years and at 5
    // years give different volatilities.
    EXPECT_NE(late->volatility(0.05), last->volatility(0.05));
}

TEST(SabrSwaptionVolatilityCube, CalibratesOnceUntilAnInputChanges) {
    const SabrMarket s = two_by_two();
    Options o;
    o.count = std::make_shared<int>(0);
    const auto cube = make_cube(s, o);
    EXPECT_EQ(*o.count, 0);  // nothing at construction
    const Real first = cube->volatility_time(1.5, 5.0, 0.03);
    EXPECT_EQ(*o.count, 4);  // one minimisation per node
    // An unchanged input must give the cached result; the count stays at 4.
    EXPECT_EQ(cube->volatility_time(1.5, 5.0, 0.03), first);
    EXPECT_EQ(*o.count, 4);
    // Row 3 is node (1, 1), from 1 * 2 + 1, and column 0 is the spread -0.02.
    s.quote(s.spreads, 3, 0).set_value(s.quote(s.spreads, 3, 0).value() + 0.001);
    const Real after_spread = cube->volatility_time(1.5, 5.0, 0.03);
    // One moved quote refits all four nodes, not just its own: 4 + 4 = 8.
    EXPECT_EQ(*o.count, 8);
    EXPECT_NE(after_spread, first);
    // Row 0, column 2 is the nu guess of node (0, 0). Guesses are watched like market quotes, so
    // this triggers another four fits.
    s.quote(s.guesses, 0, 2).set_value(0.5);
    (void)cube->volatility_time(1.5, 5.0, 0.03);
    EXPECT_EQ(*o.count, 12);
    EXPECT_EQ(cube->guess_cube()->points()[Cube8::NU](0, 0), 0.5);
    // A failed calculation is reported and retried by the next query.
    s.quote(s.atm_quotes, 0, 0).set_value(-1.0);
    EXPECT_THROW((void)cube->volatility_time(1.5, 5.0, 0.03), CoreError);
    // The second throw matters: a failed run must not be marked as done, or this query would serve
    // stale parameters.
    EXPECT_THROW((void)cube->volatility_time(1.5, 5.0, 0.03), CoreError);
    // Index 3 is the zero spread, so this puts back the original at-the-money volatility of node
    // (0, 0).
    s.quote(s.atm_quotes, 0, 0).set_value(s.market_vol(0, 0, 3));
    // Near rather than equal, because after_spread came from a nu guess of 0.3 at node (0, 0) and
    // the fit now starts from 0.5.
    EXPECT_NEAR(cube->volatility_time(1.5, 5.0, 0.03), after_spread, 1e-3);
}

TEST(SabrSwaptionVolatilityCube, DefaultTolerancesFollowTheWeighting) {
    const SabrMarket s = two_by_two();
    const auto plain = make_cube(s);
    EXPECT_EQ(plain->max_error_tolerance(), 0.01);
    // The acceptance level defaults to a fifth of the tolerance; the quotient must also equal the
    // literal 0.002 on the next line.
    EXPECT_EQ(plain->error_accept(), 0.01 / 5.0);
    EXPECT_EQ(plain->error_accept(), 0.002);
    EXPECT_EQ(plain->end_criteria().max_iterations(), 60000u);
    EXPECT_EQ(plain->end_criteria().max_stationary_state_iterations(), 100u);
    Options weighted;
    weighted.vega_weighted = true;
    const auto vega = make_cube(s, weighted);
    EXPECT_EQ(vega->max_error_tolerance(), 0.0015);
    EXPECT_EQ(vega->error_accept(), 0.0015 / 5.0);
    Options given;
    given.tolerance = 0.02;
    // A given tolerance replaces the default and carries the acceptance level with it: 0.02 / 5 =
    // 0.004.
    EXPECT_EQ(make_cube(s, given)->error_accept(), 0.02 / 5.0);
    EXPECT_EQ(plain->volatility_type(), VolatilityType::ShiftedLognormal);
    EXPECT_EQ(plain->max_swap_tenor(), y(10));
}

TEST(SabrSwaptionVolatilityCube, RefusesGuessesOfTheWrongShape) {
    // Two options by three swaps give 6 nodes, a number that differs from both tenor counts and
    // from the 4 guess columns, so a mixed-up dimension cannot pass unnoticed.
    const SabrMarket s({y(1), y(3)}, {y(2), y(5), y(10)}, {y(1), y(3)}, {y(2), y(5), y(10)});
    Options five;
    five.guesses = constant_rows(5, 4, 0.1);
    EXPECT_CORE_ERROR((void)make_cube(s, five),
                      "parameters guess has 5 rows, expected 6 (nOptionTenors * nSwapTenors)");
    Options narrow;
    narrow.guesses = constant_rows(6, 4, 0.1);
    (*narrow.guesses)[1].pop_back();
    // The message counts rows from one: the shortened row has index 1 and is reported as row 2.
    EXPECT_CORE_ERROR((void)make_cube(s, narrow),
                      "parameters guess row 2 has 3 entries, expected 4 (alpha, beta, nu, rho)");
    // The failed constructions gave the at-the-money surface its flag back.
    EXPECT_FALSE(s.atm_surface->allows_extrapolation());
    Options empty_guess;
    empty_guess.guesses = constant_rows(6, 4, 0.1);
    (*empty_guess.guesses)[4][1] = Handle<Quote>();
    // Row 4 is node (1, 1), from 1 * 3 + 1, and entry 1 is its beta. The guesses are read during
    // construction, so an empty handle fails here and not at the first query.
    EXPECT_CORE_ERROR((void)make_cube(s, empty_guess), "empty Handle cannot be dereferenced");
    EXPECT_FALSE(s.atm_surface->allows_extrapolation());
}

// A fixed beta is the beta of every served smile, so it must be one the
// smile section accepts; the fit's parameter maps have no preimage for any
// other and would hold the nodes at the floor 1e-7 instead.
TEST(SabrSwaptionVolatilityCube, AFixedBetaOutsideZeroToOneIsRefused) {
    const SabrMarket s = two_by_two();
    // Makes fresh quotes on each call, so moving a guess in one case cannot disturb another.
    const auto with_beta = [](Real beta) {
        return quote_rows(4, 4, [beta](std::size_t, std::size_t k) {
            return std::array<Real, 4>{0.03, beta, 0.3, 0.0}[k];
        });
    };
    // The 1.0001 case pins the upper bound closely. NaN compares false with everything, so a check
    // written only as below 0 or above 1 would let it through.
    const struct {
        Real beta;
        const char* message;
    } cases[] = {
        {1.0001, "beta must be in [0.0, 1.0]: 1.0001 not allowed"},
        {1.2, "beta must be in [0.0, 1.0]: 1.2 not allowed"},
        {2.0, "beta must be in [0.0, 1.0]: 2 not allowed"},
        {-0.1, "beta must be in [0.0, 1.0]: -0.1 not allowed"},
        {std::nan(""), "beta must be in [0.0, 1.0]: NaN not allowed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.beta);
        Options o;
        o.guesses = with_beta(c.beta);
        EXPECT_CORE_ERROR((void)make_cube(s, o), c.message);
        EXPECT_FALSE(s.atm_surface->allows_extrapolation());
    }
    // The ends of the range are the smile section's too.
    for (const Real beta : {0.0, 1.0}) {
        Options o;
        o.guesses = with_beta(beta);
        // Only construction is exercised here; no query follows, so no fit is run at the ends of
        // the range.
        EXPECT_NO_THROW((void)make_cube(s, o));
    }
    // A free beta's guess only starts the first try.
    Options free;
    free.fixed = {false, false, false, false};
    free.guesses = with_beta(1.2);
    // The same 1.2 that is refused when beta is held passes here, since the range check depends on
    // the fixed flag.
    EXPECT_NO_THROW((void)make_cube(s, free));
    // A guess quote that moves out of the range later fails the next query,
    // and the cube recovers once it is back.
    Options live;
    live.guesses = with_beta(BETA);
    const auto cube = make_cube(s, live);
    const Real before = cube->volatility_time(1.5, 5.0, 0.03);
    // Row 2 is node (1, 0) and column 1 its beta, so the check has to cover more than the first
    // node.
    s.quote(*live.guesses, 2, 1).set_value(1.2);
    EXPECT_CORE_ERROR((void)cube->volatility_time(1.5, 5.0, 0.03), "beta must be in [0.0, 1.0]: 1.2 not allowed");
    s.quote(*live.guesses, 2, 1).set_value(BETA);
    // Exact equality is possible because the same inputs and starting point repeat the same fit.
    EXPECT_EQ(cube->volatility_time(1.5, 5.0, 0.03), before);
}

// A held rho is the rho of every served smile, and the fit carries it through
// arcsin(rho / 0.9999) and back: beyond 0.9999 in size there is no preimage,
// and the NaN coordinate would come back as -0.9999, the sign silently flipped.
TEST(SabrSwaptionVolatilityCube, AHeldRhoTheFitCannotCarryIsRefused) {
    const SabrMarket s = two_by_two();
    const auto with_rho = [](Real rho) {
        return quote_rows(4, 4, [rho](std::size_t, std::size_t k) {
            return std::array<Real, 4>{0.03, BETA, 0.3, rho}[k];
        });
    };
    const auto held = [&with_rho](Real rho) {
        Options o;
        // Beta and rho are held while alpha and nu stay free. A rho such as 0.5 is far from the
        // -0.3 and -0.2 behind the quotes, so the fit is bound to be poor.
        o.fixed = {false, true, false, true};
        o.guesses = with_rho(rho);
        o.tolerance = 1.0;  // the served rho is the point, not the fit's quality
        return o;
    };
    // 0.99995 is a valid correlation yet must be refused: 0.99995 / 0.9999 is about 1.00005, which
    // has no arcsine.
    const struct {
        Real rho;
        const char* message;
    } cases[] = {
        {0.99995, "rho must be in [-0.9999, 0.9999] when held: 0.99995 not allowed"},
        {-0.99995, "rho must be in [-0.9999, 0.9999] when held: -0.99995 not allowed"},
        {1.0, "rho must be in [-0.9999, 0.9999] when held: 1 not allowed"},
        {-1.0, "rho must be in [-0.9999, 0.9999] when held: -1 not allowed"},
        {1.5, "rho must be in [-0.9999, 0.9999] when held: 1.5 not allowed"},
        {std::nan(""), "rho must be in [-0.9999, 0.9999] when held: NaN not allowed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rho);
        EXPECT_CORE_ERROR((void)make_cube(s, held(c.rho)), c.message);
        EXPECT_FALSE(s.atm_surface->allows_extrapolation());
    }
    // Every node serves the rho asked for; the bounds come back exactly
    // (arcsin of +-1 and back).
    for (const Real rho : {0.9999, -0.9999, 0.5}) {
        SCOPED_TRACE(rho);
        const auto cube = make_cube(s, held(rho));
        const auto node = cube->served_smile_section(s.times[1], 10.0);
        if (std::fabs(rho) == 0.9999) {
            EXPECT_EQ(node->rho(), rho);
        } else {
            // Inside the range, the division by 0.9999, the arcsine and the way back may round, so
            // a tiny difference is allowed.
            EXPECT_NEAR(node->rho(), rho, 1e-15);
        }
        // Checks the stored layer at all four nodes, beyond the one section served above.
        const auto parameters = cube->sparse_parameters();
        for (std::size_t i = 0; i < 2; ++i)
            for (std::size_t j = 0; j < 2; ++j) EXPECT_NEAR(parameters->points()[Cube8::RHO](i, j), rho, 1e-15);
    }
    // A free rho's guess only starts the first try.
    for (const Real rho : {1.5, 0.99995}) {
        Options free;
        free.fixed = {false, false, false, false};
        free.guesses = with_rho(rho);
        EXPECT_NO_THROW((void)make_cube(s, free));
    }
    // A guess quote that moves out of the range later fails the next query,
    // and the cube recovers once it is back.
    Options live = held(-0.2);
    const auto cube = make_cube(s, live);
    const Real before = cube->volatility_time(1.5, 5.0, 0.03);
    // Row 2, column 3 is the rho of node (1, 0).
    s.quote(*live.guesses, 2, 3).set_value(0.99995);
    EXPECT_CORE_ERROR((void)cube->volatility_time(1.5, 5.0, 0.03),
                      "rho must be in [-0.9999, 0.9999] when held: 0.99995 not allowed");
    // Moves from one refused value straight to another: the next query has to check again and
    // report the new value, not repeat the earlier message.
    s.quote(*live.guesses, 2, 3).set_value(std::nan(""));
    EXPECT_CORE_ERROR((void)cube->volatility_time(1.5, 5.0, 0.03),
                      "rho must be in [-0.9999, 0.9999] when held: NaN not allowed");
    s.quote(*live.guesses, 2, 3).set_value(-0.2);
    EXPECT_EQ(cube->volatility_time(1.5, 5.0, 0.03), before);
}

TEST(SabrSwaptionVolatilityCube, NodeFailuresEndTheCalibration) {
    const SabrMarket s = two_by_two();
    {
        Options above;
        // The strikes are forwards near 0.03 plus at most 0.02, all far below 1.0, so no strike is
        // left to fit.
        above.cutoff = 1.0;
        EXPECT_CORE_ERROR((void)make_cube(s, above)->volatility_time(1.0, 5.0, 0.03), "strikes must not be empty");
    }
    {
        Options short_run;
        // Three iterations are too few for the fit to converge. The test compares only the start
        // of the message because the errors that follow depend on where the optimiser stopped.
        short_run.end_criteria = EndCriteria(3, 2, 1e-8, 1e-8, 1e-8);
        EXPECT_CORE_ERROR_PREFIX(
            (void)make_cube(s, short_run)->volatility_time(1.0, 5.0, 0.03),
            "global swaptions calibration failed: MaxIterations reached at option maturity 2025-01-10, swap tenor 2Y "
            "(rms error ");
    }
    {
        Options shifted_options;
        // The plain cube built inside SabrMarket accepts the shifted matrix; the refusal belongs
        // to the SABR cube alone.
        const SabrMarket shifted({y(1), y(3)}, {y(2), y(10)}, {y(1), y(3)}, {y(2), y(10)},
                                 {{0.01, 0.01}, {0.01, 0.01}});
        EXPECT_CORE_ERROR_PREFIX((void)make_cube(shifted, shifted_options)->volatility_time(1.0, 5.0, 0.03),
                                 "SABR cube with non-zero ATM shift (0.01) - displaced SABR");
    }
}

TEST(SabrSwaptionVolatilityCube, AnErrorEqualToTheToleranceFails) {
    const SabrMarket s = two_by_two();
    for (const bool use_max : {false, true}) {
        SCOPED_TRACE(use_max);
        // Every parameter fixed at the guesses: the errors are those of the guesses.
        Options measured;
        // With nothing free to move, the errors are the same from run to run. The probe can thus
        // measure them, and a second cube can use the measured value as its tolerance.
        measured.fixed = {true, true, true, true};
        // Wide enough for the probe to pass at every node, so that its error layers can be read.
        measured.tolerance = 1.0;
        measured.use_max_error = use_max;
        const auto probe = make_cube(s, measured);
        (void)probe->volatility_time(1.0, 5.0, 0.03);
        const Real rms = probe->sparse_parameters()->points()[Cube8::RMS_ERROR](0, 0);
        const Real max = probe->sparse_parameters()->points()[Cube8::MAX_ERROR](0, 0);
        // A zero error would mean the guesses already match the quotes, and the comparison at the
        // boundary would prove nothing.
        ASSERT_GT(rms, 0.0);
        Options exact = measured;
        // The tolerance must equal the measure actually in use, since the rms and maximum errors
        // are reported separately.
        exact.tolerance = use_max ? max : rms;
        // An error equal to the tolerance must fail, so acceptance is a strict less-than. Node (0,
        // 0) is fitted first and is the one the message names.
        EXPECT_CORE_ERROR((void)make_cube(s, exact)->volatility_time(1.0, 5.0, 0.03),
                          fmt("global swaptions calibration failed: error tolerance {} exceeded at option maturity "
                              "2025-01-10, swap tenor 2Y (rms error {}, max error {})",
                              use_max ? max : rms, rms, max));
        // Just above it, the first node passes (a later one fails).
        exact.tolerance = std::nextafter(*exact.tolerance, 1.0);
        // Either outcome is fine as long as the first node is not the one named: with the
        // tolerance one representable step higher its error is now strictly smaller, while other
        // nodes may have larger errors.
        try {
            (void)make_cube(s, exact)->volatility_time(1.0, 5.0, 0.03);
        } catch (const CoreError& e) {
            EXPECT_EQ(e.message().find("2025-01-10, swap tenor 2Y"), std::string::npos) << e.message();
        }
    }
}

TEST(SabrSwaptionVolatilityCube, AnUndefinedSmileIsNotAcceptedAsCalibrated) {
    // A cutoff below zero keeps a negative strike in the fit; with every
    // parameter fixed its volatility is NaN and so is the rms error, while
    // the max error skips it. Neither measure may let the node through.
    const SabrMarket s = two_by_two();
    for (const bool use_max : {false, true}) {
        SCOPED_TRACE(use_max);
        // Calls make() directly because the spreads differ from SPREADS. A forward near 0.03 with
        // spread -0.05 gives a strike near -0.02, which the cutoff of -1.0 keeps. The quotes are 4
        // nodes by 3 spreads.
        const auto cube = SabrSwaptionVolatilityCube::make(
            s.atm, s.options, s.swaps, {-0.05, 0.0, 0.01}, constant_rows(4, 3, 0.0), s.m.long_index, s.m.short_index,
            false, s.m.market.settings, s.guesses, {true, true, true, true}, false, std::nullopt, 1.0, nullptr,
            std::nullopt, use_max, 1, false, -1.0);
        // NaN is neither below nor above the tolerance of 1, so the node fails only if acceptance
        // requires the error to be below it, rather than failure requiring it to be above.
        EXPECT_CORE_ERROR_PREFIX((void)cube->volatility_time(1.0, 5.0, 0.03),
                                 "global swaptions calibration failed: error tolerance 1 exceeded at option "
                                 "maturity 2025-01-10, swap tenor 2Y (rms error NaN, max error ");
    }
}

TEST(SabrSwaptionVolatilityCube, DenseFillAnchorsTheSmilesOnTheAtmGrid) {
    // The at-the-money matrix adds option 2Y and swap 5Y inside the cube's grid.
    const SabrMarket s({y(1), y(3)}, {y(2), y(10)}, {y(1), y(2), y(3)}, {y(2), y(5), y(10)});
    Options o;
    o.atm_calibrated = true;
    const auto cube = make_cube(s, o);
    // This query runs the calibration, dense fill included; the layers are read only after it.
    const Real vol = cube->volatility_time(1.0, 5.0, 0.03);
    EXPECT_TRUE(std::isfinite(vol));
    const auto dense = cube->dense_parameters();
    const auto sparse = cube->sparse_parameters();
    // The dense grid joins the options of both grids, 1Y, 2Y and 3Y, while the sparse one keeps
    // the cube's two.
    EXPECT_EQ(dense->option_times().size(), 3u);
    EXPECT_EQ(dense->swap_tenors(), (std::vector<Period>{y(2), y(5), y(10)}));
    EXPECT_EQ(sparse->option_times().size(), 2u);
    // Nodes of the cube keep their market volatilities and so their fits.
    for (const auto& [di, si] : {std::pair{0u, 0u}, std::pair{2u, 1u}}) {
        for (const auto& [dj, sj] : {std::pair{0u, 0u}, std::pair{2u, 1u}}) {
            SCOPED_TRACE(::testing::Message() << "node " << si << "," << sj);
            // Compares every layer, errors and end criteria included, for exact equality:
            // refitting the same smile from the same guess has to repeat the result.
            for (std::size_t k = 0; k < Cube8::N_LAYERS; ++k)
                EXPECT_EQ(dense->points()[k](di, dj), sparse->points()[k](si, sj));
        }
    }
    // The added nodes are anchored on the at-the-money matrix (0.21).
    const Real t2 = dense->option_times()[1];
    // The nodes 2Y by 2Y, 2Y by 5Y and 1Y by 5Y, none of which has spread quotes of its own.
    for (const auto& [a, b] : {std::pair{1u, 0u}, std::pair{1u, 1u}, std::pair{0u, 1u}}) {
        SCOPED_TRACE(::testing::Message() << "dense node " << a << "," << b);
        const Real t = dense->option_times()[a];
        const Real l = dense->swap_lengths()[b];
        const Real forward = dense->points()[Cube8::FORWARD](a, b);
        // Queried at the node's own forward, where the smile should return the matrix volatility;
        // the 2e-3 leaves room for the fit's error.
        EXPECT_NEAR(cube->volatility_time(t, l, forward), 0.21, 2e-3);
    }
    EXPECT_GT(t2, dense->option_times()[0]);
}

// The dense pass reads the guesses between the cube's nodes, where the
// bilinear weights can round a held bound a few ulps past it: the fit must
// still hold the bound, not flip rho to -0.9999 or drop beta to 1e-7.
TEST(SabrSwaptionVolatilityCube, DenseFillHoldsParametersHeldAtTheirBounds) {
    // Months 13 to 35 add 23 options to 1Y and 3Y, giving 25. With 6 swap tenors that makes 150
    // dense nodes, only 4 of them on the cube's grid, so many different interpolation weights are
    // tried.
    std::vector<Period> atm_options{y(1)};
    for (int m = 13; m < 36; ++m) atm_options.push_back(mo(m));
    atm_options.push_back(y(3));
    const SabrMarket s({y(1), y(3)}, {y(2), y(7)}, atm_options, {y(2), y(3), y(4), y(5), y(6), y(7)});
    for (const Real rho : {0.9999, -0.9999}) {
        SCOPED_TRACE(rho);
        Options o;
        o.atm_calibrated = true;
        o.tolerance = 1.0;  // the held values are the point, not the fit's quality
        o.fixed = {false, true, false, true};
        // Beta sits at its upper bound 1.0 and rho at one of its ends, the values for which a
        // rounding error of the interpolation can leave the range.
        o.guesses = quote_rows(4, 4, [rho](std::size_t, std::size_t k) {
            return std::array<Real, 4>{0.03, 1.0, 0.3, rho}[k];
        });
        const auto cube = make_cube(s, o);
        (void)cube->volatility_time(1.5, 5.0, 0.03);
        const auto dense = cube->dense_parameters();
        // Fatal on purpose: the loops below index 25 rows and would read outside a smaller matrix.
        ASSERT_EQ(dense->option_times().size(), 25u);
        for (std::size_t i = 0; i < 25; ++i) {
            for (std::size_t j = 0; j < 6; ++j) {
                SCOPED_TRACE(::testing::Message() << "node " << i << "," << j);
                // A flipped rho would be off by about 2 and a dropped beta by about 1, so only
                // rounding passes here.
                EXPECT_NEAR(dense->points()[Cube8::RHO](i, j), rho, 1e-15);
                EXPECT_NEAR(dense->points()[Cube8::BETA](i, j), 1.0, 1e-15);
            }
        }
    }
}

TEST(SabrSwaptionVolatilityCube, DenseFillBeforeTheFirstOptionUsesTheFirstBracket) {
    // The matrix option 6M lies before the cube's first option 1Y, so no cube smile exists on its
    // near side and the bracket from 1Y to 3Y has to serve.
    const SabrMarket s({y(1), y(3)}, {y(2), y(10)}, {mo(6), y(1), y(3)}, {y(2), y(10)});
    Options o;
    o.atm_calibrated = true;
    const auto cube = make_cube(s, o);
    EXPECT_NO_THROW((void)cube->volatility_time(0.5, 5.0, 0.03));
    const auto dense = cube->dense_parameters();
    EXPECT_EQ(dense->option_times().size(), 3u);
    EXPECT_LT(dense->option_times()[0], s.times[0]);
    // Anchored on the matrix's 0.21 there too.
    EXPECT_NEAR(cube->volatility_time(dense->option_times()[0], 2.0, dense->points()[Cube8::FORWARD](0, 0)), 0.21,
                2e-3);
}

TEST(SabrSwaptionVolatilityCube, DenseFillFailures) {
    {
        const SabrMarket s = two_by_two();
        // A constant surface has no option and swap tenors from which the dense fill could take
        // its nodes.
        const Handle<SwaptionVolatilityStructure> flat(ConstantSwaptionVolatility::moving(
            0, Target::make(), BusinessDayConvention::ModifiedFollowing, 0.2, Actual365Fixed::make(),
            VolatilityType::ShiftedLognormal, s.m.market.settings));
        const auto cube = SabrSwaptionVolatilityCube::make(
            flat, s.options, s.swaps, SPREADS, constant_rows(4, SPREADS.size(), 0.0), s.m.long_index,
            s.m.short_index, false, s.m.market.settings, s.guesses, {false, true, false, false}, true, std::nullopt,
            std::nullopt, nullptr, std::nullopt, false, 1, false, 0.0);
        EXPECT_CORE_ERROR((void)cube->volatility_time(1.0, 5.0, 0.03),
                          "swaption vol structure is not grid-backed (not a SwaptionVolatilityDiscrete); the SABR "
                          "cube dense ATM-calibration fill requires a discrete ATM surface");
    }
    {
        // An at-the-money option past the cube's last.
        const SabrMarket s({y(1), y(3)}, {y(2), y(10)}, {y(1), y(3), y(5)}, {y(2), y(10)});
        Options o;
        o.atm_calibrated = true;
        // The two ends are treated differently: an option before the first one borrows the first
        // bracket, while 5Y beyond the cube's 3Y is an error.
        EXPECT_CORE_ERROR((void)make_cube(s, o)->volatility_time(1.0, 5.0, 0.03),
                          "optionTimesPreviousIndex+1 >= sparseSmiles length");
    }
    {
        // An at-the-money swap past the cube's last.
        const SabrMarket s({y(1), y(3)}, {y(2), y(5)}, {y(1), y(3)}, {y(2), y(5), y(10)});
        Options o;
        o.atm_calibrated = true;
        // The swap direction has its own check and message: 10Y lies beyond the cube's last swap,
        // 5Y.
        EXPECT_CORE_ERROR((void)make_cube(s, o)->volatility_time(1.0, 5.0, 0.03), "sparse bracket index out of range");
    }
}

TEST(SabrSwaptionVolatilityCube, DenseFillRefusesDatesAndTimesThatDoNotPair) {
    // An at-the-money matrix anchored a day earlier: its 1Y date has the
    // cube's 1Y time on another date, so the union holds more dates than times.
    const CubeMarket m;
    // Built on a fixed date, unlike the matrix of SabrMarket, which moves with the evaluation
    // date; that is what lets its reference differ from the cube's.
    const Handle<SwaptionVolatilityStructure> atm(SwaptionVolatilityMatrix::fixed_quotes(
        Date(9, Month::January, 2024), Target::make(), BusinessDayConvention::ModifiedFollowing, {y(1), y(2)},
        {y(2), y(10)}, constant_rows(2, 2, 0.2), Actual365Fixed::make(), VolatilityType::ShiftedLognormal, {}, false));
    const auto cube = SabrSwaptionVolatilityCube::make(
        atm, {y(1), y(2)}, {y(2), y(10)}, SPREADS, constant_rows(4, SPREADS.size(), 0.0), m.long_index,
        m.short_index, false, m.market.settings,
        quote_rows(4, 4, [](std::size_t, std::size_t k) { return std::array<Real, 4>{0.03, BETA, 0.3, 0.0}[k]; }),
        {false, true, false, false}, true, std::nullopt, std::nullopt, nullptr, std::nullopt, false, 1, false, 0.0);
    // The matrix dates are 9 January 2025 and 2026. The cube's are 10 January 2025 and 12 January
    // 2026, as the 10th is a Saturday. That makes four dates. Both 1Y options are 366 days from
    // their own reference, while the 2Y ones are 731 and 733 days, which makes three times.
    EXPECT_CORE_ERROR((void)cube->volatility_time(1.0, 5.0, 0.03),
                      "dense grid has 4 option dates but 3 option times: the at-the-money surface's dates and times "
                      "do not match the cube's");
}

TEST(SabrSwaptionVolatilityCube, UnionSortedTimes) {
    // The inputs need not be sorted, and equal values merge: 2.0 and 3.0 occur in both lists, so
    // six entries become four.
    EXPECT_EQ(SabrSwaptionVolatilityCube::union_sorted_times({3.0, 1.0, 2.0}, {2.0, 0.5, 3.0}),
              (std::vector<Real>{0.5, 1.0, 2.0, 3.0}));
    // NaN has no place in an ordering, so it is refused instead of being sorted in.
    EXPECT_THROW((void)SabrSwaptionVolatilityCube::union_sorted_times({1.0}, {std::nan("")}), CoreError);
}

}  // namespace sabr_swaption_volatility_cube_test
}  // namespace orvane
