// YyGenericCpi: a quoted year-on-year index with generic metadata (family
// "YY_CPI", region "Generic" / "GENERIC", so the name "Generic YY_CPI") and
// the publication terms the caller gives. It starts with an empty forecasting
// handle.
#pragma once

#include <memory>

#include "core/indexes/currency.hpp"
#include "core/indexes/inflation_index.hpp"
#include "core/time/frequency.hpp"
#include "core/time/period.hpp"

namespace orvane {

class Settings;

struct YyGenericCpi {
    YyGenericCpi() = delete;
    // Never fails.
    [[nodiscard]] static std::shared_ptr<YoYInflationIndex> make(Frequency frequency, bool revised,
                                                                 Period availability_lag, Currency currency,
                                                                 std::shared_ptr<Settings> settings);
};

}  // namespace orvane
