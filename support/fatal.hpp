// Fatal assertions: conditions every caller is required to establish.
//
// A broken precondition is a programming fault, not a user-input error, so it
// is not a CoreError. It must still never take the interpreter down, so it
// throws FatalError with a fixed text; the Python layer turns it into the
// package's fault exception.
#pragma once

#include <exception>
#include <string>
#include <utility>

namespace orvane {

class FatalError : public std::exception {
public:
    explicit FatalError(std::string text) : text_(std::move(text)) {}
    [[nodiscard]] const char* what() const noexcept override { return text_.c_str(); }
    [[nodiscard]] const std::string& text() const noexcept { return text_; }

private:
    std::string text_;
};

[[noreturn]] inline void fatal(std::string text) { throw FatalError(std::move(text)); }

}  // namespace orvane
