/*
 * Maps the scheme text passed from Python to the core enum by exact comparison.
 */
#include "py/processes/gjr_garch_scheme.hpp"

#include "py/toolkit/errors.hpp"

namespace orvane::py {

GjrGarchScheme parse_gjr_garch_scheme(std::string_view name) {
    if (name == "PartialTruncation") return GjrGarchScheme::PartialTruncation;
    if (name == "FullTruncation") return GjrGarchScheme::FullTruncation;
    if (name == "Reflection") return GjrGarchScheme::Reflection;
    // Nothing is returned after this call, so it has to throw.
    throw_plain_error("unsupported GJR-GARCH discretization");
}

}  // namespace orvane::py
