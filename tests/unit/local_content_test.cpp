// Local content: the packed boot page and a packing fixture come back byte for byte, paths map
// to files the way the local origin serves them, script digests match an independent tool, and
// the boot page files keep their exact line ends.

#include <brotli/encode.h>
#include <gtest/gtest.h>
#include <unicode/ustring.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "main/local_content_data.hpp"
#include "shell/core/local_content.hpp"

namespace packing_fixture {
// Declared outside the unnamed namespace so that it can link to a definition in another source
// file.
const shell::LocalContent& content();
}

namespace {

namespace fs = std::filesystem;

const fs::path kSourceDir = QUILLMARCH_SOURCE_DIR;
const fs::path kBootPage = kSourceDir / "loading";
const fs::path kErrorPage = kSourceDir / "error-page";
const fs::path kFixture = kSourceDir / "tests/unit/packed_fixture";
// May be empty; the tests that use it then expect nothing beyond the two page folders.
const std::string kExtraContent = QUILLMARCH_TEST_LOCAL_CONTENT_DIR;

// An unreadable file is reported here and comes back as empty text, so the test goes on to its own
// comparison.
std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A set, so that comparisons do not depend on the order in which files were packed.
std::set<std::string> packed_keys(const shell::LocalContent& content) {
  std::set<std::string> keys;
  for (const auto& file : content.files()) keys.insert(file.key);
  return keys;
}

// Every non-hidden file below the folder, keyed as the local origin names it.
std::map<std::string, fs::path> files_below(const fs::path& folder) {
  std::map<std::string, fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    auto relative = entry.path().lexically_relative(folder).generic_string();
    // Directories are visited but not listed. A dot at the start or after any slash hides the
    // file, so a plain file inside a hidden folder is left out as well.
    if (!entry.is_regular_file() || relative.starts_with('.') ||
        relative.find("/.") != std::string::npos) {
      continue;
    }
    // The leading slash makes "nested/deep/page.html" into "/nested/deep/page.html", the form in
    // which the packed keys are written.
    files.emplace("/" + relative, entry.path());
  }
  return files;
}

// The hash source of a script, computed by the openssl and base64 tools on the script with
// each CR LF made LF.
std::string hash_source_by_tools(const fs::path& script) {
  std::string text = read_bytes(script);
  // After the CR is erased, `at` points to the LF, so the search moves on and each pair loses one
  // CR. In CR CR LF only the second CR goes, and the result is not shortened again.
  for (auto at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) {
    text.erase(at, 1);
  }
  // The process id keeps test programs running side by side apart. Calls within one process reuse
  // the name, one after the other.
  fs::path lf = fs::temp_directory_path() / ("local_content_test_" + std::to_string(::getpid()));
  // The stream is a temporary, closed at the end of this statement, so the text is on disk before
  // openssl opens the file.
  std::ofstream(lf, std::ios::binary) << text;
  // -w0 stops base64 from wrapping its output, so no line end gets into the digest.
  std::string command = "openssl dgst -sha256 -binary '" + lf.string() + "' | base64 -w0";
  std::string digest;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[128];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) digest.append(buffer, n);
    EXPECT_EQ(::pclose(pipe), 0);
  }
  fs::remove(lf);
  // A SHA-256 digest is 32 bytes, which base64 writes as 44 characters. A pipe that did not open
  // leaves the digest empty and fails here.
  EXPECT_EQ(digest.size(), 44u) << digest;
  return "'sha256-" + digest + "'";
}

std::string brotli(const std::string& text) {
  // The buffer starts at the encoder's upper bound for this input. `size` goes in as the room
  // available and comes out as the bytes written, to which the buffer is then cut.
  std::string out(BrotliEncoderMaxCompressedSize(text.size()), '\0');
  std::size_t size = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
                                    reinterpret_cast<const uint8_t*>(text.data()), &size,
                                    reinterpret_cast<uint8_t*>(out.data())));
  out.resize(size);
  return out;
}

// Passes on a pointer into `bytes` and copies nothing, so the string must outlive the use of the
// result. Callers keep the compressed text in a named variable; a temporary would leave the
// pointer dangling.
shell::PackedFile packed(const char* key, const std::string& bytes) {
  return {key, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()};
}

