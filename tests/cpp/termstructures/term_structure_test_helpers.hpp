// Shared pieces of the term-structure tests: an observer that counts its
// notifications, and registration through a structure's observable.
#pragma once

#include <memory>

#include "core/time/compounding.hpp"
#include "core/patterns/cell.hpp"
#include "core/patterns/observer.hpp"
#include "core/time/frequency.hpp"

namespace orvane::termstructure_testing {

inline constexpr Compounding CONT = Compounding::Continuous;
inline constexpr Frequency NOFREQ = Frequency::NoFrequency;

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

}  // namespace orvane::termstructure_testing
