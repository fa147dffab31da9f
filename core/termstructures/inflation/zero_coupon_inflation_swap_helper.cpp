/*
 * Builds the bootstrap helper in two stages: the factory checks its inputs, fixes the dates and
 * constructs the object, then start hands it those dates. The constructor only sets up a zero-rate
 * discount curve and an engine on it, which every later swap rebuild reuses. Control returns
 * through initialize_dates, which replaces the swap but leaves the curve and engine alone.
 */
#include "core/termstructures/inflation/zero_coupon_inflation_swap_helper.hpp"

#include <utility>

#include "core/error.hpp"
#include "core/settings.hpp"
#include "core/termstructures/yield/flat_forward.hpp"
#include "core/time/calendars/null_calendar.hpp"
#include "core/time/compounding.hpp"
#include "support/assert.hpp"

namespace orvane {

std::shared_ptr<ZeroCouponInflationSwapHelper> ZeroCouponInflationSwapHelper::make(
    Handle<Quote> quote, const Period& swap_obs_lag, Date maturity, Calendar calendar,
    BusinessDayConvention payment_convention, DayCounter day_counter, const ZeroInflationIndex& index,
    CpiInterpolationType observation_interpolation, Pillar pillar, Date custom_pillar_date,
    std::shared_ptr<Settings> settings) {
    ORV_ASSERT(settings != nullptr, "an inflation swap helper needs a Settings object");
    // The swap starts on the helper's evaluation date and reads the index's
    // fixings: one Settings object, or the two would mix.
    ORV_REQUIRE(index.settings() == settings, "helper and index must share settings");
    // Worked out before the helper exists, so a refused maturity, lag or pillar leaves no
    // half-built object behind.
    const InflationHelperDates dates =
        inflation_helper_dates(maturity, swap_obs_lag, index.frequency(), index.availability_lag(),
                               observation_interpolation, pillar, custom_pillar_date);
    auto helper = make_self_linked<ZeroCouponInflationSwapHelper>(
        Key(), std::move(quote), swap_obs_lag, maturity, std::move(calendar), payment_convention,
        std::move(day_counter), index, observation_interpolation, std::move(settings));
    // Runs after make_self_linked has returned, when the object is already owned by a shared_ptr;
    // the constructor itself builds no swap.
    helper->start(dates);
    return helper;
}

// The initialisers read day_counter_ and settings_ from the base because the parameters of those
// names have been moved from. discount_ must stay declared before engine_, which is built on it. A
// continuous rate of 0.0 gives a discount factor of exp(0) = 1 at every date.
ZeroCouponInflationSwapHelper::ZeroCouponInflationSwapHelper(
    Key, Handle<Quote> quote, const Period& swap_obs_lag, Date maturity, Calendar calendar,
    BusinessDayConvention payment_convention, DayCounter day_counter, const ZeroInflationIndex& index,
    CpiInterpolationType observation_interpolation, std::shared_ptr<Settings> settings,
    SelfLink<ZeroCouponInflationSwapHelper> self)
    : InflationSwapHelper(std::move(quote), swap_obs_lag, maturity, std::move(calendar), payment_convention,
                          std::move(day_counter), index, observation_interpolation, std::move(settings),
                          self.relink()),
      discount_(FlatForward::moving_with_rate(0, NullCalendar::make(), day_counter_, Compounding::Continuous,
                                              Frequency::Annual, settings_, 0.0)),
      engine_(DiscountingSwapEngine::make(discount_, std::nullopt, std::nullopt, std::nullopt, settings_)) {
    discount_.register_observer(base_.forwarder());
}

void ZeroCouponInflationSwapHelper::initialize_dates() {
    // Only the start date changes between rebuilds: maturity_ is fixed, so a later evaluation date
    // gives a shorter swap.
    rebuild_swap(engine_, [&](Date today) {
        return ZeroCouponInflationSwap::make(SwapType::Payer, 1.0, today, maturity_, calendar_, payment_convention_,
                                             day_counter_, 0.0, index_, swap_obs_lag_, interpolation_, std::nullopt,
                                             std::nullopt, settings_);
    });
}

std::string ZeroCouponInflationSwapHelper::description() const { return fmt("zero-coupon inflation swap maturing {}", maturity()); }

}  // namespace orvane
