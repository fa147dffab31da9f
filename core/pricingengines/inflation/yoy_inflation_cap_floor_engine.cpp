#include "core/pricingengines/inflation/yoy_inflation_cap_floor_engine.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "core/error.hpp"
#include "core/indexes/cpi.hpp"
#include "core/instruments/option_type.hpp"
#include "core/pricingengines/black_formula.hpp"
#include "core/termstructures/inflation/inflation_term_structure.hpp"
#include "support/assert.hpp"

namespace orvane {

namespace {

using BlendedFixing = YoYInflationCapFloorArguments::BlendedFixing;

// A blended rate with one figure published: rate = fixed + weight · R, R the
// unpublished figure, 0 < weight < 1.
struct PartlyPublished {
    Real fixed;
    Real weight;
};

std::optional<PartlyPublished> partly_published(const BlendedFixing& blended, Real first, Real second) {
    if (blended.first.has_value() == blended.second.has_value()) return std::nullopt;
    const Real w = blended.blend.elapsed / blended.blend.length;
    if (blended.first) return PartlyPublished{first - first * w, w};
    return PartlyPublished{second * w, 1.0 - w};
}

// The optionlet on fixed + weight · R where the distribution and the standard
// deviation are R's, the published part being certain: an optionlet on
// weight · R struck at strike - fixed. weight · R is lognormal under Black,
// lognormal once weight is added under the unit-displaced distribution, and
// normal with weight times the deviation under Bachelier. A shifted strike
// below where the distribution can reach leaves a call sure to be exercised
// and a put worthless.
Real partly_published_price(YoYOptionletDistribution distribution, OptionType type, Real strike, Real forward,
                            const PartlyPublished& p, Real std_dev, Real discount) {
    const Real k = strike - p.fixed;
    const Real f = forward - p.fixed;
    if (distribution == YoYOptionletDistribution::Bachelier)
        return bachelier_black_formula(type, k, f, p.weight * std_dev, discount);
    const Real displacement = distribution == YoYOptionletDistribution::Black ? 0.0 : p.weight;
    if (k + displacement < 0.0) {
        // the forecast part must still lie where the distribution lives
        check_parameters(-displacement, f, displacement);
        return type == OptionType::Call ? discount * (forward - strike) : 0.0;
    }
    return black_formula(type, k, f, std_dev, discount, displacement);
}

// The Black formulas refuse a forecast part below the distribution's reach
// (forward + displacement not positive) in a message that names no coupon
// and prints the number in full: an absurd published figure (a mistyped
// -1e300) leaves such a part. Fails, in exactly those cases, naming the
// coupon and the figure instead.
void require_forecast_part(YoYOptionletDistribution distribution, Real strike, Real forward,
                           const PartlyPublished& p, const BlendedFixing& blended, std::size_t coupon, Date fixing,
                           Date payment) {
    if (distribution == YoYOptionletDistribution::Bachelier) return;
    const Real k = strike - p.fixed;
    const Real f = forward - p.fixed;
    const Real displacement = distribution == YoYOptionletDistribution::Black ? 0.0 : p.weight;
    // a non-finite shifted strike is refused first, for itself
    if (!(k + displacement < 0.0) && !std::isfinite(k)) return;
    const Real displaced = f + displacement;
    if (std::isfinite(f) && std::isfinite(displaced) && displaced > 0.0) return;
    const Real figure = blended.first ? *blended.first : *blended.second;
    ORV_FAIL("year-on-year cap/floor coupon {} (fixing date {}, payment date {}), partly published with the figure "
             "{}: forward + displacement ({} + {}) of the part still forecast must be positive",
             coupon, fixing, payment, sci3(figure), sci3(f), sci3(displacement));
}

}  // namespace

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
    // The optionlets fix on the index's Settings; a surface or a nominal
    // curve moving on another would date them twice.
    const std::shared_ptr<Settings>& settings = index->settings();
    ORV_REQUIRE(share_settings(followed_settings(volatility), settings),
                "volatility surface and index must share settings");
    ORV_REQUIRE(share_settings(followed_settings(nominal_term_structure), settings),
                "nominal curve and index must share settings");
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

std::shared_ptr<Settings> yoy_engine_settings(const std::shared_ptr<PricingEngine>& engine) {
    const auto* yoy = dynamic_cast<const YoYInflationCapFloorEngine*>(engine.get());
    return yoy != nullptr ? yoy->index()->settings() : nullptr;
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
        const BlendedFixing* blended =
            !published && i < a.blended_fixings.size() && a.blended_fixings[i] ? &*a.blended_fixings[i] : nullptr;
        Real forward = 0.0;
        std::optional<PartlyPublished> partly;
        if (published) {
            forward = *published;
        } else if (blended) {
            // The coupon's own blend, its unpublished figures off the curve
            // where the index would forecast them.
            const Cpi::Blend& b = blended->blend;
            const Real first = blended->first ? *blended->first : yoy_curve->yoy_rate_date(b.first, false);
            const Real second = blended->second ? *blended->second : yoy_curve->yoy_rate_date(b.second, false);
            forward = Cpi::blend(first, second, b.elapsed, b.length);
            partly = partly_published(*blended, first, second);
        } else {
            forward = yoy_curve->yoy_rate_date(fixing);
        }
        forwards[i] = forward;
        const bool known = published || (blended && blended->first && blended->second);

        auto optionlet = [&](OptionType type, Real strike) {
            if (known) return d * std::max(type == OptionType::Call ? forward - strike : strike - forward, 0.0);
            if (fixing > base) std_devs[i] = std::sqrt(surface->total_variance(fixing, no_lag, strike));
            if (partly) {
                require_forecast_part(distribution_, strike, forward, *partly, *blended, i, fixing, payment);
                return partly_published_price(distribution_, type, strike, forward, *partly, std_devs[i], d);
            }
            return yoy_optionlet_price(distribution_, type, strike, forward, std_devs[i], d);
        };
        Real caplet = 0.0;
        if (has_cap) {
            ORV_REQUIRE(a.cap_rates[i].has_value(), "cap rate missing for optionlet {}", i);
            caplet = optionlet(OptionType::Call, *a.cap_rates[i]);
        }
        Real floorlet = 0.0;
        if (has_floor) {
            ORV_REQUIRE(a.floor_rates[i].has_value(), "floor rate missing for optionlet {}", i);
            floorlet = optionlet(OptionType::Put, *a.floor_rates[i]);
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
