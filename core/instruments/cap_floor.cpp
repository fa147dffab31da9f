/*
 * Holds a leg of IBOR or overnight coupons with cap and floor rates and flattens them into the
 * per-coupon lists a pricing engine reads. Construction checks that coupons and instrument share
 * one Settings object, pads the rate lists to the leg's length and registers with the coupons and
 * settings. On calculation, setup_arguments turns each coupon into one entry per list, restating
 * rates and strikes in terms of the index; validate then checks that the lists agree in length.
 * Overnight legs take a separate factory that repeats the checks, padding and registration for its
 * own coupons.
 */
#include "core/instruments/cap_floor.hpp"

#include <utility>

#include "core/cashflows/cash_flows.hpp"
#include "core/cashflows/event.hpp"
#include "core/cashflows/ibor_coupon.hpp"
#include "core/cashflows/overnight_indexed_coupon.hpp"
#include "core/termstructures/yield/yield_term_structure.hpp"
#include "core/error.hpp"
#include "core/settings.hpp"
#include "support/assert.hpp"

namespace orvane {

namespace {

// Pads `rates` with its last value up to `count` entries.
void pad(std::vector<Real>& rates, std::size_t count) {
    // With count 4, {0.03, 0.04} becomes {0.03, 0.04, 0.04, 0.04}. An empty list stays empty, as
    // it has no last value to repeat, and a longer one is left uncut.
    if (!rates.empty() && rates.size() < count) rates.resize(count, rates.back());
}

void require_size(std::size_t size, std::size_t expected, const char* message) {
    ORV_REQUIRE(size == expected, "{}", message);
}

// Expiry follows the cap/floor's Settings and the optionlets' fixings their
// index's: one object, or the two would mix.
template <class Coupons>
void require_shared_settings(const Coupons& coupons, const std::shared_ptr<Settings>& settings) {
    for (const auto& coupon : coupons) {
        ORV_ASSERT(coupon != nullptr, "null coupon in a cap/floor leg");
        // This is pointer identity: a different Settings object is refused even when its contents
        // are equal.
        ORV_REQUIRE(coupon->index().settings() == settings, "cap/floor and index must share settings");
    }
}

}  // namespace

void display(std::string& out, CapFloorType type) {
    switch (type) {
        case CapFloorType::Cap: out += "Cap"; return;
        case CapFloorType::Floor: out += "Floor"; return;
        case CapFloorType::Collar: out += "Collar"; return;
    }
    // Reached only by a value outside the enumerators. Calling it a collar agrees with
    // setup_arguments, which treats whatever is neither Cap nor Floor as having both sides.
    out += "Collar";
}

// The payment dates set the expected count. Both rate lists must reach it even for a plain cap or
// floor, where the unused side holds empty optionals rather than being left out.
void CapFloorArguments::validate() const {
    ORV_REQUIRE(cap_floor_type.has_value(), "cap/floor type not set");
    const std::size_t n = end_dates.size();
    require_size(start_dates.size(), n, "start-date count mismatch");
    require_size(fixing_dates.size(), n, "fixing-date count mismatch");
    require_size(accrual_times.size(), n, "accrual-time count mismatch");
    require_size(cap_rates.size(), n, "cap-rate count mismatch");
    require_size(floor_rates.size(), n, "floor-rate count mismatch");
    require_size(forwards.size(), n, "forward count mismatch");
    require_size(gearings.size(), n, "gearing count mismatch");
    require_size(nominals.size(), n, "nominal count mismatch");
}

std::shared_ptr<CapFloor> CapFloor::make(CapFloorType type, IborLeg floating_leg, std::vector<Real> cap_rates,
                                         std::vector<Real> floor_rates, std::shared_ptr<Settings> settings) {
    return std::make_shared<CapFloor>(Key{}, type, std::move(floating_leg), std::move(cap_rates),
                                      std::move(floor_rates), std::move(settings));
}

std::shared_ptr<CapFloor> CapFloor::cap(IborLeg floating_leg, std::vector<Real> cap_rates,
                                        std::shared_ptr<Settings> settings) {
    // The empty floor list is accepted because the constructor demands floor rates only for types
    // other than Cap.
    return make(CapFloorType::Cap, std::move(floating_leg), std::move(cap_rates), {}, std::move(settings));
}

std::shared_ptr<CapFloor> CapFloor::floor(IborLeg floating_leg, std::vector<Real> floor_rates,
                                          std::shared_ptr<Settings> settings) {
    return make(CapFloorType::Floor, std::move(floating_leg), {}, std::move(floor_rates), std::move(settings));
}

std::shared_ptr<CapFloor> CapFloor::collar(IborLeg floating_leg, std::vector<Real> cap_rates,
                                           std::vector<Real> floor_rates, std::shared_ptr<Settings> settings) {
    return make(CapFloorType::Collar, std::move(floating_leg), std::move(cap_rates), std::move(floor_rates),
                std::move(settings));
}

std::shared_ptr<CapFloor> CapFloor::from_overnight(CapFloorType type, OvernightLeg overnight_leg,
                                                   std::vector<Real> cap_rates, std::vector<Real> floor_rates,
                                                   std::shared_ptr<Settings> settings) {
    // Must run before make(), which takes settings by move and sees only an empty floating leg, so
    // the constructor cannot check these coupons.
    require_shared_settings(overnight_leg, settings);
    auto cap_floor = make(type, {}, std::move(cap_rates), std::move(floor_rates), std::move(settings));
    // The constructor padded to the size of the empty floating leg, which changes nothing, so the
    // lists are extended here. Without this, setup_arguments would index past the end whenever
    // there are fewer rates than coupons.
    pad(cap_floor->cap_rates_, overnight_leg.size());
    pad(cap_floor->floor_rates_, overnight_leg.size());
    for (const auto& coupon : overnight_leg) {
        ORV_ASSERT(coupon != nullptr, "null coupon in a cap/floor leg");
        (void)cap_floor->register_with(coupon->observable());
    }
    // Moved last, because the padding and the registration above still read the leg.
    cap_floor->overnight_leg_ = std::move(overnight_leg);
    return cap_floor;
}

CapFloor::CapFloor(Key, CapFloorType type, IborLeg floating_leg, std::vector<Real> cap_rates,
                   std::vector<Real> floor_rates, std::shared_ptr<Settings> settings)
    : floating_leg_(std::move(floating_leg)),
      cap_rates_(std::move(cap_rates)),
      floor_rates_(std::move(floor_rates)),
      settings_(std::move(settings)),
      type_(type) {
    ORV_ASSERT(settings_ != nullptr, "a cap/floor needs settings");
    require_shared_settings(floating_leg_, settings_);
    // A collar passes through both this block and the next, so it needs cap and floor rates alike.
    // Rates supplied for the side a plain cap or floor does not use are stored but not read when
    // the arguments are filled.
    if (type_ != CapFloorType::Floor) {
        ORV_REQUIRE(!cap_rates_.empty(), "no cap rates given");
        pad(cap_rates_, floating_leg_.size());
    }
    if (type_ != CapFloorType::Cap) {
        ORV_REQUIRE(!floor_rates_.empty(), "no floor rates given");
        pad(floor_rates_, floating_leg_.size());
    }
    for (const auto& coupon : floating_leg_) {
        ORV_ASSERT(coupon != nullptr, "null coupon in a cap/floor leg");
        (void)register_with(coupon->observable());
    }
    (void)register_with(settings_->observable());
}

std::size_t CapFloor::coupon_count() const noexcept { return floating_leg_.size() + overnight_leg_.size(); }

// Both legs are joined into one Leg so that a single rate covers the whole instrument. The
// settlement date is the curve's reference date, not the evaluation date in the settings.
Real CapFloor::atm_rate(const YieldTermStructure& discount_curve) const {
    const Date settlement = discount_curve.reference_date();
    Leg leg;
    leg.reserve(coupon_count());
    leg.insert(leg.end(), floating_leg_.begin(), floating_leg_.end());
    leg.insert(leg.end(), overnight_leg_.begin(), overnight_leg_.end());
    return CashFlows::atm_rate(leg, discount_curve, *settings_, false, settlement, std::nullopt);
}

// Walks each leg from the back, where a leg in date order has its latest payment, so a live
// instrument is usually settled by the first test. The answer does not depend on the order, since
// one outstanding payment is enough to return false. Without coupons the instrument counts as
// expired.
bool CapFloor::is_expired() const {
    for (auto it = floating_leg_.rbegin(); it != floating_leg_.rend(); ++it) {
        if (!date_has_occurred((*it)->date(), *settings_)) return false;
    }
    for (auto it = overnight_leg_.rbegin(); it != overnight_leg_.rend(); ++it) {
        if (!date_has_occurred((*it)->date(), *settings_)) return false;
    }
    return true;
}

void CapFloor::setup_arguments(Arguments& arguments) const {
    auto* args = exact_record_cast<CapFloorArguments>(arguments);
    ORV_REQUIRE(args != nullptr, "wrong argument type");
    // The evaluation date decides below which coupons still get a forward.
    const std::optional<Date> today = settings_->evaluation_date();
    ORV_REQUIRE(today.has_value(), "no evaluation date set: a cap/floor needs a reference date");

    // the record is refilled on every calculation: clear, keep the capacity
    const std::size_t n = coupon_count();
    auto refill = [n](auto& list) {
        list.clear();
        list.reserve(n);
    };
    refill(args->start_dates);
    refill(args->fixing_dates);
    refill(args->end_dates);
    refill(args->accrual_times);
    refill(args->cap_rates);
    refill(args->floor_rates);
    refill(args->forwards);
    refill(args->gearings);
    refill(args->nominals);
    args->cap_floor_type = type_;

    const bool capped = type_ != CapFloorType::Floor;
    const bool floored = type_ != CapFloorType::Cap;
    // coupon i of the record is position i of the rate lists
    auto add = [&](const FloatingRateCoupon& coupon, std::size_t i, Date fixing_date) {
        // A coupon pays gearing times index rate plus spread, so subtracting the spread and
        // dividing by the gearing gives the equivalent index rate. With gearing 2, spread 0.01 and
        // cap 0.05, the strike becomes 0.02; a coupon rate of 0.07 becomes a forward of 0.03. The
        // excess, 2 * (0.03 - 0.02), equals the original 0.07 - 0.05.
        const Real spread = coupon.spread();
        const Real gearing = coupon.gearing();
        const Date payment = coupon.date();
        args->start_dates.push_back(coupon.accrual_start_date());
        args->fixing_dates.push_back(fixing_date);
        // The end date is the payment date, which can differ from the end of the accrual period.
        args->end_dates.push_back(payment);
        args->accrual_times.push_back(coupon.accrual_period());
        args->nominals.push_back(coupon.nominal());
        args->gearings.push_back(gearing);
        // A coupon paying today still gets a forward. For one already paid the rate is not even
        // requested, so a missing past fixing cannot make the calculation fail here.
        args->forwards.push_back(payment >= *today ? std::optional<Real>((coupon.rate() - spread) / gearing)
                                                   : std::nullopt);
        args->cap_rates.push_back(capped ? std::optional<Real>((cap_rates_[i] - spread) / gearing) : std::nullopt);
        args->floor_rates.push_back(floored ? std::optional<Real>((floor_rates_[i] - spread) / gearing)
                                            : std::nullopt);
    };
    // The counter runs on across both loops. The factories fill only one of the two legs, so in
    // practice it starts at 0 for whichever leg is present and matches the padded rate lists.
    std::size_t position = 0;
    for (const auto& coupon : floating_leg_) {
        add(*coupon, position, coupon->fixing_date());
        ++position;
    }
    for (const auto& coupon : overnight_leg_) {
        const OvernightSchedule& schedule = *coupon->schedule();
        // An overnight coupon's rate builds up over many fixings and is fully known only at the
        // last one, so that date stands as the fixing date.
        add(*coupon, position, schedule.fixing_date(schedule.size() - 1));
        ++position;
    }
}

}  // namespace orvane
