// A Hull-White model (a = 0.1, sigma = 0.01) on the flat 5% market and
// swaps on annual fixed and semiannual floating schedules, for the tree and
// Jamshidian swaption tests.
#pragma once

#include <memory>
#include <vector>

#include "core/instruments/exercise.hpp"
#include "core/instruments/swaption.hpp"
#include "core/instruments/vanilla_swap.hpp"
#include "core/models/shortrate/hull_white.hpp"
#include "core/time/calendars/target.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "core/time/daycounters/thirty360.hpp"
#include "core/time/schedule.hpp"
#include "tests/cpp/indexes/swap_index_market.hpp"

namespace orvane::hull_white_swaption_test {

// Members initialise in declaration order, so m must stay above model, whose initialiser reads
// m.curve. The tests take the pricing date, index and settings from the same m, which keeps the
// swaps and the model on one curve.
struct HwMarket {
    swap_index_test::SwapMarket m{Date(10, Month::January, 2024), 0.05};
    std::shared_ptr<Cell<HullWhite>> model = HullWhite::make(m.curve, 0.1, 0.01);

    // Counts from the market date, 10 January 2024, so years(1) is 10 January 2025.
    [[nodiscard]] Date years(int n) const { return m.today + Period(n, TimeUnit::Years); }

    // A swap from `start` over `length` years, unadjusted annual fixed and
    // semiannual floating dates.
    [[nodiscard]] std::shared_ptr<VanillaSwap> swap(SwapType type, Date start, int length, Real rate,
                                                    Real spread = 0.0, Real nominal = 100.0) const {
        // Both legs get the same span here. Tests that need legs of different lengths call
        // swap_on_legs() directly.
        const Date end = start + Period(length, TimeUnit::Years);
        return swap_on_legs(type, {start, end}, {start, end}, rate, spread, nominal);
    }

    // An aggregate, so callers can write {start, end} in place of a named Span.
    struct Span {
        Date start;
        Date end;
    };

    // A swap whose fixed and floating legs run over their own spans, same
    // conventions as swap().
    [[nodiscard]] std::shared_ptr<VanillaSwap> swap_on_legs(SwapType type, Span fixed_span, Span floating_span,
                                                            Real rate, Real spread = 0.0, Real nominal = 100.0,
                                                            Period floating_tenor = Period(6, TimeUnit::Months)) const {
        // With both conventions unadjusted, period dates stay on the start's day of the month even
        // at a weekend. Tests rely on this when they compare a schedule date with start plus whole
        // years.
        const Schedule fixed(fixed_span.start, fixed_span.end, Period(1, TimeUnit::Years), Target::make(),
                             BusinessDayConvention::Unadjusted, BusinessDayConvention::Unadjusted,
                             DateGeneration::Forward, false);
        const Schedule floating(floating_span.start, floating_span.end, floating_tenor, Target::make(),
                                BusinessDayConvention::Unadjusted, BusinessDayConvention::Unadjusted,
                                DateGeneration::Forward, false);
        // On the 30/360 bond basis a full unadjusted year accrues exactly 1.0, so a fixed coupon
        // is nominal times rate, 5.0 for 100 at 5%. The floating leg accrues actual days over 365.
        return VanillaSwap::make(type, fixed, Thirty360::with_convention(Thirty360::Convention::BondBasis),
                                 floating, m.euribor, Actual365Fixed::make(), nominal, rate, spread, std::nullopt,
                                 m.settings);
    }

    // The swap and the swaption share m.settings, so both see the same evaluation settings.
    [[nodiscard]] std::shared_ptr<Swaption> swaption(std::shared_ptr<VanillaSwap> swap,
                                                     std::shared_ptr<const Exercise> exercise,
                                                     SettlementType type = SettlementType::Physical,
                                                     SettlementMethod method = SettlementMethod::PhysicalOTC) const {
        return Swaption::make(std::move(swap), std::move(exercise), type, method, m.settings);
    }
};

inline std::shared_ptr<const Exercise> european(Date d) { return std::make_shared<EuropeanExercise>(d); }
// Null dates are not refused here: the discretized swaption tests pass one through and expect the
// error from the later constructor.
inline std::shared_ptr<const Exercise> bermudan(std::vector<Date> dates) {
    return std::make_shared<BermudanExercise>(std::move(dates), false);
}

}  // namespace orvane::hull_white_swaption_test