TEST(LocalContent, ProgramPacksTheBootPageAndTheErrorPageByteForByte) {
  const auto& content = quillmarch::local_content();
  auto expected = files_below(kBootPage);
  // The fixed count keeps an empty or wrong folder from passing the loop below without a single
  // comparison.
  ASSERT_EQ(expected.size(), 3u);
  std::set<std::string> expected_keys;
  for (const auto& [key, path] : expected) {
    expected_keys.insert(key);
    auto served = content.serve(key);
    ASSERT_TRUE(served) << key << ": " << served.error();
    EXPECT_EQ(served->body, read_bytes(path)) << key;
  }
  for (const auto& [key, path] : files_below(kErrorPage)) {
    expected_keys.insert(key);
    auto served = content.serve(key);
    ASSERT_TRUE(served) << key << ": " << served.error();
    EXPECT_EQ(served->body, read_bytes(path)) << key;
  }
  if (!kExtraContent.empty()) {
    for (const auto& entry : files_below(kExtraContent)) expected_keys.insert(entry.first);
  }
  // Comparing whole key sets also catches a packed file that none of the folders contains; the
  // loops above only find missing or changed ones.
  EXPECT_EQ(packed_keys(content), expected_keys);
}

TEST(LocalContent, ScriptDigestsMatchTheTools) {
  std::vector<std::string> expected{hash_source_by_tools(kBootPage / "loading.js"),
                                    hash_source_by_tools(kErrorPage / "load-error.js")};
  if (!kExtraContent.empty()) {
    for (const auto& [key, path] : files_below(kExtraContent)) {
      if (key.ends_with(".js")) expected.push_back(hash_source_by_tools(path));
    }
  }
  auto actual = quillmarch::local_content().script_hashes();
  // Both lists are sorted because the order of the digests is not part of what is checked.
  std::sort(expected.begin(), expected.end());
  std::sort(actual.begin(), actual.end());
  EXPECT_EQ(actual, expected);
  // Only CR LF pairs become LF: a lone CR in a script stays.
  EXPECT_EQ(packing_fixture::content().script_hashes(),
            std::vector<std::string>{hash_source_by_tools(kFixture / "odd.js")});
}

TEST(LocalContent, PackingTakesNestedBinaryAndEmptyFilesAndSkipsHiddenOnes) {
  const auto& content = packing_fixture::content();
  // The keys are written out here because files_below leaves hidden files out itself, so a
  // comparison with its result alone would not spell out what the packer must take.
  EXPECT_EQ(packed_keys(content),
            (std::set<std::string>{"/data.bin", "/empty.txt", "/name with space.txt",
                                   "/nested/deep/page.html", "/odd.js"}));
  for (const auto& [key, path] : files_below(kFixture)) {
    auto served = content.serve(key);
    ASSERT_TRUE(served) << key << ": " << served.error();
    EXPECT_EQ(served->body, read_bytes(path)) << key;
  }
  // The key holds real spaces, so the path must be percent-decoded before the lookup.
  auto spaced = content.serve("/name%20with%20space.txt");
  ASSERT_TRUE(spaced);
  EXPECT_EQ(spaced->body, "spaces in the name\n");
}

TEST(LocalContent, PathsThatNameNoFileGiveThePage) {
  const auto& content = quillmarch::local_content();
  const std::string page = read_bytes(kBootPage / "index.html");
  const std::string style = read_bytes(kBootPage / "loading.css");
  const std::string script = read_bytes(kBootPage / "loading.js");
  struct Case {
    const char* path;
    // A reference, so the rows share the three texts read above, which must stay alive as long as
    // the table.
    const std::string& body;
    const char* type;
  };
  // A lookup ignores the query and fragment, decodes escapes such as %2E, and accepts a missing
  // leading slash. It is exact otherwise: a trailing slash or capital letters name no file, and
  // the answer is the page with its own type, not an error.
  const Case cases[] = {
      {"/", page, "text/html"},
      {"", page, "text/html"},
      {"/index.html", page, "text/html"},
      {"/nothing/here", page, "text/html"},
      {"/loading.css/", page, "text/html"},
      {"/LOADING.CSS", page, "text/html"},
      {"/?x=1#top", page, "text/html"},
      {"/loading.css", style, "text/css"},
      {"loading.css", style, "text/css"},
      {"/loading.css?v=2", style, "text/css"},
      {"/loading.js#end", script, "text/javascript"},
      {"/loading%2Ejs", script, "text/javascript"},
      {"/loading.js", script, "text/javascript"},
  };
  for (const auto& c : cases) {
    auto served = content.serve(c.path);
    ASSERT_TRUE(served) << c.path << ": " << served.error();
    EXPECT_EQ(served->body, c.body) << c.path;
    EXPECT_EQ(served->content_type, c.type) << c.path;
  }
}

