// The Raises sections that every batch draw's docstring shares, as string
// literals to be joined with the rest of a docstring at compile time.
#pragma once

// A scalar generator's next_reals / next_gaussians.
#define ORV_SCALAR_BATCH_RAISES                                                   \
    "Raises:\n"                                                                   \
    "    OrvaneError: \"cannot allocate a buffer of {count} draws\" if the result\n" \
    "        does not fit in the memory the process may have, before anything is\n" \
    "        drawn. The error is also a MemoryError, raised from the memory\n"    \
    "        budget's MemoryError, which gives the bytes asked for and the memory\n" \
    "        available.\n"                                                        \
    "    KeyboardInterrupt: At Ctrl-C; the generator is left as it was before\n"  \
    "        the call."

// A sequence generator's next_sequences, up to its allocation errors.
#define ORV_SEQUENCE_BATCH_ALLOCATION_RAISES                                         \
    "Raises:\n"                                                                      \
    "    OrvaneError: \"{count} sequences of dimension {dimension} overflow the\n"   \
    "        draw buffer\" if count * dimension does not fit 64 bits; \"cannot\n"    \
    "        allocate a buffer of {n} draws\", n = count * dimension, if the\n"      \
    "        result does not fit in the memory the process may have, raised from\n" \
    "        the memory budget's MemoryError, which gives the bytes asked for and\n" \
    "        the memory available. Either error is also a MemoryError and comes\n"  \
    "        before anything is drawn."

#define ORV_SEQUENCE_BATCH_RAISES          \
    ORV_SEQUENCE_BATCH_ALLOCATION_RAISES "\n" \
    "    KeyboardInterrupt: At Ctrl-C; the generator is left as it was before\n" \
    "        the call."
