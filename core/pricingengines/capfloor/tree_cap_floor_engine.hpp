// TreeCapFloorEngine: caps, floors and collars rolled back on the Hull-White
// model's trinomial tree, on a grid built from a number of steps around the
// coupon times or on a caller's grid holding every coupon time. The engine
// observes the model, so a calibration or a curve change resets its results.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>

#include "core/instruments/cap_floor.hpp"
#include "core/instruments/instrument_results.hpp"
#include "core/math/time_grid.hpp"
#include "core/models/shortrate/hull_white.hpp"
#include "core/patterns/cell.hpp"
#include "core/pricingengines/generic_engine.hpp"

namespace orvane {

class TreeCapFloorEngine final : public GenericEngine<CapFloorArguments, InstrumentResults> {
    struct Key {
        explicit Key() = default;
    };

public:
    // time_steps 0 fails with "timeSteps must be positive".
    [[nodiscard]] static std::shared_ptr<TreeCapFloorEngine> make(std::shared_ptr<Cell<HullWhite>> model,
                                                                  std::size_t time_steps);
    // The caller's grid: two or more finite, strictly increasing times, the
    // first non-negative and the last positive (0 is added when missing).
    [[nodiscard]] static std::shared_ptr<TreeCapFloorEngine> with_time_grid(std::shared_ptr<Cell<HullWhite>> model,
                                                                            std::span<const Real> times);
    TreeCapFloorEngine(Key, std::shared_ptr<Cell<HullWhite>> model, std::size_t time_steps,
                       std::optional<TimeGrid> time_grid);

    void calculate() override;

private:
    std::shared_ptr<Cell<HullWhite>> model_;
    std::size_t time_steps_;
    std::optional<TimeGrid> time_grid_;
};

}  // namespace orvane
