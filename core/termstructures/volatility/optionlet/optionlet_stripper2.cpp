/*
 * Corrects a grid of stripped caplet volatilities so that at-the-money caps reprice. correct()
 * copies the first stripper's rows, reads the uncorrected volatilities through an adapter, solves
 * one additive spread per tenor of the ATM curve, and adds the ATM strike with the shifted
 * volatility to the rows that tenor's cap reaches. The query methods call calculate() before
 * reading results_, which correct() replaces whole as its last step. Tenors must come in
 * increasing order, because at an equal strike a shorter cap's node takes precedence.
 */
#include "core/termstructures/volatility/optionlet/optionlet_stripper2.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/cashflows/ibor_coupon.hpp"
#include "core/error.hpp"
#include "core/instruments/cap_floor.hpp"
#include "core/instruments/make_cap_floor.hpp"
#include "core/math/solvers1d/brent.hpp"
#include "core/math/valuation_failure.hpp"
#include "core/pricingengines/black_formula.hpp"
#include "core/pricingengines/capfloor/black_cap_floor_engine.hpp"
#include "core/quotes/simple_quote.hpp"
#include "core/settings.hpp"
#include "core/termstructures/volatility/optionlet/stripped_optionlet_adapter.hpp"

namespace orvane {

namespace optionlet_stripper2_detail {

// A strike the curve ignores: it has one volatility per tenor.
constexpr Real ATM_CURVE_STRIKE = 33.3333;

// The ATM cap priced on the stripped volatilities shifted by s, less the
// cap's flat-volatility price. A coupon whose Black price fails fails the
// valuation, which the search reports with the formula's reason.
struct SpreadObjective {
    // The vectors are held by reference and run in parallel, one entry per coupon, so they must
    // outlive the search and stay unchanged while it runs.
    const std::vector<Real>& root_times;
    const std::vector<Real>& volatilities;
    const std::vector<Real>& weights;
    const std::vector<Real>& forwards;
    Real strike;
    Real displacement;
    Real target;

