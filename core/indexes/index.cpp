/*
 * Stores a batch pair by pair, without undoing earlier pairs if one fails.
 */
#include "core/indexes/index.hpp"

namespace orvane {

void Index::add_fixings(std::span<const std::pair<Date, Real>> pairs) const {
    for (const auto& [date, value] : pairs) add_fixing(date, value);
}

}  // namespace orvane
