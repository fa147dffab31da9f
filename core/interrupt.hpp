// Interruption of long work. Loops that can run for seconds (bootstrap
// attempts, global bootstraps, table set-ups, simulations) call
// poll_interrupt() every so often; the embedding layer installs the hook that
// decides (the Python module raises KeyboardInterrupt from it when a signal
// is pending). Without a hook polling does nothing.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orvane {

// The hook throws to end the work; it must leave the process usable.
using InterruptHook = void (*)();

void set_interrupt_hook(InterruptHook hook) noexcept;

// Runs the hook, if one is installed. May throw whatever the hook throws.
void poll_interrupt();

// Values a batch of random draws writes between two polls: a fraction of a
// millisecond for the slowest generator.
inline constexpr std::uint32_t DRAWS_PER_POLL = std::uint32_t{1} << 16;

// Polls once every `period` ticks: for tight loops, where a poll per
// iteration would cost more than the iteration.
class InterruptPoller {
public:
    explicit InterruptPoller(std::uint32_t period) noexcept : period_(period), left_(period) {}
    void tick() {
        if (--left_ == 0) [[unlikely]] {
            left_ = period_;
            poll_interrupt();
        }
    }

private:
    std::uint32_t period_;
    std::uint32_t left_;
};

// Polls once some `period` units of work (about one per multiply-add) have
// piled up: for loops whose steps differ widely in cost, such as the sweeps
// of a factorisation. Work short of one period never polls.
class WorkInterruptPoller {
public:
    explicit WorkInterruptPoller(std::size_t period) noexcept : period_(period) {}
    void add(std::size_t work) {
        done_ += work;
        if (done_ >= period_) [[unlikely]] {
            done_ = 0;
            poll_interrupt();
        }
    }

private:
    std::size_t period_;
    std::size_t done_ = 0;
};

}  // namespace orvane
