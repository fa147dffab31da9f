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
    // The decomposition holds an option on every fixed flow from the swap start
    // on; coupons accruing before the exercise are not part of what it buys.
    const Date swap_start = swap.fixed_start_dates.front();
    ORV_REQUIRE(swap_start >= exercise_date,
                "swap start ({}) before exercise date ({}) not supported in Jamshidian swaption engine", swap_start,
                exercise_date);
    // The decomposition values the floating leg at par over the fixed leg's
    // accrual span; a floating leg starting or ending elsewhere is another swap.
    const AccrualSpan fixed = accrual_span(args.swap->fixed_leg(), "fixed");
    const AccrualSpan floating = accrual_span(args.swap->floating_leg(), "floating");
    ORV_REQUIRE(floating.start == fixed.start && floating.end == fixed.end,
                "floating leg ({} to {}) does not start and end with the fixed leg ({} to {}): the Jamshidian "
                "decomposition prices only legs that start and end together",
                floating.start, floating.end, fixed.start, fixed.end);
    std::vector<Real> amounts = swap.fixed_coupons;

    const auto model = model_->borrow();
    const auto curve = model->term_structure().current_link();
    const Date reference = curve->reference_date();
    const DayCounter day_counter = curve->require_day_counter();
    ORV_REQUIRE(!amounts.empty(), "swap has no fixed coupons");
    // the last fixed flow repays the nominal
    amounts.back() += nominal;

    const Real maturity = day_counter.year_fraction(reference, exercise_date);
    const Real start = day_counter.year_fraction(reference, swap.fixed_start_dates.front());
    std::vector<Real> pay_times;
    pay_times.reserve(swap.fixed_payment_dates.size());
    for (const Date d : swap.fixed_payment_dates) pay_times.push_back(day_counter.year_fraction(reference, d));
    const std::size_t n = std::min(amounts.size(), pay_times.size());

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
