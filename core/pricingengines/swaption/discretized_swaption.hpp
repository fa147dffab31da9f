// DiscretizedSwaption: a European or Bermudan option to enter a vanilla
// fixed-versus-Ibor swap, laid on a short-rate lattice. Swap schedule dates
// within a week of an exercise date are first snapped onto it, so that an
// exercise never falls a few days inside a coupon period; an exercise onto
// which a floating period start cannot move without its fixing moving to a
// past date is left unsnapped (the swap is then priced on its own dates).
#pragma once

#include <memory>
#include <span>
#include <vector>

#include "core/instruments/swaption.hpp"
#include "core/methods/lattices/discretized_option.hpp"
#include "core/methods/lattices/discretized_swap.hpp"
#include "core/time/date.hpp"
#include "core/time/day_counter.hpp"
#include "core/types.hpp"

namespace orvane {

class Settings;

// Moves every period start (every date but the last) lying fewer than 8 days
// from an exercise date onto it, in place; returns one flag per period, set
// when the start was moved forward. The dates must stay strictly increasing.
[[nodiscard]] std::vector<bool> snap_dates(std::vector<Date>& dates, std::span<const Date> exercise_dates);

// The option on the snapped swap. The lattice option asset is final, so the
// swaption composes it: `initialize` places the swap at its last payment time
// and then the option, both on the same lattice, as the option requires.
class DiscretizedSwaption {
public:
    DiscretizedSwaption(const SwaptionArguments& arguments, Date reference_date, const DayCounter& day_counter,
                        const Settings& settings);

    [[nodiscard]] std::vector<Real> mandatory_times() const { return option_->mandatory_times(); }
    void initialize(const std::shared_ptr<Lattice>& method, Real t);
    void rollback(Real to) { option_->rollback(to); }
    [[nodiscard]] Real present_value() { return option_->present_value(); }

    [[nodiscard]] DiscretizedOption& option() noexcept { return *option_; }
    [[nodiscard]] const std::shared_ptr<DiscretizedSwap>& underlying() const noexcept { return underlying_; }
    [[nodiscard]] const FixedVsFloatingSwapArguments& snapped_arguments() const noexcept { return snapped_; }
    [[nodiscard]] Real last_payment_time() const noexcept { return last_payment_time_; }
    [[nodiscard]] const std::vector<Real>& exercise_times() const noexcept { return option_->exercise_times(); }

private:
    FixedVsFloatingSwapArguments snapped_;
    std::shared_ptr<DiscretizedSwap> underlying_;
    std::shared_ptr<DiscretizedOption> option_;
    Real last_payment_time_ = 0.0;
};

}  // namespace orvane
