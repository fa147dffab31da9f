// A EUR market for the basis-swap tests: an evaluation date, a flat
// discount curve, three- and six-month Euribor forecasting on relinkable
// flat curves of their own, and a builder of 3M-versus-6M basis helpers (the
// spread paid on the three-month leg).
#pragma once

#include <cstdint>
#include <memory>

#include "core/indexes/ibor/euribor.hpp"
#include "core/indexes/ibor_index.hpp"
#include "core/patterns/handle.hpp"
#include "core/patterns/observer.hpp"
#include "core/quotes/simple_quote.hpp"
#include "core/settings.hpp"
#include "core/termstructures/yield/flat_forward.hpp"
#include "core/termstructures/yield/ibor_ibor_basis_swap_rate_helper.hpp"
#include "core/time/calendars/target.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"

namespace orvane::basis_swap_test {

// The curve is pinned to the given date and holds no Settings, so changing the market's evaluation
// date later does not move it.
inline std::shared_ptr<YieldTermStructure> flat(Date reference, Real rate) {
    return FlatForward::with_rate(reference, rate, Actual365Fixed::make(), Compounding::Continuous,
                                  Frequency::Annual);
}

// Counts the notifications it receives.
struct Counter final : Observer {
    // Starts at zero and is never reset here, so a test compares it with an earlier reading or
    // sets it back itself.
    int count = 0;
    void update() override { ++count; }
};

// The quote is converted to a pointer to the base type first, because the handle is one to `Quote`
// and not to `SimpleQuote`.
inline Handle<Quote> quote_handle(Real value) { return Handle<Quote>(std::shared_ptr<Quote>(SimpleQuote::make(value))); }

struct BasisMarket {
    std::shared_ptr<Settings> settings = Settings::make();
    Date today;
    // Each index is built on its own forecasting handle, so a test can relink one curve without
    // touching the other or the discount curve.
    RelinkableHandle<YieldTermStructure> discount;
    RelinkableHandle<YieldTermStructure> three_month_curve;
    RelinkableHandle<YieldTermStructure> six_month_curve;
    std::shared_ptr<IborIndex> euribor3m;
    std::shared_ptr<IborIndex> euribor6m;

    explicit BasisMarket(Date today_ = Date(10, Month::January, 2024)) : today(today_) {
        // The evaluation date is set and the handles are linked before the indexes are built, so
        // both start out on a complete market.
        settings->set_evaluation_date(today);
        discount.link_to(flat(today, 0.025));
        three_month_curve.link_to(flat(today, 0.030));
        six_month_curve.link_to(flat(today, 0.032));
        euribor3m = Euribor::three_months(three_month_curve, settings);
        euribor6m = Euribor::six_months(six_month_curve, settings);
    }

    [[nodiscard]] BasisSwapHelperConfig config(Handle<Quote> quote, Period tenor, bool bootstrap_base_curve,
                                               std::uint32_t settlement_days = 2) const {
        // The fields are filled by position, so this order has to match the declaration of the
        // struct. The two indexes share a type, and swapping them would still compile.
        return BasisSwapHelperConfig{std::move(quote),
                                     tenor,
                                     settlement_days,
                                     Target::make(),
                                     BusinessDayConvention::ModifiedFollowing,
                                     false,
                                     euribor3m,
                                     euribor6m,
                                     discount,
                                     bootstrap_base_curve};
    }
    [[nodiscard]] std::shared_ptr<IborIborBasisSwapRateHelper> helper(Handle<Quote> quote, Period tenor,
                                                                      bool bootstrap_base_curve) const {
        // Uses the default of two settlement days; a test that needs another number calls `config`
        // and builds from it.
        return config(std::move(quote), tenor, bootstrap_base_curve).build();
    }
};

}  // namespace orvane::basis_swap_test
