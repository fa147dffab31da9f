// The SABR swaption cube: the first query (one SABR fit per node) of a 6 x 6
// node cube with 7 strike spreads, then ns per volatility query of the
// calibrated cube, and ns per query of the interpolated cube over the same
// market. No peer builds a swaption cube, so these stand alone.
//
// The calibration is compared like for like on the cube's own node fits: the
// same strikes, volatilities, equal weights, starting parameters (beta fixed
// at 0.5) and transformed residuals (SabrCostFunction over sabr_direct
// coordinates, projected on alpha, nu, rho), one minimisation per node,
// forward-difference Jacobians, run by the default LevenbergMarquardt
// (epsfcn 1e-8, xtol 1e-8, gtol 1e-8, 60000 iterations, function epsilon
// 1e-8) and, when GSL is found, by GSL's trust-region Levenberg-Marquardt
// (gsl_multifit_nlinear, finite-difference step sqrt(1e-8), xtol 1e-8, gtol
// 1e-8, ftol 1e-8, 60000 iterations).
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "core/math/interpolations/sabr_interpolation.hpp"
#include "core/math/optimization/levenberg_marquardt.hpp"
#include "core/math/optimization/projected_cost_function.hpp"
#include "core/math/optimization/projection.hpp"
#include "core/quotes/simple_quote.hpp"
#include "core/termstructures/volatility/sabr.hpp"
#include "core/termstructures/volatility/swaption/interpolated_swaption_volatility_cube.hpp"
#include "core/termstructures/volatility/swaption/sabrvolcube/sabr_swaption_volatility_cube.hpp"
#include "core/termstructures/volatility/swaption/swaption_volatility_matrix.hpp"
#include "tests/cpp/indexes/swap_index_market.hpp"
#include "bench/bench_support.hpp"

#ifdef ORVANE_HAVE_GSL
#include <gsl/gsl_errno.h>
#include <gsl/gsl_multifit_nlinear.h>
#include <gsl/gsl_vector.h>
#endif

