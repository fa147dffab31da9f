/*
 * Turns an option axis and a swap axis into numbers a volatility surface can interpolate on, and
 * keeps them in step with the reference date. The three factories check their axes and meet in
 * assemble(), which builds the first grid at once and connects the updater. Later, a notification
 * marks the shared lazy cell stale, and calculate() calls build_grid() again if the reference date
 * has changed. Grid and reference date sit together in one shared state cell, and
 * option_date_from_time() refreshes it before reading.
 */
#include "core/termstructures/volatility/swaption/swaption_volatility_discrete.hpp"

#include <utility>

#include "core/error.hpp"
#include "core/termstructures/volatility/volatility_term_structure.hpp"

namespace orvane {

namespace swaption_discrete_detail {

// The three axis checks, with the axis's own messages.
void check_tenor_axis(std::span<const Period> tenors, const char* empty_message, const char* negative_message,
                      const char* order_message) {
    // Must come first, since the next check reads tenors[0]. The other two messages are used as
    // format strings: negative_message takes one argument, order_message four (position, tenor,
    // position, tenor).
    ORV_REQUIRE(!tenors.empty(), "{}", empty_message);
    // Zero length fails as well. Testing the first entry is enough, because the loop makes each
    // later tenor longer than the one before.
    ORV_REQUIRE(tenors[0].length() > 0, negative_message, tenors[0]);
    for (std::size_t i = 1; i < tenors.size(); ++i) {
        // less() gives no value when two tenors cannot be ordered, and value_or(false) turns that
        // into a failure. For 6 months, 1 year, 1 year the loop stops at i = 2 and reports
        // positions 2 and 3.
        const std::optional<bool> increasing = less(tenors[i - 1], tenors[i]);
        ORV_REQUIRE(increasing.value_or(false), order_message, i, tenors[i - 1], i + 1, tenors[i]);
    }
}

}  // namespace swaption_discrete_detail

void SwaptionVolatilityDiscrete::check_option_tenors(std::span<const Period> tenors) {
    swaption_discrete_detail::check_tenor_axis(tenors, "at least one option tenor is required",
                                      "first option tenor is negative ({})",
                                      "non increasing option tenor: {} is {}, {} is {}");
}

void SwaptionVolatilityDiscrete::check_swap_tenors(std::span<const Period> tenors) {
    swaption_discrete_detail::check_tenor_axis(tenors, "at least one swap tenor is required",
                                      "first swap tenor is negative ({})",
                                      "non increasing swap tenor: {} is {}, {} is {}");
}

SwaptionVolatilityDiscrete SwaptionVolatilityDiscrete::make(std::vector<Period> option_tenors,
                                                            std::vector<Period> swap_tenors, Date reference_date,
                                                            std::optional<Calendar> calendar,
                                                            BusinessDayConvention business_day_convention,
                                                            std::optional<DayCounter> day_counter) {
    // The checks run before the vectors are moved into assemble(). When both axes are bad, the
    // option axis is the one reported.
    check_option_tenors(option_tenors);
    check_swap_tenors(swap_tenors);
    // The reference date is fixed, so calculate() finds it unchanged and keeps the first grid.
    return assemble(TermStructureBase::with_reference_date(reference_date, std::move(calendar), std::move(day_counter)),
                    business_day_convention, OptionSpec(std::move(option_tenors)), std::move(swap_tenors));
}

SwaptionVolatilityDiscrete SwaptionVolatilityDiscrete::moving(std::vector<Period> option_tenors,
                                                              std::vector<Period> swap_tenors,
                                                              std::uint32_t settlement_days, Calendar calendar,
                                                              BusinessDayConvention business_day_convention,
                                                              std::optional<DayCounter> day_counter,
                                                              std::shared_ptr<Settings> settings) {
    // Unlike in the other two factories the calendar is not optional here: the option tenors are
    // advanced on it at every rebuild.
    check_option_tenors(option_tenors);
    check_swap_tenors(swap_tenors);
    return assemble(
        TermStructureBase::moving(settlement_days, std::move(calendar), std::move(day_counter), std::move(settings)),
        business_day_convention, OptionSpec(std::move(option_tenors)), std::move(swap_tenors));
}

SwaptionVolatilityDiscrete SwaptionVolatilityDiscrete::with_option_dates(
    std::vector<Date> option_dates, std::vector<Period> swap_tenors, Date reference_date,
    std::optional<Calendar> calendar, BusinessDayConvention business_day_convention,
    std::optional<DayCounter> day_counter) {
    ORV_REQUIRE(!option_dates.empty(), "at least one option date is required");
    // Strictly after, because the interpolator already has a node at time 0 for the reference
    // date; an option on that same day would put a second node there.
    ORV_REQUIRE(option_dates[0] > reference_date, "first option date ({}) must be greater than reference date ({})",
                option_dates[0], reference_date);
    // Dates always compare, so a plain > is enough where tenors need less().
    for (std::size_t i = 1; i < option_dates.size(); ++i) {
        ORV_REQUIRE(option_dates[i] > option_dates[i - 1], "non increasing option dates: {} is {}, {} is {}", i,
                    option_dates[i - 1], i + 1, option_dates[i]);
    }
    check_swap_tenors(swap_tenors);
    return assemble(TermStructureBase::with_reference_date(reference_date, std::move(calendar), std::move(day_counter)),
                    business_day_convention, OptionSpec(std::move(option_dates)), std::move(swap_tenors));
}

SwaptionVolatilityDiscrete SwaptionVolatilityDiscrete::assemble(TermStructureBase base,
                                                                BusinessDayConvention business_day_convention,
                                                                OptionSpec option_spec,
                                                                std::vector<Period> swap_tenors) {
    // Read once, so the date stored in the state is the one the grid was built for.
    const Date reference = base.reference_date();
    // Built before anything is registered: if this throws, no observer has been attached.
    DiscreteGrid grid = build_grid(base, business_day_convention, option_spec, swap_tenors, reference);
    LazyCell lazy = LazyObject::make(false);
    // The updater gets the same lazy cell that the object keeps, so its stale mark is what
    // calculate() sees. It has to be made before lazy is moved from below.
    auto updater = make_shared_cell<DiscreteUpdater>(lazy);
    base.observable()->register_observer(updater);
    // Kept behind a pointer, which lets the const calculate() replace the grid.
    auto state = make_shared_cell<State>(State{std::move(grid), reference});
    return SwaptionVolatilityDiscrete(std::move(option_spec), std::move(swap_tenors), std::move(base),
                                      std::move(lazy), std::move(updater), std::move(state),
                                      business_day_convention);
}

// Takes finished parts and checks nothing; assemble() is where they are made consistent with each
// other.
SwaptionVolatilityDiscrete::SwaptionVolatilityDiscrete(OptionSpec option_spec, std::vector<Period> swap_tenors,
                                                       TermStructureBase base, LazyCell lazy,
                                                       std::shared_ptr<Cell<DiscreteUpdater>> updater,
                                                       std::shared_ptr<Cell<State>> state,
                                                       BusinessDayConvention convention)
    : option_spec_(std::move(option_spec)),
      swap_tenors_(std::move(swap_tenors)),
      base_(std::move(base)),
      lazy_(std::move(lazy)),
      updater_(std::move(updater)),
      state_(std::move(state)),
      convention_(convention) {}

// Works from its arguments alone and returns a new grid, so both the first build and a rebuild can
// use it, and a failure leaves the existing state untouched.
DiscreteGrid SwaptionVolatilityDiscrete::build_grid(const TermStructureBase& base,
                                                    BusinessDayConvention business_day_convention,
                                                    const OptionSpec& option_spec,
                                                    std::span<const Period> swap_tenors, Date reference_date) {
    ORV_REQUIRE(base.day_counter().has_value(), "no day counter for swaption vol discrete");
    const DayCounter& day_counter = *base.day_counter();

    std::vector<Date> option_dates;
    if (const auto* dates = std::get_if<std::vector<Date>>(&option_spec)) {
        // Copied, not moved: the specification is needed again for the next rebuild. Explicit
        // dates need no calendar, so this branch does not ask for one.
        option_dates = *dates;
    } else {
        const auto& tenors = std::get<std::vector<Period>>(option_spec);
        ORV_REQUIRE(base.calendar().has_value(), "no calendar for swaption vol discrete");
        const Calendar& calendar = *base.calendar();
        option_dates.reserve(tenors.size());
        for (const Period& tenor : tenors)
            option_dates.push_back(
                volatility_detail::advance_option_date(calendar, reference_date, tenor, business_day_convention));
    }

    std::vector<Real> option_times;
    option_times.reserve(option_dates.size());
    // Under an actual/365 day counter, an option date 73 days after the reference date gets time
    // 0.2.
    for (const Date d : option_dates) option_times.push_back(day_counter.year_fraction(reference_date, d));

    std::vector<Real> swap_lengths;
    swap_lengths.reserve(swap_tenors.size());
    for (const Period& tenor : swap_tenors) {
        // build_grid() is public and can be called without check_swap_tenors(), so it tests each
        // tenor itself.
        ORV_REQUIRE(tenor.length() > 0, "non-positive swap tenor ({}) given", tenor);
        // Lengths are in years: 18 months gives 1.5 and 2 years gives 2.0.
        switch (tenor.unit()) {
            case TimeUnit::Months:
                swap_lengths.push_back(static_cast<Real>(tenor.length()) / 12.0);
                break;
            case TimeUnit::Years:
                swap_lengths.push_back(static_cast<Real>(tenor.length()));
                break;
            // A tenor in days or weeks can pass the axis checks and still end here, which fails
            // the construction.
            default:
                ORV_FAIL("invalid time unit ({}) for swap length", tenor.unit());
        }
    }

    std::vector<Real> x;
    std::vector<Real> y;
    x.reserve(option_times.size() + 1);
    y.reserve(option_times.size() + 1);
    // Anchors time 0 at the reference date. It also gives a single-option axis the second node
    // that a line needs.
    x.push_back(0.0);
    y.push_back(static_cast<Real>(reference_date.serial_number()));
    for (std::size_t i = 0; i < option_times.size(); ++i) {
        x.push_back(option_times[i]);
        y.push_back(static_cast<Real>(option_dates[i].serial_number()));
    }
    // Maps time back to a date serial. With reference serial 45000 and an option 73 days later at
    // time 0.2, time 0.1 gives 45036.5, which option_date_from_time() cuts to 45036.
    LinearInterpolation interpolator(std::move(x), std::move(y));
    interpolator.set_allow_extrapolation(true);
    return DiscreteGrid{std::move(option_dates), std::move(option_times), std::move(swap_lengths),
                        std::move(interpolator)};
}

void SwaptionVolatilityDiscrete::calculate() const {
    LazyObject::calculate(lazy_, [this] {
        const Date reference = base_.reference_date();
        // A stale mark may come from a quote change that leaves the date alone; the grid is then
        // still right and is kept. The borrow ends with this condition, before the mutable one
        // below.
        if (reference == state_->borrow()->reference_date) return;
        // Built before the state is borrowed for writing, so an exception leaves the old grid and
        // its old date in place, and the dates still differ at the next attempt.
        DiscreteGrid grid = build_grid(base_, convention_, option_spec_, swap_tenors_, reference);
        auto state = state_->borrow_mut();
        state->grid = std::move(grid);
        state->reference_date = reference;
    });
}

Date SwaptionVolatilityDiscrete::option_date_from_time(Real option_time) const {
    // The interpolator holds absolute date serials, so after a move of the reference date an old
    // grid would answer with old dates.
    calculate();
    const Real serial = state_->borrow()->grid.option_interpolator.value(option_time);
    // Truncation toward zero must land in 1901-01-01 .. 2199-12-31.
    ORV_REQUIRE(serial >= static_cast<Real>(Date::MIN_SERIAL) && serial < static_cast<Real>(Date::MAX_SERIAL) + 1.0,
                "option time ({}) gives a date outside the supported range [1901-01-01, 2199-12-31]", option_time);
    // The range check has to precede this cast, because converting a NaN or an unrepresentable
    // value to an integer is undefined. The extra 1.0 in the upper bound admits fractions of the
    // last day, which truncate to MAX_SERIAL.
    return Date::from_serial(static_cast<Date::serial_type>(serial));
}

}  // namespace orvane
