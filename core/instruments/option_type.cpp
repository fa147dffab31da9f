/*
 * Turns the call/put flag into text appended to the caller's string.
 */
#include "core/instruments/option_type.hpp"

namespace orvane {

void display(std::string& out, OptionType type) { out += type == OptionType::Put ? "Put" : "Call"; }

}  // namespace orvane
