/*
 * Builds a two-leg swap that exchanges one compounded fixed payment for one inflation-growth
 * payment, and derives its fixed-rate sensitivity and fair rate. The factory checks its inputs,
 * computes both payment dates and the fixed amount, creates the two cash flows and only then
 * constructs the swap, so the constructor checks nothing itself. The fixed flow stays at leg 0 and
 * the inflation flow at leg 1, and the payer flags and sensitivity rely on that order. The
 * sensitivity needs the discount left by an engine, while the fair rate reads only the inflation
 * flow and the stored terms.
 */
#include "core/instruments/zero_coupon_inflation_swap.hpp"

#include <cmath>
#include <utility>
#include <vector>

#include "core/error.hpp"
#include "support/assert.hpp"

namespace orvane {

namespace zero_coupon_inflation_swap_detail {

// Whether `p` is decidably not shorter than `bound`.
bool at_least(const Period& p, const Period& bound) {
    // The comparison comes back empty when the two periods cannot be ordered, and that counts as
    // too short, so an undecidable lag is refused rather than let through.
    const std::optional<bool> shorter = less(p, bound);
    return shorter.has_value() && !*shorter;
}

void check_observation_lag(const ZeroInflationIndex& index, const Period& lag, CpiInterpolationType interpolation) {
    const Period& availability = index.availability_lag();
    if (interpolation == CpiInterpolationType::Flat) {
        ORV_REQUIRE(at_least(lag, availability),
                    "index tries to observe inflation fixings that do not yet exist: availability lag {} versus obs "
                    "lag = {}",
                    availability, lag);
        return;
    }
    // Interpolation also reads the figure one index period later, so the lag must cover that
    // period on top of the availability lag. With a monthly index available after 2 months, a
    // 3-month lag leaves 2 and passes; a 2-month lag leaves 1 and fails, though flat observation
    // accepts it.
    const Period index_period(index.frequency());
    const Period difference = lag - index_period;
    ORV_REQUIRE(at_least(difference, availability),
                "inconsistency between swap observation lag {}, interpolated index period {} and index availability "
                "{}: need (obsLag-index period) >= availLag",
                lag, index_period, availability);
}

}  // namespace zero_coupon_inflation_swap_detail

std::shared_ptr<ZeroCouponInflationSwap> ZeroCouponInflationSwap::make(
    SwapType type, Real nominal, Date start_date, Date maturity, Calendar fixed_calendar,
    BusinessDayConvention fixed_convention, DayCounter day_counter, Real fixed_rate,
    std::shared_ptr<const ZeroInflationIndex> index, const Period& observation_lag,
    CpiInterpolationType interpolation, std::optional<Calendar> inflation_calendar,
    std::optional<BusinessDayConvention> inflation_convention, std::shared_ptr<Settings> settings) {
    ORV_ASSERT(index != nullptr, "null inflation index");
    // The flows read the index's fixings and dates while the swap judges
    // them against its own: one Settings object, or the two would mix.
    ORV_REQUIRE(index->settings() == settings, "swap and index must share settings");
    ORV_REQUIRE(!start_date.is_null(), "null start date");
    ORV_REQUIRE(!maturity.is_null(), "null maturity date");
    // Zero and negative nominals pass; fair_rate has its own branch for zero.
    ORV_REQUIRE(std::isfinite(nominal), "zero-coupon inflation swap nominal must be finite, not {}", nominal);
    ORV_REQUIRE(std::isfinite(fixed_rate), "zero-coupon inflation swap fixed rate must be finite, not {}", fixed_rate);
    // (1 + K)^T of a base at or below zero is no growth: NaN, or a sign
    // that flips with T.
    ORV_REQUIRE(1.0 + fixed_rate > 0.0,
                "zero-coupon inflation swap fixed rate must be above -1 for a positive compound factor, not {}",
                fixed_rate);
    zero_coupon_inflation_swap_detail::check_observation_lag(*index, observation_lag, interpolation);

    // This copies fixed_calendar, which is still needed for the fixed payment date and is moved
    // away only when the terms are built.
    Calendar inflation_cal = inflation_calendar ? *std::move(inflation_calendar) : fixed_calendar;
    const BusinessDayConvention inflation_conv = inflation_convention ? *inflation_convention : fixed_convention;
    const Date inflation_payment = inflation_cal.adjust(maturity, inflation_conv);
    const Date fixed_payment = fixed_calendar.adjust(maturity, fixed_convention);

    auto inflation_flow = ZeroInflationCashFlow::make(nominal, index, interpolation, start_date, maturity,
                                                      observation_lag, inflation_payment);
    const Real t = day_counter.year_fraction(start_date, maturity);
    // For a nominal of 1,000,000 at 2% over t = 5, 1.02^5 - 1 is 0.1040808, so the payment is
    // about 104,080.80.
    const Real fixed_amount = nominal * (std::pow(1.0 + fixed_rate, t) - 1.0);
    auto fixed_flow = SimpleCashFlow::make(fixed_payment, fixed_amount);

    // The initialisers are positional and must follow the member order of Terms. The moves empty
    // their sources, so nothing below may read them.
    Terms terms{type,
                nominal,
                start_date,
                maturity,
                std::move(fixed_calendar),
                fixed_convention,
                std::move(day_counter),
                fixed_rate,
                std::move(index),
                observation_lag,
                interpolation,
                std::move(inflation_cal),
                inflation_conv,
                t};
    return std::make_shared<ZeroCouponInflationSwap>(Key(), std::move(terms), std::move(inflation_flow),
                                                     std::move(fixed_flow), std::move(settings));
}

namespace {

std::vector<Leg> two_legs(std::shared_ptr<SimpleCashFlow> fixed, std::shared_ptr<ZeroInflationCashFlow> inflation) {
    std::vector<Leg> legs(2);
    legs[0].push_back(std::move(fixed));
    legs[1].push_back(std::move(inflation));
    return legs;
}

}  // namespace

// The flow is copied into leg 1 and then moved into the member, so both point to one object. The
// base is initialised first, which lets it read terms.type before terms is moved. A Receiver pays
// leg 0, a Payer leg 1.
ZeroCouponInflationSwap::ZeroCouponInflationSwap(Key, Terms terms,
                                                 std::shared_ptr<ZeroInflationCashFlow> inflation_flow,
                                                 std::shared_ptr<SimpleCashFlow> fixed_flow,
                                                 std::shared_ptr<Settings> settings)
    : Swap(two_legs(std::move(fixed_flow), inflation_flow),
           {terms.type == SwapType::Receiver, terms.type == SwapType::Payer}, std::move(settings)),
      terms_(std::move(terms)),
      inflation_flow_(std::move(inflation_flow)) {}

Real ZeroCouponInflationSwap::fixed_leg_bps() const {
    const Real discount = end_discounts(0);
    const Real sign = payer()[0];
    const Real k = terms_.fixed_rate;
    const Real t = terms_.year_fraction;
    // With a nominal of 1,000,000, k = 2% and t = 5, the bracket is about 0.00054132, or 541.32
    // before discount and sign.
    return sign * discount * terms_.nominal * (std::pow(1.0 + k + 0.0001, t) - std::pow(1.0 + k, t));
}

Real ZeroCouponInflationSwap::fair_rate() const {
    // The rate does not depend on the nominal; a zero nominal reads the
    // growth itself, which is what a unit nominal gives.
    if (terms_.nominal == 0.0) {
        const Real i0 = inflation_flow_->base_fixing();
        const Real i1 = inflation_flow_->end_fixing();
        return std::pow(1.0 + (i1 / i0 - 1.0), 1.0 / terms_.year_fraction) - 1.0;
    }
    // Inverts the fixed payment formula: 104,080.80 on 1,000,000 over 5 years gives back 2%.
    const Real amount = inflation_flow_->amount();
    return std::pow(1.0 + amount / terms_.nominal, 1.0 / terms_.year_fraction) - 1.0;
}

}  // namespace orvane
