// JamshidianSwaptionEngine: European swaptions under Hull-White in closed
// form. The critical short rate r* makes the underlying coupon bond worth its
// nominal at expiry; the swaption is then a sum of zero-bond options struck at
// the bond prices at r*. The floating leg is worth par over its own accrual
// span on the model's curve, so its start is the bonds' start and its end
// repays the nominal; legs may start and end apart. The engine observes the
// model.
#pragma once

#include <memory>

#include "core/instruments/instrument_results.hpp"
#include "core/instruments/swaption.hpp"
#include "core/models/shortrate/hull_white.hpp"
#include "core/patterns/cell.hpp"
#include "core/pricingengines/generic_engine.hpp"

namespace orvane {

class JamshidianSwaptionEngine final : public GenericEngine<SwaptionArguments, InstrumentResults> {
    struct Key {
        explicit Key() = default;
    };

public:
    [[nodiscard]] static std::shared_ptr<JamshidianSwaptionEngine> make(std::shared_ptr<Cell<HullWhite>> model);
    JamshidianSwaptionEngine(Key, std::shared_ptr<Cell<HullWhite>> model);

    void calculate() override;

private:
    std::shared_ptr<Cell<HullWhite>> model_;
};

}  // namespace orvane
