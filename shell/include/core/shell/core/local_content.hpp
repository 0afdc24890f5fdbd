#pragma once
// Local content: files packed into the program at build time, each Brotli-compressed on its
// own, served from the shell's local origin.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/core/result.hpp"

namespace shell {

struct PackedFile {
  const char* key;              // path from the content root, with a leading "/"
  const unsigned char* brotli;  // the compressed bytes
  std::size_t size;
};

class LocalContent {
 public:
  LocalContent(std::span<const PackedFile> files, std::vector<std::string> script_hashes);

  struct Response {
    std::string body;
    std::string content_type;
  };
  // The file a request path names, decompressed, with its content type by extension. The
  // root and any path that names no file give "/index.html"; a query or fragment is ignored.
  // Fails with a message when the packed bytes do not decompress.
  Result<Response> serve(std::string_view path) const;

  // Content-security-policy hash sources of the scripts ("'sha256-…'").
  const std::vector<std::string>& script_hashes() const { return script_hashes_; }
  std::span<const PackedFile> files() const { return files_; }

 private:
  const PackedFile* find(std::string_view key) const;

  std::span<const PackedFile> files_;
  std::vector<std::string> script_hashes_;
};

}  // namespace shell
