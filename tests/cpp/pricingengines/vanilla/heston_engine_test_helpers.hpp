// Shared market of the Heston-family engine tests: the option-engine test
// market (flat Actual/365 Fixed curves on 1 January 2026, a live spot, expiry
// 365 days out) with a Heston or Bates model on it. Unless told otherwise:
// kappa = 1.5, theta = 0.04, sigma = 0.3, rho = -0.7, v0 = 0.04, S = 100.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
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

// Two years from the market's date.
inline const Date kTwoYearExpiry = kToday + 730;

// The engine's value of one European option on the market.
inline Real european_npv(PricingEngine& engine, OptionType type = OptionType::Call, Real strike = 100.0,
                         Date expiry = kExpiry) {
    return run(engine, vanilla(type, strike), european(expiry)).npv.value();
}

// Calls on the default model that every Heston engine must price to within
// relative * expected + absolute, publishing neither Greeks nor additional
// results; `make(market)` builds the engine on a market of the case's rates.
template <class Make>
void expect_heston_reference_calls(Make make, Real relative, Real absolute) {
    struct Case {
        const char* name;
        Real r, q, strike;
        Date expiry;
        Real expected;
    };
    const Case cases[] = {
        {"at the money, one year", 0.0, 0.0, 100.0, kExpiry, 7.540266638818706},
        {"K = 125, r = 5%, q = 2%, two years", 0.05, 0.02, 125.0, kTwoYearExpiry, 3.6951058774299663},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HestonTestMarket m(c.r, c.q);
        const auto engine = make(m);
        EXPECT_NEAR(european_npv(*engine, OptionType::Call, c.strike, c.expiry), c.expected,
                    relative * c.expected + absolute);
        const auto& results = results_of(*engine);
        EXPECT_FALSE(results.delta.has_value());
        EXPECT_TRUE(results.additional_results.empty());
    }
}

// Call less put is the discounted forward less the strike (q = 2%) for the
// engine `make(market)` builds, across rates and strikes.
template <class Make>
void expect_heston_put_call_parity(Make make) {
    for (const Real r : {0.0, 0.05}) {
        for (const Real strike : {60.0, 100.0, 140.0}) {
            SCOPED_TRACE(::testing::Message() << "r " << r << " K " << strike);
            const HestonTestMarket m(r, 0.02);
            const auto engine = make(m);
            const Real call = european_npv(*engine, OptionType::Call, strike);
            const Real put = european_npv(*engine, OptionType::Put, strike);
            const Real d = std::exp(-r);
            const Real forward = 100.0 * std::exp(-0.02) / d;
            EXPECT_NEAR(call - put, d * (forward - strike), 1e-12 * forward);
            EXPECT_GT(put, 0.0);
        }
    }
}

}  // namespace orvane::vanilla_testing