namespace {

using namespace orvane;
using QuoteRows = SwaptionVolatilityCube::QuoteRows;
// Used both to generate the smiles and as the starting value that the fits hold fixed, so a fit is
// never asked to bend a smile with the wrong beta. Changing it moves both sides together.
constexpr Real BETA = 0.5;
// The order matters beyond this array: index k here is also column k of the spread quotes, layer k
// of the market cube and strike k of each node fit. Index 3 is the at-the-money strike.
const std::vector<Real> SPREADS{-0.02, -0.01, -0.005, 0.0, 0.005, 0.01, 0.02};
// In the order alpha, beta, nu, rho, which the fixed-parameter masks {false, true, false, false}
// and the result arrays also follow.
const std::array<Real, 4> GUESS{0.03, BETA, 0.3, 0.0};

Period y(int n) { return Period(n, TimeUnit::Years); }

// Each cell gets its own SimpleQuote holding f(row, column), so one quote can later be moved
// without touching the others, even where many start at the same value.
template <class F>
QuoteRows rows(std::size_t n, std::size_t m, F f) {
    QuoteRows result(n);
    for (std::size_t r = 0; r < n; ++r)
        for (std::size_t c = 0; c < m; ++c) result[r].emplace_back(SimpleQuote::make(f(r, c)));
    return result;
}

// One node fit's data.
struct NodeFit {
    std::vector<Real> strikes;
    std::vector<Real> vols;
    // Taken from the cube's own option times rather than recomputed, so the standalone fits see
    // the expiry the cube used.
    Real time;
    Real forward;
};

// Both solvers report in this form, with parameters as alpha, beta, nu, rho after mapping back
// from the transformed coordinates, so their printed rows can be compared directly.
struct FitResult {
    std::array<Real, 4> parameters;
    Real rms;
};

// Builds a new interpolation on each call so that every fit starts from GUESS; updating an
// existing one would start at its optimum and time almost nothing. The optimiser is passed in and
// reused, so its construction is not part of the time.
FitResult fit_orvane(const NodeFit& n, LevenbergMarquardt& lm) {
    SABRInterpolation fit(n.strikes, n.vols, n.time, n.forward, GUESS[0], GUESS[1], GUESS[2], GUESS[3],
                          {false, true, false, false}, false, EndCriteria(60000, 100, 1e-8, 1e-8, 1e-8), 0.002, 1,
                          VolatilityType::ShiftedLognormal);
    fit.update(lm);
    return {{fit.alpha(), fit.beta(), fit.nu(), fit.rho()}, fit.rms_error()};
}

#ifdef ORVANE_HAVE_GSL
// Borrows the cost function; the pointee has to outlive the solver run, which holds in fit_gsl
// because both are locals of the same call.
struct GslData {
    const ProjectedCostFunction* cost;
};

int gsl_residuals(const gsl_vector* x, void* params, gsl_vector* f) {
    const auto* data = static_cast<const GslData*>(params);
    const Array free{gsl_vector_get(x, 0), gsl_vector_get(x, 1), gsl_vector_get(x, 2)};
    const Array r = data->cost->values(free);
    for (std::size_t i = 0; i < r.size(); ++i) gsl_vector_set(f, i, r[i]);
    return GSL_SUCCESS;
}

FitResult fit_gsl(const NodeFit& n) {
    // Equal weights summing to one, 1/7 each for seven strikes. The rms formula below multiplies
    // by the count again and relies on this normalisation.
    const std::vector<Real> weights(n.strikes.size(), 1.0 / static_cast<Real>(n.strikes.size()));
    const SabrCostFunction cost(n.strikes, n.vols, weights, n.forward, n.time, VolatilityType::ShiftedLognormal);
    // The minimiser works in transformed coordinates, so the guess is mapped by sabr_inverse first
    // and the optimum is mapped back by sabr_direct at the end.
    const Array x0 = SABRInterpolation::sabr_inverse(Array{GUESS[0], GUESS[1], GUESS[2], GUESS[3]});
    const ProjectedCostFunction projected(Projection(x0, {false, true, false, false}), cost);
    // Drops the beta entry at index 1, leaving three values from four. This length has to agree
    // with fdf.p and with the size of x.
    const Array start = projected.projection().project(x0);
    GslData data{&projected};
    gsl_multifit_nlinear_fdf fdf{};
    fdf.f = gsl_residuals;
    fdf.df = nullptr;  // forward differences
    fdf.fvv = nullptr;
    // GSL needs at least as many residuals as parameters: here 7 strikes against 3 free
    // parameters.
    fdf.n = n.strikes.size();
    fdf.p = 3;
    fdf.params = &data;
    gsl_multifit_nlinear_parameters params = gsl_multifit_nlinear_default_parameters();
    // A step of 1e-4, the square root of the epsfcn given to the other optimiser, so that both
    // difference their Jacobians on the same scale.
    params.h_df = std::sqrt(1e-8);
    gsl_multifit_nlinear_workspace* w =
        gsl_multifit_nlinear_alloc(gsl_multifit_nlinear_trust, &params, fdf.n, fdf.p);
    gsl_vector* x = gsl_vector_alloc(3);
    for (std::size_t i = 0; i < 3; ++i) gsl_vector_set(x, i, start[i]);
    // Has to come before the driver: it stores the start point and the problem in the workspace
    // and evaluates the first residuals and Jacobian. The workspace keeps a pointer to fdf, which
    // must stay alive until the last iteration.
    gsl_multifit_nlinear_init(x, &fdf, w);
    int info = 0;
    // The three tolerances are, in order, xtol, gtol and ftol; the two null arguments mean no
    // per-iteration callback.
    gsl_multifit_nlinear_driver(60000, 1e-8, 1e-8, 1e-8, nullptr, nullptr, &info, w);
    // This vector belongs to the workspace, so its values are copied into an Array before the
    // workspace is freed.
    const gsl_vector* best = gsl_multifit_nlinear_position(w);
    const Array full = projected.projection().include(
        Array{gsl_vector_get(best, 0), gsl_vector_get(best, 1), gsl_vector_get(best, 2)});
    const Array p = SABRInterpolation::sabr_direct(full);
    // Evaluated at full, not at p: the cost function takes transformed coordinates, while p
    // already holds the actual SABR parameters.
    const Array residual = cost.values(full);
    Real sum = 0.0;
    for (std::size_t i = 0; i < residual.size(); ++i) sum += residual[i] * residual[i];
    const Real count = static_cast<Real>(n.strikes.size());
    // the fit's own rms: sqrt(n sum w (m - v)^2 / (n - 1))
    const Real rms = std::sqrt(count * sum / (count - 1.0));
    gsl_vector_free(x);
    gsl_multifit_nlinear_free(w);
    return {{p[0], p[1], p[2], p[3]}, rms};
}
#endif

}  // namespace

