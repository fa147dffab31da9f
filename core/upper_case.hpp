// Locale-independent upper-casing of UTF-8 text by the full Unicode mapping
// (special casing included: "straße" becomes "STRASSE"). Index names are
// keyed this way in the fixing history.
#pragma once

#include <string>
#include <string_view>

namespace orvane {

// The upper case of `text`, code point by code point. Bytes that do not form
// valid UTF-8 are copied unchanged.
[[nodiscard]] std::string to_upper_case(std::string_view text);

}  // namespace orvane
