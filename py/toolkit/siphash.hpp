// SipHash-1-3 (Aumasson and Bernstein's SipHash with one compression and
// three finalisation rounds), the hash of the Python Date, Period, Calendar
// and DayCounter with an all-zero key.
#pragma once

#include <Python.h>

#include <cstddef>
#include <cstdint>

namespace orvane::py {

std::uint64_t siphash13(const unsigned char* data, std::size_t size, std::uint64_t k0 = 0, std::uint64_t k1 = 0) noexcept;

// The Python hash of `size` bytes: SipHash-1-3 with a zero key read as a
// signed 64-bit integer, -1 mapped to -2.
Py_hash_t zero_key_hash(const unsigned char* data, std::size_t size) noexcept;

}  // namespace orvane::py
