/*
 * Prices a European option under Heston with one 64-point sum whose abscissae and weights come
 * from a table row chosen to suit the oscillation of the integrand. ApHelper supplies the
 * integrand and the control variate's own value; this engine picks the control variate, the
 * abscissa scaling and the row, then adds the two parts into a call and gets a put by parity. The
 * scaling and the row depend on each other: a first scaling selects the row, and the row's key
 * then corrects the scaling. The result must be finite and within the no-arbitrage bounds before
 * it is stored.
 */
#include "core/pricingengines/vanilla/exponential_fitting_heston_engine.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "core/error.hpp"
#include "core/pricingengines/vanilla/analytic_heston_engine.hpp"
#include "core/pricingengines/vanilla/fitting_table.hpp"
#include "core/pricingengines/vanilla/heston_market.hpp"
#include "core/pricingengines/vanilla/no_arbitrage_bounds.hpp"
#include "support/assert.hpp"

namespace orvane {

namespace {

// Near the money the integrand barely oscillates and the Gauss-Laguerre row serves.
constexpr Real AT_THE_MONEY_FREQUENCY = 0.1;

// The abscissa scaling that spreads the rule over the decay of the Black-like
// integrand of variance v_avg t, kept within [0.25, 1000].
Real default_scaling(const HestonMarket& market) {
    // The average variance below divides by kt, so the caller has to deal with a zero maturity
    // first. With kappa = 0 the quotient is 0 / 0; the NaN fails both range tests, is returned,
    // and ends in the nonfinite-price error.
    const Real kt = market.kappa * market.maturity;
    const Real v_avg = market.theta + (market.v0 - market.theta) * (1.0 - std::exp(-kt)) / kt;
    // With v_avg = 0.04 and a maturity of 1 this is 0.25 / sqrt(0.02), about 1.77. The lower limit
    // takes over once v_avg times the maturity exceeds 2.
    const Real s = 0.25 / std::sqrt(0.5 * v_avg * market.maturity);
    if (s < 0.25) return 0.25;
    if (s > 1000.0) return 1000.0;
    return s;
}

}  // namespace

ExponentialFittingHestonEngine::ExponentialFittingHestonEngine(std::shared_ptr<Cell<HestonModel>> model,
                                                               ExponentialFittingControlVariate control_variate,
                                                               std::optional<Real> scaling, Real alpha)
    : model_(std::move(model)), control_variate_(control_variate), scaling_(scaling), alpha_(alpha) {
    ORV_ASSERT(model_ != nullptr, "an exponential-fitting Heston engine needs a model");
    // An empty scaling is valid and means that each calculation picks its own.
    ORV_REQUIRE(!scaling || (std::isfinite(*scaling) && *scaling > 0.0),
                "positive finite integration scaling required");
    ORV_REQUIRE(std::isfinite(alpha), "finite alpha required");
    ORV_REQUIRE(control_variate != ExponentialFittingControlVariate::AsymptoticChF || alpha == -0.5,
                "asymptotic control variate requires alpha = -0.5");
    observe(*model_);
}

std::shared_ptr<ExponentialFittingHestonEngine> ExponentialFittingHestonEngine::make(
    std::shared_ptr<Cell<HestonModel>> model, ExponentialFittingControlVariate control_variate,
    std::optional<Real> scaling, Real alpha) {
    return std::make_shared<ExponentialFittingHestonEngine>(std::move(model), control_variate, scaling, alpha);
}

// Returns the row whose key is nearest to u, relying on keys in ascending order. Between keys 1
// and 2, u = 1.4 gives the lower row and the tie at 1.5 the upper one. Values beyond either end
// get the end row.
std::size_t ExponentialFittingHestonEngine::fitting_row(Real u) noexcept {
    const auto above = std::lower_bound(FITTING_TABLE.begin(), FITTING_TABLE.end(), u,
                                        [](const FittingRule& rule, Real value) { return rule.key < value; });
    std::size_t i = static_cast<std::size_t>(above - FITTING_TABLE.begin());
    if (i == 0) return 0;
    // Past the last key the search returns the end position, which must not be read.
    i = std::min(i, FITTING_TABLE_ROWS - 1);
    if (std::abs(u - FITTING_TABLE[i].key) > std::abs(u - FITTING_TABLE[i - 1].key)) --i;
    return i;
}

void ExponentialFittingHestonEngine::calculate() {
    std::shared_ptr<HestonProcess> process;
    {
        // The borrow ends with this block, so the model is not held during the pricing; the shared
        // pointer keeps the process alive.
        const auto model = model_->borrow();
        process = model->process();
    }
    const HestonMarket market = HestonMarket::from_process(arguments_, *process);
    const Real t = market.maturity;
    if (t == 0.0) {
        results_.npv = market.expiry_value();  // at its expiry: the payoff, as the Black-Scholes engines price it
        return;
    }

    // The cast relies on the two enumerations having equal numbers. Optimal has to be resolved
    // first, as its 0 names no choice of the helper.
    const ApHelper::ControlVariate cv =
        control_variate_ == ExponentialFittingControlVariate::Optimal
            ? AnalyticHestonEngine::optimal_control_variate(t, market.v0, market.kappa, market.theta, market.sigma,
                                                            market.rho)
            : static_cast<ApHelper::ControlVariate>(control_variate_);
    const ApHelper helper(cv, HestonChf{market.kappa, market.theta, market.sigma, market.rho, market.v0}, t,
                          market.forward, market.strike, alpha_);

    // Even a scaling given by the user is a starting value: it holds as it is in row 0, and any
    // other row adjusts it.
    Real s = scaling_ ? *scaling_ : cv == ApHelper::ControlVariate::AsymptoticChF ? 1.0 : default_scaling(market);
    const Real freq = std::log(market.forward) - std::log(market.strike);
    std::size_t row = 0;
    // The test also keeps a frequency near zero out of the division below. A forward of 100 and a
    // strike of 95 give 0.051 and stay in row 0; a strike of 80 gives 0.223 and goes to the
    // search.
    if (std::abs(freq) >= AT_THE_MONEY_FREQUENCY) {
        row = fitting_row(std::abs(freq * s));
        // A row fits one product of frequency and scaling, so the scaling moves until the product
        // equals the key. With freq = 0.5, s = 2 and a nearest key of 1.1, s becomes 2.2.
        if (row > 0) s = std::abs(FITTING_TABLE[row].key / freq);
    }

    const FittingRule& rule = FITTING_TABLE[row];
    // Negative zero is the exact identity of addition: starting from +0.0 would turn a sum of
    // negative zeros positive.
    Real sum = -0.0;
    // Substituting u = s x turns the integral into s times the integral over x, hence the factor s
    // outside the integrand as well as inside its argument.
    for (std::size_t j = 0; j < FITTING_RULE_POINTS; ++j)
        sum += s * rule.weights[j] * helper.evaluate(s * rule.abscissae[j]);

    const Real c = helper.control_variate_value();
    const Real call = market.forward * sum / std::numbers::pi + c;
    const Real value = market.type == OptionType::Call ? market.discount * call
                                                       : market.discount * (call - (market.forward - market.strike));
    ORV_REQUIRE(std::isfinite(value), "nonfinite exponentially fitted Heston price");

    // Sixty-four points can miss an integrand that decays slowly (expiries of
    // days, low variance): a value outside what any price may be by more than
    // the rule's accuracy is refused, one within it put on the bound. The
    // refusal names the analytic engine where its finest rule prices the
    // option, else the COS engine.
    const NoArbitrageBounds bounds = NoArbitrageBounds::of(
        market.type, market.discount * market.forward, market.discount * market.strike, RELATIVE_ACCURACY);
    if (!bounds.admits(value)) [[unlikely]] {
        // Rebuilt here because the helper does not expose its own copy; the finest rule's extra
        // work falls on refused values alone.
        const HestonChf chf{market.kappa, market.theta, market.sigma, market.rho, market.v0};
        if (AnalyticHestonEngine::finest_rule_prices(chf, t, market.forward, market.strike, market.discount,
                                                     market.type, bounds))
            throw NoArbitrageRefusal(
                ORV_ERROR("exponentially fitted Heston value {} is outside the no-arbitrage bounds [{}, {}]: its "
                          "64-point rule is too coarse here; use the analytic Heston engine with a higher integration "
                          "order",
                          value, bounds.lower, bounds.upper),
                value, bounds);
        throw NoArbitrageRefusal(
            ORV_ERROR("exponentially fitted Heston value {} is outside the no-arbitrage bounds [{}, {}]: its 64-point "
                      "rule is too coarse here; use the COS Heston engine",
                      value, bounds.lower, bounds.upper),
            value, bounds);
    }
    results_.npv = bounds.snap(value);
}

}  // namespace orvane
