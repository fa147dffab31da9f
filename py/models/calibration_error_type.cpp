/*
 * Defines the table behind the Python enum CalibrationErrorType: module, name, docstring and three
 * members, whose numbers have to match PyCalibrationErrorType because to_core casts them straight
 * through.
 */
#include "py/models/calibration_error_type.hpp"

namespace orvane::py {

const EnumDef EnumTraits<PyCalibrationErrorType>::def{
    "orvane.models",
    "CalibrationErrorType",
    "How market and model prices are compared during calibration.\n\n"
    "RelativePriceError takes abs(market - model) / market, PriceError takes\n"
    "market - model, and ImpliedVolError compares the two implied volatilities:\n"
    "the implied volatility of the model value minus the quoted volatility.",
    {{"RelativePriceError", 0}, {"PriceError", 1}, {"ImpliedVolError", 2}},
};

}  // namespace orvane::py
