// Build-time helper: packs the files of one or more local content folders into a C++ source.
//
//   pack_content --output FILE --symbol NAMESPACE::FUNCTION FOLDER...
//
// Every regular file below the folders becomes one shell::PackedFile keyed by "/" and its path
// from its folder, compressed with Brotli at the highest quality, each file on its own. Names
// starting with "." (editor and version-control leftovers) are skipped. Two folders that give
// the same key are an error: one file silently hiding another is never what the build meant.
// The generated function returns the packed set together with the content-security-policy
// hash sources of its scripts: SHA-256 of each ".js" file with CR LF read as LF, in Base64.

#include <brotli/encode.h>
#include <openssl/evp.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "shell/posix/read_file.hpp"

namespace fs = std::filesystem;

namespace {

struct Options {
  fs::path output;
  std::string symbol;
  std::vector<fs::path> folders;
};

bool is_identifier(std::string_view s) {
  if (s.empty() || (s[0] >= '0' && s[0] <= '9')) return false;
  for (char c : s) {
    bool ok =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  return true;
}

// "a::b::name" -> namespaces "a::b" and function "name"; both made of identifiers.
bool split_symbol(const std::string& symbol, std::string& ns, std::string& name) {
  auto cut = symbol.rfind("::");
  if (cut == std::string::npos) return false;
  ns = symbol.substr(0, cut);
  name = symbol.substr(cut + 2);
  if (!is_identifier(name)) return false;
  std::string_view rest = ns;
  while (true) {
    auto sep = rest.find("::");
    if (!is_identifier(rest.substr(0, sep))) return false;
    if (sep == std::string_view::npos) return true;
    rest.remove_prefix(sep + 2);
  }
}

bool parse_options(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--output" && i + 1 < argc) {
      options.output = argv[++i];
    } else if (arg == "--symbol" && i + 1 < argc) {
      options.symbol = argv[++i];
    } else if (arg.starts_with("--")) {
      return false;
    } else {
      options.folders.emplace_back(arg);
    }
  }
  return !options.output.empty() && !options.symbol.empty() && !options.folders.empty();
}

bool is_hidden(const fs::path& relative) {
  for (const auto& part : relative) {
    if (part.native().starts_with('.')) return true;
  }
  return false;
}

// Collects key -> file over all folders. Fails on a missing folder or a key given twice.
bool collect(const std::vector<fs::path>& folders, std::map<std::string, fs::path>& files) {
  for (const auto& folder : folders) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
      std::cerr << "pack_content: not a folder: " << folder.string() << "\n";
      return false;
    }
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      if (!it->is_regular_file()) continue;
      fs::path relative = it->path().lexically_relative(folder);
      if (is_hidden(relative)) continue;
      std::string key = "/" + relative.generic_string();
      if (!files.emplace(key, it->path()).second) {
        std::cerr << "pack_content: " << key << " is given by more than one folder\n";
        return false;
      }
    }
    if (ec) {
      std::cerr << "pack_content: cannot read " << folder.string() << ": " << ec.message() << "\n";
      return false;
    }
  }
  return true;
}

bool compress(const std::string& in, std::string& out) {
  std::size_t size = BrotliEncoderMaxCompressedSize(in.size());
  if (size == 0) return false;
  out.resize(size);
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_MAX_WINDOW_BITS, BROTLI_MODE_GENERIC,
                             in.size(), reinterpret_cast<const uint8_t*>(in.data()), &size,
                             reinterpret_cast<uint8_t*>(out.data()))) {
    return false;
  }
  out.resize(size);
  return true;
}

