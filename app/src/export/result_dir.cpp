#include "export/result_dir.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <vector>

#include "export/desktop_folder.hpp"
#include "export/messages.hpp"
#include "export/path_lookup.hpp"
#include "export/sanitize_title.hpp"
#include "shell/core/hex_digit.hpp"
#include "shell/core/system_error.hpp"
#include "shell/posix/folder_flags.hpp"

namespace quillmarch::export_ {

namespace {

constexpr std::string_view kNameSeparator = " — ";

void drop_last_character(std::string& utf8) {
  while (!utf8.empty() && (static_cast<unsigned char>(utf8.back()) & 0xC0) == 0x80) utf8.pop_back();
  if (!utf8.empty()) utf8.pop_back();
}

std::string parent_of(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// 0 when `path` is a directory now (made here or already there), else the errno of mkdir.
int make_one_folder(const std::string& path) {
  if (mkdir(path.c_str(), 0777) == 0) return 0;
  int error = errno;
  struct stat st;
  if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return 0;
  return error;
}

}  // namespace

bool is_valid_report_number(std::string_view id) {
  if (id.size() < kReportNumberMinLength || id.size() > kReportNumberMaxLength) return false;
  for (char c : id)
    if (!shell::is_hex_digit(static_cast<unsigned char>(c))) return false;
  return true;
}

std::string result_folder_name(std::string_view title, std::string_view id) {
  std::string display = sanitize_title(title);
  const std::size_t fixed = kNameSeparator.size() + id.size();
  if (display.size() + fixed > kNameMaxBytes) {
    const std::size_t budget = kNameMaxBytes > fixed ? kNameMaxBytes - fixed : 0;
    while (display.size() > budget) drop_last_character(display);
    display = trim_display_name(display);
  }
  return display + std::string(kNameSeparator) + std::string(id);
}

shell::Result<void> create_folder_all(const std::string& path) {
  int error = make_one_folder(path);
  if (error == 0) return shell::success();
  if (error != ENOENT) return shell::fail_system(error);

  // Walk up to the nearest folder that exists, then create the missing ones downwards.
  std::vector<std::string> missing{path};
  for (;;) {
    std::string parent = parent_of(missing.back());
    if (parent.empty() || parent == missing.back()) return shell::fail_system(ENOENT);
    error = make_one_folder(parent);
    if (error == 0) break;
    if (error != ENOENT) return shell::fail_system(error);
    missing.push_back(std::move(parent));
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    error = make_one_folder(*it);
    if (error != 0) return shell::fail_system(error);
  }
  return shell::success();
}

shell::Result<ResultPlace> resolve_result_dir(std::string_view id, std::string_view title,
                                              BaseFolder mode) {
  if (!is_valid_report_number(id)) return shell::fail(messages::kBadReportNumber);

  auto desktop = desktop_folder();
  SHELL_RETURN_IF_FAILED(desktop);
  std::string base = *desktop;
  if (base.empty() || base.back() != '/') base += '/';
  base += kBaseFolderName;

  if (mode == BaseFolder::CreateWhenMissing)
    if (auto created = create_folder_all(base); !created) return std::move(created).take_error();
  auto kind = look_without_following(AT_FDCWD, base);
  SHELL_RETURN_IF_FAILED(kind);
  if (*kind == EntryKind::Missing) return shell::fail_system(ENOENT);
  if (*kind == EntryKind::Link) return shell::fail(messages::kBaseFolderNotPlain);
  shell::UniqueFd opened(open(base.c_str(), shell::kOpenFolderFlags));
  if (!opened.valid()) {
    if (errno == ELOOP) return shell::fail(messages::kBaseFolderNotPlain);  // a link meanwhile
    return shell::fail_system(errno);
  }
  return ResultPlace{std::move(opened), std::move(base), result_folder_name(title, id)};
}

}  // namespace quillmarch::export_
