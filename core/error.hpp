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

// SourcePlace: a file and line kept (two words, no allocation) to locate an
// error raised later on behalf of work set up there, such as a search whose
// pricer fails. ORV_HERE takes one.
struct SourcePlace {
    const char* file;  // a string constant of the program (from __FILE__)
    std::uint32_t line;
};

// "file:line: message"
void display(std::string& out, const CoreError& e);
// CoreError { message: "...", file: "...", line: N }
void display_debug(std::string& out, const CoreError& e);

}  // namespace orvane

// Where a located error is raised: in a .cpp file, so that the "file:line" a
// user reads stays put when code around a header changes. A template or inline
// function in a header calls an out-of-line [[noreturn]] fail_*() (or a
// function returning the error value) defined in its .cpp. Never build the
// value by hand from __FILE__ and __LINE__: use the macros below.

// ORV_ERROR("text {}", args...) is a CoreError located at this line, for an
// error that is stored or returned before it is thrown.
#define ORV_ERROR(...) ::orvane::CoreError(::orvane::fmt(__VA_ARGS__), __FILE__, static_cast<std::uint32_t>(__LINE__))

// ORV_HERE is a SourcePlace at this line.
#define ORV_HERE (::orvane::SourcePlace{__FILE__, static_cast<std::uint32_t>(__LINE__)})

// ORV_ERROR_AT(place, "text {}", args...) is a CoreError located at place, a
// SourcePlace taken with ORV_HERE.
#define ORV_ERROR_AT(place, ...) ::orvane::CoreError(::orvane::fmt(__VA_ARGS__), (place).file, (place).line)

// ORV_FAIL("text {}", args...) throws a CoreError located at this line.
#define ORV_FAIL(...) throw ORV_ERROR(__VA_ARGS__)

// ORV_REQUIRE(cond, "text {}", args...) fails with that text unless cond holds.
#define ORV_REQUIRE(cond, ...)             \
    do {                                   \
        if (!(cond)) [[unlikely]]          \
            ORV_FAIL(__VA_ARGS__);         \
    } while (false)
