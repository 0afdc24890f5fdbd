#pragma once
// The precise system clock as a count of whole nanoseconds since 1970-01-01 00:00:00 UTC.

#include <time.h>

#include <string>

#include "shell/core/result.hpp"

namespace quillmarch::export_ {

// Wider than 64 bits, as the count is. __extension__ marks the compiler's own type as meant.
__extension__ typedef unsigned __int128 Nanoseconds;

// Reads the precise wall clock (shell/platform/precise_clock.hpp): on Windows its count is a
// multiple of 100.
shell::Result<Nanoseconds> nanoseconds_since_epoch();
// Fails with "second time provided was later than self" for a time before 1970.
shell::Result<Nanoseconds> nanoseconds_since_epoch(const timespec& now);

// Decimal digits without sign, leading zeros or separators.
std::string to_decimal(Nanoseconds value);

}  // namespace quillmarch::export_
