#pragma once
// Shared application state, registered once per type and handed to commands.

#include <map>
#include <memory>
#include <string>
#include <typeindex>

#include "shell/core/result.hpp"

namespace shell {

class StateRegistry {
 public:
  // A second registration of the same type is refused.
  template <class T>
  Result<void> manage(std::shared_ptr<T> value) {
    auto [it, inserted] = values_.emplace(std::type_index(typeid(T)), std::move(value));
    if (!inserted)
      return fail(std::string("state of type ") + typeid(T).name() + " is already managed");
    return success();
  }

  // nullptr when no value of that type was registered.
  template <class T>
  std::shared_ptr<T> get() const {
    auto it = values_.find(std::type_index(typeid(T)));
    if (it == values_.end()) return nullptr;
    return std::static_pointer_cast<T>(it->second);
  }

 private:
  std::map<std::type_index, std::shared_ptr<void>> values_;
};

}  // namespace shell
