// YoYInflationCapFloor: a cap, floor or collar on the rates of a strip of
// year-on-year inflation coupons, one optionlet per coupon struck at a
// per-coupon cap and/or floor rate. Unlike a nominal cap/floor it keeps the
// first optionlet, so a cap minus a floor at one strike is the year-on-year
// swap. An engine values the strip from the YoYInflationCapFloorArguments
// record; a collar is long the cap and short the floor.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "core/indexes/cpi.hpp"
#include "core/indexes/inflation_index.hpp"
#include "core/instruments/cap_floor.hpp"
#include "core/instruments/instrument.hpp"
#include "core/pricingengines/pricing_engine.hpp"
#include "core/time/date.hpp"
#include "core/time/period.hpp"
#include "core/types.hpp"

namespace orvane {

class Settings;
class YieldTermStructure;
class YoYInflationCoupon;

// One entry per coupon, in leg order. The strikes are already de-spread and
// de-geared: (rate - spread) / gearing.
class YoYInflationCapFloorArguments final : public Arguments {
public:
    std::vector<Date> start_dates;
    std::vector<Date> fixing_dates;
    std::vector<Date> payment_dates;
    std::vector<Real> accrual_times;
    // Absent for a floor.
    std::vector<std::optional<Real>> cap_rates;
    // Absent for a cap.
    std::vector<std::optional<Real>> floor_rates;
    std::vector<Real> gearings;
    std::vector<Real> spreads;
    std::vector<Real> nominals;
    // The coupon's published index rate (before gearing and spread) where
    // every figure it reads is published and the coupon is still to be paid;
    // absent where any is forecast. A shorter list leaves the rest absent.
    std::vector<std::optional<Real>> fixings;
    // Where a coupon still to be paid blends two year-on-year figures and
    // not both are published: the figures' periods and weights, and the
    // published value of each figure that has one (the other is forecast).
    // Absent otherwise; a shorter list leaves the rest absent.
    struct BlendedFixing {
        Cpi::Blend blend;
        std::optional<Real> first;
        std::optional<Real> second;
    };
    std::vector<std::optional<BlendedFixing>> blended_fixings;
    Period observation_lag;
    std::shared_ptr<const YoYInflationIndex> index;
    std::optional<CapFloorType> cap_floor_type;

    // "cap/floor type not set", "no inflation index given", then every list
    // as long as start_dates: "pay-date count mismatch", "fixing-date count
    // mismatch", "accrual-time count mismatch", "cap-rate count mismatch",
    // "floor-rate count mismatch", "gearing count mismatch", "spread count
    // mismatch", "nominal count mismatch".
    void validate() const override;
};

class YoYInflationCapFloor final : public Instrument {
    struct Key {
        explicit Key() = default;
    };

public:
    using Coupons = std::vector<std::shared_ptr<YoYInflationCoupon>>;

    // "no coupons given"; "cap/floor and index must share settings" unless
    // every coupon's index holds the very `settings` object; unless a floor,
    // "no cap rates given" for no cap rates; unless a cap, "no floor rates
    // given". Each list used is padded with its last rate up to one per
    // coupon. The observation lag and the index are the first coupon's.
    // Registers with every coupon and with `settings`.
    [[nodiscard]] static std::shared_ptr<YoYInflationCapFloor> make(CapFloorType type, Coupons coupons,
                                                                    std::vector<Real> cap_rates,
                                                                    std::vector<Real> floor_rates,
                                                                    std::shared_ptr<Settings> settings);
    [[nodiscard]] static std::shared_ptr<YoYInflationCapFloor> cap(Coupons coupons, std::vector<Real> cap_rates,
                                                                   std::shared_ptr<Settings> settings);
    [[nodiscard]] static std::shared_ptr<YoYInflationCapFloor> floor(Coupons coupons, std::vector<Real> floor_rates,
                                                                     std::shared_ptr<Settings> settings);
    [[nodiscard]] static std::shared_ptr<YoYInflationCapFloor> collar(Coupons coupons, std::vector<Real> cap_rates,
                                                                      std::vector<Real> floor_rates,
                                                                      std::shared_ptr<Settings> settings);
    // The strikes become the cap rates of a cap or the floor rates of a
    // floor: "no strikes given" for an empty list (whatever the type), then
    // "only Cap/Floor types allowed in this constructor" for a collar.
    [[nodiscard]] static std::shared_ptr<YoYInflationCapFloor> with_strikes(CapFloorType type, Coupons coupons,
                                                                            std::vector<Real> strikes,
                                                                            std::shared_ptr<Settings> settings);

    YoYInflationCapFloor(Key, CapFloorType type, Coupons coupons, std::vector<Real> cap_rates,
                         std::vector<Real> floor_rates, std::shared_ptr<Settings> settings);

    [[nodiscard]] CapFloorType cap_floor_type() const noexcept { return type_; }
    [[nodiscard]] const Coupons& coupons() const noexcept { return coupons_; }
    [[nodiscard]] const std::vector<Real>& cap_rates() const noexcept { return cap_rates_; }
    [[nodiscard]] const std::vector<Real>& floor_rates() const noexcept { return floor_rates_; }
    [[nodiscard]] const Period& observation_lag() const noexcept { return observation_lag_; }
    [[nodiscard]] const std::shared_ptr<const YoYInflationIndex>& index() const noexcept { return index_; }
    [[nodiscard]] const std::shared_ptr<Settings>& settings() const noexcept { return settings_; }
    [[nodiscard]] std::size_t optionlet_count() const noexcept { return coupons_.size(); }

    // The earliest accrual start and the latest accrual end of the coupons.
    [[nodiscard]] Date start_date() const;
    [[nodiscard]] Date maturity_date() const;
    // The par year-on-year rate of the coupons on `discount_curve`, settled
    // on the curve's reference date (flows on that date excluded); the
    // coupons' amounts come from their pricers.
    [[nodiscard]] Real atm_rate(const YieldTermStructure& discount_curve) const;

private:
    // Expired once every coupon's payment has occurred under the cash-flow
    // event rule at the evaluation date.
    [[nodiscard]] bool is_expired() const override;
    // "wrong argument type"; "zero gearing in year-on-year cap/floor coupon
    // {}" (its position) before anything is written, since its strikes
    // would be infinite.
    void setup_arguments(Arguments& arguments) const override;

    Coupons coupons_;
    std::vector<Real> cap_rates_;
    std::vector<Real> floor_rates_;
    Period observation_lag_;
    std::shared_ptr<const YoYInflationIndex> index_;
    std::shared_ptr<Settings> settings_;
    CapFloorType type_;
};

}  // namespace orvane
