/*
 * Measures how far a model's price for a volatility-quoted instrument lies from the market, as a
 * relative price, a price or a volatility difference. The market side is the Black price at the
 * quote, kept behind a lazy object that input notifications invalidate, while the model side is
 * priced again on every call. Both public error methods run through discrepancy and differ only in
 * what a no-arbitrage refusal does: it is thrown, or its raw value is used.
 */
#include "core/models/calibration_helper.hpp"

#include <cmath>
#include <limits>

#include "core/error.hpp"
#include "core/math/solvers1d/brent.hpp"
#include "core/math/valuation_failure.hpp"
#include "core/pricingengines/vanilla/no_arbitrage_bounds.hpp"
#include "core/settings.hpp"

namespace orvane {

namespace {
constexpr Real IMPLIED_VOL_ACCURACY = 1e-12;
constexpr std::size_t IMPLIED_VOL_MAX_EVALUATIONS = 5000;
constexpr const char* IMPLIED_VOL_TRIAL = "volatility";
}  // namespace

// Members initialize in declaration order, and updater_ is made from lazy_, so lazy_ must stay
// declared before it in the class.
BlackCalibrationHelperBase::BlackCalibrationHelperBase(Handle<Quote> volatility, CalibrationErrorType error_type,
                                                       VolatilityType volatility_type, Real shift)
    : shift_(shift),
      volatility_(std::move(volatility)),
      lazy_(LazyObject::make(true)),
      // a notification must invalidate the market value at once, even inside
      // another notification
      updater_(LazyUpdater::make(lazy_, false)),
      error_type_(error_type),
      volatility_type_(volatility_type) {
    volatility_.register_observer(updater_);
}

std::shared_ptr<const Observable> BlackCalibrationHelperBase::observable() const {
    return lazy_->borrow()->observable();
}

void require_unexpired(Date expiry, const Settings& settings, bool expires_on_the_date) {
    const std::optional<Date> today = settings.evaluation_date();
    if (!today) return;
    // On the expiry date itself the flag decides; from the next day on the helper is expired
    // whatever the flag says.
    const bool expired = expiry < *today || (expiry == *today && expires_on_the_date);
    ORV_REQUIRE(!expired, "calibration helper expired on {} (evaluation date {})", expiry, *today);
}

Real BlackCalibrationHelper::market_value() {
    require_unexpired();
    return kept_market_value();
}

Real BlackCalibrationHelper::kept_market_value() {
    LazyObject::calculate(base_.lazy_, [this] {
        const Real volatility = base_.volatility_.current_link()->value();
        // The assignment happens only once black_price has returned, so a throw leaves the old
        // number in market_value_.
        base_.market_value_ = black_price(volatility);
    });
    return base_.market_value_;
}

Real BlackCalibrationHelper::implied_volatility(Real target, Real min_vol, Real max_vol) const {
    ValuationFailure failure(IMPLIED_VOL_TRIAL, ORV_HERE);
    return implied_volatility(target, min_vol, max_vol, failure);
}

Real BlackCalibrationHelper::implied_volatility(Real target, Real min_vol, Real max_vol,
                                                ValuationFailure& failure) const {
    const Real guess = base_.volatility_.current_link()->value();
    // Zero where the Black price meets the target; Brent needs this difference to change sign
    // between min_vol and max_vol.
    const auto price_error = [&](Real sigma) -> Real { return target - black_price(sigma); };
    return Brent(IMPLIED_VOL_MAX_EVALUATIONS)
        .solve_bracketed(ValuationObjective(price_error, failure), IMPLIED_VOL_ACCURACY, guess, min_vol, max_vol);
}

Real BlackCalibrationHelper::calibration_error() { return discrepancy(false); }

Real BlackCalibrationHelper::trial_calibration_error() { return discrepancy(true); }

Real BlackCalibrationHelper::discrepancy(bool at_trial) {
    // The raw value rather than the one put on its bound: it is what the
    // cost saw before engines refused such values, so calibrations take the
    // same road; a value put on a bound would make the cost flat there.
    const auto model_price = [this, at_trial] {
        if (!at_trial) return model_value();
        try {
            return model_value();
        } catch (const NoArbitrageRefusal& refusal) {
            return refusal.value();
        }
    };
    // Checked ahead of all pricing, for every error type. A quote of zero passes here, but under
    // ImpliedVolError it lies below the bracket.
    const Real quoted = base_.volatility_.current_link()->value();
    ORV_REQUIRE(std::isfinite(quoted) && quoted >= 0.0, "calibration volatility must be finite and non-negative");

    Real error = 0.0;
    switch (base_.error_type_) {
        case CalibrationErrorType::RelativePriceError: {
            const Real market = kept_market_value();
            const Real model = model_price();
            // Unsigned and scaled by the market: 4 against a model price of 5 gives 0.25. A zero
            // market price makes this infinite or NaN, which the final check turns into an error.
            error = std::fabs(market - model) / market;
            break;
        }
        case CalibrationErrorType::PriceError: {
            const Real market = kept_market_value();
            const Real model = model_price();
            // Keeps its sign: a market price of 4 against a model price of 5 gives -1.
            error = market - model;
            break;
        }
        case CalibrationErrorType::ImpliedVolError: {
            const bool normal = base_.volatility_type_ == VolatilityType::Normal;
            const Real low = normal ? 5e-5 : 0.001;
            const Real high = normal ? 0.5 : 10.0;
            // A helper that cannot be priced at all (expired, say) fails
            // here with its own reason, before any search.
            const Real low_price = black_price(low);
            const Real high_price = black_price(high);
            const Real model = model_price();
            // Model prices at or beyond the prices of the bracket's ends take the end's volatility
            // without a search. For a non-normal quote of 0.2, a model price at or below the one
            // at 0.001 gives 0.001 - 0.2 = -0.199, and one at or above the price at 10 gives 9.8.
            if (model <= low_price) {
                error = low - quoted;
            } else if (model >= high_price) {
                error = high - quoted;
            } else {
                // The solve starts from the quote, which must lie inside the
                // bracket: say so rather than report the solver's guess.
                ValuationFailure failure(IMPLIED_VOL_TRIAL, ORV_HERE);
                try {
                    error = implied_volatility(model, low, high, failure) - quoted;
                } catch (const CoreError&) {
                    // A failed black_price, or a solver error with the quote inside the bracket,
                    // keeps its own message. What remains is a quote on or outside an end, so
                    // exactly 0.001 gets the range message too.
                    if (failure.failed() || (quoted > low && quoted < high)) throw;
                    ORV_FAIL("quoted volatility {} is outside the range the helper can invert, strictly between {} "
                             "and {}",
                             quoted, low, high);
                }
            }
            break;
        }
    }
    ORV_REQUIRE(std::isfinite(error), "non-finite calibration error");
    return error;
}

}  // namespace orvane
