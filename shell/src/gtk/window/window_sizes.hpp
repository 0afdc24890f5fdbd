#pragma once
// The inner size of each window, written on the main thread as GTK lays the window out and
// read by commands on any thread.

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "shell/core/manifest.hpp"

namespace shell {

class WindowSizes {
 public:
  void set(const std::string& label, Size size) {
    std::lock_guard lock(mutex_);
    sizes_[label] = size;
  }
  void erase(std::string_view label) {
    std::lock_guard lock(mutex_);
    if (auto it = sizes_.find(label); it != sizes_.end()) sizes_.erase(it);
  }
  std::optional<Size> get(std::string_view label) const {
    std::lock_guard lock(mutex_);
    auto it = sizes_.find(label);
    if (it == sizes_.end()) return std::nullopt;
    return it->second;
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::string, Size, std::less<>> sizes_;
};

}  // namespace shell
