// TreeSwaptionEngine: European and Bermudan swaptions rolled back on the
// Hull-White model's fitted trinomial tree. The engine observes the model, so
// a calibration or a curve change resets its results.
#pragma once

#include <cstddef>
#include <memory>

#include "core/instruments/instrument_results.hpp"
#include "core/instruments/swaption.hpp"
#include "core/models/shortrate/hull_white.hpp"
#include "core/patterns/cell.hpp"
#include "core/pricingengines/generic_engine.hpp"

namespace orvane {

class Settings;

class TreeSwaptionEngine final : public GenericEngine<SwaptionArguments, InstrumentResults> {
    struct Key {
        explicit Key() = default;
    };

public:
    // time_steps 0 fails with "timeSteps must be positive, 0 not allowed";
    // then "engine and model curve must share settings" when the model's
    // curve follows another Settings object than `settings`.
    [[nodiscard]] static std::shared_ptr<TreeSwaptionEngine> make(std::shared_ptr<Cell<HullWhite>> model,
                                                                  std::size_t time_steps,
                                                                  std::shared_ptr<Settings> settings);
    TreeSwaptionEngine(Key, std::shared_ptr<Cell<HullWhite>> model, std::size_t time_steps,
                       std::shared_ptr<Settings> settings);

    // "non-finite swaption lattice result" where the tree gives no finite value.
    void calculate() override;

    [[nodiscard]] std::size_t time_steps() const noexcept { return time_steps_; }

private:
    std::shared_ptr<Cell<HullWhite>> model_;
    std::shared_ptr<Settings> settings_;
    std::size_t time_steps_;
};

}  // namespace orvane
