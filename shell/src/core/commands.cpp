/*
 * Holds a call's decoded arguments and the table of registered commands. The typed getters share
 * one lookup that throws when a handler asks for a key it did not declare; invoke_command turns
 * that into an error for the page.
 */
#include <stdexcept>

#include "shell/core/commands.hpp"

namespace shell {
namespace {

template <class T>
const T& get_arg(const std::map<std::string, CommandArgs::Value, std::less<>>& values,
                 std::string_view key, const char* type) {
  auto it = values.find(key);
  if (it == values.end() || !std::holds_alternative<T>(it->second))
    throw std::logic_error("command argument `" + std::string(key) + "` is not a declared " + type);
  return std::get<T>(it->second);
}

}  // namespace

const std::string& CommandArgs::string(std::string_view key) const {
  return get_arg<std::string>(values_, key, "string");
}

bool CommandArgs::boolean(std::string_view key) const {
  return get_arg<bool>(values_, key, "boolean");
}

const std::vector<std::uint8_t>& CommandArgs::bytes(std::string_view key) const {
  return get_arg<std::vector<std::uint8_t>>(values_, key, "byte array");
}

// Replaces a value already there, which lets decode_call_args swap the empty array for the
// attached bytes.
void CommandArgs::set(std::string key, Value value) {
  values_.insert_or_assign(std::move(key), std::move(value));
}

Result<void> CommandTable::add(CommandDef def) {
  if (def.name.empty()) return fail("a command needs a name");
  if (commands_.count(def.name))
    return fail("the command \"" + def.name + "\" is already registered");
  // Copied first, so that the key does not depend on `def` once it is moved from.
  std::string name = def.name;
  commands_.emplace(std::move(name), std::move(def));
  return success();
}

// The pointer leads into the table, so it is usable only while the table keeps that entry.
const CommandDef* CommandTable::find(std::string_view name) const {
  auto it = commands_.find(name);
  return it == commands_.end() ? nullptr : &it->second;
}

}  // namespace shell
