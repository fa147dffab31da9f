// The Python CalibrationErrorType (submodule `models`): how a calibration
// helper compares its market and model values.
#pragma once

#include <cstdint>

#include "core/models/calibration_helper.hpp"
#include "py/toolkit/enums.hpp"

namespace orvane::py {

// Values equal the core's, so a member passes to the core unchanged.
enum class PyCalibrationErrorType : std::uint8_t { RelativePriceError = 0, PriceError = 1, ImpliedVolError = 2 };

template <>
struct EnumTraits<PyCalibrationErrorType> {
    static const EnumDef def;
};

[[nodiscard]] inline CalibrationErrorType to_core(PyCalibrationErrorType t) noexcept {
    return static_cast<CalibrationErrorType>(static_cast<std::uint8_t>(t));
}

}  // namespace orvane::py
