// BondHelper: fits the quoted clean or dirty price of a bond priced off the
// curve being bootstrapped by a discounting bond engine on a handle the
// helper owns. FixedRateBondHelper builds a fixed-rate bond from its terms
// and wraps it. The bond and the dates are fixed at construction: earliest =
// the bond's next cash-flow date after its settlement date, latest (and so
// pillar, maturity and latest relevant) = the payment date of its last cash
// flow, which lies after the maturity when the final payment is adjusted.
// The helper observes only its price quote.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <optional>
#include <vector>

#include "core/instruments/bonds/bond_price_type.hpp"
#include "core/patterns/handle.hpp"
#include "core/termstructures/yield/rate_helper.hpp"
#include "core/time/business_day_convention.hpp"
#include "core/time/calendar.hpp"
#include "core/time/date.hpp"
#include "core/time/day_counter.hpp"
#include "core/time/period.hpp"
#include "core/types.hpp"

namespace orvane {

class Bond;
class Schedule;
class Settings;

class BondHelper final : public RateHelper {
    struct Key {
        explicit Key() = default;
    };

public:
    // Takes the bond over and installs its engine (replacing any). Fails with
    // the bond's next-cash-flow error (for instance "no evaluation date set:
    // a bond needs a settlement date"). A null bond is a fatal fault.
    [[nodiscard]] static std::shared_ptr<BondHelper> make(Handle<Quote> price, std::shared_ptr<Bond> bond,
                                                          BondPriceType price_type = BondPriceType::Clean);

    BondHelper(Key, Handle<Quote> price, std::shared_ptr<Bond> bond, BondPriceType price_type, Date earliest,
               Date latest);

    [[nodiscard]] const RateHelperBase& base() const override { return base_; }
    // The bond's clean or dirty price off the linked curve's current nodes.
    [[nodiscard]] Real implied_quote() const override;
    // What the helper is, as bootstrap messages name it.
    [[nodiscard]] std::string description() const override;
    void set_term_structure(const std::shared_ptr<YieldTermStructure>& curve) const override;
    // The bond's: it settles from that evaluation date.
    [[nodiscard]] std::shared_ptr<Settings> pricing_settings() const override;

    [[nodiscard]] const std::shared_ptr<Bond>& bond() const noexcept { return bond_; }
    [[nodiscard]] BondPriceType price_type() const noexcept { return price_type_; }

private:
    RateHelperBase base_;
    RelinkableHandle<YieldTermStructure> discount_;
    std::shared_ptr<Bond> bond_;
    BondPriceType price_type_;
};

struct FixedRateBondHelper {
    FixedRateBondHelper() = delete;
    // FixedRateBond::make on the terms (its errors returned unchanged), then
    // BondHelper::make.
    [[nodiscard]] static std::shared_ptr<BondHelper> make(
        Handle<Quote> price, std::uint32_t settlement_days, const Schedule& schedule, const std::vector<Real>& coupons,
        const DayCounter& day_counter, BusinessDayConvention payment_convention, std::optional<Date> issue_date,
        Real face_amount, Real redemption, std::optional<Calendar> payment_calendar,
        std::optional<Period> ex_coupon_period, const Calendar& ex_coupon_calendar,
        BusinessDayConvention ex_coupon_convention, bool ex_coupon_end_of_month, BondPriceType price_type,
        std::shared_ptr<Settings> settings);
};

}  // namespace orvane
