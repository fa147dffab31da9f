// The description of a time-stepping scheme: its kind and parameters.
#pragma once

#include <cstdint>
#include <string>

#include "core/types.hpp"

namespace orvane {

// The value is the position; only Douglas and ImplicitEuler step.
enum class FdmSchemeType : std::int32_t {
    Hundsdorfer = 0,
    Douglas = 1,
    CraigSneyd = 2,
    ModifiedCraigSneyd = 3,
    ImplicitEuler = 4,
    ExplicitEuler = 5,
    MethodOfLines = 6,
    TrBDF2 = 7,
    CrankNicolson = 8,
};

// The member name, as written above.
void display(std::string& out, FdmSchemeType type);

struct FdmSchemeDesc {
    FdmSchemeType type;
    Real theta;
    Real mu;  // carried, not used by the stepping schemes
};

}  // namespace orvane
