// CoreError: the core library's one error value for failures that user input
// can cause. It carries the place of the failed check so that the message a
// user finally reads names our own file and line.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

#include "support/format.hpp"

namespace orvane {

class CoreError : public std::exception {
public:
    // file must be a string constant of the program (normally __FILE__).
    CoreError(std::string message, const char* file, std::uint32_t line);

    [[nodiscard]] const std::string& message() const noexcept { return message_; }
    [[nodiscard]] const char* file() const noexcept { return file_; }
    [[nodiscard]] std::uint32_t line() const noexcept { return line_; }
    // "file:line: message"
    [[nodiscard]] const char* what() const noexcept override { return located_.c_str(); }

private:
    std::string message_;
    const char* file_;
    std::uint32_t line_;
    std::string located_;
};

// "file:line: message"
void display(std::string& out, const CoreError& e);
// CoreError { message: "...", file: "...", line: N }
void display_debug(std::string& out, const CoreError& e);

}  // namespace orvane

// ORV_FAIL("text {}", args...) throws a CoreError located at this line.
#define ORV_FAIL(...) \
    throw ::orvane::CoreError(::orvane::fmt(__VA_ARGS__), __FILE__, static_cast<std::uint32_t>(__LINE__))

// ORV_REQUIRE(cond, "text {}", args...) fails with that text unless cond holds.
#define ORV_REQUIRE(cond, ...)             \
    do {                                   \
        if (!(cond)) [[unlikely]]          \
            ORV_FAIL(__VA_ARGS__);         \
    } while (false)
