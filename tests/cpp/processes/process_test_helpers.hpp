// Shared market pieces of the process tests: flat continuous curves and live
// spot quotes behind relinkable handles, and an observer that counts.
#pragma once

#include <memory>

#include "core/patterns/cell.hpp"
#include "core/patterns/handle.hpp"
#include "core/patterns/observer.hpp"
#include "core/quotes/quote.hpp"
#include "core/quotes/simple_quote.hpp"
#include "core/termstructures/yield/flat_forward.hpp"
#include "core/termstructures/yield/yield_term_structure.hpp"
#include "core/time/compounding.hpp"
#include "core/time/date.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "core/time/frequency.hpp"
#include "core/types.hpp"

namespace orvane::process_testing {

inline const Date kToday(1, Month::January, 2026);

inline std::shared_ptr<YieldTermStructure> flat_curve(Real rate, Date reference = kToday) {
    return FlatForward::with_rate(reference, rate, Actual365Fixed::make(), Compounding::Continuous,
                                  Frequency::Annual);
}

inline RelinkableHandle<YieldTermStructure> flat_handle(Real rate) {
    return RelinkableHandle<YieldTermStructure>(flat_curve(rate));
}

struct Spot {
    explicit Spot(Real value) : quote(SimpleQuote::make(value)), handle(quote) {}
    std::shared_ptr<SimpleQuote> quote;
    RelinkableHandle<Quote> handle;
};

struct CountingObserver final : Observer {
    int updates = 0;
    void update() override { ++updates; }
};

// An observer registered with `observable`; count() reads its notifications.
struct Watch {
    explicit Watch(const Observable& observable) { observable.register_observer(cell); }
    [[nodiscard]] int count() const { return cell->borrow()->updates; }
    std::shared_ptr<Cell<CountingObserver>> cell = make_shared_cell<CountingObserver>();
};

}  // namespace orvane::process_testing
