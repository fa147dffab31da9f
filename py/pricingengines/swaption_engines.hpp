// The Python swaption engines (submodule `pricingengines`): CashAnnuityModel,
// the closed-form BlackSwaptionEngine and BachelierSwaptionEngine, and
// TreeSwaptionEngine on a Hull-White model. Each holds one shared core engine
// that every Swaption it is installed on shares.
#pragma once

#include <Python.h>

#include <cstdint>
#include <memory>

#include "core/pricingengines/swaption/black_swaption_engine.hpp"
#include "core/pricingengines/swaption/tree_swaption_engine.hpp"
#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

// SwapRate 0, DiscountCurve 1: the core's values.
enum class PyCashAnnuityModel : std::uint8_t { SwapRate = 0, DiscountCurve = 1 };

template <>
struct EnumTraits<PyCashAnnuityModel> {
    static const EnumDef def;
};

[[nodiscard]] inline CashAnnuityModel to_core(PyCashAnnuityModel m) noexcept {
    return static_cast<CashAnnuityModel>(static_cast<std::int32_t>(m));
}

struct PyBlackSwaptionEngine {
    static constexpr const char* python_module = "orvane.pricingengines";
    static constexpr const char* python_name = "BlackSwaptionEngine";
    static PyTypeObject* create_type();

    std::shared_ptr<BlackSwaptionEngine> engine;
};

struct PyBachelierSwaptionEngine {
    static constexpr const char* python_module = "orvane.pricingengines";
    static constexpr const char* python_name = "BachelierSwaptionEngine";
    static PyTypeObject* create_type();

    std::shared_ptr<BachelierSwaptionEngine> engine;
};

struct PyTreeSwaptionEngine {
    static constexpr const char* python_module = "orvane.pricingengines";
    static constexpr const char* python_name = "TreeSwaptionEngine";
    static PyTypeObject* create_type();

    std::shared_ptr<TreeSwaptionEngine> engine;
};

}  // namespace orvane::py
