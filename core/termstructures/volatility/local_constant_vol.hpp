// LocalConstantVol: one local volatility at every time and level, the local
// volatility of a constant Black volatility.
#pragma once

#include <memory>

#include "core/patterns/handle.hpp"
#include "core/quotes/quote.hpp"
#include "core/termstructures/term_structure.hpp"
#include "core/termstructures/volatility/local_vol_term_structure.hpp"
#include "core/time/date.hpp"
#include "core/time/day_counter.hpp"
#include "core/types.hpp"

namespace orvane {

class LocalConstantVol final : public LocalVolTermStructure {
public:
    // No calendar (option_date_from_tenor fails); the number is wrapped in a
    // private quote. Never fails.
    [[nodiscard]] static std::shared_ptr<LocalConstantVol> make(Date reference_date, Real volatility,
                                                                DayCounter day_counter);

    LocalConstantVol(TermStructureBase base, Handle<Quote> volatility);

    [[nodiscard]] const TermStructureBase& base() const override { return base_; }
    // 31 December 2199.
    [[nodiscard]] Date max_date() const override { return Date::from_serial(Date::MAX_SERIAL); }
    [[nodiscard]] BusinessDayConvention business_day_convention() const override {
        return BusinessDayConvention::Following;
    }
    [[nodiscard]] Real min_strike() const override { return -MAX_REAL; }
    [[nodiscard]] Real max_strike() const override { return MAX_REAL; }

    // The volatility, whatever the time and level.
    [[nodiscard]] Real local_vol_impl(Real t, Real underlying_level) const override;

private:
    TermStructureBase base_;
    Handle<Quote> volatility_;
};

}  // namespace orvane
