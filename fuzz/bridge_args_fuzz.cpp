// A call's message and arguments as the bridge decodes them for each report export command,
// checked against the rules written out plainly over nlohmann's event parser. The first byte
// picks the command; the rest is the message's items after the command, each after a byte
// 0xFF: the arguments' JSON text, then the key and the base64 text of each byte array
// attached beside the text, as the bridge's page script sends large ones.
//
// A message with an item left over or a NUL in an item must be refused as malformed. On valid
// JSON nested at most as deep as the decoder allows, the decoder must give exactly the answer
// below: the same values, or the same refusal. On anything else it must refuse.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/call_message.hpp"
#include "core/command_invocation.hpp"
#include "export/export_commands.hpp"
#include "shell/commands.hpp"

namespace {

using Json = nlohmann::json;
using shell::ArgType;

// One member of the top-level object, as the page wrote it.
struct Member {
  std::string key;
  enum Kind { String, Boolean, Bytes, Other } kind = Other;
  std::string text;
  bool flag = false;
  std::vector<std::uint8_t> bytes;
  std::optional<std::size_t> bad_item;  // first item of an array that is not a plain byte
};

// Collects the top-level members in order (a repeated key appears each time) and the depth.
class Members final : public nlohmann::json_sax<Json> {
 public:
  std::vector<Member> members;
  bool top_is_object = false;
  int deepest = 0;

