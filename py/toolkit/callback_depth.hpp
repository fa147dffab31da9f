// CALLBACK_DEPTH: the calling thread's count of bootstrap callbacks into
// Python that are running. SimpleQuote.set_value refuses to run while it is
// above zero; the global-bootstrap bindings raise it around each callback.
//
// The count lives in the Python thread state's dict, so every extension
// module built on this toolkit (the package and the test-only module) sees
// the same count; each module caches the cell per thread.
#pragma once

#include <Python.h>

#include <cstdint>

namespace orvane::py {

// The calling thread's count. Throws ErrorAlreadySet when the cell cannot be
// created.
std::uint32_t callback_depth();

// Raises the count on construction and lowers it on destruction, whichever
// way the guarded call ends. Throws ErrorAlreadySet when the cell cannot be
// created.
class CallbackDepthGuard {
public:
    CallbackDepthGuard();
    ~CallbackDepthGuard();
    CallbackDepthGuard(const CallbackDepthGuard&) = delete;
    CallbackDepthGuard& operator=(const CallbackDepthGuard&) = delete;

private:
    std::uint32_t* cell_;
};

}  // namespace orvane::py
