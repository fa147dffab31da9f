// SwaptionVolatilityDiscrete: the option x swap grid under every grid-backed
// swaption surface (the at-the-money matrix and the cubes, which hold one as
// their first member). From the reference date it derives the option dates,
// the option times, the swap lengths and an interpolator from option time
// back to a date. The grid depends on the reference date only, so it is
// rebuilt lazily, and only after the reference date has moved.
//
// Lazy layer: the updater registered with the surface's observable marks the
// grid stale on any notification (quote, relink, evaluation date) without
// telling anybody; the next calculate() compares the reference date. A failed
// rebuild keeps the previous grid and is tried again by the next calculate().
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "core/math/interpolations/linear_interpolation.hpp"
#include "core/patterns/cell.hpp"
#include "core/patterns/lazy_object.hpp"
#include "core/patterns/observer.hpp"
#include "core/termstructures/term_structure.hpp"
#include "core/time/business_day_convention.hpp"
#include "core/time/calendar.hpp"
#include "core/time/date.hpp"
#include "core/time/day_counter.hpp"
#include "core/time/period.hpp"
#include "core/types.hpp"

namespace orvane {

class Settings;

// The derived grid.
struct DiscreteGrid {
    std::vector<Date> option_dates;
    // Year fractions from the reference date to the option dates.
    std::vector<Real> option_times;
    std::vector<Real> swap_lengths;
    // Over (0, reference serial) and (option time, option-date serial) for
    // every row, extrapolating along the end segments.
    LinearInterpolation option_interpolator;
};

// Marks a lazy state stale (not calculated, not failed) on every
// notification and tells nobody: the grid's and the matrix's updater.
class DiscreteUpdater final : public Observer {
public:
    explicit DiscreteUpdater(LazyCell lazy) noexcept : lazy_(std::move(lazy)) {}
    void update() override { LazyObject::mark_stale(lazy_); }

private:
    LazyCell lazy_;
};
using MatrixUpdater = DiscreteUpdater;

class SwaptionVolatilityDiscrete {
public:
    // The option axis as given: tenors, or explicit dates.
    using OptionSpec = std::variant<std::vector<Period>, std::vector<Date>>;

    struct State {
        DiscreteGrid grid;
        // The reference date the grid was built for.
        Date reference_date;
    };

    // Not empty, positive first tenor, strictly increasing under the period
    // ordering (equal or undecidable neighbours fail).
    static void check_option_tenors(std::span<const Period> tenors);
    static void check_swap_tenors(std::span<const Period> tenors);

    // Fixed reference date, option tenors.
    [[nodiscard]] static SwaptionVolatilityDiscrete make(std::vector<Period> option_tenors,
                                                         std::vector<Period> swap_tenors, Date reference_date,
                                                         std::optional<Calendar> calendar,
                                                         BusinessDayConvention business_day_convention,
                                                         std::optional<DayCounter> day_counter);
    // Reference date moving with the evaluation date of `settings`.
    [[nodiscard]] static SwaptionVolatilityDiscrete moving(std::vector<Period> option_tenors,
                                                           std::vector<Period> swap_tenors,
                                                           std::uint32_t settlement_days, Calendar calendar,
                                                           BusinessDayConvention business_day_convention,
                                                           std::optional<DayCounter> day_counter,
                                                           std::shared_ptr<Settings> settings);
    // Fixed reference date, explicit option dates strictly after it.
    [[nodiscard]] static SwaptionVolatilityDiscrete with_option_dates(std::vector<Date> option_dates,
                                                                      std::vector<Period> swap_tenors,
                                                                      Date reference_date,
                                                                      std::optional<Calendar> calendar,
                                                                      BusinessDayConvention business_day_convention,
                                                                      std::optional<DayCounter> day_counter);
    // The common body: builds the grid for the current reference date (its
    // errors end the construction) and wires the updater.
    [[nodiscard]] static SwaptionVolatilityDiscrete assemble(TermStructureBase base,
                                                             BusinessDayConvention business_day_convention,
                                                             OptionSpec option_spec, std::vector<Period> swap_tenors);
    [[nodiscard]] static DiscreteGrid build_grid(const TermStructureBase& base,
                                                 BusinessDayConvention business_day_convention,
                                                 const OptionSpec& option_spec, std::span<const Period> swap_tenors,
                                                 Date reference_date);

    SwaptionVolatilityDiscrete(SwaptionVolatilityDiscrete&&) noexcept = default;
    SwaptionVolatilityDiscrete& operator=(SwaptionVolatilityDiscrete&&) noexcept = default;

    // Brings the grid up to date; rebuilds only when the reference date moved.
    void calculate() const;
    // The option date of an option time: the interpolated serial, truncated.
    // Fails (CoreError) when that serial would leave 1901-2199.
    [[nodiscard]] Date option_date_from_time(Real option_time) const;

    // The grid as last built; call calculate() first for a current one.
    [[nodiscard]] Ref<State> state() const { return state_->borrow(); }

    [[nodiscard]] const TermStructureBase& base() const noexcept { return base_; }
    [[nodiscard]] const Observable& observable() const noexcept { return *base_.observable(); }
    [[nodiscard]] BusinessDayConvention business_day_convention() const noexcept { return convention_; }
    [[nodiscard]] const OptionSpec& option_spec() const noexcept { return option_spec_; }
    [[nodiscard]] const std::vector<Period>& swap_tenors() const noexcept { return swap_tenors_; }
    [[nodiscard]] const LazyCell& lazy() const noexcept { return lazy_; }

private:
    SwaptionVolatilityDiscrete(OptionSpec option_spec, std::vector<Period> swap_tenors, TermStructureBase base,
                               LazyCell lazy, std::shared_ptr<Cell<DiscreteUpdater>> updater,
                               std::shared_ptr<Cell<State>> state, BusinessDayConvention convention);

    OptionSpec option_spec_;
    std::vector<Period> swap_tenors_;
    TermStructureBase base_;
    LazyCell lazy_;
    std::shared_ptr<Cell<DiscreteUpdater>> updater_;
    std::shared_ptr<Cell<State>> state_;
    BusinessDayConvention convention_;
};

}  // namespace orvane
