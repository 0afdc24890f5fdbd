// Strict reading of the settings file's JSON text, streaming: only the "cloud"."deviceId"
// member is kept, nothing else of the document is built in memory.

#include <cstdio>
#include <cstring>
#include <new>

#include <nlohmann/json.hpp>

#include "main/accepting_json_sax.hpp"
#include "main/settings_reader.hpp"

namespace quillmarch {

namespace {

using Json = nlohmann::json;

// Arrays and objects nested deeper than this make the file invalid. Counting here also keeps
// a hostile file from costing more than a fixed amount of parser state.
constexpr int kMaxNesting = 127;

// Follows the parse events and remembers the value of the last "deviceId" member of the last
// "cloud" member of the top-level object; a repeated member name counts by its last
// occurrence, so every new "cloud" or "deviceId" key forgets what an earlier one gave.
class DeviceIdFinder final : public AcceptingJsonSax {
 public:
  std::optional<std::string> take() { return std::move(found_); }

  bool string(string_t& value) override {
    if (depth_ == 2 && in_cloud_ && key_is_device_id_) found_ = std::move(value);
    return true;
  }

  bool start_object(std::size_t) override { return open_container(true); }
  bool start_array(std::size_t) override { return open_container(false); }
  bool end_object() override { return close_container(); }
  bool end_array() override { return close_container(); }

  bool key(string_t& name) override {
    if (depth_ == 1) {
      key_is_cloud_ = name == "cloud";
      if (key_is_cloud_) found_.reset();
    } else if (depth_ == 2 && in_cloud_) {
      key_is_device_id_ = name == "deviceId";
      if (key_is_device_id_) found_.reset();
    }
    return true;
  }

 private:
  bool open_container(bool is_object) {
    // At depth 1 only the top-level object has keys, so key_is_cloud_ is set only there.
    if (depth_ == 1 && key_is_cloud_ && is_object) {
      in_cloud_ = true;
      key_is_device_id_ = false;
    }
    ++depth_;
    return depth_ <= kMaxNesting;
  }

  bool close_container() {
    --depth_;
    if (depth_ == 1) in_cloud_ = false;
    return true;
  }

  int depth_ = 0;  // arrays and objects open around the current event
  bool key_is_cloud_ = false;
  bool in_cloud_ = false;
  bool key_is_device_id_ = false;
  std::optional<std::string> found_;
};

}  // namespace

std::optional<std::string> device_id_member(std::string_view text) {
  // The parser skips a leading byte-order mark, which strict JSON does not allow.
  if (text.starts_with("\xEF\xBB\xBF")) return std::nullopt;
  // The parser takes a NUL byte for the end of its input and would ignore whatever follows a
  // complete value. A raw NUL is never valid JSON: outside strings it is no token, inside a
  // string it is an unescaped control character.
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  try {
    DeviceIdFinder finder;
    bool ok = Json::sax_parse(text.begin(), text.end(), &finder, Json::input_format_t::json,
                              /*strict=*/true, /*ignore_comments=*/false);
    if (!ok) return std::nullopt;
    return finder.take();
  } catch (const std::exception& e) {
    // Out of memory, or anything else the parser throws: the file is simply unusable.
    std::fprintf(stderr, "the settings could not be read: %s\n", e.what());
    return std::nullopt;
  } catch (...) {
    std::fprintf(stderr, "the settings could not be read: an exception of an unknown type\n");
    return std::nullopt;
  }
}

}  // namespace quillmarch