// All entries share one compressed text, since only the key decides the type. "/b.PNG" shows that
// the extension's case does not matter, and "/dir.v2/file" that a dot in a folder name is not an
// extension.
TEST(LocalContent, ContentTypesFollowTheExtension) {
  const std::string bytes = brotli("x");
  const shell::PackedFile files[] = {
      packed("/index.html", bytes), packed("/a.svg", bytes),       packed("/b.PNG", bytes),
      packed("/c.json", bytes),     packed("/d.woff2", bytes),     packed("/no-extension", bytes),
      packed("/e.unheard", bytes),  packed("/dir.v2/file", bytes),
  };
  shell::LocalContent content(files, {});
  const std::pair<const char*, const char*> cases[] = {
      {"/a.svg", "image/svg+xml"},
      {"/b.PNG", "image/png"},
      {"/c.json", "application/json"},
      {"/d.woff2", "font/woff2"},
      {"/no-extension", "application/octet-stream"},
      {"/e.unheard", "application/octet-stream"},
      {"/dir.v2/file", "application/octet-stream"},
  };
  for (const auto& [path, type] : cases) {
    auto served = content.serve(path);
    ASSERT_TRUE(served) << path;
    EXPECT_EQ(served->content_type, type) << path;
  }
}

TEST(LocalContent, LargeFilesDecompressWhole) {
  std::string large;
  // Each number adds at least two characters, so i stays below 150000 and the product fits an int.
  for (int i = 0; large.size() < 300000; ++i) large += std::to_string(i * 7919) + ",";
  const std::string bytes = brotli(large);
  const shell::PackedFile files[] = {packed("/index.html", bytes)};
  // The LocalContent is gone after this statement, so the result has to stand on its own when its
  // body is read below.
  auto served = shell::LocalContent(files, {}).serve("/");
  ASSERT_TRUE(served) << served.error();
  EXPECT_EQ(served->body, large);
}

// The four inputs are text that is no Brotli stream, a stream cut in half, a complete stream with
// bytes after it, and no bytes at all. The cut stream may well yield some text before it ends, and
// that must not be served.
TEST(LocalContent, DamagedDataIsAnErrorNeverAPartialPage) {
  const std::string good = brotli(std::string(5000, 'q') + "the end");
  const std::string damaged[] = {
      "not brotli at all",
      good.substr(0, good.size() / 2),
      good + "trailing",
      "",
  };
  for (const auto& bytes : damaged) {
    const shell::PackedFile files[] = {packed("/index.html", bytes)};
    auto served = shell::LocalContent(files, {}).serve("/index.html");
    // Prints the length, because the bytes themselves are not readable text.
    ASSERT_FALSE(served) << bytes.size();
    EXPECT_EQ(served.error(), "Local content /index.html cannot be decompressed");
  }
}

// The fallback for unknown paths needs "/index.html". With only a style sheet packed, "/missing"
// has nothing to fall back to and the error names the path; with no files, even "/" fails.
TEST(LocalContent, WithoutARootPageAnUnknownPathIsAnError) {
  const std::string bytes = brotli("body{}");
  const shell::PackedFile files[] = {packed("/style.css", bytes)};
  shell::LocalContent content(files, {});
  EXPECT_TRUE(content.serve("/style.css"));
  auto served = content.serve("/missing");
  ASSERT_FALSE(served);
  EXPECT_EQ(served.error(), "No local content at /missing");
  EXPECT_FALSE(shell::LocalContent({}, {}).serve("/"));
}

TEST(LocalContent, BootPageFilesAreUtf8WithCrLfLineEnds) {
  for (const char* name : {"index.html", "loading.css", "loading.js"}) {
    const std::string bytes = read_bytes(kBootPage / name);
    ASSERT_GE(bytes.size(), 2u) << name;
    EXPECT_FALSE(bytes.starts_with("\xEF\xBB\xBF")) << name << " starts with a byte-order mark";
    EXPECT_TRUE(bytes.ends_with("\r\n")) << name;
    // UTF-16 never needs more units than UTF-8 needs bytes: three bytes become one unit, four
    // become two. The extra place is for the terminator, so the conversion can fail only on
    // malformed input.
    std::vector<UChar> utf16(bytes.size() + 1);
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8(utf16.data(), static_cast<int32_t>(utf16.size()), nullptr, bytes.data(),
                  static_cast<int32_t>(bytes.size()), &status);
    EXPECT_TRUE(U_SUCCESS(status)) << name << " is not UTF-8: " << u_errorName(status);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if (bytes[i] == '\n') {
        // Checked from both sides, so a lone LF and a lone CR each fail at their own position. The
        // index tests come first and keep the neighbour's index in range.
        ASSERT_TRUE(i > 0 && bytes[i - 1] == '\r') << name << ": bare LF at byte " << i;
      }
      if (bytes[i] == '\r') {
        ASSERT_TRUE(i + 1 < bytes.size() && bytes[i + 1] == '\n')
            << name << ": bare CR at byte " << i;
      }
    }
  }
}

}  // namespace
