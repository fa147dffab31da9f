// A flat market for the equity-model tests, and a Black engine on it that
// stands in for the model engines: it prices a European option at its own
// volatility, on the same curves and spot the helpers read.
#pragma once

#include <cmath>
#include <memory>

#include "core/instruments/one_asset_option.hpp"
#include "core/patterns/handle.hpp"
#include "core/pricingengines/black_formula.hpp"
#include "core/pricingengines/generic_engine.hpp"
#include "core/quotes/simple_quote.hpp"
#include "core/settings.hpp"
#include "core/termstructures/yield/flat_forward.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"

namespace orvane::equity_test {

inline std::shared_ptr<YieldTermStructure> flat(Date today, Real rate) {
    return FlatForward::with_rate(today, rate, Actual365Fixed::make(), Compounding::Continuous, Frequency::Annual);
}

struct Market {
    Date today;
    std::shared_ptr<Settings> settings = Settings::make();
    std::shared_ptr<SimpleQuote> spot = SimpleQuote::make(100.0);
    RelinkableHandle<Quote> s0{spot};
    RelinkableHandle<YieldTermStructure> risk_free;
    RelinkableHandle<YieldTermStructure> dividend;

    explicit Market(Date today_ = Date(15, Month::May, 2024), Real r = 0.03, Real q = 0.01)
        : today(today_), risk_free(flat(today_, r)), dividend(flat(today_, q)) {
        settings->set_evaluation_date(today);
    }
};

// The Black value of the option in `arguments` at `volatility` on the market.
inline Real black_npv(const Market& market, const OptionArguments& arguments, Real volatility) {
    const auto& payoff = *arguments.payoff;
    const auto risk_free = market.risk_free.current_link();
    const Real t = risk_free->time_from_reference(arguments.exercise->last_date());
    const Real forward =
        market.s0.current_link()->value() * market.dividend.current_link()->discount(t) / risk_free->discount(t);
    return black_formula(payoff.option_type(), payoff.strike(), forward, volatility * std::sqrt(t),
                         risk_free->discount(t));
}

class TestBlackEngine final : public GenericEngine<OptionArguments, OneAssetOptionResults> {
public:
    TestBlackEngine(const Market& market, Real volatility) : market_(market), volatility_(volatility) {}

    void calculate() override {
        ++runs;
        results_.npv = black_npv(market_, arguments_, volatility_);
    }
    int runs = 0;

private:
    const Market& market_;
    Real volatility_;
};

}  // namespace orvane::equity_test
