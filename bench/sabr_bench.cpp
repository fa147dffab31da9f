// The SABR smile: ns per unsafe_sabr_volatility across a strike strip, and µs
// per SABRInterpolation::update of a 10-strike smile with beta fixed (alpha,
// nu, rho free) under the default Levenberg-Marquardt settings (epsfcn, xtol,
// gtol 1e-8, finite-difference Jacobian) and end criteria (60000, 100, 1e-8,
// 1e-8, 1e-8). Heap allocations per call are counted too, beside the value
// the timed call produced.
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/math/interpolations/sabr_interpolation.hpp"
#include "core/math/optimization/levenberg_marquardt.hpp"
#include "core/math/optimization/projected_cost_function.hpp"
#include "core/math/optimization/projection.hpp"
#include "core/termstructures/volatility/sabr.hpp"
#include "core/termstructures/volatility/sabr_smile_section.hpp"
#include "bench/bench_support.hpp"

namespace {

using namespace orvane::bench;

void report(const char* what, Timing t, double value, double unit = 1.0, const char* unit_name = "ns") {
    std::printf("  %-62s %10.3f %s  %7.2f allocations/call   value %.15g\n", what, t.ns / unit, unit_name,
                t.allocations, value);
}

}  // namespace

int main() {
    using namespace orvane;
    constexpr VolatilityType lognormal = VolatilityType::ShiftedLognormal;
    const Real f = 0.03;
    const Real t = 2.0;
    const Real alpha = 0.02;
    const Real beta = 0.5;
    const Real nu = 0.4;
    const Real rho = -0.3;

    // 64 strikes from 1% to 8%, the forward among them (the expansion branch).
    std::vector<Real> strikes;
    for (int i = 0; i < 64; ++i) strikes.push_back(0.01 + 0.07 * i / 63.0);
    strikes[20] = f;

    std::printf("SABR smile, F = 3%%, T = 2, alpha 0.02, beta 0.5, nu 0.4, rho -0.3 (best of 5)\n");
    report("unsafe_sabr_volatility, 64 strikes 1%..8% (sum of vols)",
           time_each(strikes, 20000,
                     [&](Real k) { return unsafe_sabr_volatility(lognormal, k, f, t, alpha, beta, nu, rho); }),
           [&] {
               Real s = 0.0;
               for (const Real k : strikes) s += unsafe_sabr_volatility(lognormal, k, f, t, alpha, beta, nu, rho);
               return s;
           }());
    report("unsafe_sabr_volatility at the money", time_calls([&](long) {
               return unsafe_sabr_volatility(lognormal, f, f, t, alpha, beta, nu, rho);
           }, 2000000),
           unsafe_sabr_volatility(lognormal, f, f, t, alpha, beta, nu, rho));
    const auto section = SabrSmileSection::with_exercise_time(lognormal, t, f, alpha, beta, nu, rho);
    report("SabrSmileSection::volatility, same 64 strikes (virtual call)",
           time_each(strikes, 20000, [&](Real k) { return section->volatility(k); }), section->volatility(0.02));

    // The 10-strike smile of the same parameters, refitted from alpha 0.01,
    // nu 0.2, rho 0 with beta fixed.
    std::vector<Real> smile_strikes;
    std::vector<Real> smile_vols;
    for (int i = 0; i < 10; ++i) {
        smile_strikes.push_back(0.015 + 0.005 * i);
        smile_vols.push_back(unsafe_sabr_volatility(lognormal, smile_strikes.back(), f, t, alpha, beta, nu, rho));
    }
    // One cost evaluation as the method sees it: the projection rebuilds the
    // full vector (one Array), the cost function returns its residuals (one
    // Array); nothing else is allocated.
    {
        const std::vector<Real> weights(smile_strikes.size(), 0.1);
        const SabrCostFunction cost(smile_strikes, smile_vols, weights, f, t, lognormal);
        const Array x = SABRInterpolation::sabr_inverse(Array{0.01, beta, 0.2, 0.0});
        const ProjectedCostFunction projected(Projection(x, {false, true, false, false}), cost);
        const Array free = projected.projection().project(x);
        report("cost values(), 10 strikes, through the projection",
               time_calls([&](long) { return projected.values(free)[0]; }, 200000), projected.values(free)[0]);
    }

    const EndCriteria end_criteria(60000, 100, 1e-8, 1e-8, 1e-8);
    const auto make_fit = [&](bool vega_weighted) {
        return SABRInterpolation(smile_strikes, smile_vols, t, f, 0.01, beta, 0.2, 0.0, {false, true, false, false},
                                 vega_weighted, end_criteria, 0.0015 / 5.0, 50, lognormal);
    };
    for (const bool vega_weighted : {false, true}) {
        LevenbergMarquardt lm(1e-8, 1e-8, 1e-8, false);
        SABRInterpolation fitted = make_fit(vega_weighted);
        fitted.update(lm);
        const Timing timing = time_calls([&](long) {
            // A fresh fit each time: a second update would start on the optimum.
            SABRInterpolation fit = make_fit(vega_weighted);
            fit.update(lm);
            return fit.rms_error();
        }, 200);
        std::printf("  fit: alpha %.12g nu %.12g rho %.12g rms %.3e max %.3e\n", fitted.alpha(), fitted.nu(),
                    fitted.rho(), fitted.rms_error(), fitted.max_error());
        report(vega_weighted ? "SABRInterpolation::update, 10 strikes, beta fixed, vega weights"
                             : "SABRInterpolation::update, 10 strikes, beta fixed, equal weights",
               timing, fitted.rms_error(), 1000.0, "us");
    }
    return 0;
}
