// BlackConstantVol: one Black volatility for every expiry and strike, read
// from a quote at every query. Built on a quote it follows the quote (changes
// reach its observers and the next query); built on a number it wraps it in a
// private quote that nobody can change.
#pragma once

#include <memory>
#include <optional>

#include "core/patterns/handle.hpp"
#include "core/quotes/quote.hpp"
#include "core/termstructures/term_structure.hpp"
#include "core/termstructures/volatility/black_vol_term_structure.hpp"
#include "core/time/calendar.hpp"
#include "core/time/date.hpp"
#include "core/time/day_counter.hpp"
#include "core/types.hpp"

namespace orvane {

class BlackConstantVol final : public BlackVolTermStructure {
public:
    // A constant volatility; never fails (a non-finite number fails at the
    // first query).
    [[nodiscard]] static std::shared_ptr<BlackConstantVol> make(Date reference_date, std::optional<Calendar> calendar,
                                                                Real volatility, DayCounter day_counter);
    // The volatility behind `volatility`, registered with the handle so that
    // relinks and quote changes notify this surface's observers. Never fails.
    [[nodiscard]] static std::shared_ptr<BlackConstantVol> with_quote(Date reference_date,
                                                                      std::optional<Calendar> calendar,
                                                                      Handle<Quote> volatility,
                                                                      DayCounter day_counter);

    BlackConstantVol(TermStructureBase base, Handle<Quote> volatility);

    [[nodiscard]] const TermStructureBase& base() const override { return base_; }
    // 31 December 2199.
    [[nodiscard]] Date max_date() const override { return Date::from_serial(Date::MAX_SERIAL); }
    [[nodiscard]] BusinessDayConvention business_day_convention() const override {
        return BusinessDayConvention::Following;
    }
    [[nodiscard]] Real min_strike() const override { return -MAX_REAL; }
    [[nodiscard]] Real max_strike() const override { return MAX_REAL; }

    // The quote's current value (the handle's and the quote's errors pass
    // through); neither argument is used.
    [[nodiscard]] Real black_vol_impl(Real t, Real strike) const override;
    // t * sigma^2, the volatility checked finite first.
    [[nodiscard]] Real black_variance_impl(Real t, Real strike) const override;

    [[nodiscard]] const Handle<Quote>& volatility() const noexcept { return volatility_; }

private:
    TermStructureBase base_;
    Handle<Quote> volatility_;
};

}  // namespace orvane
