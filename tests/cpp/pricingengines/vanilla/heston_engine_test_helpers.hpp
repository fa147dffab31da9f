// Shared market of the Heston-family engine tests: the option-engine test
// market (flat Actual/365 Fixed curves on 1 January 2026, a live spot, expiry
// 365 days out) with a Heston or Bates model on it. Unless told otherwise:
// kappa = 1.5, theta = 0.04, sigma = 0.3, rho = -0.7, v0 = 0.04, S = 100.
#pragma once

#include <memory>
#include <string>

#include "core/models/equity/bates_model.hpp"
#include "core/models/equity/heston_model.hpp"
#include "core/patterns/cell.hpp"
#include "core/patterns/handle.hpp"
#include "core/pricingengines/vanilla/heston_chf.hpp"
#include "core/processes/bates_process.hpp"
#include "core/processes/heston_process.hpp"
#include "core/quotes/simple_quote.hpp"
#include "tests/cpp/pricingengines/vanilla/vanilla_engine_test_helpers.hpp"

namespace orvane::vanilla_testing {

// A striked payoff that is not plain vanilla: pays a fixed cash amount in the money.
class CashOrNothingPayoff final : public StrikedTypePayoff {
public:
    CashOrNothingPayoff(OptionType type, Real strike, Real cash) : type_(type), strike_(strike), cash_(cash) {}
    [[nodiscard]] std::string name() const override { return "CashOrNothing"; }
    [[nodiscard]] std::string description() const override { return "cash or nothing"; }
    [[nodiscard]] Real value(Real price) const override {
        return (type_ == OptionType::Call ? price > strike_ : price < strike_) ? cash_ : 0.0;
    }
    [[nodiscard]] OptionType option_type() const override { return type_; }
    [[nodiscard]] Real strike() const override { return strike_; }

private:
    OptionType type_;
    Real strike_;
    Real cash_;
};

struct HestonParams {
    Real kappa = 1.5;
    Real theta = 0.04;
    Real sigma = 0.3;
    Real rho = -0.7;
    Real v0 = 0.04;

    [[nodiscard]] HestonChf chf() const { return HestonChf{kappa, theta, sigma, rho, v0}; }
};

struct HestonTestMarket {
    explicit HestonTestMarket(Real r = 0.0, Real q = 0.0, Real s = 100.0)
        : spot(SimpleQuote::make(s)), spot_handle(spot), risk_free(flat_curve(r)), dividend(flat_curve(q)) {}

    [[nodiscard]] std::shared_ptr<HestonProcess> heston_process(const HestonParams& p = {}) const {
        return HestonProcess::make(risk_free, dividend, spot_handle, p.v0, p.kappa, p.theta, p.sigma, p.rho);
    }
    [[nodiscard]] std::shared_ptr<Cell<HestonModel>> heston_model(const HestonParams& p = {}) const {
        return HestonModel::make(heston_process(p));
    }
    [[nodiscard]] std::shared_ptr<Cell<BatesModel>> bates_model(const HestonParams& p, Real lambda, Real nu,
                                                                 Real delta) const {
        return BatesModel::make(BatesProcess::make(risk_free, dividend, spot_handle, p.v0, p.kappa, p.theta, p.sigma,
                                                   p.rho, lambda, nu, delta));
    }

    std::shared_ptr<SimpleQuote> spot;
    RelinkableHandle<Quote> spot_handle;
    RelinkableHandle<YieldTermStructure> risk_free;
    RelinkableHandle<YieldTermStructure> dividend;
};

}  // namespace orvane::vanilla_testing
