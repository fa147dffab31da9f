#include "core/pricingengines/vanilla/bates_engine.hpp"

#include <cmath>
#include <complex>
#include <numbers>
#include <utility>

#include "core/error.hpp"
#include "core/math/array.hpp"
#include "core/models/parameter.hpp"
#include "core/pricingengines/vanilla/heston_chf.hpp"
#include "core/pricingengines/vanilla/heston_market.hpp"
#include "core/processes/bates_process.hpp"
#include "support/assert.hpp"

namespace orvane {

namespace {

using Complex = std::complex<Real>;

GaussianQuadrature bates_rule(std::size_t order) {
    ORV_REQUIRE(order >= 1 && order <= BatesEngine::MAX_INTEGRATION_ORDER,
                "Bates integration order must be in 1..=192");
    return GaussianQuadrature::shared_laguerre(order);
}

}  // namespace

void BatesEngine::read_params(const CalibratedModel& store) {
    std::size_t n = 0;
    for (const Parameter& p : store.arguments()) n += p.size();
    if (n != 8) {
        params_ = store.params();  // the wrong count, for the check to refuse
        return;
    }
    if (params_.size() != 8) params_ = Array::with_size(8);
    std::size_t k = 0;
    for (const Parameter& p : store.arguments())
        for (const Real v : p.values()) params_[k++] = v;
}

BatesEngine::BatesEngine(std::shared_ptr<Cell<BatesModel>> model, std::size_t integration_order)
    : model_(std::move(model)), quadrature_(bates_rule(integration_order)), params_(Array::with_size(8)) {
    ORV_ASSERT(model_ != nullptr, "a Bates engine needs a model");
    observe(*model_);
}

std::shared_ptr<BatesEngine> BatesEngine::make(std::shared_ptr<Cell<BatesModel>> model,
                                               std::size_t integration_order) {
    return std::make_shared<BatesEngine>(std::move(model), integration_order);
}

void BatesEngine::calculate() {
    std::shared_ptr<HestonProcess> process;
    {
        const auto model = model_->borrow();
        read_params(model->store());
        BatesProcess::validate_parameters(params_);
        process = model->process()->heston();
    }
    const Array& params = params_;
    const HestonMarket market = HestonMarket::from_process(arguments_, *process);

    // The Heston part follows the model's parameters, not the process copy
    // the market record read.
    const Real theta = params[0], kappa = params[1], sigma = params[2], rho = params[3], v0 = params[4];
    const Real nu = params[5], delta = params[6], lambda = params[7];
    const HestonChf chf{kappa, theta, sigma, rho, v0};
    const Real t = market.maturity;

    const Real k = std::expm1(nu + delta * delta / 2.0);
    const Real x = std::log(market.forward) - std::log(market.strike);

    const auto jump_factor = [&](Complex z) {
        if (lambda == 0.0) return Complex(1.0, 0.0);
        const Complex iz = Complex(0.0, 1.0) * z;
        return std::exp(lambda * t * (std::exp(iz * nu - 0.5 * delta * delta * z * z) - 1.0 - iz * k));
    };
    const auto probability = [&](Complex shift) {
        const Real integral = quadrature_.integrate([&](Real u) {
            const Complex z = Complex(u, 0.0) + shift;
            const Complex f = chf.chf(z, t) * jump_factor(z) * std::exp(Complex(0.0, u * x)) / Complex(0.0, u);
            return f.real();
        });
        return 0.5 + integral / std::numbers::pi;
    };
    const Real p1 = probability(Complex(0.0, -1.0));
    const Real p2 = probability(Complex(0.0, 0.0));

    const Real f = market.forward;
    const Real strike = market.strike;
    const Real value = market.type == OptionType::Call ? market.discount * (p1 * f - p2 * strike)
                                                       : market.discount * ((1.0 - p2) * strike - (1.0 - p1) * f);
    ORV_REQUIRE(std::isfinite(p1) && std::isfinite(p2) && std::isfinite(value), "nonfinite Bates pricing result");
    results_.npv = value;
}

}  // namespace orvane
