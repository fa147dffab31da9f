// FlatForward: one rate, read from a quote, applied at every maturity under a
// fixed day counter, compounding and frequency. The reference date is fixed
// or follows the evaluation date of a Settings object.
//
// Every query refuses a NaN or infinite rate ("flat forward rate must be
// finite, not {}"), whichever constructor was used: the rate is read from the
// quote at the first query after each change, and a constant rate is a quote
// of the curve's own, so building the curve never fails on it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "core/time/compounding.hpp"
#include "core/time/interest_rate.hpp"
#include "core/patterns/cell.hpp"
#include "core/patterns/handle.hpp"
#include "core/patterns/observer.hpp"
#include "core/quotes/quote.hpp"
#include "core/termstructures/term_structure.hpp"
#include "core/termstructures/yield/yield_term_structure.hpp"
#include "core/time/calendar.hpp"
#include "core/time/date.hpp"
#include "core/time/day_counter.hpp"
#include "core/time/frequency.hpp"
#include "core/types.hpp"

namespace orvane {

class Settings;

class FlatForward final : public YieldTermStructure {
public:
    // Fixed reference date; the curve follows the quote behind `quote`
    // (value changes and relinks). Never fails: an unusable quote or
    // compounding fails at the first discount query.
    [[nodiscard]] static std::shared_ptr<FlatForward> make(Date reference_date, Handle<Quote> quote,
                                                           DayCounter day_counter, Compounding compounding,
                                                           Frequency frequency);
    // Fixed reference date and a constant rate.
    [[nodiscard]] static std::shared_ptr<FlatForward> with_rate(Date reference_date, Real rate,
                                                                DayCounter day_counter, Compounding compounding,
                                                                Frequency frequency);
    // The evaluation date of `settings` advanced by `settlement_days` business
    // days of `calendar`, and a constant rate.
    [[nodiscard]] static std::shared_ptr<FlatForward> moving_with_rate(std::uint32_t settlement_days,
                                                                       Calendar calendar, DayCounter day_counter,
                                                                       Compounding compounding,
                                                                       Frequency frequency,
                                                                       std::shared_ptr<Settings> settings,
                                                                       Real rate);

    FlatForward(TermStructureBase base, Handle<Quote> quote, Compounding compounding, Frequency frequency);

    [[nodiscard]] const TermStructureBase& base() const override { return base_; }
    // 31 December 2199, whatever the reference date.
    [[nodiscard]] Date max_date() const override;
    [[nodiscard]] Real discount_impl(Real t) const override;
    [[nodiscard]] const YieldTermStructure* as_any() const noexcept override { return this; }
    // The rate read from the quote (built as discount_impl builds it), for
    // zero and forward rates where the discount factors underflow.
    [[nodiscard]] std::optional<InterestRate> flat_rate() const override;

    [[nodiscard]] const Handle<Quote>& quote() const noexcept { return quote_; }
    [[nodiscard]] Compounding compounding() const noexcept { return compounding_; }
    [[nodiscard]] Frequency frequency() const noexcept { return frequency_; }

private:
    using RateCell = Cell<std::optional<InterestRate>>;

    [[nodiscard]] InterestRate build_rate() const;
    // Fills the cell from the quote when it is empty.
    void cache_rate() const;

    TermStructureBase base_;
    Handle<Quote> quote_;
    // Built from the quote on the first query, emptied by each notification.
    std::shared_ptr<RateCell> rate_;
    ResetThenNotify::CellPtr quote_observer_;
    Compounding compounding_;
    Frequency frequency_;
};

}  // namespace orvane
