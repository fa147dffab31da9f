// ZeroSpreadedTermStructure: another yield curve whose zero rate, in a chosen
// compounding and frequency, is shifted by a spread read from a quote. It
// takes its reference date, day counter and range from the underlying curve
// and mirrors the underlying curve's extrapolation flag whenever either
// handle notifies. It caches nothing: every query reads the current curve and
// spread.
#pragma once

#include <memory>
#include <optional>

#include "core/time/compounding.hpp"
#include "core/patterns/handle.hpp"
#include "core/patterns/observer.hpp"
#include "core/quotes/quote.hpp"
#include "core/termstructures/term_structure.hpp"
#include "core/termstructures/yield/zero_yield_structure.hpp"
#include "core/time/date.hpp"
#include "core/time/day_counter.hpp"
#include "core/time/frequency.hpp"
#include "core/types.hpp"

namespace orvane {

class ZeroSpreadedTermStructure final : public ZeroYieldStructure {
    struct Key {
        explicit Key() = default;
    };

public:
    // Never fails, even with empty handles.
    [[nodiscard]] static std::shared_ptr<ZeroSpreadedTermStructure> with_compounding(
        Handle<YieldTermStructure> curve, Handle<Quote> spread, Compounding compounding, Frequency frequency);

    ZeroSpreadedTermStructure(Key, Handle<YieldTermStructure> curve, Handle<Quote> spread, Compounding compounding,
                              Frequency frequency);

    [[nodiscard]] const TermStructureBase& base() const override { return *base_; }
    // The underlying curve's; none when the handle is empty.
    [[nodiscard]] std::shared_ptr<Settings> followed_settings() const override;

    // From the underlying curve: empty when the handle is empty.
    [[nodiscard]] std::optional<DayCounter> day_counter() const override;
    // From the underlying curve: "empty Handle cannot be dereferenced" when
    // the handle is empty.
    [[nodiscard]] Date reference_date() const override;
    [[nodiscard]] Real max_time() const override;
    // The underlying curve's maximum date; the null date when the handle is
    // empty (every range check fails earlier, on the reference date).
    [[nodiscard]] Date max_date() const override;

    // The underlying zero rate at t plus the spread, in the structure's
    // compounding, re-expressed as a continuous yield.
    [[nodiscard]] Real zero_yield_impl(Real t) const override;

    [[nodiscard]] const Handle<YieldTermStructure>& curve() const noexcept { return curve_; }
    [[nodiscard]] const Handle<Quote>& spread() const noexcept { return spread_; }
    [[nodiscard]] Compounding compounding() const noexcept { return compounding_; }
    [[nodiscard]] Frequency frequency() const noexcept { return frequency_; }

private:
    // Shared with the extrapolation observer, which writes its flag.
    std::shared_ptr<const TermStructureBase> base_;
    Handle<YieldTermStructure> curve_;
    Handle<Quote> spread_;
    ResetThenNotify::CellPtr extrapolation_observer_;
    Compounding compounding_;
    Frequency frequency_;
};

}  // namespace orvane