    Real operator()(Real s) const {
        Real sum = 0.0;
        // fabs keeps the standard deviation non-negative when the search tries a shift below minus
        // the volatility: a volatility of 0.05 shifted by -0.08 enters as 0.03 times the root
        // time.
        for (std::size_t c = 0; c < forwards.size(); ++c)
            sum += black_formula(OptionType::Call, strike, forwards[c], root_times[c] * std::fabs(volatilities[c] + s),
                                 weights[c], displacement);
        return sum - target;
    }
};

// Whether an earlier tenor's cap, of the same at-the-money strike, already
// corrected row k. The curve's tenors increase, so that cap is shorter.
bool reached_earlier(const std::vector<Real>& atm_strikes, const std::vector<std::size_t>& last_rows, Real atm_strike,
                     std::size_t k) {
    // The two vectors grow together, one entry per finished tenor, so j addresses the same cap in
    // both. Strikes are compared exactly: a difference in the last bit makes two separate nodes.
    for (std::size_t j = 0; j < atm_strikes.size(); ++j)
        if (atm_strikes[j] == atm_strike && k <= last_rows[j]) return true;
    return false;
}

// Puts the at-the-money node into one row, after any smaller strike. A
// strike the row holds already stays one node (two equal strikes leave no
// interpolation through the row): a node of the first stripper takes the
// corrected volatility, a node an earlier (shorter) cap corrected keeps its
// own, so that cap still reprices.
void place_atm_node(std::vector<Real>& strikes, std::vector<Real>& volatilities, Real atm_strike, Real volatility,
                    bool corrected) {
    // The binary search needs the row's strikes ascending, and inserting at its result keeps them
    // so. With strikes 0.01, 0.02, 0.03 and an ATM strike of 0.025 the position is 2, between the
    // last two.
    const auto at = std::lower_bound(strikes.begin(), strikes.end(), atm_strike);
    const auto position = at - strikes.begin();
    if (at != strikes.end() && *at == atm_strike) {
        if (!corrected) volatilities[static_cast<std::size_t>(position)] = volatility;
        return;
    }
    // The position was taken before this insert, which invalidates the iterator; using the same
    // offset in both vectors keeps each volatility beside its strike.
    strikes.insert(at, atm_strike);
    volatilities.insert(volatilities.begin() + position, volatility);
}

}  // namespace optionlet_stripper2_detail

OptionletStripper2::OptionletStripper2(Key, std::shared_ptr<OptionletStripper1> stripper,
                                       std::shared_ptr<CapFloorTermVolCurve> atm_curve)
    : stripper_(std::move(stripper)),
      atm_curve_(std::move(atm_curve)),
      lazy_(LazyObject::make(true)),
      observable_(lazy_->borrow()->observable()),
      updater_(LazyUpdater::make(lazy_)) {}

std::shared_ptr<OptionletStripper2> OptionletStripper2::make(std::shared_ptr<OptionletStripper1> stripper,
                                                             std::shared_ptr<CapFloorTermVolCurve> atm_curve) {
    ORV_REQUIRE(stripper->volatility_type() == VolatilityType::ShiftedLognormal,
                "OptionletStripper2 requires shifted-lognormal volatility");
    // Two missing day counters count as equal here and let construction through; correct() then
    // refuses to run, as it needs the surface's counter for the flat-volatility engine.
    const std::optional<DayCounter> surface_dc = stripper->term_vol_surface()->day_counter();
    const std::optional<DayCounter> curve_dc = atm_curve->day_counter();
    const bool same = surface_dc.has_value() == curve_dc.has_value() &&
                      (!surface_dc.has_value() || *surface_dc == *curve_dc);
    ORV_REQUIRE(same, "different day counters provided");
    ORV_REQUIRE(share_settings(atm_curve->followed_settings(), stripper->settings()),
                "stripper and ATM curve must share settings");
    auto corrected = std::make_shared<OptionletStripper2>(Key{}, std::move(stripper), std::move(atm_curve));
    corrected->stripper_->observable().register_observer(corrected->updater_);
    corrected->atm_curve_->observable().register_observer(corrected->updater_);
    return corrected;
}

void OptionletStripper2::calculate() const {
    LazyObject::calculate(lazy_, [this] { correct(); });
}

void OptionletStripper2::correct() const {
    using optionlet_stripper2_detail::place_atm_node;
    using optionlet_stripper2_detail::reached_earlier;
    using optionlet_stripper2_detail::SpreadObjective;
    const std::shared_ptr<IborIndex>& index = stripper_->index();
    const std::shared_ptr<Settings>& settings = index->settings();
    // The index's forwarding curve discounts both the flat-volatility cap and the optionlet
    // weights below, so no difference in discounting enters the spread.
    const Handle<YieldTermStructure>& discount = index->forwarding_term_structure();
    const std::shared_ptr<YieldTermStructure> curve = discount.current_link();
    const std::optional<DayCounter> surface_dc = stripper_->term_vol_surface()->day_counter();
    ORV_REQUIRE(surface_dc.has_value(), "missing day counter");

    // The adapter reads the uncorrected grid: insertions for one tenor do not
    // move the volatilities read for the next.
    const auto adapter = StrippedOptionletAdapter::make(stripper_, settings);
    adapter->enable_extrapolation();

    stripper_->calculate();
    const std::vector<Real> fixing_times = stripper_->optionlet_fixing_times();
    const std::size_t rows = stripper_->optionlet_maturities();
    Correction fresh;
    fresh.strikes.reserve(rows);
    fresh.volatilities.reserve(rows);
    for (std::size_t i = 0; i < rows; ++i) {
        fresh.strikes.push_back(stripper_->optionlet_strikes(i));
        fresh.volatilities.push_back(stripper_->optionlet_volatilities(i));
    }

    const Period spot(0, TimeUnit::Days);
    const Real displacement = stripper_->displacement();
    const Brent solver(10000);
    std::vector<Real> root_times, volatilities, weights, forwards;
    // The last row each earlier tenor's cap corrected.
    std::vector<std::size_t> last_rows;
    for (const Period& tenor : atm_curve_->option_tenors()) {
        const Real atm_vol = atm_curve_->volatility_tenor(tenor, optionlet_stripper2_detail::ATM_CURVE_STRIKE, false);
        // The zero strike is provisional: this cap is built to read its at-the-money rate, which
        // then becomes the strike of the cap priced below.
        const Real atm_strike = MakeCapFloor(CapFloorType::Cap, tenor, index, 0.0, spot, settings).build()->atm_rate(*curve);
        const auto engine = BlackCapFloorEngine::with_flat_vol(discount, Handle<Quote>(SimpleQuote::make(atm_vol)),
                                                               *surface_dc, settings, 0.0);
        const auto cap =
            MakeCapFloor(CapFloorType::Cap, tenor, index, atm_strike, spot, settings).with_pricing_engine(engine).build();
        const Real atm_price = cap->npv();

        const CapFloor::IborLeg& leg = cap->floating_leg();
        // The buffers are reused between tenors, so coupons left from the previous cap would be
        // added to this one's price.
        root_times.clear();
        volatilities.clear();
        weights.clear();
        forwards.clear();
        for (const auto& coupon : leg) {
            const Real t = adapter->time_from_reference(coupon->fixing_date());
            root_times.push_back(std::sqrt(t));
            volatilities.push_back(adapter->volatility(t, atm_strike, true));
            // Nominal, accrual and discount factor turn the formula's per-unit value into the
            // coupon's present value, comparable with the cap's npv().
            weights.push_back(coupon->nominal() * coupon->accrual_period() * curve->discount_date(coupon->date(), false));
            forwards.push_back(coupon->index_fixing());
        }
        const SpreadObjective objective{root_times, volatilities, weights, forwards, atm_strike, displacement, atm_price};
        ValuationFailure failure("volatility spread", ORV_HERE);
        // The bracket admits spreads from -0.1 to 0.1, ten volatility points either way; a cap
        // that needs more makes the correction fail, and results_ keeps its earlier content.
        const Real spread = solver.solve_bracketed(ValuationObjective(objective, failure), 1e-6, 1e-4, -0.1, 0.1);

        // Rows 0 to n (the cap's coupon count), as far as the grid goes.
        const std::size_t last_row = std::min(leg.size(), rows - 1);
        for (std::size_t k = 0; k <= last_row; ++k) {
            // Each row has its own v but shares the tenor's spread: 0.20 and 0.18 with a spread of
            // 0.01 become 0.21 and 0.19.
            const Real v = adapter->volatility(fixing_times[k], atm_strike, true);
            const bool corrected = reached_earlier(fresh.atm_strikes, last_rows, atm_strike, k);
            place_atm_node(fresh.strikes[k], fresh.volatilities[k], atm_strike, spread + v, corrected);
        }
        // Recorded after the row loop, so that a cap does not find itself among the earlier ones
        // and take its own rows as already corrected.
        last_rows.push_back(last_row);
        fresh.atm_strikes.push_back(atm_strike);
        fresh.atm_prices.push_back(atm_price);
        fresh.spreads.push_back(spread);
    }
    *results_.borrow_mut() = std::move(fresh);
}

std::vector<Real> OptionletStripper2::spreads_vol() const {
    calculate();
    return results_.borrow()->spreads;
}

std::vector<Real> OptionletStripper2::atm_cap_floor_prices() const {
    calculate();
    return results_.borrow()->atm_prices;
}

std::vector<Real> OptionletStripper2::atm_cap_floor_strikes() const {
    calculate();
    return results_.borrow()->atm_strikes;
}

std::vector<Real> OptionletStripper2::optionlet_strikes(std::size_t i) const {
    calculate();
    const auto r = results_.borrow();
    // results_ starts empty, so the bound makes sense only after calculate(); checked before the
    // first calculation it would reject even row 0.
    ORV_REQUIRE(i < r->strikes.size(), "optionlet index out of range");
    return r->strikes[i];
}

std::vector<Real> OptionletStripper2::optionlet_volatilities(std::size_t i) const {
    calculate();
    const auto r = results_.borrow();
    ORV_REQUIRE(i < r->volatilities.size(), "optionlet index out of range");
    return r->volatilities[i];
}

std::vector<Date> OptionletStripper2::optionlet_fixing_dates() const {
    calculate();
    return stripper_->optionlet_fixing_dates();
}

std::vector<Real> OptionletStripper2::optionlet_fixing_times() const {
    calculate();
    return stripper_->optionlet_fixing_times();
}

std::vector<Real> OptionletStripper2::atm_optionlet_rates() const {
    calculate();
    return stripper_->atm_optionlet_rates();
}

}  // namespace orvane
