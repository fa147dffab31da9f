/*
 * Prices a cap, floor or collar as a sum of optionlets under the displaced Black model, with vega
 * alongside. The factories make sure that the surface is shifted lognormal, shares its settings
 * with the curve and agrees with any displacement given. The engine keeps the surface's
 * displacement and passes it to the price and vega formulas alike. A calculation takes the curve
 * and surface once, prices the unpaid coupons through a lambda handed to the shared optionlet
 * helper, and publishes prices, value and vega together at the end.
 */
#include "core/pricingengines/capfloor/black_cap_floor_engine.hpp"

#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include "core/error.hpp"
#include "core/pricingengines/black_formula.hpp"
#include "core/pricingengines/capfloor/cap_floor_optionlets.hpp"
#include "core/termstructures/volatility/optionlet/constant_optionlet_volatility.hpp"
#include "core/time/calendars/null_calendar.hpp"
#include "support/assert.hpp"

namespace orvane {

BlackCapFloorEngine::BlackCapFloorEngine(Key, Handle<YieldTermStructure> discount_curve,
                                         Handle<OptionletVolatilityStructure> volatility, Real displacement)
    : discount_curve_(std::move(discount_curve)), volatility_(std::move(volatility)), displacement_(displacement) {
    // Observing both handles lets a change in either the curve or the surface reach whatever
    // depends on this engine.
    discount_curve_.register_observer(forwarder());
    volatility_.register_observer(forwarder());
}

std::shared_ptr<BlackCapFloorEngine> BlackCapFloorEngine::make(Handle<YieldTermStructure> discount_curve,
                                                               Handle<OptionletVolatilityStructure> volatility,
                                                               std::optional<Real> displacement) {
    // The target is taken before the handle is moved into the engine, as the type, settings and
    // displacement checks all read it.
    const std::shared_ptr<OptionletVolatilityStructure> surface = volatility.current_link();
    ORV_REQUIRE(surface->volatility_type() == VolatilityType::ShiftedLognormal,
                "BlackCapFloorEngine needs a shifted-lognormal optionlet surface");
    cap_floor_optionlets::require_shared_settings(discount_curve, *surface);
    const Real surface_displacement = surface->displacement();
    // The comparison is exact, with no tolerance: 0.01 against a surface at 0.010001 is refused.
    // Leaving the argument out accepts the surface's own value.
    if (displacement.has_value())
        ORV_REQUIRE(*displacement == surface_displacement, "displacement ({}) differs from the surface's ({})",
                    *displacement, surface_displacement);
    return std::make_shared<BlackCapFloorEngine>(Key{}, std::move(discount_curve), std::move(volatility),
                                                 surface_displacement);
}

std::shared_ptr<BlackCapFloorEngine> BlackCapFloorEngine::with_flat_vol(Handle<YieldTermStructure> discount_curve,
                                                                        Handle<Quote> volatility,
                                                                        DayCounter day_counter,
                                                                        std::shared_ptr<Settings> settings,
                                                                        Real displacement) {
    // The displacement goes into the surface alone; make then reads it back from there, so engine
    // and surface start from one number.
    auto surface = ConstantOptionletVolatility::assemble(
        TermStructureBase::moving(0, NullCalendar::make(), std::move(day_counter), std::move(settings)),
        BusinessDayConvention::Following, std::move(volatility), VolatilityType::ShiftedLognormal, displacement);
    return make(std::move(discount_curve), Handle<OptionletVolatilityStructure>(std::move(surface)));
}

void BlackCapFloorEngine::calculate() {
    using cap_floor_optionlets::OptionletPart;
    // Holding both targets in local shared pointers keeps the whole calculation on one curve and
    // one surface.
    const std::shared_ptr<YieldTermStructure> curve = discount_curve_.current_link();
    const std::shared_ptr<OptionletVolatilityStructure> surface = volatility_.current_link();
    // The two reference dates serve different tests and may differ: this one decides whether a
    // coupon still has volatility, the curve's whether it has been paid.
    const Date vol_reference = surface->reference_date();
    const Date discount_reference = curve->reference_date();
    const cap_floor_optionlets::Parts parts = cap_floor_optionlets::parts_of(arguments_);

    const CapFloorArguments& a = arguments_;
    const std::size_t n = a.end_dates.size();
    // The instrument validates the record; a record of uneven lists here is a
    // fault of the caller, never an input case.
    ORV_ASSERT(a.fixing_dates.size() == n && a.accrual_times.size() == n && a.cap_rates.size() == n &&
                   a.floor_rates.size() == n && a.forwards.size() == n && a.gearings.size() == n &&
                   a.nominals.size() == n,
               "cap/floor arguments of uneven lengths");

    // sigma = sqrt(v(f, K) t), one surface query per part; vega is dP/dvol.
    const auto part = [&](OptionType option_type, Date fixing, Real strike, Real forward, Real accrual,
                          Real root_time) {
        Real std_dev = 0.0;
        Real vega = 0.0;
        // A fixing on or before the surface's reference date arrives with root_time 0; deviation
        // and vega then stay 0 and no variance is asked for.
        if (root_time > 0.0) {
            // Total variance is vol squared times time, so its root is already the deviation over
            // the whole period. At vol 0.2 and 4 years the variance is 0.16 and the deviation 0.4.
            std_dev = std::sqrt(surface->black_variance_date(fixing, strike, false));
            // The derivative is by deviation, and multiplying by root_time turns it into one by
            // volatility; at 4 years that factor is 2.
            vega = black_formula_std_dev_derivative(strike, forward, std_dev, accrual, displacement_) * root_time;
        }
        return OptionletPart{black_formula(option_type, strike, forward, std_dev, accrual, displacement_), vega};
    };

    // Entries start at 0 and are written by coupon index, so skipped coupons do not shift the
    // later ones.
    std::vector<Real> prices(n, 0.0);
    Real value = 0.0;
    Real total_vega = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const Date end = a.end_dates[i];
        // The end date decides, not the fixing date: a coupon fixed last month and ending next
        // month is still priced.
        if (end <= discount_reference) continue;  // paid: worth 0
        const Real discount = curve->discount_date(end, false);
        if (!a.forwards[i].has_value()) continue;
        const Real forward = *a.forwards[i];
        // Discount, accrual time, nominal and gearing fold into one multiplier, so the formulas
        // return present money: 0.9 * (0.25 * (2,000,000 * 1)) is 450,000.
        const Real accrual = discount * (a.accrual_times[i] * (a.nominals[i] * a.gearings[i]));
        const Date fixing = a.fixing_dates[i];
        // Fixed by the surface's reference date: no volatility left.
        const Real root_time = fixing > vol_reference ? std::sqrt(surface->time_from_reference(fixing)) : 0.0;

        const OptionletPart optionlet = cap_floor_optionlets::optionlet(a, i, parts, part, fixing, forward, accrual,
                                                                        root_time);
        prices[i] = optionlet.price;
        value += optionlet.price;
        total_vega += optionlet.vega;
    }

    // The price list is moved out here, so it must not be read afterwards.
    cap_floor_optionlets::publish(results_, std::move(prices), value, total_vega);
}

}  // namespace orvane
