// A call's request body and arguments as the bridge decodes them for each report export
// command, checked against the rules written out plainly (the arguments' over nlohmann's event
// parser). The first byte picks the command; the rest is the body of the request, as the
// bridge's relay sends calls that carry byte arrays: the header's JSON text
// [secret, command, args, key 1, length 1, ...], a NUL, then the arrays' bytes.
//
// A body whose header is not such an array with the right secret, or whose lengths do not add
// up to the bytes after it, must be refused as malformed. On arguments that are valid JSON
// nested at most as deep as the decoder allows, the decoder must give exactly the answer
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
#include "shell/core/commands.hpp"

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
      if (!bytes[i].empty()) {
        if (decoded || decoded.error() != "malformed command call") std::abort();
        return;
      }
      bytes[i] = attached.bytes;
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

// What the body must decode to, or nothing when it must be refused: every item of the header
// read one by one, and the bytes cut by the lengths in arithmetic wide enough not to wrap.
std::optional<shell::CallMessage> expected_message(std::string_view body, std::string_view secret) {
  const std::size_t end = body.find('\0');
  if (end == std::string_view::npos) return std::nullopt;
  const Json header = Json::parse(body.substr(0, end), nullptr, false);
  if (header.is_discarded() || !header.is_array() || header.size() < 3 || header.size() % 2 == 0)
    return std::nullopt;
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < header.size(); ++i) {
    if (i >= 3 && i % 2 == 0) continue;
    if (!header[i].is_string()) return std::nullopt;
    texts.push_back(header[i].get<std::string>());
    if (texts.back().find('\0') != std::string::npos) return std::nullopt;
  }
  if (texts[0] != secret) return std::nullopt;
  shell::CallMessage message{texts[1], texts[2]};
  unsigned __int128 at = end + 1;
  for (std::size_t i = 4; i < header.size(); i += 2) {
    if (!header[i].is_number_unsigned()) return std::nullopt;
    const unsigned __int128 size = header[i].get<std::uint64_t>();
    if (at + size > body.size()) return std::nullopt;
    const auto* data =
        reinterpret_cast<const std::uint8_t*>(body.data()) + static_cast<std::size_t>(at);
    message.attached_bytes.push_back(
        {texts[1 + i / 2], std::vector<std::uint8_t>(data, data + static_cast<std::size_t>(size))});
    at += size;
  }
  if (at != body.size()) return std::nullopt;
  return message;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<shell::CommandDef> commands = quillmarch::export_::commands();
  static const std::string kSecret = "s";
  if (size == 0) return 0;
  const shell::CommandDef& command = commands[data[0] % commands.size()];
  const std::string_view body(reinterpret_cast<const char*>(data + 1), size - 1);

  const auto expected = expected_message(body, kSecret);
  auto message = shell::decode_call_request(body, kSecret);
  if (!message) {
    if (expected || message.error() != "malformed command call") std::abort();
    return 0;
  }
  if (!expected || message->command != expected->command ||
      message->args_json != expected->args_json ||
      message->attached_bytes.size() != expected->attached_bytes.size())
    std::abort();
  for (std::size_t i = 0; i < expected->attached_bytes.size(); ++i)
    if (message->attached_bytes[i].key != expected->attached_bytes[i].key ||
        message->attached_bytes[i].bytes != expected->attached_bytes[i].bytes)
      std::abort();
  check(command,
        shell::Invocation{command.name, "main", {}, message->args_json, message->attached_bytes});
  return 0;
}
