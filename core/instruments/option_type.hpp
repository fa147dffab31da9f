// OptionType: the call/put flag; payoffs and the Black formulas use its value
// as a sign.
#pragma once

#include <cstdint>
#include <string>

namespace orvane {

enum class OptionType : std::int32_t {
    Call = 1,
    Put = -1,
};

// "Put" for Put, "Call" for anything else.
void display(std::string& out, OptionType type);

}  // namespace orvane
