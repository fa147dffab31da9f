/*
 * Keeps the throwing path of the handle template out of line.
 */
#include "core/patterns/handle.hpp"

#include "core/error.hpp"

namespace orvane::handle_detail {

void fail_empty_handle() { ORV_FAIL("empty Handle cannot be dereferenced"); }

}  // namespace orvane::handle_detail