  bool null() override { return scalar(); }
  bool boolean(bool value) override {
    if (in_member()) members.back().kind = Member::Boolean, members.back().flag = value;
    return scalar();
  }
  bool number_integer(number_integer_t) override { return scalar(); }
  bool number_unsigned(number_unsigned_t value) override {
    if (depth_ == 2 && in_array_ && value <= 255) {
      if (!members.back().bad_item)
        members.back().bytes.push_back(static_cast<std::uint8_t>(value));
      ++items_;
      return true;
    }
    return scalar();
  }
  bool number_float(number_float_t, const string_t&) override { return scalar(); }
  bool string(string_t& value) override {
    if (in_member()) members.back().kind = Member::String, members.back().text = value;
    return scalar();
  }
  bool binary(binary_t&) override { return scalar(); }
  bool key(string_t& name) override {
    if (depth_ == 1) members.emplace_back().key = name;
    return true;
  }
  bool start_object(std::size_t) override { return open(true); }
  bool start_array(std::size_t) override { return open(false); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  // At the value of a member of the top-level object.
  bool in_member() const { return depth_ == 1 && top_is_object; }
  // A value that is not a byte: the current item of a member's array is a bad one.
  bool scalar() {
    if (depth_ == 2 && in_array_) item_is_bad();
    return true;
  }
  void item_is_bad() {
    if (!members.back().bad_item) members.back().bad_item = items_;
    ++items_;
  }
  bool open(bool object) {
    if (depth_ == 0) top_is_object = object;
    if (in_member() && !object) members.back().kind = Member::Bytes, in_array_ = true, items_ = 0;
    if (depth_ == 2 && in_array_) item_is_bad();
    if (++depth_ > deepest) deepest = depth_;
    return true;
  }
  bool close() {
    if (--depth_ == 1) in_array_ = false;
    return true;
  }
  int depth_ = 0;
  bool in_array_ = false;
  std::size_t items_ = 0;
};

// Canonical base64, decoded one bit at a time: the standard alphabet, "=" padding only at the
// end and only as much as the length needs, no stray bits.
std::optional<std::vector<std::uint8_t>> plain_base64(std::string_view text) {
  static const std::string_view alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  if (text.size() % 4 != 0) return std::nullopt;
  std::size_t padding = 0;
  while (padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
  if (padding > 2) return std::nullopt;
  std::vector<bool> bits;
  for (char c : text.substr(0, text.size() - padding)) {
    const std::size_t value = alphabet.find(c);
    if (value == std::string_view::npos) return std::nullopt;
    for (int b = 5; b >= 0; --b) bits.push_back((value >> b) & 1);
  }
  std::vector<std::uint8_t> out;
  std::size_t i = 0;
  for (; i + 8 <= bits.size(); i += 8) {
    unsigned byte = 0;
    for (int b = 0; b < 8; ++b) byte = byte << 1 | bits[i + b];
    out.push_back(static_cast<std::uint8_t>(byte));
  }
  for (; i < bits.size(); ++i)
    if (bits[i]) return std::nullopt;
  if (out.size() != text.size() / 4 * 3 - padding) return std::nullopt;
  return out;
}

// The refusal text the decoder must give, or nothing when it must accept; `last` gets the
// member each declaration takes its value from.
std::optional<std::string> expected_refusal(const std::vector<shell::ArgDecl>& decls,
                                            const Members& parsed,
                                            std::vector<const Member*>& last) {
  last.assign(decls.size(), nullptr);
  if (!parsed.top_is_object) return "the arguments must be a JSON object";
  for (const Member& member : parsed.members) {
    for (std::size_t i = 0; i < decls.size(); ++i) {
      if (decls[i].key != member.key) continue;
      const ArgType type = decls[i].type;
      const bool right_kind = (type == ArgType::String && member.kind == Member::String) ||
                              (type == ArgType::Boolean && member.kind == Member::Boolean) ||
                              (type == ArgType::Bytes && member.kind == Member::Bytes);
      if (!right_kind) return "key `" + member.key + "` " + shell::arg_type_requirement(type);
      if (member.bad_item)
        return "key `" + member.key + "` item " + std::to_string(*member.bad_item) +
               " must be a whole number from 0 to 255";
      last[i] = &member;
    }
  }
  for (std::size_t i = 0; i < decls.size(); ++i)
    if (!last[i]) return "missing key `" + decls[i].key + "`";
  return std::nullopt;
}

void check(const shell::CommandDef& command, const shell::Invocation& call) {
  const std::string_view text = call.args_json;
  const auto decoded = shell::decode_call_args(command, call);
  const std::string prefix = "invalid args for command " + command.name + ": ";
  if (!decoded && decoded.error().rfind(prefix, 0) != 0 &&
      decoded.error() != "malformed command call")
    std::abort();

  Members parsed;
  const bool valid = text.find('\0') == std::string_view::npos &&
                     Json::sax_parse(text.begin(), text.end(), &parsed);
  // The object around the members is one level; a member's value may have kMaxArgsDepth.
  const int allowed = parsed.top_is_object ? shell::kMaxArgsDepth + 1 : shell::kMaxArgsDepth;
  if (!valid || parsed.deepest > allowed) {
    if (decoded) std::abort();
    return;
  }

  std::vector<const Member*> last;
  const auto refusal = expected_refusal(command.args, parsed, last);
  if (refusal) {
    if (decoded || decoded.error() != prefix + *refusal) std::abort();
    return;
  }

  // Attached arrays take the place of the empty array at their key, one at most per key.
  std::vector<std::vector<std::uint8_t>> bytes(command.args.size());
  for (std::size_t i = 0; i < command.args.size(); ++i)
    if (command.args[i].type == ArgType::Bytes) bytes[i] = last[i]->bytes;
  for (const shell::AttachedBytes& attached : call.attached_bytes) {
    for (std::size_t i = 0; i < command.args.size(); ++i) {
      if (command.args[i].key != attached.key || command.args[i].type != ArgType::Bytes) continue;
      const auto attached_bytes = plain_base64(attached.base64);
      if (!attached_bytes || !bytes[i].empty()) {
        if (decoded || decoded.error() != "malformed command call") std::abort();
        return;
      }
      bytes[i] = *attached_bytes;
    }
  }

  if (!decoded) std::abort();
  for (std::size_t i = 0; i < command.args.size(); ++i) {
    const shell::ArgDecl& decl = command.args[i];
    switch (decl.type) {
      case ArgType::String:
        if (decoded->string(decl.key) != last[i]->text) std::abort();
        break;
      case ArgType::Boolean:
        if (decoded->boolean(decl.key) != last[i]->flag) std::abort();
        break;
      case ArgType::Bytes:
        if (decoded->bytes(decl.key) != bytes[i]) std::abort();
        break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<shell::CommandDef> commands = quillmarch::export_::commands();
  if (size == 0) return 0;
  const shell::CommandDef& command = commands[data[0] % commands.size()];
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  std::vector<shell::MessageItem> items{command.name};
  bool malformed = false;
  for (;;) {
    const std::size_t split = rest.find('\xFF');
    const std::string_view item = rest.substr(0, split);
    malformed = malformed || item.find('\0') != std::string_view::npos;
    items.emplace_back(std::string(item));
    if (split == std::string_view::npos) break;
    rest.remove_prefix(split + 1);
  }
  malformed = malformed || items.size() % 2 != 0;

  auto message = shell::decode_call_message(std::move(items));
  if (!message) {
    if (!malformed || message.error() != "malformed command call") std::abort();
    return 0;
  }
  if (malformed || message->command != command.name) std::abort();
  check(command, shell::Invocation{
                     message->command, "main", {}, message->args_json, message->attached_bytes});
  return 0;
}