std::string script_hash_source(std::string script) {
  std::string lf;
  lf.reserve(script.size());
  for (std::size_t i = 0; i < script.size(); ++i) {
    if (script[i] == '\r' && i + 1 < script.size() && script[i + 1] == '\n') continue;
    lf.push_back(script[i]);
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int digest_size = 0;
  EVP_Digest(lf.data(), lf.size(), digest, &digest_size, EVP_sha256(), nullptr);
  unsigned char base64[4 * ((EVP_MAX_MD_SIZE + 2) / 3) + 1];
  int length = EVP_EncodeBlock(base64, digest, static_cast<int>(digest_size));
  return "'sha256-" + std::string(reinterpret_cast<char*>(base64), length) + "'";
}

// A C++ string literal for any bytes: printable ASCII as is, the rest as three-digit octal.
std::string cpp_literal(std::string_view text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\' && c != '?') {
      out.push_back(static_cast<char>(c));
    } else {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\%03o", c);
      out += escape;
    }
  }
  return out + "\"";
}

void write_bytes(std::ostream& out, const std::string& bytes) {
  char hex[8];
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(hex, sizeof hex, "0x%02x,", static_cast<unsigned char>(bytes[i]));
    out << (i % 16 == 0 ? "\n    " : "") << hex;
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  std::string ns, function;
  if (!parse_options(argc, argv, options)) {
    std::cerr << "usage: pack_content --output FILE --symbol NAMESPACE::FUNCTION FOLDER...\n";
    return 2;
  }
  if (!split_symbol(options.symbol, ns, function)) {
    std::cerr << "pack_content: the symbol must read NAMESPACE::FUNCTION: " << options.symbol
              << "\n";
    return 2;
  }

  std::map<std::string, fs::path> files;
  if (!collect(options.folders, files)) return 1;

  std::ostringstream out;
  out << "// Generated at build time by pack_content: the packed local content. Do not edit.\n\n"
      << "#include <span>\n#include <string>\n#include <vector>\n\n"
      << "#include \"shell/core/local_content.hpp\"\n\nnamespace {\n";
  std::vector<std::string> hashes;
  int index = 0;
  for (const auto& [key, path] : files) {
    std::string packed;
    const std::optional<std::string> read = shell::read_whole_file(path.string());
    if (!read) {
      std::cerr << "pack_content: cannot read " << path.string() << "\n";
      return 1;
    }
    const std::string& bytes = *read;
    if (!compress(bytes, packed)) {
      std::cerr << "pack_content: cannot compress " << path.string() << "\n";
      return 1;
    }
    if (key.ends_with(".js")) hashes.push_back(script_hash_source(bytes));
    out << "\n// " << cpp_literal(key) << "\nconst unsigned char file_" << index++ << "[] = {";
    write_bytes(out, packed);
    out << "\n};\n";
  }

  out << "\n";
  if (!files.empty()) {
    out << "const shell::PackedFile files[] = {\n";
    index = 0;
    for (const auto& entry : files) {
      out << "    {" << cpp_literal(entry.first) << ", file_" << index << ", sizeof file_" << index
          << "},\n";
      ++index;
    }
    out << "};\n";
  }
  out << "\n}  // namespace\n\nnamespace " << ns << " {\n\n"
      << "const shell::LocalContent& " << function << "() {\n"
      << "  static const shell::LocalContent content(\n"
      << "      " << (files.empty() ? "std::span<const shell::PackedFile>{}" : "files") << ",\n"
      << "      std::vector<std::string>{";
  for (std::size_t i = 0; i < hashes.size(); ++i) out << (i ? ", " : "") << cpp_literal(hashes[i]);
  out << "});\n  return content;\n}\n\n}  // namespace " << ns << "\n";

  // Written beside and renamed, so that a failed run never leaves half a source behind.
  std::error_code ec;
  if (options.output.has_parent_path()) fs::create_directories(options.output.parent_path(), ec);
  fs::path temporary = options.output;
  temporary += ".tmp";
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    file << out.str();
    file.close();
    if (!file) {
      std::cerr << "pack_content: cannot write " << temporary.string() << "\n";
      return 1;
    }
  }
  fs::rename(temporary, options.output, ec);
  if (ec) {
    std::cerr << "pack_content: cannot write " << options.output.string() << ": " << ec.message()
              << "\n";
    return 1;
  }
  return 0;
}
