/*
 * Appends the name of a scheme type to a string, leaving existing text in place.
 */
#include "core/methods/finitedifferences/schemes/fdm_scheme_desc.hpp"

namespace orvane {

void display(std::string& out, FdmSchemeType type) {
    // Without a default label, compilers that check enum switches can report a newly added member.
    switch (type) {
        case FdmSchemeType::Hundsdorfer: out += "Hundsdorfer"; return;
        case FdmSchemeType::Douglas: out += "Douglas"; return;
        case FdmSchemeType::CraigSneyd: out += "CraigSneyd"; return;
        case FdmSchemeType::ModifiedCraigSneyd: out += "ModifiedCraigSneyd"; return;
        case FdmSchemeType::ImplicitEuler: out += "ImplicitEuler"; return;
        case FdmSchemeType::ExplicitEuler: out += "ExplicitEuler"; return;
        case FdmSchemeType::MethodOfLines: out += "MethodOfLines"; return;
        case FdmSchemeType::TrBDF2: out += "TrBDF2"; return;
        case FdmSchemeType::CrankNicolson: out += "CrankNicolson"; return;
    }
    // Reached only by a value outside the enumeration, such as one cast from 12, which prints as
    // FdmSchemeType(12).
    out += "FdmSchemeType(";
    out += std::to_string(static_cast<std::int32_t>(type));
    out += ")";
}

}  // namespace orvane
