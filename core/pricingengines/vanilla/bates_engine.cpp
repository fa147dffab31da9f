#include "core/pricingengines/vanilla/bates_engine.hpp"

#include <cmath>
#include <numbers>
#include <utility>

#include "core/error.hpp"
#include "core/math/array.hpp"
#include "core/models/parameter.hpp"
#include "core/pricingengines/vanilla/analytic_heston_engine.hpp"
#include "core/pricingengines/vanilla/ap_helper.hpp"
#include "core/pricingengines/vanilla/heston_chf.hpp"
#include "core/pricingengines/vanilla/heston_market.hpp"
#include "core/pricingengines/vanilla/no_arbitrage_bounds.hpp"
#include "core/processes/bates_process.hpp"
#include "support/assert.hpp"

namespace orvane {

namespace {

// the contour of the analytic Heston engine
constexpr Real ALPHA = -0.5;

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
    const LogNormalJumps jumps{params[7], params[5], params[6]};
    const Real t = market.maturity;
    if (t == 0.0) {
        results_.npv = market.expiry_value();  // at its expiry: the payoff, as the Black-Scholes engines price it
        return;
    }
    const Real forward = market.forward;
    const Real strike = market.strike;

    // Heston's control-variate integrand on the Bates characteristic function:
    // without jumps this is the analytic Heston engine's calculation.
    const ApHelper helper(AnalyticHestonEngine::optimal_control_variate(t, v0, kappa, theta, sigma, rho),
                          HestonChf{kappa, theta, sigma, rho, v0}, jumps, t, forward, strike, ALPHA);
    const Real c = helper.control_variate_value();
    const Real integral = quadrature_.integrate([&helper](Real u) { return helper.evaluate(u); });

    const Real call = c + forward / std::numbers::pi * integral;
    const Real d = market.discount;
    const Real value = market.type == OptionType::Call ? d * call : d * (call - (forward - strike));
    ORV_REQUIRE(std::isfinite(value), "nonfinite Bates pricing result");

    // The rule is the analytic Heston engine's, and so is its accuracy: a value
    // outside the bounds by more is refused, naming the finest rule where that
    // prices the option; without jumps the COS Heston engine prices the rest.
    const NoArbitrageBounds bounds =
        NoArbitrageBounds::of(market.type, d * forward, d * strike, AnalyticHestonEngine::RELATIVE_ACCURACY);
    if (!bounds.admits(value)) [[unlikely]] {
        if (quadrature_.order() < MAX_INTEGRATION_ORDER &&
            AnalyticHestonEngine::finest_rule_prices(helper, c, t, forward, strike, d, market.type, bounds))
            throw NoArbitrageRefusal(ORV_ERROR("Bates value {} is outside the no-arbitrage bounds [{}, {}]: raise the "
                                               "integration order (now {}, at most {})",
                                               value, bounds.lower, bounds.upper, quadrature_.order(),
                                               MAX_INTEGRATION_ORDER),
                                     value, bounds);
        if (jumps.lambda == 0.0)
            throw NoArbitrageRefusal(ORV_ERROR("Bates value {} is outside the no-arbitrage bounds [{}, {}]: without "
                                               "jumps, use the COS Heston engine",
                                               value, bounds.lower, bounds.upper),
                                     value, bounds);
        throw NoArbitrageRefusal(ORV_ERROR("Bates value {} is outside the no-arbitrage bounds [{}, {}]: the "
                                           "integration rule cannot resolve an expiry this short (t = {})",
                                           value, bounds.lower, bounds.upper, t),
                                 value, bounds);
    }
    results_.npv = bounds.snap(value);
}

}  // namespace orvane
