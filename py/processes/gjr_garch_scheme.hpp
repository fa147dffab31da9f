// The GJR-GARCH scheme names that Python passes: exactly "PartialTruncation",
// "FullTruncation" or "Reflection" (case-sensitive, untrimmed). Shared by
// GJRGARCHProcess and simulate_gjr.
#pragma once

#include <string_view>

#include "core/processes/gjr_garch_parameters.hpp"

namespace orvane::py {

// The scheme named `name`; any other text is a plain OrvaneError
// "unsupported GJR-GARCH discretization".
[[nodiscard]] GjrGarchScheme parse_gjr_garch_scheme(std::string_view name);

}  // namespace orvane::py
