/*
 * Turns a list of year-on-year inflation coupons and their strikes into a cap, floor or collar
 * that an engine can price. The named factories all lead to one constructor, which checks the
 * inputs, stretches the strike lists to the number of coupons and registers for changes. For a
 * valuation, setup_arguments writes one entry per coupon into parallel lists, restating each
 * strike as a strike on the bare index rate. It also passes on inflation figures that are already
 * published, so that the engine forecasts only what is still unknown. The argument record then
 * checks that its lists match in length.
 */
#include "core/instruments/yoy_inflation_cap_floor.hpp"

#include <utility>

#include "core/cashflows/cash_flows.hpp"
#include "core/cashflows/yoy_inflation_coupon.hpp"
#include "core/error.hpp"
#include "core/indexes/cpi.hpp"
#include "core/settings.hpp"
#include "core/termstructures/term_structure.hpp"
#include "core/termstructures/yield/yield_term_structure.hpp"
#include "support/assert.hpp"

namespace orvane {

namespace yoy_cap_floor_detail {

// Pads `rates` with its last value up to `count` entries.
void pad(std::vector<Real>& rates, std::size_t count) {
    // Two rates 0.03 and 0.04 for four coupons become 0.03, 0.04, 0.04, 0.04. An empty list is
    // left alone because it has no last value, and a list that is already long enough is not cut.
    if (!rates.empty() && rates.size() < count) rates.resize(count, rates.back());
}

// The message is passed as an argument to a fixed format, so braces inside it would be printed as
// they are.
void require_size(std::size_t size, std::size_t expected, const char* message) {
    ORV_REQUIRE(size == expected, "{}", message);
}

// Copies the pointers into the general leg type that the CashFlows functions take; the coupons
// stay shared.
Leg as_leg(const YoYInflationCapFloor::Coupons& coupons) { return Leg(coupons.begin(), coupons.end()); }

// The two figures a coupon's rate blends, each with its published value where
// it has one, so that the engine forecasts only the rest; none for a rate
// read off one figure.
std::optional<YoYInflationCapFloorArguments::BlendedFixing> blended_fixing(const YoYInflationCoupon& coupon) {
    const YoYInflationIndex& index = coupon.index();
    const std::optional<Cpi::Blend> blend = Cpi::lagged_yoy_blend(index, coupon.accrual_end_date(),
                                                                  coupon.observation_lag(), coupon.interpolation());
    if (!blend) return std::nullopt;
    // Asks whether the period must be forecast before reading it, so that fixing() is called only
    // for a period that needs no forecast.
    auto published = [&index](Date period) {
        return index.needs_forecast(period) ? std::nullopt : std::optional<Real>(index.fixing(period));
    };
    return YoYInflationCapFloorArguments::BlendedFixing{*blend, published(blend->first), published(blend->second)};
}

}  // namespace yoy_cap_floor_detail

// The number of start dates sets the length that the other lists must have; entry i of each list
// describes the same optionlet.
void YoYInflationCapFloorArguments::validate() const {
    ORV_REQUIRE(cap_floor_type.has_value(), "cap/floor type not set");
    ORV_REQUIRE(index != nullptr, "no inflation index given");
    const std::size_t n = start_dates.size();
    yoy_cap_floor_detail::require_size(payment_dates.size(), n, "pay-date count mismatch");
    yoy_cap_floor_detail::require_size(fixing_dates.size(), n, "fixing-date count mismatch");
    yoy_cap_floor_detail::require_size(accrual_times.size(), n, "accrual-time count mismatch");
    yoy_cap_floor_detail::require_size(cap_rates.size(), n, "cap-rate count mismatch");
    yoy_cap_floor_detail::require_size(floor_rates.size(), n, "floor-rate count mismatch");
    yoy_cap_floor_detail::require_size(gearings.size(), n, "gearing count mismatch");
    yoy_cap_floor_detail::require_size(spreads.size(), n, "spread count mismatch");
    yoy_cap_floor_detail::require_size(nominals.size(), n, "nominal count mismatch");
}

// Does no checks of its own; the constructor makes them, so every factory is held to the same
// rules.
std::shared_ptr<YoYInflationCapFloor> YoYInflationCapFloor::make(CapFloorType type, Coupons coupons,
                                                                 std::vector<Real> cap_rates,
                                                                 std::vector<Real> floor_rates,
                                                                 std::shared_ptr<Settings> settings) {
    return std::make_shared<YoYInflationCapFloor>(Key{}, type, std::move(coupons), std::move(cap_rates),
                                                  std::move(floor_rates), std::move(settings));
}

// The empty floor list is fine because the constructor looks at floor rates only for floors and
// collars.
std::shared_ptr<YoYInflationCapFloor> YoYInflationCapFloor::cap(Coupons coupons, std::vector<Real> cap_rates,
                                                                std::shared_ptr<Settings> settings) {
    return make(CapFloorType::Cap, std::move(coupons), std::move(cap_rates), {}, std::move(settings));
}

// Mirrors cap: the cap list stays empty and is not examined for a floor.
std::shared_ptr<YoYInflationCapFloor> YoYInflationCapFloor::floor(Coupons coupons, std::vector<Real> floor_rates,
                                                                  std::shared_ptr<Settings> settings) {
    return make(CapFloorType::Floor, std::move(coupons), {}, std::move(floor_rates), std::move(settings));
}

std::shared_ptr<YoYInflationCapFloor> YoYInflationCapFloor::collar(Coupons coupons, std::vector<Real> cap_rates,
                                                                   std::vector<Real> floor_rates,
                                                                   std::shared_ptr<Settings> settings) {
    return make(CapFloorType::Collar, std::move(coupons), std::move(cap_rates), std::move(floor_rates),
                std::move(settings));
}

// One list of strikes can serve only one side, so a collar, which needs two, is refused. An empty
// list is reported before the type is looked at.
std::shared_ptr<YoYInflationCapFloor> YoYInflationCapFloor::with_strikes(CapFloorType type, Coupons coupons,
                                                                         std::vector<Real> strikes,
                                                                         std::shared_ptr<Settings> settings) {
    ORV_REQUIRE(!strikes.empty(), "no strikes given");
    switch (type) {
        case CapFloorType::Cap: return cap(std::move(coupons), std::move(strikes), std::move(settings));
        case CapFloorType::Floor: return floor(std::move(coupons), std::move(strikes), std::move(settings));
        // Leaves the switch and reaches the failure below.
        case CapFloorType::Collar: break;
    }
    ORV_FAIL("only Cap/Floor types allowed in this constructor");
}

// The order of steps matters: the list is known to be non-empty and free of nulls before the first
// coupon is read, and the strikes are padded before anything can index them by coupon.
YoYInflationCapFloor::YoYInflationCapFloor(Key, CapFloorType type, Coupons coupons, std::vector<Real> cap_rates,
                                           std::vector<Real> floor_rates, std::shared_ptr<Settings> settings)
    : coupons_(std::move(coupons)),
      cap_rates_(std::move(cap_rates)),
      floor_rates_(std::move(floor_rates)),
      settings_(std::move(settings)),
      type_(type) {
    ORV_ASSERT(settings_ != nullptr, "a year-on-year cap/floor needs settings");
    // Also protects the calls to front() further down, which are undefined on an empty list.
    ORV_REQUIRE(!coupons_.empty(), "no coupons given");
    for (const auto& coupon : coupons_) {
        ORV_ASSERT(coupon != nullptr, "null coupon in a year-on-year cap/floor");
        // Expiry is judged on `settings` while the coupons fix on their
        // index's: one Settings object, or the two would mix.
        ORV_REQUIRE(coupon->index_ptr()->settings() == settings_, "cap/floor and index must share settings");
    }
    // True for caps and collars alike; a collar passes through this block and the next one.
    if (type_ != CapFloorType::Floor) {
        ORV_REQUIRE(!cap_rates_.empty(), "no cap rates given");
        // After this, cap_rates_[i] exists for every coupon i, which setup_arguments relies on.
        // Surplus rates are kept but not read there.
        yoy_cap_floor_detail::pad(cap_rates_, coupons_.size());
    }
    if (type_ != CapFloorType::Cap) {
        ORV_REQUIRE(!floor_rates_.empty(), "no floor rates given");
        yoy_cap_floor_detail::pad(floor_rates_, coupons_.size());
    }
    // The first coupon speaks for the whole instrument: its lag and index are the ones handed to
    // the engine, so the coupons are expected to share them.
    observation_lag_ = coupons_.front()->observation_lag();
    index_ = coupons_.front()->index_ptr();
    // A change in a coupon or in the settings must reach this instrument, or it could go on
    // showing a value computed from old data.
    for (const auto& coupon : coupons_) (void)register_with(coupon->observable());
    (void)register_with(settings_->observable());
}

Date YoYInflationCapFloor::start_date() const {
    return CashFlows::start_date(yoy_cap_floor_detail::as_leg(coupons_));
}

Date YoYInflationCapFloor::maturity_date() const {
    return CashFlows::maturity_date(yoy_cap_floor_detail::as_leg(coupons_));
}

Real YoYInflationCapFloor::atm_rate(const YieldTermStructure& discount_curve) const {
    // the coupons fix on this Settings: a curve moving on another would settle and discount on another date
    ORV_REQUIRE(share_settings(discount_curve.followed_settings(), settings_),
                "cap/floor and discount curve must share settings");
    // The curve's own reference date is taken as settlement, so the rate refers to the day from
    // which the curve discounts.
    const Date settlement = discount_curve.reference_date();
    return CashFlows::atm_rate(yoy_cap_floor_detail::as_leg(coupons_), discount_curve, *settings_, false, settlement,
                               std::nullopt);
}

// One coupon still to be paid keeps the instrument alive. The search runs from the back because,
// with coupons in date order, the last one settles the question at once.
bool YoYInflationCapFloor::is_expired() const {
    if (coupons_.empty()) return true;
    for (auto it = coupons_.rbegin(); it != coupons_.rend(); ++it) {
        if (!(*it)->has_occurred(*settings_)) return false;
    }
    return true;
}

// Fills the engine's record in three steps: check, refill, then one pass over the coupons. Each
// pass must push exactly one entry to every list, with an empty optional where there is no value,
// or the entries would no longer line up.
void YoYInflationCapFloor::setup_arguments(Arguments& arguments) const {
    auto* args = exact_record_cast<YoYInflationCapFloorArguments>(arguments);
    ORV_REQUIRE(args != nullptr, "wrong argument type");
    // The strikes below are divided by the gearing. Checking all coupons first means that a zero
    // gearing fails before the record has been touched.
    for (std::size_t i = 0; i < coupons_.size(); ++i)
        ORV_REQUIRE(coupons_[i]->gearing() != 0.0, "zero gearing in year-on-year cap/floor coupon {}", i);

    args->cap_floor_type = type_;
    args->index = index_;
    args->observation_lag = observation_lag_;
    // the record is refilled on every calculation: clear, keep the capacity
    const std::size_t n = coupons_.size();
    // A generic lambda, because the lists hold different element types.
    auto refill = [n](auto& list) {
        list.clear();
        list.reserve(n);
    };
    refill(args->start_dates);
    refill(args->fixing_dates);
    refill(args->payment_dates);
    refill(args->accrual_times);
    refill(args->cap_rates);
    refill(args->floor_rates);
    refill(args->gearings);
    refill(args->spreads);
    refill(args->nominals);
    refill(args->fixings);
    refill(args->blended_fixings);

    // Without an evaluation date no rate can be told published: all are read
    // off the curve, as the engine always did.
    const std::optional<Date> today = settings_->evaluation_date();
    // The same tests as in the constructor, so a strike list is indexed only where it was required
    // and padded.
    const bool capped = type_ != CapFloorType::Floor;
    const bool floored = type_ != CapFloorType::Cap;
    for (std::size_t i = 0; i < n; ++i) {
        const YoYInflationCoupon& coupon = *coupons_[i];
        const Real gearing = coupon.gearing();
        const Real spread = coupon.spread();
        args->start_dates.push_back(coupon.accrual_start_date());
        args->fixing_dates.push_back(coupon.fixing_date());
        args->payment_dates.push_back(coupon.date());
        args->accrual_times.push_back(coupon.accrual_period());
        args->nominals.push_back(coupon.nominal());
        args->gearings.push_back(gearing);
        args->spreads.push_back(spread);
        // A coupon pays gearing times the index rate plus spread, so a cap on the coupon becomes a
        // cap on the index rate at (cap - spread) / gearing. A cap of 0.05 with spread 0.01 and
        // gearing 2 gives 0.02, and 2 x 0.02 + 0.01 is 0.05 again. The engine needs gearing and
        // spread as well to scale the payoff back.
        args->cap_rates.push_back(capped ? std::optional<Real>((cap_rates_[i] - spread) / gearing) : std::nullopt);
        args->floor_rates.push_back(floored ? std::optional<Real>((floor_rates_[i] - spread) / gearing)
                                            : std::nullopt);
        // Coupons paid before today are left out, so no past fixing is asked for on their behalf;
        // a coupon paid today still counts.
        const bool readable = today.has_value() && !(coupon.date() < *today) &&
                              coupon.index().settings()->evaluation_date().has_value();
        // The short circuit matters: publication is not queried for a coupon that is not readable.
        const bool published = readable && Cpi::lagged_yoy_rate_published(coupon.index(), coupon.accrual_end_date(),
                                                                           coupon.observation_lag(),
                                                                           coupon.interpolation());
        // This is the index rate alone, without gearing or spread, and so on the same footing as
        // the adjusted strikes.
        args->fixings.push_back(published ? std::optional<Real>(coupon.index_fixing()) : std::nullopt);
        // At most one of the two entries is set. A published rate fills only the fixing; a
        // readable but unpublished one may carry a blend, whose two figures can each be known or
        // open. For example, with the first figure published and the second not, only the second
        // is left to forecast. A coupon that is not readable leaves both empty.
        args->blended_fixings.push_back(readable && !published ? yoy_cap_floor_detail::blended_fixing(coupon)
                                                               : std::nullopt);
    }
}

}  // namespace orvane
