// UkRpi: the UK RPI price index, monthly, published with a one-month lag,
// not revised, in GBP. It starts with an empty forecasting handle.
#pragma once

#include <memory>

#include "core/indexes/inflation_index.hpp"

namespace orvane {

class Settings;

struct UkRpi {
    UkRpi() = delete;
    // Never fails.
    [[nodiscard]] static std::shared_ptr<ZeroInflationIndex> make(std::shared_ptr<Settings> settings);
};

}  // namespace orvane
