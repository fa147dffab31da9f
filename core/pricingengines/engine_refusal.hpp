// EngineRefusal: an engine's refusal whose remedy changes inside a
// calibration. Alone, a user can price with another engine; a calibration
// fixes its engine, so it reports the refusal with the remedy it can use
// (another start for the model's parameters, say).
#pragma once

#include <string>
#include <utility>

#include "core/error.hpp"

namespace orvane {

class EngineRefusal : public CoreError {
public:
    // `in_calibration`: the whole message as a calibration reports it.
    EngineRefusal(CoreError error, std::string in_calibration)
        : CoreError(std::move(error)), in_calibration_(std::move(in_calibration)) {}

    [[nodiscard]] const std::string& in_calibration() const noexcept { return in_calibration_; }

private:
    std::string in_calibration_;
};

}  // namespace orvane
