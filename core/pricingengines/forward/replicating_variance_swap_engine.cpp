/*
 * Turns a spot-starting variance swap into a weighted portfolio of European options and values
 * that. calculate checks dates, market times and discounts, takes the option weights for the
 * horizon from the strip, prices each option through strip_option_value, then joins the compounded
 * sum with a carry term and a correction for the split strike. One European engine and one
 * exercise serve the whole strip, so the engine is reset and given new arguments before each
 * option. The results are assigned last, once the checks have passed.
 */
#include "core/pricingengines/forward/replicating_variance_swap_engine.hpp"

#include <cmath>
#include <utility>
#include <vector>

#include "core/error.hpp"
#include "core/instruments/payoffs.hpp"
#include "core/settings.hpp"
#include "core/time/compounding.hpp"
#include "core/time/frequency.hpp"
#include "support/assert.hpp"

namespace orvane {

namespace replicating_variance_swap_detail {

// One option of the strip through the shared European engine; the exercise
// is built once per calculation, the payoff per option.
Real strip_option_value(const GeneralizedBlackScholesProcess& process, AnalyticEuropeanEngine& engine,
                        const std::shared_ptr<const Exercise>& exercise, Date date, OptionType type, Real strike) {
    // Read only for the check below, at this option's own strike; the number is not handed to the
    // engine. A bad volatility point thus stops the strip with its own message before the option
    // is priced.
    const Real variance = process.black_volatility().current_link()->black_variance_date(date, strike, false);
    ORV_REQUIRE(std::isfinite(variance) && variance >= 0.0, "option variance must be finite and nonnegative");

    // The engine still holds the previous option of the strip, so it is reset before the new
    // payoff and exercise go in.
    engine.reset();
    auto* arguments = exact_record_cast<OptionArguments>(engine.arguments_mut());
    ORV_ASSERT(arguments != nullptr, "the analytic European engine takes option arguments");
    arguments->payoff = std::make_shared<const PlainVanillaPayoff>(type, strike);
    arguments->exercise = exercise;
    engine.calculate();

    const auto* results = exact_record_cast<OneAssetOptionResults>(engine.results());
    ORV_ASSERT(results != nullptr, "the analytic European engine gives option results");
    // The price is an optional, so its presence is tested before the finiteness test dereferences
    // it.
    ORV_REQUIRE(results->npv.has_value(), "replicating option value missing");
    ORV_REQUIRE(std::isfinite(*results->npv), "nonfinite replicating option value");
    return *results->npv;
}

}  // namespace replicating_variance_swap_detail

ReplicatingVarianceSwapEngine::ReplicatingVarianceSwapEngine(std::shared_ptr<GeneralizedBlackScholesProcess> process,
                                                             std::span<const Real> call_strikes,
                                                             std::span<const Real> put_strikes, Real dk)
    : strip_(call_strikes, put_strikes, dk), process_(std::move(process)) {
    // strip_ is built in the initialiser list, so bad strikes are reported before a null process.
    // This check must stay ahead of observe, which dereferences the pointer.
    ORV_ASSERT(process_ != nullptr, "a replicating variance-swap engine needs a process");
    observe(*process_);
}

std::shared_ptr<ReplicatingVarianceSwapEngine> ReplicatingVarianceSwapEngine::make(
    std::shared_ptr<GeneralizedBlackScholesProcess> process, std::span<const Real> call_strikes,
    std::span<const Real> put_strikes, Real dk) {
    return std::make_shared<ReplicatingVarianceSwapEngine>(std::move(process), call_strikes, put_strikes, dk);
}

Real ReplicatingVarianceSwapEngine::option_value(const GeneralizedBlackScholesProcess& process,
                                                 AnalyticEuropeanEngine& engine, Date date, OptionType type,
                                                 Real strike) {
    // Builds a fresh exercise on each call, which suits a single option. calculate goes to the
    // helper directly to share one exercise across the strip.
    return replicating_variance_swap_detail::strip_option_value(
        process, engine, std::make_shared<const EuropeanExercise>(date), date, type, strike);
}

void ReplicatingVarianceSwapEngine::calculate() {
    arguments_.validate();
    ORV_REQUIRE(arguments_.start_date.has_value() && arguments_.maturity_date.has_value(),
                "variance swap dates missing");
    ORV_REQUIRE(arguments_.settings != nullptr, "variance swap settings missing");
    const Date start = *arguments_.start_date;
    const Date maturity = *arguments_.maturity_date;
    // With today equal to the start no variance has accrued yet, so the replicated figure covers
    // the whole life of the swap and needs no blending with a realised part.
    const std::optional<Date> today = arguments_.settings->evaluation_date();
    ORV_REQUIRE(today.has_value() && *today == start,
                "variance swap requires current spot start; forward/seasoned starts unsupported");

    const std::shared_ptr<YieldTermStructure> risk_free = process_->risk_free_rate().current_link();
    const std::shared_ptr<YieldTermStructure> dividend = process_->dividend_yield().current_link();
    const std::shared_ptr<BlackVolTermStructure> volatility = process_->black_volatility().current_link();
    // All three curves must count from the start date, because their discounts, rates and times
    // are combined below without any shift between reference dates.
    ORV_REQUIRE(risk_free->reference_date() == start, "variance swap start must match all market reference dates");
    ORV_REQUIRE(dividend->reference_date() == start, "variance swap start must match all market reference dates");
    ORV_REQUIRE(volatility->reference_date() == start, "variance swap start must match all market reference dates");

    const Real T = process_->time(maturity);
    ORV_REQUIRE(std::isfinite(T) && T > 0.0, "variance swap time must be finite and positive");
    // The volatility and dividend curves may measure the same maturity differently from the
    // process. tv is only checked, while tq is needed later to undo the annualisation of q.
    const Real tv = volatility->time_from_reference(maturity);
    const Real tq = dividend->time_from_reference(maturity);
    ORV_REQUIRE(std::isfinite(tv) && tv > 0.0 && std::isfinite(tq) && tq > 0.0, "invalid variance swap market times");

    const Real spot = process_->state_variable().current_link()->value();
    ORV_REQUIRE(std::isfinite(spot) && spot > 0.0, "variance swap spot must be finite and positive");

    // The discount by time T carries the strip value forward; the one by maturity date enters the
    // option forward and the final NPV.
    const Real discount_t = risk_free->discount(T, false);
    const Real risk_free_discount = risk_free->discount_date(maturity, false);
    const Real dividend_discount = dividend->discount_date(maturity, false);
    ORV_REQUIRE(std::isfinite(discount_t) && discount_t > 0.0 && std::isfinite(risk_free_discount) &&
                    risk_free_discount > 0.0 && std::isfinite(dividend_discount) && dividend_discount > 0.0,
                "variance swap discounts must be finite and positive");

    const Real r = risk_free->zero_rate(T, Compounding::Continuous, Frequency::NoFrequency, true).rate();
    const Real q = dividend->zero_rate(tq, Compounding::Continuous, Frequency::NoFrequency, true).rate();
    // The reciprocal is tested as well because a positive but extremely small discount, such as
    // 1e-310, overflows when inverted, and the strip value is divided by it below.
    ORV_REQUIRE(std::isfinite(1.0 / discount_t) && std::isfinite(r) && std::isfinite(q),
                "nonfinite variance swap market rate");

    const Real forward = spot * dividend_discount / risk_free_discount;
    ORV_REQUIRE(std::isfinite(forward) && forward > 0.0, "variance swap option forward must be finite and positive");

    std::vector<VarianceOptionWeight> weights = strip_.weights(T);

    AnalyticEuropeanEngine european(process_);
    const auto exercise = std::make_shared<const EuropeanExercise>(maturity);
    Real strip_value = 0.0;
    // The split strike occurs twice, once as a call and once as a put, each with its own weight.
    // Checking the running sum inside the loop stops at the first bad term instead of pricing the
    // rest.
    for (const VarianceOptionWeight& w : weights) {
        const Real value = replicating_variance_swap_detail::strip_option_value(*process_, european, exercise,
                                                                                maturity, w.option_type, w.strike);
        const Real term = w.weight * value;
        strip_value += term;
        ORV_REQUIRE(std::isfinite(term) && std::isfinite(strip_value), "nonfinite variance replicating portfolio");
    }

    // The strip's options are priced on the forward S Dq / Dr: the
    // correction for the split strike takes the same forward and carry.
    const Real k0 = strip_.boundary_strike();
    const Real moneyness = (forward - k0) / k0;
    const Real two_over_t = 2.0 / T;
    const Real k0_over_spot = k0 / spot;
    ORV_REQUIRE(std::isfinite(forward) && std::isfinite(forward - k0) && std::isfinite(moneyness) &&
                    std::isfinite(two_over_t) && std::isfinite(k0_over_spot) && k0_over_spot > 0.0,
                "nonfinite variance swap replication inputs");

    // q is annualised over tq, so q * tq recovers the total dividend yield and dividing by T
    // restates it on the clock of r. With r = 0.05, q = 0.02, tq = 1.01 and T = 1, the carry is
    // 0.05 - 0.0202 = 0.0298.
    const Real carry = r - q * tq / T;
    const Real twice_carry = 2.0 * carry;
    // Twice the carry equals (2/T) ln(F/S) when the rates and discounts agree, so the spot cancels
    // against this logarithm and (2/T) (ln(F/K0) - (F - K0)/K0) is left. For F = 105, K0 = 100 and
    // T = 1 that adds 2 (0.04879 - 0.05), about -0.0024, to the strip; it vanishes when F = K0.
    const Real bracket = moneyness + std::log(k0_over_spot);
    const Real correction = two_over_t * bracket;
    const Real forward_strip = strip_value / discount_t;
    const Real variance = forward_strip + twice_carry - correction;
    ORV_REQUIRE(std::isfinite(twice_carry) && std::isfinite(bracket) && std::isfinite(correction) &&
                    std::isfinite(forward_strip) && std::isfinite(variance),
                "nonfinite replicated variance");

    ORV_REQUIRE(arguments_.position.has_value() && arguments_.strike.has_value() && arguments_.notional.has_value(),
                "variance swap terms missing");
    // A long position gains when the variance exceeds the strike. With variance 0.045, strike
    // 0.04, notional 1,000,000 and discount 0.95, the factor is 950,000 and the NPV 4,750; a short
    // position gets -4,750.
    const Real sign = *arguments_.position == Position::Long ? 1.0 : -1.0;
    const Real factor = sign * risk_free_discount * *arguments_.notional;
    const Real difference = variance - *arguments_.strike;
    const Real npv = factor * difference;
    ORV_REQUIRE(std::isfinite(factor) && std::isfinite(difference) && std::isfinite(npv), "nonfinite variance swap NPV");

    // Assigned after the last check, so an error above writes none of these. The weights can be
    // moved out here because the pricing loop is done with them.
    results_.variance = variance;
    results_.option_weights = std::move(weights);
    results_.npv = npv;
}

}  // namespace orvane
