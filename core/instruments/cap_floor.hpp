// CapFloor: caps, floors or collars a leg of floating coupons (IBOR coupons,
// or overnight-indexed coupons through from_overnight) with one cap and/or
// floor rate per coupon; an engine values the strip of optionlets from the
// CapFloorArguments record. A collar is long the cap and short the floor.
//
// MakeCapFloor builds the market instrument: the floating leg of a
// vanilla-swap builder over the cap's tenor, the spot caplet dropped when the
// cap starts spot (a forward start of length zero), one strike for every
// coupon.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/instruments/instrument.hpp"
#include "core/pricingengines/pricing_engine.hpp"
#include "core/time/date.hpp"
#include "core/types.hpp"

namespace orvane {

class IborCoupon;
class OvernightIndexedCoupon;
class Settings;
class YieldTermStructure;

enum class CapFloorType : std::int32_t {
    Cap = 0,
    Floor = 1,
    Collar = 2,
};

// "Cap", "Floor", "Collar"
void display(std::string& out, CapFloorType type);

// One entry per coupon: the IBOR coupons first, then the overnight ones.
// Rates are effective strikes on the index: (rate - spread) / gearing.
class CapFloorArguments final : public Arguments {
public:
    std::optional<CapFloorType> cap_floor_type;
    std::vector<Date> start_dates;
    std::vector<Date> fixing_dates;
    // Payment dates.
    std::vector<Date> end_dates;
    std::vector<Real> accrual_times;
    std::vector<std::optional<Real>> cap_rates;
    std::vector<std::optional<Real>> floor_rates;
    // Unset for a coupon paid before today.
    std::vector<std::optional<Real>> forwards;
    std::vector<Real> gearings;
    std::vector<Real> nominals;

    // "cap/floor type not set", then every list as long as end_dates, in
    // field order: "start-date count mismatch", "fixing-date count
    // mismatch", "accrual-time count mismatch", "cap-rate count mismatch",
    // "floor-rate count mismatch", "forward count mismatch", "gearing count
    // mismatch", "nominal count mismatch".
    void validate() const override;
};

class CapFloor final : public Instrument {
    struct Key {
        explicit Key() = default;
    };

public:
    using IborLeg = std::vector<std::shared_ptr<IborCoupon>>;
    using OvernightLeg = std::vector<std::shared_ptr<OvernightIndexedCoupon>>;

    // "cap/floor and index must share settings" unless every coupon's index
    // holds `settings` itself; then, unless a floor, "no cap rates given"
    // for no cap rates; unless a cap,
    // "no floor rates given"; each list used is padded with its last rate up
    // to one per coupon (longer lists keep their extra rates, unused).
    // Registers with every coupon and with `settings`.
    [[nodiscard]] static std::shared_ptr<CapFloor> make(CapFloorType type, IborLeg floating_leg,
                                                        std::vector<Real> cap_rates, std::vector<Real> floor_rates,
                                                        std::shared_ptr<Settings> settings);
    [[nodiscard]] static std::shared_ptr<CapFloor> cap(IborLeg floating_leg, std::vector<Real> cap_rates,
                                                       std::shared_ptr<Settings> settings);
    [[nodiscard]] static std::shared_ptr<CapFloor> floor(IborLeg floating_leg, std::vector<Real> floor_rates,
                                                         std::shared_ptr<Settings> settings);
    [[nodiscard]] static std::shared_ptr<CapFloor> collar(IborLeg floating_leg, std::vector<Real> cap_rates,
                                                          std::vector<Real> floor_rates,
                                                          std::shared_ptr<Settings> settings);

    // The settings check of make on the overnight coupons, then make over an
    // empty IBOR leg (the emptiness checks apply); each rate list given is
    // padded up to one per overnight coupon.
    [[nodiscard]] static std::shared_ptr<CapFloor> from_overnight(CapFloorType type, OvernightLeg overnight_leg,
                                                                  std::vector<Real> cap_rates,
                                                                  std::vector<Real> floor_rates,
                                                                  std::shared_ptr<Settings> settings);

    CapFloor(Key, CapFloorType type, IborLeg floating_leg, std::vector<Real> cap_rates,
             std::vector<Real> floor_rates, std::shared_ptr<Settings> settings);

    [[nodiscard]] CapFloorType cap_floor_type() const noexcept { return type_; }
    [[nodiscard]] const IborLeg& floating_leg() const noexcept { return floating_leg_; }
    // Empty unless built by from_overnight.
    [[nodiscard]] const OvernightLeg& overnight_leg() const noexcept { return overnight_leg_; }
    [[nodiscard]] const std::vector<Real>& cap_rates() const noexcept { return cap_rates_; }
    [[nodiscard]] const std::vector<Real>& floor_rates() const noexcept { return floor_rates_; }
    [[nodiscard]] const std::shared_ptr<Settings>& settings() const noexcept { return settings_; }
    // The number of optionlets: the coupons of both legs.
    [[nodiscard]] std::size_t coupon_count() const noexcept;
    // The par rate of all coupons on `discount_curve`, settled on the curve's
    // reference date (flows on that date excluded).
    [[nodiscard]] Real atm_rate(const YieldTermStructure& discount_curve) const;
    // Fills a record the way a pricing engine receives it (model helpers
    // read the coupon times without pricing).
    void fill_arguments(CapFloorArguments& arguments) const { setup_arguments(arguments); }

private:
    // Expired once every coupon's payment date has occurred under the event
    // rule; a cap/floor without coupons is expired.
    [[nodiscard]] bool is_expired() const override;
    // "wrong argument type"; "no evaluation date set: a cap/floor needs a
    // reference date"; coupon rate failures pass through.
    void setup_arguments(Arguments& arguments) const override;

    IborLeg floating_leg_;
    OvernightLeg overnight_leg_;
    std::vector<Real> cap_rates_;
    std::vector<Real> floor_rates_;
    std::shared_ptr<Settings> settings_;
    CapFloorType type_;
};

}  // namespace orvane
