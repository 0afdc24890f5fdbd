// Serving the packed local content: look a path up, decompress the file, name its type.

#include "shell/core/local_content.hpp"

#include <brotli/decode.h>

#include <array>
#include <cstdint>
#include <memory>
#include <utility>

#include "core/url_percent.hpp"

namespace shell {

namespace {

constexpr std::string_view kRootPage = "/index.html";

// The key a request path asks for: without query and fragment, percent escapes decoded, with a
// leading "/". Malformed escapes stay as written.
std::string request_key(std::string_view path) {
  path = path.substr(0, path.find_first_of("?#"));
  if (path.starts_with('/')) path.remove_prefix(1);
  return "/" + url_detail::percent_decode(path);
}

std::string_view extension_of(std::string_view key) {
  auto slash = key.rfind('/');
  auto dot = key.rfind('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  return key.substr(dot + 1);
}

std::string content_type_for(std::string_view key) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 19> kTypes{{
      {"html", "text/html"},      {"htm", "text/html"},       {"css", "text/css"},
      {"js", "text/javascript"},  {"mjs", "text/javascript"}, {"json", "application/json"},
      {"txt", "text/plain"},      {"svg", "image/svg+xml"},   {"png", "image/png"},
      {"jpg", "image/jpeg"},      {"jpeg", "image/jpeg"},     {"gif", "image/gif"},
      {"webp", "image/webp"},     {"ico", "image/x-icon"},    {"woff", "font/woff"},
      {"woff2", "font/woff2"},    {"ttf", "font/ttf"},        {"wasm", "application/wasm"},
      {"xml", "application/xml"},
  }};
  std::string extension(extension_of(key));
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (const auto& [known, type] : kTypes) {
    if (extension == known) return std::string(type);
  }
  return "application/octet-stream";
}

Result<std::string> decompress(const PackedFile& file) {
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  std::string failed = std::string("Local content ") + file.key + " cannot be decompressed";
  if (!decoder) return fail(failed);

  std::string out;
  const uint8_t* next_in = file.brotli;
  std::size_t available_in = file.size;
  std::array<uint8_t, 16384> buffer;
  while (true) {
    uint8_t* next_out = buffer.data();
    std::size_t available_out = buffer.size();
    BrotliDecoderResult result = BrotliDecoderDecompressStream(
        decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - available_out);
    if (result == BROTLI_DECODER_RESULT_SUCCESS) {
      // Bytes after the end of the stream mean the packed data is not what was packed.
      if (available_in != 0) return fail(failed);
      return out;
    }
    if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) continue;
    // An error, or a stream that ends before its last block: corrupt or cut short.
    return fail(failed);
  }
}

}  // namespace

LocalContent::LocalContent(std::span<const PackedFile> files,
                           std::vector<std::string> script_hashes)
    : files_(files), script_hashes_(std::move(script_hashes)) {}

const PackedFile* LocalContent::find(std::string_view key) const {
  for (const auto& file : files_) {
    if (key == file.key) return &file;
  }
  return nullptr;
}

Result<LocalContent::Response> LocalContent::serve(std::string_view path) const {
  std::string key = request_key(path);
  const PackedFile* file = find(key);
  if (file == nullptr) file = find(kRootPage);
  if (file == nullptr) return fail(std::string("No local content at ") + key);

  auto body = decompress(*file);
  SHELL_RETURN_IF_FAILED(body);
  return Response{std::move(body.value()), content_type_for(file->key)};
}

}  // namespace shell
