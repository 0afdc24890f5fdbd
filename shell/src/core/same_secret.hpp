#pragma once
// Comparison of a secret a request gives with the one it must give.

#include <cstddef>
#include <string_view>

namespace shell {

// Whether `given` is `secret`, comparing every character whatever the first difference, so that
// the time a refusal takes tells nothing of how much of a guess was right. An empty secret
// matches nothing.
inline bool same_secret(std::string_view given, std::string_view secret) {
  if (secret.empty() || given.size() != secret.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < secret.size(); ++i)
    difference |= static_cast<unsigned char>(given[i] ^ secret[i]);
  return difference == 0;
}

}  // namespace shell
