// Interruption of long runs. The library's own loops that can run for
// seconds without calling the objective (the factorisations and
// least-squares solves of SLSQP, the BFGS matrix products on many variables)
// poll this hook; the embedding layer installs it (the Python module raises
// KeyboardInterrupt from it when a signal is pending). Without a hook polling
// does nothing. Whatever the hook throws ends the run and reaches the caller
// unchanged, like an objective's error.
#pragma once

#include <cstddef>

namespace orvane::opt {

// The hook throws to end the run; it must leave the process usable.
using InterruptHook = void (*)();

void set_interrupt_hook(InterruptHook hook) noexcept;

// Runs the hook, if one is installed. May throw whatever the hook throws.
void poll_interrupt();

// Counts `work` (about one unit per arithmetic operation) and polls once some
// 2^20 units have piled up on this thread: a loop declares the work of each
// step, however small, and the polls stay rare (well under a millisecond of
// work apart).
void poll_interrupt_after(std::size_t work);

}  // namespace orvane::opt
