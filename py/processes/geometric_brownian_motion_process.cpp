// Thin wrappers: the core process checks every argument and result.
#include "py/processes/geometric_brownian_motion_process.hpp"

#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

namespace gbm_process_binding {

using Self = PyGeometricBrownianMotionProcess;

// The example figures in the comments below use mu = 0.05, volatility = 0.2, x = 100 and dt =
// 0.25.
constexpr const char* CLASS_DOC = R"(GeometricBrownianMotionProcess(initial, mu, volatility)
--

Geometric Brownian motion dX = mu X dt + volatility X dW with Euler moments.

The moments and the one-step evolution are Euler approximations, not the
exact lognormal transition of simulate_gbm: a large draw can carry the state
across zero, any finite state is accepted, and the diffusion and standard
deviation keep the sign of the state.)";

constexpr const char* X0_DOC = R"(x0($self)
--

Return the initial state.)";
constexpr const char* MU_DOC = R"(mu($self)
--

Return the drift coefficient.)";
constexpr const char* VOLATILITY_DOC = R"(volatility($self)
--

Return the volatility.)";
constexpr const char* DRIFT_DOC = R"(drift($self, t, x)
--

Return mu * x.)";
constexpr const char* DIFFUSION_DOC = R"(diffusion($self, t, x)
--

Return volatility * x, keeping the sign of the state.)";
constexpr const char* EXPECTATION_DOC = R"(expectation($self, t0, x, dt)
--

Return the Euler expectation x + mu * x * dt (x for a zero step).)";
constexpr const char* VARIANCE_DOC = R"(variance($self, t0, x, dt)
--

Return volatility**2 * x**2 * dt (0 for a zero step).)";
constexpr const char* STD_DEVIATION_DOC = R"(std_deviation($self, t0, x, dt)
--

Return volatility * x * sqrt(dt), keeping the sign of the state (0 for a zero step).)";
constexpr const char* EVOLVE_DOC = R"(evolve($self, t0, x, dt, dw)
--

Return the Euler step expectation + std_deviation * dw (x for a zero step).)";

// Builds the process by value: the object shares no quote or curve, so its three numbers are its
// whole market.
Self make(double initial, double mu, double volatility) {
    return Self{GeometricBrownianMotionProcess(initial, mu, volatility)};
}

double x0(const Self& self) { return self.inner.x0(); }
double mu(const Self& self) { return self.inner.mu(); }
double volatility(const Self& self) { return self.inner.volatility(); }
// The coefficients are constant, so t does not affect the result here or in diffusion; for x = 100
// the drift is 5 and the diffusion 20.
double drift(const Self& self, double t, double x) { return self.inner.drift(t, x); }
double diffusion(const Self& self, double t, double x) { return self.inner.diffusion(t, x); }
// For the example, 100 + 0.05 * 100 * 0.25 = 101.25. The exact lognormal mean, 100 * exp(0.0125) =
// 101.258, is slightly higher.
double expectation(const Self& self, double t0, double x, double dt) { return self.inner.expectation(t0, x, dt); }
// For the example, 0.04 * 10000 * 0.25 = 100. The state is squared, so x = -100 gives the same
// variance.
double variance(const Self& self, double t0, double x, double dt) { return self.inner.variance(t0, x, dt); }
// For the example, 0.2 * 100 * 0.5 = 10, but x = -100 gives -10. Do not replace this with the
// square root of variance(), which would lose the sign.
double std_deviation(const Self& self, double t0, double x, double dt) {
    return self.inner.std_deviation(t0, x, dt);
}
// dw is a standard draw, not a Brownian increment, because std_deviation already contains
// sqrt(dt). In the example dw = -1 gives 101.25 - 10 = 91.25, and dw = -11 gives -8.75, a state
// across zero.
double evolve(const Self& self, double t0, double x, double dt, double dw) {
    return self.inner.evolve(t0, x, dt, dw);
}

}  // namespace gbm_process_binding

PyTypeObject* PyGeometricBrownianMotionProcess::create_type() {
    namespace b = gbm_process_binding;
    // without_gc() fits because the process is built from three doubles and takes in no Python
    // object, so an instance cannot be part of a reference cycle.
    return ClassBuilder<PyGeometricBrownianMotionProcess>(b::CLASS_DOC)
        .init<&b::make>()
        .method<&b::x0>(b::X0_DOC)
        .method<&b::mu>(b::MU_DOC)
        .method<&b::volatility>(b::VOLATILITY_DOC)
        .method<&b::drift>(b::DRIFT_DOC)
        .method<&b::diffusion>(b::DIFFUSION_DOC)
        .method<&b::expectation>(b::EXPECTATION_DOC)
        .method<&b::variance>(b::VARIANCE_DOC)
        .method<&b::std_deviation>(b::STD_DEVIATION_DOC)
        .method<&b::evolve>(b::EVOLVE_DOC)
        .without_gc()
        .create();
}

}  // namespace orvane::py
