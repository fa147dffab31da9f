/*
 * Wraps a shared IborIndex behind a null-checked factory; cloning onto another forwarding curve
 * clones the wrapped index and sends the result through that same factory, leaving this object on
 * its own index.
 */
#include "core/indexes/overnight_index.hpp"

#include <utility>

#include "support/assert.hpp"

namespace orvane {

std::shared_ptr<OvernightIndex> OvernightIndex::make(std::shared_ptr<const IborIndex> index) {
    ORV_ASSERT(index != nullptr, "an overnight index needs an IBOR index");
    return std::make_shared<OvernightIndex>(Key{}, std::move(index));
}

OvernightIndex::OvernightIndex(Key, std::shared_ptr<const IborIndex> index) : index_(std::move(index)) {}

std::shared_ptr<OvernightIndex> OvernightIndex::clone_with(Handle<YieldTermStructure> forwarding) const {
    return make(index_->clone_with(std::move(forwarding)));
}

}  // namespace orvane
