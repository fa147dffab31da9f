/*
 * Turns a quoted year-on-year swap rate into a bootstrap helper by keeping a swap that starts on
 * the evaluation date and ends at a fixed maturity. The factory checks that index, nominal curve
 * and helper use one Settings object, works out the helper's dates, constructs the helper and then
 * starts it. Each later call of initialize_dates replaces the swap but reuses the engine, which
 * was built once on the nominal curve handle.
 */
#include "core/termstructures/inflation/year_on_year_inflation_swap_helper.hpp"

#include <utility>

#include "core/error.hpp"
#include "core/indexes/inflation_period.hpp"
#include "core/instruments/schedule_inputs.hpp"
#include "core/settings.hpp"
#include "core/time/schedule.hpp"
#include "support/assert.hpp"

namespace orvane {

std::shared_ptr<YearOnYearInflationSwapHelper> YearOnYearInflationSwapHelper::make(
    Handle<Quote> quote, const Period& swap_obs_lag, Date maturity, Calendar calendar,
    BusinessDayConvention payment_convention, DayCounter day_counter, const YoYInflationIndex& index,
    CpiInterpolationType interpolation, Handle<YieldTermStructure> nominal_term_structure, Pillar pillar,
    Date custom_pillar_date, std::shared_ptr<Settings> settings) {
    ORV_ASSERT(settings != nullptr, "an inflation swap helper needs a Settings object");
    // The swap starts on the helper's evaluation date and reads the index's
    // fixings: one Settings object, or the two would mix.
    ORV_REQUIRE(index.settings() == settings, "helper and index must share settings");
    ORV_REQUIRE(share_settings(followed_settings(nominal_term_structure), settings), "helper and nominal curve must share settings");
    // Computed before the helper exists, so a bad pillar or lag fails without leaving a half-wired
    // observer behind.
    const InflationHelperDates dates = inflation_helper_dates(maturity, swap_obs_lag, index.frequency(),
                                                              index.availability_lag(), interpolation, pillar,
                                                              custom_pillar_date);
    auto helper = make_self_linked<YearOnYearInflationSwapHelper>(
        Key(), std::move(quote), swap_obs_lag, maturity, std::move(calendar), payment_convention,
        std::move(day_counter), index, interpolation, std::move(nominal_term_structure), std::move(settings));
    // Kept out of the constructor: a virtual call made while the base class is being constructed
    // would not reach this class's initialize_dates.
    helper->start(dates);
    return helper;
}

// The settings parameter is moved into the base class, so the engine must be given the inherited
// settings_ and not the parameter. nominal_ is declared before engine_ and is therefore ready when
// the engine is made from it.
YearOnYearInflationSwapHelper::YearOnYearInflationSwapHelper(
    Key, Handle<Quote> quote, const Period& swap_obs_lag, Date maturity, Calendar calendar,
    BusinessDayConvention payment_convention, DayCounter day_counter, const YoYInflationIndex& index,
    CpiInterpolationType interpolation, Handle<YieldTermStructure> nominal_term_structure,
    std::shared_ptr<Settings> settings, SelfLink<YearOnYearInflationSwapHelper> self)
    : InflationSwapHelper(std::move(quote), swap_obs_lag, maturity, std::move(calendar), payment_convention,
                          std::move(day_counter), index, interpolation, std::move(settings), self.relink()),
      nominal_(std::move(nominal_term_structure)),
      engine_(DiscountingSwapEngine::make(nominal_, std::nullopt, std::nullopt, std::nullopt, settings_)) {
    // Nominal discounting enters the implied quote, so a change or relink of that curve has to
    // reach the helper's own observers.
    nominal_.register_observer(base_.forwarder());
}

void YearOnYearInflationSwapHelper::initialize_dates() {
    rebuild_swap(engine_, [&](Date today) {
        // Schedule generation treats bad inputs as faults: an evaluation date
        // that has reached the maturity must come out as an error.
        validate_schedule_inputs(today, maturity_, 1, TimeUnit::Years, DateGeneration::Backward, false,
                                 std::nullopt, std::nullopt);
        // Backward generation steps whole years back from the maturity until it
        // passes today; a step before 1901 (today early in 1901) is an error
        // here, not a fault inside the schedule.
        for (std::int64_t years = 1; advance_within_range(maturity_, -years, TimeUnit::Years) > today; ++years) {
        }
        // Counting back from the maturity puts any odd period first: for 1 September 2027 to 15
        // June 2030 the dates are 1 September 2027, then 15 June of 2028, 2029 and 2030. They stay
        // unadjusted; the payment convention goes to the swap separately.
        const Schedule schedule = MakeSchedule()
                                      .with_effective_date(today)
                                      .with_termination_date(maturity_)
                                      .with_tenor(Period(1, TimeUnit::Years))
                                      .with_calendar(calendar_)
                                      .with_convention(BusinessDayConvention::Unadjusted)
                                      .with_termination_convention(BusinessDayConvention::Unadjusted)
                                      .with_rule(DateGeneration::Backward)
                                      .with_end_of_month(false)
                                      .build();
        // Both legs share the one schedule. The fixed rate and the spread are zero because the
        // helper asks for the fair rate, which does not depend on the fixed rate put in.
        return YearOnYearInflationSwap::make(SwapType::Payer, 1.0, schedule, 0.0, day_counter_, schedule, index_,
                                             swap_obs_lag_, interpolation_, 0.0, day_counter_, calendar_,
                                             payment_convention_, settings_);
    });
}

std::string YearOnYearInflationSwapHelper::description() const { return fmt("year-on-year inflation swap maturing {}", maturity()); }

}  // namespace orvane
