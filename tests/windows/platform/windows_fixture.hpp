#pragma once
// Files for the Windows tests: a fresh temporary folder, and reparse points planted in it the
// two ways Windows knows, a symbolic link (CreateSymbolicLinkW) and a junction
// (FSCTL_SET_REPARSE_POINT with a mount point).

#include <gtest/gtest.h>
#include <windows.h>
#include <winioctl.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace windows_test {

namespace fs = std::filesystem;

inline std::string utf8(const fs::path& path) {
  auto text = path.u8string();
  return std::string(text.begin(), text.end());
}

inline fs::path path_of(const std::string& utf8_path) {
  return fs::path(std::u8string(utf8_path.begin(), utf8_path.end()));
}

// Whether this runs under Wine (its ntdll has wine_get_version): the tests that work on the
// user's own desktop run only there, where the desktop belongs to the test's Wine prefix. Wine
// 8 makes no reparse points (CreateSymbolicLinkW reports success and makes nothing,
// FSCTL_SET_REPARSE_POINT is not supported) and keeps names within the 255 bytes of the Unix
// file system below it (a longer name is cut or refused): the tests of those run on Windows.
inline bool under_wine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// GetFileAttributesW looks at a reparse point itself, never at its target.
inline bool exists_no_follow(const std::string& path) {
  return GetFileAttributesW(path_of(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Wine 8's CreateSymbolicLinkW reports success and makes nothing: the link must be there.
inline bool plant_symlink(const std::string& target, const std::string& link, bool folder) {
  DWORD flags = SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
  if (folder) flags |= SYMBOLIC_LINK_FLAG_DIRECTORY;
  return CreateSymbolicLinkW(path_of(link).c_str(), path_of(target).c_str(), flags) != 0 &&
         exists_no_follow(link);
}

// The ways a reparse point can be planted; each test runs with those this system can make
// (a symbolic link needs the right to make one, or developer mode).
enum class LinkKind { Symlink, Junction };

inline const char* name_of(LinkKind kind) {
  switch (kind) {
    case LinkKind::Symlink: return "a symbolic link";
    case LinkKind::Junction: return "a junction";
  }
  return "";
}

// A junction: an empty folder made a mount point that leads to `target`.
inline bool plant_junction(const std::string& target, const std::string& junction) {
  if (!CreateDirectoryW(path_of(junction).c_str(), nullptr)) return false;
  HANDLE handle = CreateFileW(path_of(junction).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    RemoveDirectoryW(path_of(junction).c_str());
    return false;
  }
  const std::wstring substitute = L"\\??\\" + fs::absolute(path_of(target)).wstring();
  const std::wstring print = fs::absolute(path_of(target)).wstring();
  // REPARSE_DATA_BUFFER's mount point form: the two names one after the other, each ended.
  const std::size_t names = (substitute.size() + 1 + print.size() + 1) * sizeof(wchar_t);
  std::vector<unsigned char> buffer(8 + 8 + names);
  auto put16 = [&](std::size_t at, std::size_t value) {
    buffer[at] = static_cast<unsigned char>(value & 0xFF);
    buffer[at + 1] = static_cast<unsigned char>(value >> 8);
  };
  const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
  std::memcpy(buffer.data(), &tag, sizeof tag);
  put16(4, 8 + names);                                   // ReparseDataLength
  put16(8, 0);                                           // SubstituteNameOffset
  put16(10, substitute.size() * sizeof(wchar_t));        // SubstituteNameLength
  put16(12, (substitute.size() + 1) * sizeof(wchar_t));  // PrintNameOffset
  put16(14, print.size() * sizeof(wchar_t));             // PrintNameLength
  std::memcpy(buffer.data() + 16, substitute.c_str(), (substitute.size() + 1) * sizeof(wchar_t));
  std::memcpy(buffer.data() + 16 + (substitute.size() + 1) * sizeof(wchar_t), print.c_str(),
              (print.size() + 1) * sizeof(wchar_t));
  DWORD returned = 0;
  const BOOL done =
      DeviceIoControl(handle, FSCTL_SET_REPARSE_POINT, buffer.data(),
                      static_cast<DWORD>(buffer.size()), nullptr, 0, &returned, nullptr);
  CloseHandle(handle);
  // Wine 8 refuses FSCTL_SET_REPARSE_POINT: no empty folder is left in the junction's place.
  if (!done) RemoveDirectoryW(path_of(junction).c_str());
  return done != 0;
}

// Plants a reparse point of `kind` at `at` that leads to `target` (a folder when `folder`).
inline bool plant(LinkKind kind, const std::string& target, const std::string& at, bool folder) {
  switch (kind) {
    case LinkKind::Symlink: return plant_symlink(target, at, folder);
    case LinkKind::Junction: return folder && plant_junction(target, at);
  }
  return false;
}

// Removes a planted reparse point itself.
inline void unplant(const std::string& at) {
  if (!RemoveDirectoryW(path_of(at).c_str())) DeleteFileW(path_of(at).c_str());
}

// The kinds this system can plant, tried once in the temporary folder.
inline const std::vector<LinkKind>& plantable_kinds() {
  static const std::vector<LinkKind> kinds = [] {
    std::vector<LinkKind> found;
    const fs::path trial =
        fs::temp_directory_path() / ("qlm-link-trial-" + std::to_string(GetCurrentProcessId()));
    fs::create_directories(trial / "target");
    for (auto kind : {LinkKind::Symlink, LinkKind::Junction}) {
      const std::string at = utf8(trial / "link");
      if (plant(kind, utf8(trial / "target"), at, true)) found.push_back(kind);
      unplant(at);
    }
    std::error_code ec;
    fs::remove_all(trial, ec);
    return found;
  }();
  return kinds;
}

// Whether the entry at `path` itself carries FILE_ATTRIBUTE_REPARSE_POINT.
inline bool is_reparse_point(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(path_of(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

inline std::optional<std::string> read_file(const std::string& path) {
  std::ifstream in(path_of(path), std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void write_file(const std::string& path, const std::string& content) {
  std::ofstream out(path_of(path), std::ios::binary | std::ios::trunc);
  out << content;
}

// Every entry below `folder`, relative with "/", sorted; reparse points are listed, never
// entered.
inline std::vector<std::string> tree(const std::string& folder) {
  std::vector<std::string> entries;
  std::vector<fs::path> pending{path_of(folder)};
  while (!pending.empty()) {
    fs::path current = pending.back();
    pending.pop_back();
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(current, ec)) {
      const auto relative = fs::relative(entry.path(), path_of(folder)).generic_u8string();
      entries.emplace_back(relative.begin(), relative.end());
      if (!is_reparse_point(utf8(entry.path())) && entry.is_directory(ec))
        pending.push_back(entry.path());
    }
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

// A fresh folder in the temporary folder, with "outside", a folder that the code under test
// must never touch; removed at the end (reparse points as entries).
class TempFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH + 1];
    ASSERT_GT(GetTempPathW(MAX_PATH + 1, temp), 0u);
    static int counter = 0;
    fs::path made = fs::path(temp) / ("qlm-test-" + std::to_string(GetCurrentProcessId()) + "-" +
                                      std::to_string(++counter));
    ASSERT_TRUE(fs::create_directories(made));
    root = utf8(made);
    outside = root + "\\outside";
    ASSERT_TRUE(fs::create_directory(path_of(outside)));
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(path_of(root), ec);
  }

  std::string root, outside;
};

}  // namespace windows_test
