/*
 * Collects the terms of a swaption through chained setters, then turns them into an instrument in
 * one consuming build() step. The setters store values without checking them; checks on dates,
 * strike and curve wait for build(). There the fixing date is settled first, because the exercise
 * date, the at-the-money strike and the swap's start are all derived from it. The Settings object
 * is taken from the swap index and handed on to both the underlying swap and the swaption, so they
 * share one evaluation date.
 */
#include "core/instruments/make_swaption.hpp"

#include <utility>

#include "core/error.hpp"
#include "core/indexes/ibor_index.hpp"
#include "core/indexes/swap_index.hpp"
#include "core/instruments/make_vanilla_swap.hpp"
#include "core/instruments/vanilla_swap.hpp"
#include "core/pricingengines/pricing_engine.hpp"
#include "core/settings.hpp"
#include "support/assert.hpp"

namespace orvane {

// The check reads the member because the parameter has already been moved from.
MakeSwaption::MakeSwaption(std::shared_ptr<SwapIndex> swap_index) : swap_index_(std::move(swap_index)) {
    ORV_ASSERT(swap_index_ != nullptr, "MakeSwaption needs a swap index");
}

// Delegating runs the null-index check before the other fields are filled. A strike of nullopt
// leaves the choice to build(), which then uses the at-the-money rate.
MakeSwaption::MakeSwaption(std::shared_ptr<SwapIndex> swap_index, Period option_tenor, std::optional<Real> strike)
    : MakeSwaption(std::move(swap_index)) {
    option_tenor_ = option_tenor;
    strike_ = strike;
}

MakeSwaption::MakeSwaption(std::shared_ptr<SwapIndex> swap_index, Date fixing_date, std::optional<Real> strike)
    : MakeSwaption(std::move(swap_index)) {
    fixing_date_ = fixing_date;
    strike_ = strike;
}

// Callable on an rvalue builder only. Inside the body *this is an lvalue, so the explicit move is
// what avoids copying the whole state into the returned builder. A named builder has to be moved
// in and assigned back.
MakeSwaption MakeSwaption::with_option_tenor(Period tenor) && {
    option_tenor_ = tenor;
    return std::move(*this);
}
MakeSwaption MakeSwaption::with_fixing_date(Date date) && {
    fixing_date_ = date;
    return std::move(*this);
}
MakeSwaption MakeSwaption::with_strike(Real strike) && {
    strike_ = strike;
    return std::move(*this);
}
MakeSwaption MakeSwaption::with_exercise_date(Date date) && {
    exercise_date_ = date;
    return std::move(*this);
}
MakeSwaption MakeSwaption::with_exercise_calendar(Calendar calendar) && {
    exercise_calendar_ = std::move(calendar);
    return std::move(*this);
}
MakeSwaption MakeSwaption::with_option_convention(BusinessDayConvention convention) && {
    option_convention_ = convention;
    return std::move(*this);
}
MakeSwaption MakeSwaption::with_nominal(Real nominal) && {
    nominal_ = nominal;
    return std::move(*this);
}
MakeSwaption MakeSwaption::with_settlement_type(SettlementType type) && {
    settlement_type_ = type;
    return std::move(*this);
}
MakeSwaption MakeSwaption::with_settlement_method(SettlementMethod method) && {
    settlement_method_ = method;
    return std::move(*this);
}
MakeSwaption MakeSwaption::with_indexed_coupons(bool flag) && {
    indexed_coupons_ = flag;
    return std::move(*this);
}
MakeSwaption MakeSwaption::with_pricing_engine(std::shared_ptr<PricingEngine> engine) && {
    engine_ = std::move(engine);
    return std::move(*this);
}

std::shared_ptr<Swaption> MakeSwaption::build() && {
    const SwapIndex& index = *swap_index_;
    const std::shared_ptr<Settings>& settings = index.settings();
    const Calendar calendar = exercise_calendar_ ? *exercise_calendar_ : index.fixing_calendar();
    // The evaluation date is required even when an explicit fixing date makes the reference date
    // below unnecessary.
    const std::optional<Date> today = settings->evaluation_date();
    ORV_REQUIRE(today.has_value(), "no evaluation date set: MakeSwaption needs a reference date");
    const Date reference = calendar.adjust(*today, BusinessDayConvention::Following);

    Date fixing_date;
    // An explicit fixing date is taken as it stands, without rolling it to a business day of the
    // exercise calendar.
    if (fixing_date_) {
        fixing_date = *fixing_date_;
        ORV_REQUIRE(!fixing_date.is_null(), "null fixing date");
    } else {
        ORV_REQUIRE(option_tenor_.has_value(), "a MakeSwaption carries an option tenor or a fixing date");
        try {
            fixing_date = calendar.advance_by_period(reference, *option_tenor_, option_convention_, false);
        } catch (const FatalError& e) {
            // a tenor reaching past 2199 is the caller's input, not a fault
            ORV_FAIL("MakeSwaption: invalid option tenor {}: {}", *option_tenor_, e.text());
        }
    }

    Date exercise_date = fixing_date;
    // Without an explicit exercise date the option is exercised on the fixing date itself. An
    // earlier date is accepted and an equal one too.
    if (exercise_date_) {
        ORV_REQUIRE(*exercise_date_ <= fixing_date,
                    "exercise date ({}) must be less than or equal to fixing date ({})", debug(*exercise_date_),
                    debug(fixing_date));
        exercise_date = *exercise_date_;
    }

    Real strike;
    if (strike_) {
        strike = *strike_;
    } else {
        // Needed just for the at-the-money case: with a given strike, an empty forwarding handle
        // passes this point.
        ORV_REQUIRE(!index.ibor_index()->forwarding_term_structure().is_empty(),
                    "null term structure set to this instance of {}", index.name());
        strike = index.underlying_swap(fixing_date)->fair_rate();
    }

    // The effective date set here makes MakeVanillaSwap skip its own spot and forward-start
    // derivation, so the zero-day forward start has no influence. Because the strike arrives as a
    // given fixed rate, the swap is assembled once, with no par-rate pass.
    MakeVanillaSwap builder =
        MakeVanillaSwap(index.swap_tenor(), index.ibor_index(), strike, Period(0, TimeUnit::Days), settings)
            .with_effective_date(index.value_date(fixing_date))
            .with_fixed_calendar(index.fixing_calendar())
            .with_fixed_leg_day_count(index.day_counter())
            .with_fixed_leg_tenor(index.fixed_leg_tenor())
            .with_fixed_convention(index.fixed_leg_convention())
            .with_fixed_termination_convention(index.fixed_leg_convention())
            .with_nominal(nominal_);
    // Left unset, the flag is not forwarded, and the swap builder then skips its coupon-mode
    // conflict check.
    if (indexed_coupons_) builder = std::move(builder).with_indexed_coupons(*indexed_coupons_);
    std::shared_ptr<VanillaSwap> swap;
    try {
        swap = std::move(builder).build();
    } catch (const FatalError& e) {
        // a swap ending past 2199 comes from the caller's tenor, not a fault
        ORV_FAIL("MakeSwaption: invalid underlying swap: {}", e.text());
    }

    auto swaption = Swaption::make(std::move(swap), std::make_shared<EuropeanExercise>(exercise_date),
                                   settlement_type_, settlement_method_, settings);
    if (engine_) swaption->set_pricing_engine(engine_);
    return swaption;
}

}  // namespace orvane
