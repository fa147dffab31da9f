/*
 * Keeps one process-wide hook and a work tally per thread, so loops can report every small step
 * while the hook runs only once enough work has accumulated.
 */
#include "optimize/interrupt.hpp"

#include <atomic>

namespace orvane::opt {

namespace interrupt_detail {
constexpr std::size_t WORK_PER_POLL = std::size_t{1} << 20;
std::atomic<InterruptHook> hook{nullptr};
thread_local std::size_t work_since_poll = 0;
}  // namespace interrupt_detail

void set_interrupt_hook(InterruptHook hook) noexcept {
    interrupt_detail::hook.store(hook, std::memory_order_release);
}

void poll_interrupt() {
    if (const InterruptHook hook = interrupt_detail::hook.load(std::memory_order_acquire)) hook();
}

void poll_interrupt_after(std::size_t work) {
    std::size_t& pending = interrupt_detail::work_since_poll;
    pending += work;
    if (pending < interrupt_detail::WORK_PER_POLL) [[likely]]
        return;
    // Cleared before polling because the hook may throw; work beyond the threshold is dropped.
    pending = 0;
    poll_interrupt();
}

}  // namespace orvane::opt
