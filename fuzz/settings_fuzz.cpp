// The settings file's bytes through the reader that keeps only "cloud"."deviceId", checked
// against nlohmann's document parser: both must agree on every input.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "main/accepting_json_sax.hpp"
#include "main/settings_reader.hpp"

namespace {

using Json = nlohmann::json;

// Deepest nesting of arrays and objects, counted without recursion.
class DepthCounter final : public quillmarch::AcceptingJsonSax {
 public:
  int deepest = 0;
  bool start_object(std::size_t) override { return open(); }
  bool start_array(std::size_t) override { return open(); }
  bool end_object() override { return --depth_, true; }
  bool end_array() override { return --depth_, true; }

 private:
  bool open() {
    if (++depth_ > deepest) deepest = depth_;
    return true;
  }
  int depth_ = 0;
};

// What the file should give, by the rules written out plainly on a whole document.
std::optional<std::string> expected_member(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) return std::nullopt;           // no byte-order mark
  if (text.find('\0') != std::string_view::npos) return std::nullopt;  // never valid JSON
  DepthCounter depth;
  if (!Json::sax_parse(text.begin(), text.end(), &depth)) return std::nullopt;
  if (depth.deepest > 127) return std::nullopt;
  Json document = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (document.is_discarded() || !document.is_object()) return std::nullopt;
  auto cloud = document.find("cloud");  // a repeated name: the document keeps the last
  if (cloud == document.end() || !cloud->is_object()) return std::nullopt;
  auto id = cloud->find("deviceId");
  if (id == cloud->end() || !id->is_string()) return std::nullopt;
  return id->get<std::string>();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto found = quillmarch::device_id_member(text);
  if (found != expected_member(text)) std::abort();
  if (found) (void)quillmarch::is_valid_device_identity(*found);
  return 0;
}
