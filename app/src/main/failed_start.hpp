#pragma once
// How a start that fails ends: the reason on the standard error stream, and status 1.

#include <cstdio>
#include <string>

namespace quillmarch {

inline constexpr int kFailedStart = 1;

// Writes "не удалось открыть Quillmarch Studio: <reason>" and gives kFailedStart.
inline int failed_to_open(const std::string& reason) {
  std::fprintf(stderr, "не удалось открыть Quillmarch Studio: %s\n", reason.c_str());
  return kFailedStart;
}

}  // namespace quillmarch
