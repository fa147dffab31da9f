#include "core/pricingengines/inflation/yoy_inflation_cap_floor_engine.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "core/error.hpp"
#include "core/instruments/option_type.hpp"
#include "core/termstructures/inflation/inflation_term_structure.hpp"
#include "support/assert.hpp"

namespace orvane {

YoYInflationCapFloorEngine::YoYInflationCapFloorEngine(Key, YoYOptionletDistribution distribution,
                                                       std::shared_ptr<const YoYInflationIndex> index,
                                                       Handle<YoYOptionletVolatilitySurface> volatility,
                                                       Handle<YieldTermStructure> nominal_term_structure)
    : index_(std::move(index)),
      volatility_(std::move(volatility)),
      nominal_(std::move(nominal_term_structure)),
      distribution_(distribution) {
    ORV_ASSERT(index_ != nullptr, "a year-on-year cap/floor engine needs an index");
    index_->observable().register_observer(forwarder());
    volatility_.register_observer(forwarder());
    nominal_.register_observer(forwarder());
}

std::shared_ptr<YoYInflationCapFloorEngine> YoYInflationCapFloorEngine::make(
    YoYOptionletDistribution distribution, std::shared_ptr<const YoYInflationIndex> index,
    Handle<YoYOptionletVolatilitySurface> volatility, Handle<YieldTermStructure> nominal_term_structure) {
    return std::make_shared<YoYInflationCapFloorEngine>(Key(), distribution, std::move(index), std::move(volatility),
                                                        std::move(nominal_term_structure));
}

std::shared_ptr<YoYInflationCapFloorEngine> YoYInflationCapFloorEngine::black(
    std::shared_ptr<const YoYInflationIndex> index, Handle<YoYOptionletVolatilitySurface> volatility,
    Handle<YieldTermStructure> nominal_term_structure) {
    return make(YoYOptionletDistribution::Black, std::move(index), std::move(volatility),
                std::move(nominal_term_structure));
}

std::shared_ptr<YoYInflationCapFloorEngine> YoYInflationCapFloorEngine::unit_displaced(
    std::shared_ptr<const YoYInflationIndex> index, Handle<YoYOptionletVolatilitySurface> volatility,
    Handle<YieldTermStructure> nominal_term_structure) {
    return make(YoYOptionletDistribution::UnitDisplaced, std::move(index), std::move(volatility),
                std::move(nominal_term_structure));
}

std::shared_ptr<YoYInflationCapFloorEngine> YoYInflationCapFloorEngine::bachelier(
    std::shared_ptr<const YoYInflationIndex> index, Handle<YoYOptionletVolatilitySurface> volatility,
    Handle<YieldTermStructure> nominal_term_structure) {
    return make(YoYOptionletDistribution::Bachelier, std::move(index), std::move(volatility),
                std::move(nominal_term_structure));
}

void YoYInflationCapFloorEngine::calculate() {
    const auto nominal = nominal_.current_link();
    const Date today = nominal->reference_date();
    const auto surface = volatility_.current_link();
    const Date base = surface->base_date();
    const auto yoy_curve = index_->yoy_inflation_term_structure().current_link();

    const YoYInflationCapFloorArguments& a = arguments_;
    ORV_REQUIRE(a.cap_floor_type.has_value(), "cap/floor type not set");
    const CapFloorType type = *a.cap_floor_type;
    const bool has_cap = type == CapFloorType::Cap || type == CapFloorType::Collar;
    const bool has_floor = type == CapFloorType::Floor || type == CapFloorType::Collar;

    const std::size_t n = a.start_dates.size();
    std::vector<Real> prices(n, 0.0);
    std::vector<Real> forwards(n, 0.0);
    std::vector<Real> std_devs(n, 0.0);
    const Period no_lag(0, TimeUnit::Days);
    Real value = 0.0;

    for (std::size_t i = 0; i < n; ++i) {
        const Date payment = a.payment_dates[i];
        if (payment <= today) continue;
        const Date fixing = a.fixing_dates[i];
        const Real d = a.nominals[i] * a.gearings[i] * nominal->discount_date(payment) * a.accrual_times[i];
        // A published rate is the coupon's own: its optionlet pays a known
        // amount (standard deviation 0), as the year-on-year swap leg does.
        const std::optional<Real> published = i < a.fixings.size() ? a.fixings[i] : std::nullopt;
        const Real forward = published ? *published : yoy_curve->yoy_rate_date(fixing);
        forwards[i] = forward;

        Real caplet = 0.0;
        if (has_cap) {
            ORV_REQUIRE(a.cap_rates[i].has_value(), "cap rate missing for optionlet {}", i);
            const Real strike = *a.cap_rates[i];
            if (published) {
                caplet = d * std::max(forward - strike, 0.0);
            } else {
                if (fixing > base) std_devs[i] = std::sqrt(surface->total_variance(fixing, no_lag, strike));
                caplet = yoy_optionlet_price(distribution_, OptionType::Call, strike, forward, std_devs[i], d);
            }
        }
        Real floorlet = 0.0;
        if (has_floor) {
            ORV_REQUIRE(a.floor_rates[i].has_value(), "floor rate missing for optionlet {}", i);
            const Real strike = *a.floor_rates[i];
            if (published) {
                floorlet = d * std::max(strike - forward, 0.0);
            } else {
                if (fixing > base) std_devs[i] = std::sqrt(surface->total_variance(fixing, no_lag, strike));
                floorlet = yoy_optionlet_price(distribution_, OptionType::Put, strike, forward, std_devs[i], d);
            }
        }

        const Real price = type == CapFloorType::Cap ? caplet : type == CapFloorType::Floor ? floorlet
                                                                                            : caplet - floorlet;
        value += price;
        prices[i] = price;
    }

    results_.npv = value;
    results_.set_additional("optionletsPrice", std::move(prices));
    results_.set_additional("optionletsAtmForward", std::move(forwards));
    if (type != CapFloorType::Collar) results_.set_additional("optionletsStdDev", std::move(std_devs));
}

}  // namespace orvane