int main() {
    using namespace orvane::bench;
    swap_index_test::SwapMarket market;
    const auto short_index = market.swap_index(y(2));
    const auto long_index = market.swap_index(y(10));
    const std::vector<Period> options{y(1), y(2), y(3), y(5), y(7), y(10)};
    const std::vector<Period> swaps{y(1), y(2), y(5), y(10), y(15), y(20)};
    // Nodes are numbered row by row, options first: node = i * 6 + j, 36 in total.
    const std::size_t nodes = options.size() * swaps.size();

    // At-the-money volatilities and smile spreads of SABR shape (alpha,
    // nu, rho varying over the grid), generated at a 3% forward.
    const QuoteRows atm_quotes = rows(options.size(), swaps.size(), [](std::size_t i, std::size_t j) {
        return 0.22 - 0.004 * static_cast<Real>(i) - 0.003 * static_cast<Real>(j);
    });
    const auto atm_surface = SwaptionVolatilityMatrix::moving(
        Target::make(), BusinessDayConvention::ModifiedFollowing, options, swaps, atm_quotes, Actual365Fixed::make(),
        VolatilityType::ShiftedLognormal, {}, market.settings);
    const Handle<SwaptionVolatilityStructure> atm(atm_surface);
    // Each row is one node and each column one strike spread. Node 8, for example, gives i = 1 and
    // j = 2, hence t = 2, alpha = 0.036, nu = 0.41 and rho = -0.25.
    const QuoteRows spreads = rows(nodes, SPREADS.size(), [&](std::size_t node, std::size_t k) {
        const std::size_t i = node / swaps.size();
        const std::size_t j = node % swaps.size();
        // The lowest strike is 0.03 - 0.02 = 0.01, which stays positive as the unshifted lognormal
        // formula requires.
        const Real f = 0.03;
        const Real t = 1.0 + static_cast<Real>(i);
        const Real alpha = 0.035 + 0.001 * static_cast<Real>(i);
        const Real nu = 0.45 - 0.02 * static_cast<Real>(j);
        const Real rho = -0.35 + 0.05 * static_cast<Real>(j);
        const auto vol = [&](Real strike) {
            return unsafe_sabr_volatility(VolatilityType::ShiftedLognormal, strike, f, t, alpha, BETA, nu, rho);
        };
        // Only the difference from the at-the-money volatility is kept, so the smile contributes
        // its shape and the level comes from the separate quotes above. The column with spread 0
        // is therefore exactly 0.
        return vol(f + SPREADS[k]) - vol(f);
    });
    const QuoteRows guesses = rows(nodes, 4, [](std::size_t, std::size_t k) { return GUESS[k]; });

    // The long index comes before the short one in this argument list, the reverse of the order in
    // which they are created above.
    const auto cube = SabrSwaptionVolatilityCube::make(
        atm, options, swaps, SPREADS, spreads, long_index, short_index, false, market.settings, guesses,
        {false, true, false, false}, false, std::nullopt, std::nullopt, nullptr, std::nullopt, false, 1, false, 0.0);
    // The cast succeeds because rows() fills every handle with a SimpleQuote. Node 0 with spread
    // -0.02 is the quote being moved.
    const auto bump = std::dynamic_pointer_cast<SimpleQuote>(spreads[0][0].current_link());
    const Real bump_base = bump->value();

    std::printf("SABR swaption cube, 6 x 6 nodes, 7 strike spreads, beta fixed (best of 5)\n");
    // Each call moves one spread quote, so each query recalibrates all 36 nodes.
    const Timing first = time_calls(
        [&](long k) {
            // Consecutive values of k alternate between a shift of 1e-7 and none, so the quote
            // really changes from call to call while the smile stays practically the same and the
            // fits remain comparable.
            bump->set_value(bump_base + (k % 2 == 0 ? 1e-7 : 0.0));
            return cube->volatility_time(2.5, 7.0, 0.03);
        },
        4);
    std::printf("  first query (36 node fits + market cube)   %12.1f us   %9.0f allocations/call\n", first.ns / 1e3,
                first.allocations);

    struct Query {
        Real t, l, k;
    };
    // Option times run from 0.5 to 9.95, swap lengths from 1 to 18.7 and strikes from 0.015 to
    // 0.0395. The lengths wrap at i = 60 and the strikes at i = 50, so the three do not rise in
    // step throughout.
    std::vector<Query> queries;
    for (int i = 0; i < 64; ++i)
        queries.push_back({0.5 + 0.15 * i, 1.0 + 0.3 * (i % 60), 0.015 + 0.0005 * (i % 50)});
    (void)cube->volatility_time(1.0, 1.0, 0.03);
    // The discarded query just before this makes sure that any pending calibration is done before
    // the clock starts.
    const Timing query = time_each(queries, 2000, [&](const Query& q) { return cube->volatility_time(q.t, q.l, q.k); });
    std::printf("  SABR cube query volatility_time              %12.1f ns   %9.2f allocations/call   value %.12g\n",
                query.ns, query.allocations, cube->volatility_time(2.5, 7.0, 0.03));

    const auto interpolated = InterpolatedSwaptionVolatilityCube::make(atm, options, swaps, SPREADS, spreads,
                                                                       long_index, short_index, false, market.settings);
    const Timing iquery =
        time_each(queries, 50, [&](const Query& q) { return interpolated->volatility_time(q.t, q.l, q.k); });
    std::printf("  interpolated cube query volatility_time      %12.1f ns   %9.2f allocations/call   value %.12g\n",
                iquery.ns, iquery.allocations, interpolated->volatility_time(2.5, 7.0, 0.03));

    // Where the interpolated query's time goes: the at-the-money strike
    // builds a swap index of the query's tenor and prices a fresh swap.
    const Date fixing(12, Month::January, 2026);
    // The difference between this time and the one for the existing index is roughly the cost of
    // creating the index.
    const Timing strike = time_calls([&](long) { return interpolated->cube().atm_strike(fixing, y(7)); }, 200);
    const auto index7 = market.swap_index(y(7));
    const Timing index_fixing = time_calls([&](long) { return index7->fixing(fixing); }, 200);
    std::printf("    of which atm_strike (new 7Y index + fixing)   %12.1f ns   %9.2f allocations/call\n", strike.ns,
                strike.allocations);
    std::printf("    an existing 7Y index's fixing alone           %12.1f ns   %9.2f allocations/call\n",
                index_fixing.ns, index_fixing.allocations);

    // The node fits themselves, from the cube's own market data.
    std::vector<NodeFit> fits;
    {
        const auto market_cube = cube->market_vol_cube();
        const auto sparse = cube->sparse_parameters();
        for (std::size_t i = 0; i < options.size(); ++i) {
            for (std::size_t j = 0; j < swaps.size(); ++j) {
                const Real forward = sparse->points()[SabrSwaptionVolatilityCube::FORWARD](i, j);
                // Aggregate initialisation follows the member order: empty strikes and vols, then
                // time, then forward.
                NodeFit n{{}, {}, market_cube->option_times()[i], forward};
                for (std::size_t k = 0; k < SPREADS.size(); ++k) {
                    // Strikes and volatilities are appended in the same pass, so entry k of one
                    // always belongs to entry k of the other.
                    n.strikes.push_back(n.forward + SPREADS[k]);
                    n.vols.push_back(market_cube->points()[k](i, j));
                }
                fits.push_back(std::move(n));
            }
        }
    }
    // Same tolerances as GSL gets; the final false selects finite-difference Jacobians.
    LevenbergMarquardt lm(1e-8, 1e-8, 1e-8, false);
    const Timing ours = time_each(fits, 3, [&](const NodeFit& n) { return fit_orvane(n, lm).rms; });
    std::printf("\n  node fit, orvane LevenbergMarquardt           %12.2f us per node\n", ours.ns / 1e3);
#ifdef ORVANE_HAVE_GSL
    // By default GSL aborts the program on an error; with the handler off, its functions return a
    // status code instead.
    gsl_set_error_handler_off();
    const Timing theirs = time_each(fits, 3, [&](const NodeFit& n) { return fit_gsl(n).rms; });
    std::printf("  node fit, GSL gsl_multifit_nlinear (trust LM) %12.2f us per node\n", theirs.ns / 1e3);
#else
    std::printf("  (GSL not found: comparison skipped)\n");
#endif
    std::printf("\n  fitted parameters (alpha, nu, rho; rms error), first nodes of each option row:\n");
    for (std::size_t node = 0; node < fits.size(); node += swaps.size() + 1) {
        const FitResult a = fit_orvane(fits[node], lm);
        std::printf("    node %2zu orvane %.10f %.10f %+.10f rms %.3e\n", node, a.parameters[0], a.parameters[2],
                    a.parameters[3], a.rms);
#ifdef ORVANE_HAVE_GSL
        const FitResult b = fit_gsl(fits[node]);
        std::printf("            GSL    %.10f %.10f %+.10f rms %.3e\n", b.parameters[0], b.parameters[2],
                    b.parameters[3], b.rms);
#endif
    }
    return 0;
}
