/*
 * Renders a CoreError for users and for debugging, with the located text built once at
 * construction.
 */
#include "core/error.hpp"

#include <utility>

namespace orvane {

CoreError::CoreError(std::string message, const char* file, std::uint32_t line)
    : message_(std::move(message)), file_(file), line_(line) {
    // Formatted in the body because it reads message_, file_ and line_, which the initializer list
    // has set by then.
    located_ = to_display(*this);
}

void display(std::string& out, const CoreError& e) {
    out += e.file();
    out += ':';
    display(out, e.line());
    out += ": ";
    out += e.message();
}

void display_debug(std::string& out, const CoreError& e) {
    out += "CoreError { message: ";
    display(out, quote(e.message()));
    out += ", file: ";
    display(out, quote(e.file()));
    out += ", line: ";
    display(out, e.line());
    out += " }";
}

}  // namespace orvane
