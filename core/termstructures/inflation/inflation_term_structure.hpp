// Inflation term structures: the interfaces every inflation curve implements
// and the state record they share.
//
// An inflation curve measures time from its reference date like every term
// structure, but its data start at its base date, which normally precedes the
// reference date: the earliest admissible time is negative. The lower bound
// (the base date) is never lifted by extrapolation; only the upper bound is.
//
// Curves carry no observation lag: a date is snapped to its publication
// period (inflation_period) and used as is. Lagging and interpolating between
// publications belong to the callers (the Cpi functions of the indexes).
//
// An installed seasonality corrects the date-taking rates; time-taking rates
// are never corrected. The seasonality cell is held only long enough to copy
// the shared pointer, so a seasonality never runs while it is borrowed and
// may query the curve it is given.
#pragma once

#include <memory>
#include <optional>

#include "core/patterns/cell.hpp"
#include "core/termstructures/inflation/seasonality.hpp"
#include "core/termstructures/term_structure.hpp"
#include "core/time/date.hpp"
#include "core/time/day_counter.hpp"
#include "core/time/frequency.hpp"
#include "core/types.hpp"

namespace orvane {

class InflationTermStructureBase {
public:
    // A fixed reference date, the curve's day counter, no calendar and no
    // settlement days; an unborrowed seasonality cell holding `seasonality`.
    // Never fails.
    [[nodiscard]] static InflationTermStructureBase with_reference_date(
        Date reference_date, Date base_date, Frequency frequency, DayCounter day_counter,
        std::optional<Real> base_rate, std::shared_ptr<const Seasonality> seasonality);

    InflationTermStructureBase(InflationTermStructureBase&&) noexcept = default;
    InflationTermStructureBase& operator=(InflationTermStructureBase&&) noexcept = default;
    InflationTermStructureBase(const InflationTermStructureBase&) = delete;
    InflationTermStructureBase& operator=(const InflationTermStructureBase&) = delete;

    [[nodiscard]] const TermStructureBase& term_structure() const noexcept { return term_structure_; }
    // Present on year-on-year curves (their first node), absent on zero curves.
    [[nodiscard]] const std::optional<Real>& base_rate() const noexcept { return base_rate_; }
    [[nodiscard]] Date base_date() const noexcept { return base_date_; }
    // The publication frequency of the index the curve describes.
    [[nodiscard]] Frequency frequency() const noexcept { return frequency_; }
    // The seasonality cell; readers copy the pointer and release it at once.
    [[nodiscard]] Cell<std::shared_ptr<const Seasonality>>& seasonality_cell() const noexcept { return *seasonality_; }

private:
    InflationTermStructureBase(TermStructureBase term_structure, std::optional<Real> base_rate,
                               std::shared_ptr<const Seasonality> seasonality, Date base_date, Frequency frequency);

    TermStructureBase term_structure_;
    std::optional<Real> base_rate_;
    // Behind a pointer so that the record can move; the cell itself never does.
    std::unique_ptr<Cell<std::shared_ptr<const Seasonality>>> seasonality_;
    Date base_date_;
    Frequency frequency_;
};

class InflationTermStructure : public TermStructure {
public:
    // ---- supplied by each curve ----
    [[nodiscard]] virtual const InflationTermStructureBase& inflation_base() const = 0;

    // The term-structure state inside the inflation record.
    [[nodiscard]] const TermStructureBase& base() const override { return inflation_base().term_structure(); }
    // The curve as an InflationTermStructure (what a seasonality receives).
    [[nodiscard]] const InflationTermStructure& as_inflation_term_structure() const noexcept { return *this; }

    // ---- defaults ----
    [[nodiscard]] virtual Frequency frequency() const { return inflation_base().frequency(); }
    [[nodiscard]] virtual Date base_date() const { return inflation_base().base_date(); }
    // The base date, or the error that prevents knowing it (curves whose base
    // date follows a calculation); never fails by default.
    [[nodiscard]] virtual Date try_base_date() const { return inflation_base().base_date(); }
    // Fails with "base rate not available" on a curve without one.
    [[nodiscard]] virtual Real base_rate() const;

    // A new reference to the installed seasonality, or null.
    [[nodiscard]] std::shared_ptr<const Seasonality> seasonality() const;
    [[nodiscard]] bool has_seasonality() const;
    // Installs `seasonality` (null clears it) and checks it against the curve.
    // On success the curve's observers are told (update_after_seasonality_change).
    // On failure the previous seasonality is put back, nobody is told and the
    // error is rethrown: a failed call leaves the curve as it was.
    void set_seasonality(std::shared_ptr<const Seasonality> seasonality) const;
    // Passes with no seasonality; otherwise asks its is_consistent(this
    // curve): its error passes through, false fails with "Seasonality
    // inconsistent with inflation term structure".
    void check_seasonality() const;
    // Runs the term-structure updater, which notifies the curve's observers.
    virtual void update_after_seasonality_change() const;

    // Dates before the base date fail with "date ({}) is before base date
    // ({})", whatever the extrapolation; dates after max_date() fail with
    // "date ({}) is past max curve date ({})" unless extrapolation is asked
    // for or enabled. Both bounds are inclusive. The base date is read with
    // try_base_date, so a curve whose base date needs a calculation reports
    // that calculation's error.
    virtual void check_inflation_range_date(Date date, bool extrapolate) const;
    // The same for times against the base time and the maximum time, both
    // computed with time_from_reference (their errors pass through): NaN or
    // below the base time fails with "time ({}) is before base date"; past
    // the maximum time without extrapolation with "time ({}) is past max
    // curve time ({})". No tolerance.
    virtual void check_inflation_range_time(Real time, bool extrapolate) const;

protected:
    InflationTermStructure() = default;
    InflationTermStructure(const InflationTermStructure&) = default;
    InflationTermStructure& operator=(const InflationTermStructure&) = default;
};

// Zero-coupon inflation rates: the annually compounded rate at which the
// index grows from the base date.
class ZeroInflationTermStructure : public InflationTermStructure {
public:
    // The curve's zero rate at time t, without checks.
    [[nodiscard]] virtual Real zero_rate_impl(Real t) const = 0;
    // The rate of the publication period containing `date`: range check on
    // the period's first day, the rate at that day's time, then the
    // seasonality's correction at `date` itself when one is installed.
    [[nodiscard]] Real zero_rate_date(Date date, bool extrapolate = false) const;
    // Range check, then zero_rate_impl(t); never corrected by a seasonality.
    [[nodiscard]] Real zero_rate(Real t, bool extrapolate = false) const;

protected:
    ZeroInflationTermStructure() = default;
};

// Year-on-year inflation rates.
class YoYInflationTermStructure : public InflationTermStructure {
public:
    [[nodiscard]] virtual Real yoy_rate_impl(Real t) const = 0;
    // As ZeroInflationTermStructure::zero_rate_date, with correct_yoy_rate.
    [[nodiscard]] Real yoy_rate_date(Date date, bool extrapolate = false) const;
    // As ZeroInflationTermStructure::zero_rate.
    [[nodiscard]] Real yoy_rate(Real t, bool extrapolate = false) const;

protected:
    YoYInflationTermStructure() = default;
};

}  // namespace orvane
