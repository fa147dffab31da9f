/*
 * Turns cap/floor term volatilities into volatilities of single optionlets. For each strike it
 * prices caps or floors of growing length, takes the difference between neighbouring lengths as
 * the price of one optionlet, and inverts that price into a standard deviation and then a
 * volatility. The factories check the inputs and register the stripper's updater with the surface,
 * index, discount handle and settings. Accessors of stripped data go through the lazy calculation
 * first and then copy from the shared results, while conventions such as the calendar come
 * straight from the surface.
 */
#include "core/termstructures/volatility/optionlet/optionlet_stripper1.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/cashflows/ibor_coupon.hpp"
#include "core/error.hpp"
#include "core/instruments/cap_floor.hpp"
#include "core/instruments/make_cap_floor.hpp"
#include "core/pricingengines/black_formula.hpp"
#include "core/pricingengines/capfloor/bachelier_cap_floor_engine.hpp"
#include "core/pricingengines/capfloor/black_cap_floor_engine.hpp"
#include "core/quotes/simple_quote.hpp"
#include "core/settings.hpp"

namespace orvane {

namespace {

// Said where the caplet step of a one-day index is refused: the overnight
// stripper's caplets are one day long, and no step of a term surface is.
const char* one_day_index_note(const Period& index_tenor) {
    // The empty string lets callers append the note without testing the tenor themselves.
    return index_tenor == Period(1, TimeUnit::Days)
               ? "; an overnight index strips one-day caplets, which a surface of longer tenors does not give: strip "
                 "overnight caps' volatilities from an IBOR-style surface"
               : "";
}

// A column's caps (or floors) at one strike, for the refusal of an optionlet
// inversion: which two instruments the optionlet price is the difference of.
struct StripColumn {
    const char* instrument;  // "cap" or "floor"
    Real strike;
    // The references point at vectors owned by strip(), so the struct must not outlive the refusal
    // being built. Those vectors are reused for the next strike, hence entries past row i do not
    // belong to this column's strike.
    const std::vector<Period>& lengths;
    const std::vector<Real>& term_volatilities;  // rows 0..i
    const std::vector<Real>& prices;             // rows 0..i
};

// The inversion's refusal at row i, led by what the quotes imply: a longer
// cap cheaper than the shorter one, or a difference below the optionlet's
// intrinsic value, leaves no optionlet volatility to find.
CoreError optionlet_refusal(const CoreError& cause, const StripColumn& c, std::size_t i, Real optionlet_price,
                            Real intrinsic) {
    // Row 0 has no shorter instrument to name, and the messages below read index i - 1.
    if (i == 0)
        return ORV_ERROR("cannot imply the volatility of the optionlet of the {} {} at strike {} (term volatility {}), "
                         "priced {}: {}",
                         c.lengths[0], c.instrument, c.strike, c.term_volatilities[0], optionlet_price,
                         cause.message());
    // Tested before the intrinsic value, which is never negative: a negative price would satisfy
    // both tests, and this message is the more precise one.
    if (optionlet_price < 0.0)
        return ORV_ERROR("the {} {} at strike {} (term volatility {}, price {}) is cheaper than the {} {} (term "
                         "volatility {}, price {}): no non-negative optionlet fills the gap: {}",
                         c.lengths[i], c.instrument, c.strike, c.term_volatilities[i], c.prices[i], c.lengths[i - 1],
                         c.instrument, c.term_volatilities[i - 1], c.prices[i - 1], cause.message());
    // For example, prices of 0.0100 and 0.0104 leave 0.0004 for the optionlet, too little if its
    // intrinsic value is 0.0005.
    if (optionlet_price < intrinsic)
        return ORV_ERROR("the {} {} at strike {} (term volatility {}, price {}) exceeds the {} {} (term volatility {}, "
                         "price {}) by {}, less than the intrinsic value {} of the optionlet between them: {}",
                         c.lengths[i], c.instrument, c.strike, c.term_volatilities[i], c.prices[i], c.lengths[i - 1],
                         c.instrument, c.term_volatilities[i - 1], c.prices[i - 1], optionlet_price, intrinsic,
                         cause.message());
    // The quotes show neither contradiction here, so the message gives both instruments and leaves
    // the reason to the inversion's own text.
    return ORV_ERROR("cannot imply the volatility of the optionlet between the {} {} at strike {} (term volatility {}, "
                     "price {}) and the {} {} (term volatility {}, price {}), priced {}: {}",
                     c.lengths[i], c.instrument, c.strike, c.term_volatilities[i], c.prices[i], c.lengths[i - 1],
                     c.instrument, c.term_volatilities[i - 1], c.prices[i - 1], optionlet_price, cause.message());
}

}  // namespace

// The members build on each other: std_devs_ takes its size from record_, and observable_ and
// updater_ are made from lazy_. C++ initialises in declaration order, so record_ and lazy_ must
// stay declared ahead of them. The 0.14 entries are the starting guesses of the first shifted
// lognormal inversion.
OptionletStripper1::OptionletStripper1(Key, std::shared_ptr<CapFloorTermVolSurface> term_vol_surface,
                                       std::shared_ptr<IborIndex> index, Handle<YieldTermStructure> discount,
                                       VolatilityType volatility_type, std::optional<Period> optionlet_frequency,
                                       Real displacement, OptionletStripper1Options options, Real accuracy,
                                       std::uint32_t max_iterations)
    : options_(options),
      record_(std::move(term_vol_surface), std::move(index), std::move(discount), volatility_type, optionlet_frequency,
              displacement),
      lazy_(LazyObject::make(true)),
      observable_(lazy_->borrow()->observable()),
      updater_(LazyUpdater::make(lazy_)),
      accuracy_(accuracy),
      std_devs_(std::vector<std::vector<Real>>(record_.rows(), std::vector<Real>(record_.strike_count(), 0.14))),
      max_iterations_(max_iterations) {}

// All checks on the arguments come before the construction that moves them away. Observers are
// registered only once construction has succeeded, so a refused grid or displacement leaves
// nothing registered on the surface, index, curve or settings.
std::shared_ptr<OptionletStripper1> OptionletStripper1::make_with_options(
    std::shared_ptr<CapFloorTermVolSurface> term_vol_surface, std::shared_ptr<IborIndex> index,
    Handle<YieldTermStructure> discount, std::uint32_t max_iterations, VolatilityType volatility_type,
    std::optional<Period> optionlet_frequency, OptionletStripper1Options options, Real accuracy, Real displacement) {
    // A NaN accuracy fails the comparison and is refused too.
    ORV_REQUIRE(accuracy > 0.0 && std::isfinite(accuracy) && max_iterations > 0,
                "accuracy and maximum iterations must be positive");
    if (options.switch_strike.has_value())
        ORV_REQUIRE(std::isfinite(*options.switch_strike), "switch strike must be finite");
    // The caps are dated and fixed on the index's Settings; a surface or a
    // discount curve moving on another would mix two evaluation dates.
    const std::shared_ptr<Settings>& settings = index->settings();
    ORV_REQUIRE(share_settings(term_vol_surface->followed_settings(), settings), "surface and index must share settings");
    ORV_REQUIRE(share_settings(followed_settings(discount), settings), "discount curve and index must share settings");
    auto stripper = std::make_shared<OptionletStripper1>(Key{}, std::move(term_vol_surface), std::move(index),
                                                         std::move(discount), volatility_type, optionlet_frequency,
                                                         displacement, options, accuracy, max_iterations);
    // From here on the inputs are reached through the record, since the parameters have been moved
    // from.
    const OptionletStripper& r = stripper->record_;
    r.term_vol_surface()->observable().register_observer(stripper->updater_);
    r.index()->observable().register_observer(stripper->updater_);
    r.discount().register_observer(stripper->updater_);
    r.index()->settings()->observable().register_observer(stripper->updater_);
    return stripper;
}

// Forwards to make_with_options() with the underlying IBOR index. The frequency is mandatory here
// because the record would otherwise silently fall back to the index tenor.
std::shared_ptr<OptionletStripper1> OptionletStripper1::make_overnight(
    std::shared_ptr<CapFloorTermVolSurface> term_vol_surface,
    const std::shared_ptr<const OvernightIndex>& overnight_index, Handle<YieldTermStructure> discount,
    std::uint32_t max_iterations, VolatilityType volatility_type, std::optional<Period> optionlet_frequency,
    OptionletStripper1Options options, Real accuracy, Real displacement) {
    ORV_REQUIRE(optionlet_frequency.has_value(), "an optionlet frequency is required for an overnight index");
    // The stripper only reads the index: building caps on it changes nothing.
    return make_with_options(std::move(term_vol_surface),
                             std::const_pointer_cast<IborIndex>(overnight_index->ibor_index()), std::move(discount),
                             max_iterations, volatility_type, optionlet_frequency, options, accuracy, displacement);
}

// Hands strip() to the lazy object that updater_ was built on. Being const, it can store results
// only in cells and mutable members.
void OptionletStripper1::calculate() const {
    LazyObject::calculate(lazy_, [this] { strip(); });
}

// Works in three stages: dates and forward rates from the market caps, then prices and inversions
// strike by strike, then publication. Everything is gathered in local vectors and moved into the
// members at the very end, so an exception part way leaves the previous results and guesses as
// they were.
void OptionletStripper1::strip() const {
    const OptionletStripper& r = record_;
    const std::shared_ptr<CapFloorTermVolSurface>& surface = r.term_vol_surface();
    const std::shared_ptr<IborIndex>& index = r.index();
    const std::vector<Real> strikes = surface->strikes();
    const std::optional<DayCounter> surface_day_counter = surface->day_counter();
    // The pricing engines below are built with this day counter, so there is nothing to price with
    // if the surface lacks one.
    ORV_REQUIRE(surface_day_counter.has_value(), "cap/floor term vol surface has no day counter");
    const DayCounter& day_counter = *surface_day_counter;
    const std::shared_ptr<Settings>& settings = index->settings();
    const std::size_t rows = r.rows();
    const std::vector<Period>& lengths = r.cap_floor_lengths();
    const Period spot(0, TimeUnit::Days);

    // Optionlet dates. Every cap is priced on a prefix of the longest cap's
    // leg, as many coupons as the market cap of its length holds: each cap
    // rolled back from its own maturity would not nest from a spot on the
    // 29th to the 31st (an 18-month cap's coupons end on the 28th, the 1-year
    // cap's on the 31st), and a price difference would then not be one
    // optionlet. Where the market caps nest the prefixes are those caps.
    std::vector<std::size_t> coupon_counts(rows);
    // Holds the leg of the last row's cap. It gets filled in any case, because the record's
    // constructor creates at least one row.
    CapFloor::IborLeg longest;
    {
        // The 0.2 volatility and the 0.04 passed to each cap below do not reach the results: only
        // the coupon legs of these caps are used.
        const auto date_engine = BlackCapFloorEngine::with_flat_vol(
            index->forwarding_term_structure(), Handle<Quote>(SimpleQuote::make(0.2)), day_counter, settings, 0.0);
        for (std::size_t i = 0; i < rows; ++i) {
            const auto cap = MakeCapFloor(CapFloorType::Cap, lengths[i], index, 0.04, spot, settings)
                                 .with_pricing_engine(date_engine)
                                 .build();
            const CapFloor::IborLeg& leg = cap->floating_leg();
            if (leg.empty()) {
                // A step shorter than the index tenor makes the first caps
                // shorter than two coupons: name the rule they break.
                const Period step = r.optionlet_frequency().value_or(index->tenor());
                // If the step differs from the index tenor, that is reported as the cause; if they
                // agree, the check passes and the plain failure below is raised.
                ORV_REQUIRE(step == index->tenor(),
                            "cap for optionlet tenor {} has no floating coupon: the caplet step (optionlet "
                            "frequency {}) must be the index tenor ({}){}",
                            lengths[i], step, index->tenor(), one_day_index_note(index->tenor()));
                ORV_FAIL("cap for optionlet tenor {} has no floating coupon", lengths[i]);
            }
            // Only the count is kept for the shorter caps; their coupons are later taken from the
            // front of the longest leg.
            coupon_counts[i] = leg.size();
            if (i + 1 == rows) longest = leg;
        }
    }
    std::vector<Date> fixing_dates(rows);
    std::vector<Date> payment_dates(rows);
    std::vector<Real> accruals(rows);
    std::vector<Real> fixing_times(rows);
    std::vector<Real> atm_rates(rows);
    for (std::size_t i = 0; i < rows; ++i) {
        // each row's cap holds one coupon more than the row before: its price
        // difference is then one optionlet. The caps step by the index tenor,
        // so a caplet step of another length breaks this.
        if (i > 0 && coupon_counts[i] != coupon_counts[i - 1] + 1) {
            // Counts such as 1, 2, 3 pass, while 1, 3 ends up here because the price difference
            // would cover two optionlets. As above, a mismatched step is named first.
            const Period step = r.optionlet_frequency().value_or(index->tenor());
            ORV_REQUIRE(step == index->tenor(),
                        "cap for optionlet tenor {} does not nest in the longest cap: the caplet step (optionlet "
                        "frequency {}) must be the index tenor ({}){}",
                        lengths[i], step, index->tenor(), one_day_index_note(index->tenor()));
            ORV_FAIL("cap for optionlet tenor {} does not nest in the longest cap", lengths[i]);
        }
        // The last coupon of the row's cap is the row's optionlet.
        const IborCoupon& last = *longest[coupon_counts[i] - 1];
        // All dates, accruals and rates of the row come from this one coupon, so they describe the
        // same optionlet that the price difference isolates.
        fixing_dates[i] = last.fixing_date();
        payment_dates[i] = last.date();
        accruals[i] = last.accrual_period();
        fixing_times[i] = surface->time_from_reference(fixing_dates[i]);
        // The time's square root is a divisor further down, so a fixing on the surface's reference
        // date, with time zero, cannot be stripped.
        ORV_REQUIRE(fixing_times[i] > 0.0 && std::isfinite(fixing_times[i]), "optionlet fixing time must be positive");
        // This forward rate feeds both the inversion and the default switch strike.
        atm_rates[i] = last.index_fixing();
    }

    Real switch_strike = 0.0;
    if (options_.switch_strike.has_value()) {
        switch_strike = *options_.switch_strike;
    } else {
        // Without a given switch strike the plain average of the forward rates is used: rates of
        // 0.02 and 0.04 give 0.03, so a strike of 0.025 is stripped from floors and one of 0.035
        // from caps.
        for (const Real rate : atm_rates) switch_strike += rate;
        switch_strike /= static_cast<Real>(rows);
    }

    // An empty discount handle falls back to the index's forwarding curve.
    const Handle<YieldTermStructure> discount =
        r.discount().is_empty() ? index->forwarding_term_structure() : r.discount();
    // The annuities below must use the same curve as the engine, or the inversion would discount
    // differently from the prices it inverts.
    const std::shared_ptr<YieldTermStructure> curve = discount.current_link();

    // The engine keeps a handle to this quote, so one engine serves all strikes and lengths: the
    // loop only changes the quote's value.
    const auto quote = SimpleQuote::make(0.2);
    std::shared_ptr<PricingEngine> engine;
    // The normal engine takes no displacement; the record's constructor has already refused a
    // nonzero one for this model.
    if (r.volatility_type() == VolatilityType::Normal)
        engine = BachelierCapFloorEngine::with_flat_vol(discount, Handle<Quote>(quote), day_counter, settings);
    else
        engine = BlackCapFloorEngine::with_flat_vol(discount, Handle<Quote>(quote), day_counter, settings,
                                                    r.displacement());

    std::vector<std::vector<Real>> volatilities(rows, std::vector<Real>(strikes.size(), 0.0));
    // Works on a copy of the last run's standard deviations, which serve as guesses below and are
    // overwritten entry by entry.
    std::vector<std::vector<Real>> std_devs = *std_devs_.borrow();
    // a column's term volatilities and prices, for a refusal to name them
    std::vector<Real> term_volatilities(rows, 0.0);
    std::vector<Real> prices(rows, 0.0);

    for (std::size_t j = 0; j < strikes.size(); ++j) {
        const Real strike = strikes[j];
        // At the switch strike itself the caps are used.
        const bool floors = strike < switch_strike;
        // The choice holds for the whole column, so both prices in a difference come from the same
        // kind of instrument.
        const OptionType option_type = floors ? OptionType::Put : OptionType::Call;
        // Starting from zero makes the first row's full price its optionlet price, and resetting
        // it here keeps one strike's prices out of the next.
        Real previous_price = 0.0;
        for (std::size_t i = 0; i < rows; ++i) {
            // The whole instrument is priced at the one volatility quoted for its full length,
            // even though its coupons are shared with the shorter ones.
            term_volatilities[i] = surface->volatility_tenor(lengths[i], strike, true);
            // Must be set before npv() is called below, as the engine prices from this quote.
            quote->set_value(term_volatilities[i]);
            // Each instrument gets its own copy of the prefix, since the leg is moved into it and
            // longest is needed again for later rows and strikes.
            CapFloor::IborLeg leg(longest.begin(),
                                  longest.begin() + static_cast<std::ptrdiff_t>(coupon_counts[i]));
            const auto cap = floors ? CapFloor::make(CapFloorType::Floor, std::move(leg), {}, {strike}, settings)
                                    : CapFloor::make(CapFloorType::Cap, std::move(leg), {strike}, {}, settings);
            cap->set_pricing_engine(engine);
            const Real price = cap->npv();
            prices[i] = price;
            // Discount factor times accrual period scales a rate payoff to a present value: 0.98
            // and 0.25 give 0.245.
            const Real annuity = curve->discount_date(payment_dates[i], false) * accruals[i];
            // With prices of 0.0010 for the shorter and 0.0025 for the longer cap, the optionlet
            // is worth 0.0015.
            const Real optionlet_price = price - previous_price;
            Real std_dev = 0.0;
            try {
                if (r.volatility_type() == VolatilityType::ShiftedLognormal) {
                    // This inversion is iterative: it starts from the stored guess and is bound by
                    // the accuracy and iteration limit. It returns a standard deviation directly.
                    std_dev = black_formula_implied_std_dev(option_type, strike, atm_rates[i], optionlet_price,
                                                            annuity, r.displacement(), std_devs[i][j], accuracy_,
                                                            max_iterations_);
                } else {
                    // This inversion returns a volatility and takes no guess, so the result is
                    // scaled by the root of time to be stored in the same unit as the other
                    // branch: 0.008 over a time of 0.25 becomes 0.004.
                    std_dev = bachelier_black_formula_implied_vol(option_type, strike, atm_rates[i], fixing_times[i],
                                                                  optionlet_price, annuity) *
                              std::sqrt(fixing_times[i]);
                }
            } catch (const CoreError& e) {
                // With dont_throw set, a failed inversion stores a zero volatility and the column
                // carries on. Only CoreError is handled this way; other exceptions pass through.
                if (!options_.dont_throw) {
                    // Worked out just for the message: a floor at 0.03 on a forward of 0.025 with
                    // annuity 0.245 has intrinsic value 0.001225.
                    const Real intrinsic =
                        annuity * std::max(floors ? strike - atm_rates[i] : atm_rates[i] - strike, 0.0);
                    throw optionlet_refusal(e, {floors ? "floor" : "cap", strike, lengths, term_volatilities, prices},
                                            i, optionlet_price, intrinsic);
                }
                std_dev = 0.0;
            }
            std_devs[i][j] = std_dev;
            // Undoes the scaling by time: a standard deviation of 0.1 over a time of 0.25 is a
            // volatility of 0.2.
            volatilities[i][j] = std_dev / std::sqrt(fixing_times[i]);
            // Updated even after a failed inversion that was tolerated, so the next difference
            // still spans exactly one optionlet.
            previous_price = price;
        }
    }

    *std_devs_.borrow_mut() = std::move(std_devs);
    // Kept for switch_strike(), which cannot know the average before a strip has run.
    used_switch_strike_ = switch_strike;
    // The strikes are not written here, as the record's constructor filled them in.
    OptionletStripperResults& out = *r.results().borrow_mut();
    out.volatilities = std::move(volatilities);
    out.fixing_times = std::move(fixing_times);
    out.fixing_dates = std::move(fixing_dates);
    out.atm_rates = std::move(atm_rates);
    out.payment_dates = std::move(payment_dates);
    out.accrual_periods = std::move(accruals);
}

// A strike given in the options is returned without any calculation; otherwise the average of the
// forward rates has to be computed by strip() first.
Real OptionletStripper1::switch_strike() const {
    if (options_.switch_strike.has_value()) return *options_.switch_strike;
    calculate();
    return used_switch_strike_;
}

// The calculation must come before the borrow, because strip() takes a mutable borrow of the same
// cell. The row is returned by value, so a later recalculation does not alter what the caller
// holds.
std::vector<Real> OptionletStripper1::optionlet_strikes(std::size_t i) const {
    calculate();
    const auto r = record_.results().borrow();
    ORV_REQUIRE(i < r->strikes.size(), "optionlet index {} out of range", i);
    return r->strikes[i];
}

// Entry j belongs to entry j of optionlet_strikes(i). A zero may stand for an inversion that
// failed under dont_throw.
std::vector<Real> OptionletStripper1::optionlet_volatilities(std::size_t i) const {
    calculate();
    const auto r = record_.results().borrow();
    ORV_REQUIRE(i < r->volatilities.size(), "optionlet index {} out of range", i);
    return r->volatilities[i];
}

// The temporary borrow lasts until the return value has been copied.
std::vector<Date> OptionletStripper1::optionlet_fixing_dates() const {
    calculate();
    return record_.results().borrow()->fixing_dates;
}

// Measured from the surface's reference date; these are the same times that turn standard
// deviations into volatilities.
std::vector<Real> OptionletStripper1::optionlet_fixing_times() const {
    calculate();
    return record_.results().borrow()->fixing_times;
}

// One rate per row, shared by all strikes of that row.
std::vector<Real> OptionletStripper1::atm_optionlet_rates() const {
    calculate();
    return record_.results().borrow()->atm_rates;
}

// This and the accessors below read the surface directly and do not trigger a strip.
std::optional<DayCounter> OptionletStripper1::day_counter() const { return record_.term_vol_surface()->day_counter(); }

std::optional<Calendar> OptionletStripper1::calendar() const { return record_.term_vol_surface()->calendar(); }

std::uint32_t OptionletStripper1::settlement_days() const { return record_.term_vol_surface()->settlement_days(); }

BusinessDayConvention OptionletStripper1::business_day_convention() const {
    return record_.term_vol_surface()->business_day_convention();
}

}  // namespace orvane
