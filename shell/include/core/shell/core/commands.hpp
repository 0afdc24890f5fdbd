#pragma once
// The command table: named native commands with declared, type-checked JSON arguments.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/core/result.hpp"
#include "shell/core/state.hpp"

namespace shell {

enum class ArgType {
  String,   // a JSON string
  Boolean,  // true or false
  Bytes,    // an array of whole numbers 0..255 (may be empty)
};

struct ArgDecl {
  std::string key;
  ArgType type;
};

// What a value of the type must be, as a refusal says it after the key: "must be a string",
// "must be true or false", "must be an array of whole numbers from 0 to 255".
const char* arg_type_requirement(ArgType type);

// Arguments after decoding: every declared key is present with its declared type. Asking
// for a key that was not declared, or with another type, is a fault of the handler and
// throws std::logic_error.
class CommandArgs {
 public:
  using Value = std::variant<std::string, bool, std::vector<std::uint8_t>>;

  const std::string& string(std::string_view key) const;
  bool boolean(std::string_view key) const;
  const std::vector<std::uint8_t>& bytes(std::string_view key) const;

  void set(std::string key, Value value);

 private:
  std::map<std::string, Value, std::less<>> values_;
};

// Decodes the JSON text of a call's arguments against the declarations. Refuses text that is
// not a JSON object, a missing key, a wrong JSON type, and a byte outside 0..255 or written
// with a sign, a fraction or an exponent, each with a text of the form
// "invalid args for command {command}: ..." that names the key. Unknown keys are ignored (but
// must be valid JSON). Text nested more than kMaxArgsDepth levels deep is refused before any
// tree is built. Byte arrays are read straight from the text, without a JSON tree.
inline constexpr int kMaxArgsDepth = 128;
Result<CommandArgs> decode_args(std::string_view command, const std::vector<ArgDecl>& decls,
                                std::string_view json);

struct CommandCall {
  const CommandArgs& args;
  const StateRegistry& state;
  std::string_view window_label;
};

// A handler answers one JSON value or fails with one text.
using CommandHandler = std::function<Result<nlohmann::json>(const CommandCall&)>;

struct CommandDef {
  std::string name;
  std::vector<ArgDecl> args;
  CommandHandler handler;
};

class CommandTable {
 public:
  // A second command of the same name is refused.
  Result<void> add(CommandDef def);
  const CommandDef* find(std::string_view name) const;

 private:
  std::map<std::string, CommandDef, std::less<>> commands_;
};

}  // namespace shell
