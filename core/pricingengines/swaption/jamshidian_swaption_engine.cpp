#include "core/pricingengines/swaption/jamshidian_swaption_engine.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/cashflows/coupon.hpp"
#include "core/error.hpp"
#include "core/instruments/option_type.hpp"
#include "core/math/solvers1d/brent.hpp"
#include "core/math/valuation_failure.hpp"
#include "core/termstructures/yield/yield_term_structure.hpp"

namespace orvane {

namespace jamshidian_detail {

constexpr Real R_MIN = -10.0;
constexpr Real R_MAX = 10.0;
constexpr std::size_t MAX_EVALUATIONS = 10000;
constexpr Real ACCURACY = 1e-8;
constexpr Real GUESS = 0.05;

struct AccrualSpan {
    Date start;
    Date end;
};

// The first coupon's accrual start and the last coupon's accrual end.
AccrualSpan accrual_span(const Leg& leg, const char* name) {
    ORV_REQUIRE(!leg.empty(), "swap has no {} coupons", name);
    const Coupon* first = leg.front()->as_coupon();
    const Coupon* last = leg.back()->as_coupon();
    ORV_REQUIRE(first != nullptr && last != nullptr, "non-coupon flow on the {} leg", name);
    return {first->accrual_start_date(), last->accrual_end_date()};
}

}  // namespace jamshidian_detail

using namespace jamshidian_detail;

std::shared_ptr<JamshidianSwaptionEngine> JamshidianSwaptionEngine::make(std::shared_ptr<Cell<HullWhite>> model) {
    return std::make_shared<JamshidianSwaptionEngine>(Key{}, std::move(model));
}

JamshidianSwaptionEngine::JamshidianSwaptionEngine(Key, std::shared_ptr<Cell<HullWhite>> model)
    : model_(std::move(model)) {
    model_->borrow()->store().observable()->register_observer(forwarder());
}

void JamshidianSwaptionEngine::calculate() {
    const SwaptionArguments& args = arguments_;
    const FixedVsFloatingSwapArguments& swap = args.swap_arguments;
    ORV_REQUIRE(args.settlement_method != SettlementMethod::ParYieldCurve,
                "cash settled (ParYieldCurve) swaptions not priced with JamshidianSwaptionEngine");
    ORV_REQUIRE(args.exercise != nullptr, "exercise not set");
    ORV_REQUIRE(args.exercise->exercise_type() == ExerciseType::European,
                "cannot use the Jamshidian decomposition on exotic swaptions");
    for (const Real spread : swap.floating_spreads)
        ORV_REQUIRE(spread == 0.0, "non zero spread ({}) not allowed", spread);
    ORV_REQUIRE(swap.nominal.has_value(), "non-constant nominals are not supported yet");
    ORV_REQUIRE(swap.swap_type == SwapType::Payer || swap.swap_type == SwapType::Receiver, "swap type not set");
    ORV_REQUIRE(!swap.fixed_start_dates.empty(), "swap has no fixed coupons");

    const Real nominal = *swap.nominal;
    const Date exercise_date = args.exercise->dates().front();
    // The floating leg at par over its own span [s, e] is worth N (P(s) - P(e)):
    // the payoff is P(T, s) times an option on the fixed flows and N at e, each
    // discounted to s. Every such ratio falls as the short rate rises while its
    // flow is paid on or after s, which is what the decomposition needs.
    const AccrualSpan floating = accrual_span(args.swap->floating_leg(), "floating");
    ORV_REQUIRE(floating.start >= exercise_date,
                "floating leg start ({}) before exercise date ({}) not supported in Jamshidian swaption engine",
                floating.start, exercise_date);
    for (const Date paid : swap.fixed_payment_dates)
        ORV_REQUIRE(paid >= floating.start,
                    "fixed payment ({}) before the floating leg's start ({}) not supported in Jamshidian swaption "
                    "engine",
                    paid, floating.start);
    std::vector<Real> amounts = swap.fixed_coupons;

    const auto model = model_->borrow();
    const auto curve = model->term_structure().current_link();
    const Date reference = curve->reference_date();
    const DayCounter day_counter = curve->require_day_counter();

    const Real maturity = day_counter.year_fraction(reference, exercise_date);
    const Real start = day_counter.year_fraction(reference, floating.start);
    std::vector<Real> pay_times;
    pay_times.reserve(swap.fixed_payment_dates.size() + 1);
    for (const Date d : swap.fixed_payment_dates) pay_times.push_back(day_counter.year_fraction(reference, d));
    amounts.resize(std::min(amounts.size(), pay_times.size()));
    pay_times.resize(amounts.size());
    ORV_REQUIRE(!amounts.empty(), "swap has no fixed coupons");
    // the floating leg repays the nominal at its end: with the last fixed flow
    // where they share a date
    if (swap.fixed_payment_dates[amounts.size() - 1] == floating.end) {
        amounts.back() += nominal;
    } else {
        amounts.push_back(nominal);
        pay_times.push_back(day_counter.year_fraction(reference, floating.end));
    }
    const std::size_t n = amounts.size();

    const HullWhite& hw = *model;
    const auto coupon_bond_gap = [&](Real x) {
        const Real start_bond = hw.discount_bond(maturity, start, x);
        Real value = 0.0;
        for (std::size_t i = 0; i < n; ++i) value += amounts[i] * hw.discount_bond(maturity, pay_times[i], x) / start_bond;
        return nominal - value;
    };
    Brent solver(MAX_EVALUATIONS);
    solver.set_lower_bound(R_MIN);
    solver.set_upper_bound(R_MAX);
    ValuationFailure failure("short rate", ORV_HERE);
    const Real critical_rate =
        solver.solve_bracketed(ValuationObjective(coupon_bond_gap, failure), ACCURACY, GUESS, R_MIN, R_MAX);

    // a payer swaption is a put on the coupon bond, a receiver a call
    const OptionType type = swap.swap_type == SwapType::Payer ? OptionType::Put : OptionType::Call;
    const Real start_bond = hw.discount_bond(maturity, start, critical_rate);
    Real value = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const Real strike = hw.discount_bond(maturity, pay_times[i], critical_rate) / start_bond;
        value += amounts[i] * hw.discount_bond_option_with_start(type, strike, maturity, start, pay_times[i]);
    }
    results_.npv = value;
}

}  // namespace orvane
