/*
 * Prices a cap, floor or collar as a sum of optionlets under the normal model, with vega
 * alongside. The factories check the volatility surface and its settings before building the
 * engine, and the flat-volatility one wraps a quote in a constant surface and goes through the
 * same checks. A calculation validates the record, takes the curve and surface once, then walks
 * the coupons, handing a pricing lambda to the shared optionlet helper. Results are published only
 * after the totals have been checked.
 */
#include "core/pricingengines/capfloor/bachelier_cap_floor_engine.hpp"

#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include "core/error.hpp"
#include "core/pricingengines/black_formula.hpp"
#include "core/pricingengines/capfloor/cap_floor_optionlets.hpp"
#include "core/termstructures/volatility/optionlet/constant_optionlet_volatility.hpp"
#include "core/time/calendars/null_calendar.hpp"

namespace orvane {

// Key is private with an explicit constructor, so outside code cannot call this directly even
// though make_shared needs it public.
BachelierCapFloorEngine::BachelierCapFloorEngine(Key, Handle<YieldTermStructure> discount_curve,
                                                 Handle<OptionletVolatilityStructure> volatility)
    : discount_curve_(std::move(discount_curve)), volatility_(std::move(volatility)) {
    discount_curve_.register_observer(forwarder());
    volatility_.register_observer(forwarder());
}

std::shared_ptr<BachelierCapFloorEngine> BachelierCapFloorEngine::make(
    Handle<YieldTermStructure> discount_curve, Handle<OptionletVolatilityStructure> volatility) {
    const std::shared_ptr<OptionletVolatilityStructure> surface = volatility.current_link();
    ORV_REQUIRE(surface->volatility_type() == VolatilityType::Normal,
                "BachelierCapFloorEngine needs a normal optionlet surface");
    // Both handles are inspected before the moves below, which would leave nothing to check.
    cap_floor_optionlets::require_shared_settings(discount_curve, *surface);
    return std::make_shared<BachelierCapFloorEngine>(Key{}, std::move(discount_curve), std::move(volatility));
}

std::shared_ptr<BachelierCapFloorEngine> BachelierCapFloorEngine::with_flat_vol(
    Handle<YieldTermStructure> discount_curve, Handle<Quote> volatility, DayCounter day_counter,
    std::shared_ptr<Settings> settings) {
    auto surface = ConstantOptionletVolatility::assemble(
        TermStructureBase::moving(0, NullCalendar::make(), std::move(day_counter), std::move(settings)),
        BusinessDayConvention::Following, std::move(volatility), VolatilityType::Normal, 0.0);
    return make(std::move(discount_curve), Handle<OptionletVolatilityStructure>(std::move(surface)));
}

void BachelierCapFloorEngine::calculate() {
    using cap_floor_optionlets::OptionletPart;
    const CapFloorArguments& a = arguments_;
    // The loop indexes the record's lists by the length of end_dates alone, so validation has to
    // come before it.
    a.validate();
    const std::shared_ptr<YieldTermStructure> curve = discount_curve_.current_link();
    const std::shared_ptr<OptionletVolatilityStructure> surface = volatility_.current_link();
    // The surface behind the handle may have been relinked since construction.
    ORV_REQUIRE(surface->volatility_type() == VolatilityType::Normal, "normal surface required");
    const Date vol_reference = surface->reference_date();
    const Date discount_reference = curve->reference_date();
    const cap_floor_optionlets::Parts parts = cap_floor_optionlets::parts_of(a);

    // sigma = sqrt(t) * vol(f, K), one surface query per part; vega is dP/dvol.
    const auto part = [&](OptionType option_type, Date fixing, Real strike, Real forward, Real accrual,
                          Real root_time) {
        ORV_REQUIRE(std::isfinite(strike), "non-finite cap/floor strike");
        Real std_dev = 0.0;
        Real vega = 0.0;
        // With no time left the surface is not queried, the deviation stays 0 and so does vega.
        if (root_time > 0.0) {
            const Real vol = surface->volatility_date(fixing, strike, false);
            ORV_REQUIRE(std::isfinite(vol) && vol >= 0.0, "normal volatility must be finite and non-negative");
            std_dev = root_time * vol;
            ORV_REQUIRE(std::isfinite(std_dev), "non-finite normal volatility");
            // The formula differentiates by standard deviation; as that is root_time * vol, the
            // chain rule adds a factor root_time. For a fixing 4 years out at vol 0.01, root_time
            // is 2, the deviation 0.02 and vega twice the derivative.
            vega = bachelier_black_formula_std_dev_derivative(strike, forward, std_dev, accrual) * root_time;
        }
        return OptionletPart{bachelier_black_formula(option_type, strike, forward, std_dev, accrual), vega};
    };

    const std::size_t n = a.end_dates.size();
    // Sized to the coupons and zero-filled, so a paid coupon keeps its place with price 0.
    std::vector<Real> prices(n, 0.0);
    Real value = 0.0;
    Real total_vega = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const Date end = a.end_dates[i];
        // A coupon ending on the reference date itself already counts as paid.
        if (end <= discount_reference) continue;  // paid: worth 0
        const Real discount = curve->discount_date(end, false);
        ORV_REQUIRE(a.forwards[i].has_value(), "missing forward for live cap/floor coupon");
        const Real forward = *a.forwards[i];
        // Turns a rate payoff into present money: nominal 1,000,000, gearing 1, accrual time 0.5
        // and discount 0.96 give 480,000.
        const Real accrual = discount * (a.accrual_times[i] * (a.nominals[i] * a.gearings[i]));
        ORV_REQUIRE(std::isfinite(forward) && std::isfinite(accrual), "non-finite cap/floor input");
        const Date fixing = a.fixing_dates[i];
        // A coupon can be fixed but not yet paid; it is still priced, with zero time.
        const Real root_time = fixing > vol_reference ? std::sqrt(surface->time_from_reference(fixing)) : 0.0;
        ORV_REQUIRE(std::isfinite(root_time) && root_time >= 0.0, "invalid cap/floor fixing time");

        const OptionletPart optionlet = cap_floor_optionlets::optionlet(a, i, parts, part, fixing, forward, accrual,
                                                                        root_time);
        ORV_REQUIRE(std::isfinite(optionlet.price) && std::isfinite(optionlet.vega),
                    "non-finite cap/floor optionlet result");
        prices[i] = optionlet.price;
        value += optionlet.price;
        total_vega += optionlet.vega;
    }
    // Finite optionlets can still overflow when added up, so the totals need their own check.
    ORV_REQUIRE(std::isfinite(value) && std::isfinite(total_vega), "non-finite cap/floor result");

    cap_floor_optionlets::publish(results_, std::move(prices), value, total_vega);
}

}  // namespace orvane
