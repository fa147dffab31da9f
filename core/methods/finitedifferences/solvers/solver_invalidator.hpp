// SolverInvalidator: the observer that marks a solver stale when its inputs
// notify.
#pragma once

#include <memory>
#include <utility>

#include "core/patterns/cell.hpp"
#include "core/patterns/observer.hpp"

namespace orvane {

class SolverInvalidator final : public Observer {
public:
    explicit SolverInvalidator(std::shared_ptr<Cell<bool>> stale) : stale_(std::move(stale)) {}
    // Sets the stale flag.
    void update() override { *stale_->borrow_mut() = true; }

private:
    std::shared_ptr<Cell<bool>> stale_;
};

}  // namespace orvane
