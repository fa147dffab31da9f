/*
 * Builds at-the-money swaption volatility surfaces from plain numbers or live quotes and keeps
 * their interpolations in step with both. The named constructors differ in how the reference date
 * is set, how expiries are given and whether volatilities arrive as numbers or quote handles; they
 * all end in assemble(), which checks the shapes, registers with the quotes and builds the first
 * interpolations. Once a notification has marked the lazy cell stale, the next query goes through
 * recalculate_interpolations() to build_interps(), which reads the grid first and the quote values
 * second. The date and time limits are taken from the same grid.
 */
#include "core/termstructures/volatility/swaption/swaption_volatility_matrix.hpp"

#include <utility>

#include "core/error.hpp"
#include "core/math/interpolations/bilinear_interpolation.hpp"
#include "core/math/interpolations/flat_extrapolation_2d.hpp"
#include "core/quotes/simple_quote.hpp"

namespace orvane {

namespace swaption_matrix_detail {

// Each number in a private quote nobody else can reach.
SwaptionVolatilityMatrix::QuoteRows quote_rows(const Matrix& volatilities) {
    // The outer vector is sized up front, so a matrix with rows but no columns still gives one
    // empty row per option, and assemble() judges it by the column check.
    SwaptionVolatilityMatrix::QuoteRows rows(volatilities.rows());
    for (std::size_t i = 0; i < volatilities.rows(); ++i) {
        rows[i].reserve(volatilities.columns());
        for (std::size_t j = 0; j < volatilities.columns(); ++j) rows[i].push_back(make_quote_handle(volatilities(i, j)));
    }
    return rows;
}

// A matrix without elements stands for "no shifts".
SwaptionVolatilityMatrix::ShiftRows shift_rows(const Matrix& shifts) {
    // Testing both dimensions turns a 3 by 0 matrix into an empty list too. Passed on as three
    // empty rows, it would fail the column check in assemble() instead of meaning no shifts.
    if (shifts.rows() == 0 || shifts.columns() == 0) return {};
    return shifts.to_rows();
}

// The edge cells continue linearly; with `flat` the point is first clamped
// into the grid.
std::unique_ptr<Interpolation2D> wrap(BilinearInterpolation interpolation, bool flat) {
    // Both variants accept points outside the grid here, because range limits are enforced
    // earlier, by the checks that run before volatility_impl(). Example: with 0.20 at length 5 and
    // 0.22 at length 10 on one option row, length 12.5 gives 0.20 + 0.02 * 7.5 / 5 = 0.23 when the
    // edge cell continues, and 0.22 when the point is clamped to 10 first.
    interpolation.set_extrapolation(true);
    if (flat) return std::make_unique<FlatExtrapolator2D<BilinearInterpolation>>(std::move(interpolation));
    return std::make_unique<BilinearInterpolation>(std::move(interpolation));
}

}  // namespace swaption_matrix_detail

// Delegates with flat_extrapolation = false, the only difference from make_flat().
std::shared_ptr<SwaptionVolatilityMatrix> SwaptionVolatilityMatrix::make(
    Date reference_date, Calendar calendar, BusinessDayConvention business_day_convention,
    std::vector<Period> option_tenors, std::vector<Period> swap_tenors, const Matrix& volatilities,
    DayCounter day_counter, VolatilityType volatility_type, const Matrix& shifts) {
    return make_with(reference_date, std::move(calendar), business_day_convention, std::move(option_tenors),
                     std::move(swap_tenors), volatilities, std::move(day_counter), volatility_type, shifts, false);
}

std::shared_ptr<SwaptionVolatilityMatrix> SwaptionVolatilityMatrix::make_flat(
    Date reference_date, Calendar calendar, BusinessDayConvention business_day_convention,
    std::vector<Period> option_tenors, std::vector<Period> swap_tenors, const Matrix& volatilities,
    DayCounter day_counter, VolatilityType volatility_type, const Matrix& shifts) {
    return make_with(reference_date, std::move(calendar), business_day_convention, std::move(option_tenors),
                     std::move(swap_tenors), volatilities, std::move(day_counter), volatility_type, shifts, true);
}

// Numbers are copied into quotes and the reference date is fixed, so such a surface changes only
// if one of its own quotes is given a new value.
std::shared_ptr<SwaptionVolatilityMatrix> SwaptionVolatilityMatrix::make_with(
    Date reference_date, Calendar calendar, BusinessDayConvention business_day_convention,
    std::vector<Period> option_tenors, std::vector<Period> swap_tenors, const Matrix& volatilities,
    DayCounter day_counter, VolatilityType volatility_type, const Matrix& shifts, bool flat_extrapolation) {
    // The tenors are moved away here, so the shape of the volatilities has to be compared later,
    // in assemble(), with what the grid object holds.
    auto discrete = SwaptionVolatilityDiscrete::make(std::move(option_tenors), std::move(swap_tenors), reference_date,
                                                     std::move(calendar), business_day_convention,
                                                     std::move(day_counter));
    return assemble(std::move(discrete), swaption_matrix_detail::quote_rows(volatilities), volatility_type,
                    swaption_matrix_detail::shift_rows(shifts), flat_extrapolation);
}

// The handles are passed on unread, so values set on the quotes after construction still reach the
// surface; make() by contrast takes its numbers once.
std::shared_ptr<SwaptionVolatilityMatrix> SwaptionVolatilityMatrix::moving(
    Calendar calendar, BusinessDayConvention business_day_convention, std::vector<Period> option_tenors,
    std::vector<Period> swap_tenors, QuoteRows volatilities, DayCounter day_counter, VolatilityType volatility_type,
    ShiftRows shifts, std::shared_ptr<Settings> settings) {
    return moving_with(std::move(calendar), business_day_convention, std::move(option_tenors),
                       std::move(swap_tenors), std::move(volatilities), std::move(day_counter), volatility_type,
                       std::move(shifts), std::move(settings), false);
}

std::shared_ptr<SwaptionVolatilityMatrix> SwaptionVolatilityMatrix::moving_flat(
    Calendar calendar, BusinessDayConvention business_day_convention, std::vector<Period> option_tenors,
    std::vector<Period> swap_tenors, QuoteRows volatilities, DayCounter day_counter, VolatilityType volatility_type,
    ShiftRows shifts, std::shared_ptr<Settings> settings) {
    return moving_with(std::move(calendar), business_day_convention, std::move(option_tenors),
                       std::move(swap_tenors), std::move(volatilities), std::move(day_counter), volatility_type,
                       std::move(shifts), std::move(settings), true);
}

std::shared_ptr<SwaptionVolatilityMatrix> SwaptionVolatilityMatrix::moving_with(
    Calendar calendar, BusinessDayConvention business_day_convention, std::vector<Period> option_tenors,
    std::vector<Period> swap_tenors, QuoteRows volatilities, DayCounter day_counter, VolatilityType volatility_type,
    ShiftRows shifts, std::shared_ptr<Settings> settings, bool flat_extrapolation) {
    // The literal 0 is the number of settlement days: no lag is added to the date taken from
    // `settings`.
    auto discrete = SwaptionVolatilityDiscrete::moving(std::move(option_tenors), std::move(swap_tenors), 0,
                                                       std::move(calendar), business_day_convention,
                                                       std::move(day_counter), std::move(settings));
    return assemble(std::move(discrete), std::move(volatilities), volatility_type, std::move(shifts),
                    flat_extrapolation);
}

// Pairs the fixed date of make_with() with the live handles of moving_with(). Shifts are already
// rows here, so an empty outer vector is what means no shifts; rows without columns are not folded
// into that case as shift_rows() does.
std::shared_ptr<SwaptionVolatilityMatrix> SwaptionVolatilityMatrix::fixed_quotes(
    Date reference_date, Calendar calendar, BusinessDayConvention business_day_convention,
    std::vector<Period> option_tenors, std::vector<Period> swap_tenors, QuoteRows volatilities,
    DayCounter day_counter, VolatilityType volatility_type, ShiftRows shifts, bool flat_extrapolation) {
    auto discrete = SwaptionVolatilityDiscrete::make(std::move(option_tenors), std::move(swap_tenors), reference_date,
                                                     std::move(calendar), business_day_convention,
                                                     std::move(day_counter));
    return assemble(std::move(discrete), std::move(volatilities), volatility_type, std::move(shifts),
                    flat_extrapolation);
}

// The reverse pairing of fixed_quotes(): the date moves while the volatilities are numbers. The
// option times can then change from day to day although the node values stay put.
std::shared_ptr<SwaptionVolatilityMatrix> SwaptionVolatilityMatrix::moving_matrix(
    Calendar calendar, BusinessDayConvention business_day_convention, std::vector<Period> option_tenors,
    std::vector<Period> swap_tenors, const Matrix& volatilities, DayCounter day_counter,
    VolatilityType volatility_type, const Matrix& shifts, std::shared_ptr<Settings> settings,
    bool flat_extrapolation) {
    auto discrete = SwaptionVolatilityDiscrete::moving(std::move(option_tenors), std::move(swap_tenors), 0,
                                                       std::move(calendar), business_day_convention,
                                                       std::move(day_counter), std::move(settings));
    return assemble(std::move(discrete), swaption_matrix_detail::quote_rows(volatilities), volatility_type,
                    swaption_matrix_detail::shift_rows(shifts), flat_extrapolation);
}

std::shared_ptr<SwaptionVolatilityMatrix> SwaptionVolatilityMatrix::with_option_dates(
    Date reference_date, Calendar calendar, BusinessDayConvention business_day_convention,
    std::vector<Date> option_dates, std::vector<Period> swap_tenors, const Matrix& volatilities,
    DayCounter day_counter, VolatilityType volatility_type, const Matrix& shifts, bool flat_extrapolation) {
    // The expiries are given as dates, not derived from tenors; from here on the surface is
    // assembled exactly like the others.
    auto discrete = SwaptionVolatilityDiscrete::with_option_dates(std::move(option_dates), std::move(swap_tenors),
                                                                  reference_date, std::move(calendar),
                                                                  business_day_convention, std::move(day_counter));
    return assemble(std::move(discrete), swaption_matrix_detail::quote_rows(volatilities), volatility_type,
                    swaption_matrix_detail::shift_rows(shifts), flat_extrapolation);
}

std::shared_ptr<SwaptionVolatilityMatrix> SwaptionVolatilityMatrix::assemble(SwaptionVolatilityDiscrete discrete,
                                                                             QuoteRows volatilities,
                                                                             VolatilityType volatility_type,
                                                                             ShiftRows shifts,
                                                                             bool flat_extrapolation) {
    // The option dates exist only once the grid is calculated, so this has to come before the
    // counts below are read. An error from the grid leaves through here and no surface is made.
    discrete.calculate();
    {
        // Counts dates rather than option tenors because a grid from with_option_dates() is given
        // no tenors.
        const std::size_t option_count = discrete.state()->grid.option_dates.size();
        const std::size_t swap_count = discrete.swap_tenors().size();
        ORV_REQUIRE(volatilities.size() == option_count,
                    "mismatch between number of option dates ({}) and number of rows ({}) in the vol matrix",
                    option_count, volatilities.size());
        // Each row is checked on its own, since nested vectors can be ragged. With 3 option dates
        // and 2 swap tenors, three rows of 2 pass, while rows of 2, 2 and 1 fail on the last one.
        for (const auto& row : volatilities) {
            ORV_REQUIRE(row.size() == swap_count,
                        "mismatch between number of swap tenors ({}) and number of columns ({}) in the vol matrix",
                        swap_count, row.size());
        }
        // An empty list skips the shape check; build_interps() replaces it with zeros.
        if (!shifts.empty()) {
            ORV_REQUIRE(shifts.size() == option_count,
                        "mismatch between number of option dates ({}) and number of rows ({}) in the shift matrix",
                        option_count, shifts.size());
            for (const auto& row : shifts) {
                ORV_REQUIRE(
                    row.size() == swap_count,
                    "mismatch between number of swap tenors ({}) and number of columns ({}) in the shift matrix",
                    swap_count, row.size());
            }
        }
    }
    // The quotes notify the updater of the term structure base, and the constructor attaches the
    // matrix's own updater to that base's observable. A quote change thus travels through the base
    // to the lazy cell. Without this loop the interpolations would keep the values read at
    // construction.
    for (const auto& row : volatilities)
        for (const auto& quote : row) quote.register_observer(discrete.base().updater());
    // Built before the moves below because it still reads all three arguments. A failure here also
    // means that no half-made surface is handed out.
    MatrixInterp interpolations = build_interps(discrete, volatilities, shifts, flat_extrapolation);
    // Key is a private type, so although the constructor is public for make_shared, outside code
    // cannot name the argument it needs and has to use the named constructors.
    auto surface = std::make_shared<SwaptionVolatilityMatrix>(Key{}, std::move(discrete), std::move(volatilities),
                                                              std::move(shifts), volatility_type, flat_extrapolation,
                                                              std::move(interpolations));
    return surface;
}

// Expects arguments that assemble() has already checked; nothing is verified here. The updater is
// given lazy_, so lazy_ must stay declared before updater_ in the class, as members are
// initialised in declaration order.
SwaptionVolatilityMatrix::SwaptionVolatilityMatrix(Key, SwaptionVolatilityDiscrete discrete, QuoteRows volatilities,
                                                   ShiftRows shifts, VolatilityType volatility_type,
                                                   bool flat_extrapolation, MatrixInterp interpolations)
    : discrete_(std::move(discrete)),
      volatilities_(std::move(volatilities)),
      shifts_(std::move(shifts)),
      lazy_(LazyObject::make(false)),
      updater_(make_shared_cell<MatrixUpdater>(lazy_)),
      interpolations_(std::move(interpolations)),
      volatility_type_(volatility_type),
      flat_extrapolation_(flat_extrapolation) {
    // Starts not calculated: the first query rebuilds from the quote values
    // of that moment.
    discrete_.observable().register_observer(updater_);
}

// Returns a new pair and changes no surface, which lets it serve both the first build and later
// rebuilds. Example: option times 1 and 2, lengths 5 and 10, rows {0.20, 0.22} and {0.18, 0.20};
// at time 1.5 and length 7.5 all four nodes weigh one quarter, giving 0.20.
MatrixInterp SwaptionVolatilityMatrix::build_interps(const SwaptionVolatilityDiscrete& discrete,
                                                     const QuoteRows& volatilities, const ShiftRows& shifts,
                                                     bool flat_extrapolation) {
    // Callers can pass a grid that is out of date, so it is brought up to date before its axes are
    // read.
    discrete.calculate();
    std::vector<Real> swap_lengths;
    std::vector<Real> option_times;
    {
        // The axes are copied out and the state is released at the end of this scope, before the
        // first quote is read.
        auto state = discrete.state();
        swap_lengths = state->grid.swap_lengths;
        option_times = state->grid.option_times;
    }
    std::vector<std::vector<Real>> vols(volatilities.size());
    for (std::size_t i = 0; i < volatilities.size(); ++i) {
        vols[i].reserve(volatilities[i].size());
        // Each value is read once, here. Later quote changes show up only through another build.
        for (const auto& quote : volatilities[i]) vols[i].push_back(quote.current_link()->value());
    }
    // Lengths are the x axis and times the y axis, so vols[i][j] is option i, swap j. The axes are
    // passed without a move because the zero grid and the shift interpolation still need them.
    BilinearInterpolation vol_interpolation(swap_lengths, option_times, vols);
    // Without shifts, a grid of zeros of the same shape.
    const std::vector<std::vector<Real>> zeros =
        shifts.empty() ? std::vector<std::vector<Real>>(option_times.size(), std::vector<Real>(swap_lengths.size(), 0.0))
                       : std::vector<std::vector<Real>>{};
    // The axes can be moved now, as the zero grid has already taken its sizes from them. Both
    // branches of the choice are existing objects of one type, so choosing makes no extra copy of
    // the rows.
    BilinearInterpolation shift_interpolation(std::move(swap_lengths), std::move(option_times),
                                              shifts.empty() ? zeros : shifts);
    return MatrixInterp{swaption_matrix_detail::wrap(std::move(vol_interpolation), flat_extrapolation),
                        swaption_matrix_detail::wrap(std::move(shift_interpolation), flat_extrapolation)};
}

// Reached from calculate() only when the lazy cell is not marked calculated. The grid comes first
// because a moved reference date changes the option times the interpolations are built on.
void SwaptionVolatilityMatrix::recalculate_interpolations() const {
    LazyObject::calculate(lazy_, [this] {
        discrete_.calculate();
        // Completed in a local before the stored pair is borrowed for writing, so an exception
        // while reading the grid or a quote leaves the old interpolations whole.
        MatrixInterp fresh = build_interps(discrete_, volatilities_, shifts_, flat_extrapolation_);
        *interpolations_.borrow_mut() = std::move(fresh);
    });
}

Date SwaptionVolatilityMatrix::max_date() const {
    try {
        discrete_.calculate();
    } catch (const CoreError&) {
        // Never fails: the queries report the grid's error themselves.
        return Date::from_serial(Date::MAX_SERIAL);
    }
    const auto state = discrete_.state();
    // An empty grid has no last element to read, so it gets the same far date as a grid that
    // fails.
    if (state->grid.option_dates.empty()) return Date::from_serial(Date::MAX_SERIAL);
    return state->grid.option_dates.back();
}

Real SwaptionVolatilityMatrix::max_time() const {
    // The grid's last option time is the year fraction from the reference
    // date it was built for to the last option date: max_date()'s time.
    const Date last = max_date();
    const auto state = discrete_.state();
    // The emptiness test must come first, as it guards back(). The other two tests catch a stale
    // grid: if a rebuild failed, max_date() returned the far date, which differs from the stored
    // last date, and the time is computed afresh below.
    if (!state->grid.option_dates.empty() && state->grid.option_dates.back() == last &&
        state->reference_date == reference_date())
        return state->grid.option_times.back();
    return time_from_reference(last);
}

// Returns copies, so the caller's grid does not follow later changes. Unlike max_date(), it lets
// an error from the grid reach the caller.
SwaptionVolatilityGrid SwaptionVolatilityMatrix::discrete_grid() const {
    discrete_.calculate();
    const auto state = discrete_.state();
    return SwaptionVolatilityGrid{state->grid.option_times, state->grid.swap_lengths, state->grid.option_dates,
                                  discrete_.swap_tenors()};
}

}  // namespace orvane
