#include "py/registry.hpp"

namespace orvane::py {

const std::vector<Entry>& root_entries() {
    static const std::vector<Entry> entries = {
        // gaussian_draws, simulate_gbm, simulate_heston, simulate_ou,
        // simulate_merton, simulate_gjr, then Settings
    };
    return entries;
}

const std::vector<Submodule>& submodules() {
    static const std::vector<Submodule> modules = {
        {"time", {}},
        {"quotes", {}},
        {"termstructures", {}},
        {"processes", {}},
        {"indexes", {}},
        {"cashflows", {}},
        {"instruments", {}},
        {"models", {}},
        {"pricingengines", {}},
        {"optimization", {}},
        {"optimize", {}},
        {"randomnumbers", {}},
        {"results", {}},
        {"statistics", {}},
        {"chart", {}},
    };
    return modules;
}

}  // namespace orvane::py
