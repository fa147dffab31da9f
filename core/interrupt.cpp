/*
 * Holds one process-wide hook in an atomic pointer, so it can be replaced while other threads
 * poll.
 */
#include "core/interrupt.hpp"

#include <atomic>

namespace orvane {

namespace {
std::atomic<InterruptHook> g_hook{nullptr};
}  // namespace

void set_interrupt_hook(InterruptHook hook) noexcept { g_hook.store(hook, std::memory_order_release); }

void poll_interrupt() {
    // A single load keeps the tested and called pointer the same.
    if (const InterruptHook hook = g_hook.load(std::memory_order_acquire)) hook();
}

}  // namespace orvane
