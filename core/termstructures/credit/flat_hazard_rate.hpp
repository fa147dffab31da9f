// FlatHazardRate: one hazard rate h, read from a quote at every query, for
// every maturity: survival to t is exp(-h t). The reference date is fixed or
// follows the evaluation date of a Settings object. The only credit curve
// that can carry survival jumps.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/patterns/handle.hpp"
#include "core/quotes/quote.hpp"
#include "core/termstructures/credit/default_probability_term_structure.hpp"
#include "core/termstructures/term_structure.hpp"
#include "core/time/calendar.hpp"
#include "core/time/date.hpp"
#include "core/time/day_counter.hpp"
#include "core/types.hpp"

namespace orvane {

class Settings;

class FlatHazardRate final : public DefaultProbabilityTermStructure {
    struct Key {
        explicit Key() = default;
    };

public:
    // Fixed reference date; the curve follows the quote behind `hazard_rate`
    // (value changes and relinks). Never fails: an unusable quote fails at
    // the first query.
    [[nodiscard]] static std::shared_ptr<FlatHazardRate> make(Date reference_date, Handle<Quote> hazard_rate,
                                                              DayCounter day_counter);
    // Fixed reference date and a constant rate held in a quote of its own.
    [[nodiscard]] static std::shared_ptr<FlatHazardRate> with_rate(Date reference_date, DayCounter day_counter,
                                                                   Real rate);
    // Fixed reference date and survival jumps (DefaultProbabilityJumps::make:
    // automatic year-end dates when `jump_dates` is empty).
    [[nodiscard]] static std::shared_ptr<FlatHazardRate> with_jumps(Date reference_date, Handle<Quote> hazard_rate,
                                                                    DayCounter day_counter,
                                                                    std::vector<Handle<Quote>> jumps,
                                                                    std::vector<Date> jump_dates);
    // The evaluation date of `settings` advanced by `settlement_days`
    // business days of `calendar`.
    [[nodiscard]] static std::shared_ptr<FlatHazardRate> moving(std::uint32_t settlement_days, Calendar calendar,
                                                                Handle<Quote> hazard_rate, DayCounter day_counter,
                                                                std::shared_ptr<Settings> settings);
    [[nodiscard]] static std::shared_ptr<FlatHazardRate> moving_with_rate(std::uint32_t settlement_days,
                                                                          Calendar calendar, DayCounter day_counter,
                                                                          std::shared_ptr<Settings> settings,
                                                                          Real rate);
    // Automatic jump dates need the reference date now: without an
    // evaluation date this fails.
    [[nodiscard]] static std::shared_ptr<FlatHazardRate> moving_with_jumps(
        std::uint32_t settlement_days, Calendar calendar, Handle<Quote> hazard_rate, DayCounter day_counter,
        std::shared_ptr<Settings> settings, std::vector<Handle<Quote>> jumps, std::vector<Date> jump_dates);

    FlatHazardRate(Key, TermStructureBase base, Handle<Quote> hazard_rate,
                   std::optional<DefaultProbabilityJumps> jumps);

    [[nodiscard]] const TermStructureBase& base() const override { return base_; }
    // 31 December 2199, whatever the quote or the reference date.
    [[nodiscard]] Date max_date() const override;

    [[nodiscard]] Real survival_probability_impl(Real t) const override;
    [[nodiscard]] Real default_density_impl(Real t) const override;
    // h, whatever t.
    [[nodiscard]] Real hazard_rate_impl(Real t) const override;
    [[nodiscard]] const DefaultProbabilityTermStructure* as_any() const noexcept override { return this; }
    [[nodiscard]] const DefaultProbabilityJumps* jumps() const noexcept override {
        return jumps_ ? &*jumps_ : nullptr;
    }

    // The quote's current value; fails on an empty handle or an invalid quote.
    [[nodiscard]] Real hazard_rate_value() const;
    [[nodiscard]] const Handle<Quote>& hazard_rate_quote() const noexcept { return hazard_rate_; }

private:
    std::optional<DefaultProbabilityJumps> jumps_;
    TermStructureBase base_;
    Handle<Quote> hazard_rate_;
};

}  // namespace orvane
