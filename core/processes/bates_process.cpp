/*
 * Builds Bates processes from a HestonProcess for the diffusion plus three jump numbers kept
 * beside it. The factory checks the parameters, both curves and the spot before constructing; the
 * rebuild from a vector checks only its length, so its caller runs the parameter rules first.
 * Handles are read at the time of each call, which is why the starting values and the time
 * conversion repeat checks made at construction: a quote or curve may have changed since.
 */
#include "core/processes/bates_process.hpp"

#include <cmath>
#include <utility>

#include "core/error.hpp"
#include "support/assert.hpp"

namespace orvane {

namespace {

// Shared by make and with_parameters, so a process rebuilt with new parameters keeps the same
// discretization.
constexpr auto SCHEME = HestonProcess::Discretization::QuadraticExponentialMartingale;

Real checked_spot(const Handle<Quote>& s0) {
    const Real spot = s0.current_link()->value();
    ORV_REQUIRE(std::isfinite(spot) && spot > 0.0, "Bates spot must be finite and positive");
    return spot;
}

}  // namespace

std::shared_ptr<BatesProcess> BatesProcess::make(Handle<YieldTermStructure> risk_free,
                                                 Handle<YieldTermStructure> dividend, Handle<Quote> s0, Real v0,
                                                 Real kappa, Real theta, Real sigma, Real rho, Real lambda, Real nu,
                                                 Real delta) {
    // The vector order differs from this function's argument order: theta comes first here, and
    // lambda moves behind nu and delta.
    validate_parameters(Array(std::vector<Real>{theta, kappa, sigma, rho, v0, nu, delta, lambda}));
    ORV_REQUIRE(risk_free.current_link()->reference_date() != Date(),
                "Bates curves require non-null reference dates");
    ORV_REQUIRE(dividend.current_link()->reference_date() != Date(), "Bates curves require non-null reference dates");
    (void)checked_spot(s0);
    // The handles are moved away here, so every check that reads them has to come before this
    // call.
    auto heston = HestonProcess::with_discretization(std::move(risk_free), std::move(dividend), std::move(s0), SCHEME,
                                                     v0, kappa, theta, sigma, rho);
    return std::make_shared<BatesProcess>(Key(), std::move(heston), lambda, nu, delta);
}

void BatesProcess::validate_parameters(const Array& params) {
    ORV_REQUIRE(params.size() == 8, "Bates model requires eight parameters");
    for (const Real p : params) ORV_REQUIRE(std::isfinite(p), "Bates parameters must be finite");
    const Real theta = params[0], kappa = params[1], sigma = params[2], rho = params[3], v0 = params[4];
    const Real nu = params[5], delta = params[6], lambda = params[7];
    ORV_REQUIRE(theta > 0.0 && kappa > 0.0 && sigma > 0.0 && v0 > 0.0,
                "Bates theta, kappa, sigma and v0 must be positive");
    ORV_REQUIRE(std::fabs(rho) <= 1.0, "Bates rho must lie in [-1, 1]");
    ORV_REQUIRE(delta >= 0.0 && lambda >= 0.0, "Bates delta and lambda must be non-negative");
    // the drift compensation lambda (e^{nu + delta^2/2} - 1) the engine subtracts
    const Real delta2 = delta * delta;
    const Real g = nu + delta2 / 2.0;
    // expm1 keeps the digits that exp(g) - 1 would lose to cancellation when g is close to zero.
    // With nu = -0.1 and delta = 0.2, g is -0.08 and m about -0.0769; lambda = 0.5 then gives a
    // compensation of about -0.0384.
    const Real m = std::expm1(g);
    const Real eg = std::exp(g);
    // The test on eg catches what the others miss: for nu = -1000 and delta = 0, m is a finite -1
    // while exp(g) underflows to zero.
    ORV_REQUIRE(std::isfinite(delta2) && std::isfinite(g) && std::isfinite(m) && std::isfinite(eg) && eg > 0.0 &&
                    std::isfinite(lambda * m),
                "Bates jump compensation is not representable");
}

std::shared_ptr<BatesProcess> BatesProcess::with_parameters(const Array& params) const {
    ORV_ASSERT(params.size() == 8, "Bates parameter vector must hold eight values");
    // The indices translate the vector order into the Heston argument order v0, kappa, theta,
    // sigma, rho.
    auto heston = HestonProcess::with_discretization(heston_->risk_free_rate(), heston_->dividend_yield(),
                                                     heston_->s0(), SCHEME, params[4], params[1], params[0],
                                                     params[2], params[3]);
    return std::make_shared<BatesProcess>(Key(), std::move(heston), params[7], params[5], params[6]);
}

Array BatesProcess::initial_values() const { return {checked_spot(heston_->s0()), heston_->v0()}; }

Real BatesProcess::time(Date date) const {
    ORV_REQUIRE(date != Date(), "Bates time requires a non-null date");
    ORV_REQUIRE(heston_->risk_free_rate().current_link()->reference_date() != Date(),
                "Bates risk-free curve requires a non-null reference date");
    return heston_->time(date);
}

}  // namespace orvane
