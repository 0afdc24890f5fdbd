/*
 * Works out where a report's result folder belongs and what it is called. The report number is
 * checked first, then the base folder on the desktop is created if the mode allows it, examined
 * and opened without accepting a link in its place. The folder name joins the cleaned title to the
 * number, and only the title part is ever shortened, so the number stays whole.
 */
#include "export/result_dir.hpp"

#include <cerrno>

#include "export/messages.hpp"
#include "export/sanitize_title.hpp"
#include "shell/core/hex_digit.hpp"
#include "shell/core/system_error.hpp"
#include "shell/platform/desktop_folder.hpp"
#include "shell/platform/file_names.hpp"

namespace quillmarch::export_ {

namespace {

constexpr std::string_view kNameSeparator = " — ";

// UTF-8 continuation bytes have the form 10xxxxxx: they are dropped first, then the lead byte, so
// the text never ends in half a character. "aй" (61 D0 B9) loses B9 and D0 and leaves "a".
void drop_last_character(std::string& utf8) {
  while (!utf8.empty() && (static_cast<unsigned char>(utf8.back()) & 0xC0) == 0x80) utf8.pop_back();
  if (!utf8.empty()) utf8.pop_back();
}

// A device name reserves a file name by its part before the first full stop, trailing spaces
// left out: "_" after that part makes it an ordinary name ("NUL .txt" becomes "NUL_ .txt").
std::string unreserved(std::string name) {
  if (!shell::is_reserved_file_name(name)) return name;
  std::size_t word_end = name.find('.');
  if (word_end == std::string::npos) word_end = name.size();
  while (word_end > 0 && name[word_end - 1] == ' ') --word_end;
  name.insert(word_end, "_");
  return name;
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
  // The number follows the display name, so only a part before a full stop can name a device.
  if (display.find('.') != std::string::npos) display = unreserved(std::move(display));
  const std::string suffix = std::string(kNameSeparator) + std::string(id);
  // The separator takes 5 bytes in UTF-8, so on Linux a 12-digit number makes 17 and leaves 238 of
  // 255 for the title. Eighty letters of three bytes take 240, so one is dropped, leaving 237.
  const std::size_t fixed = shell::file_name_length(suffix);
  if (shell::file_name_length(display) + fixed > shell::kFileNameMaxLength) {
    // The sizes are unsigned: without the comparison a suffix longer than the limit would wrap to
    // a huge budget.
    const std::size_t budget =
        shell::kFileNameMaxLength > fixed ? shell::kFileNameMaxLength - fixed : 0;
    while (shell::file_name_length(display) > budget) drop_last_character(display);
    // The cut can leave a space or full stop at the end, which is trimmed like those of the title.
    display = trim_display_name(display);
  }
  return display + suffix;
}

shell::Result<ResultPlace> resolve_result_dir(std::string_view id, std::string_view title,
                                              BaseFolder mode) {
  if (!is_valid_report_number(id)) return shell::fail(messages::kBadReportNumber);

  auto desktop = shell::desktop_folder();
  SHELL_RETURN_IF_FAILED(desktop);
  std::string base = shell::join_path(*desktop, kBaseFolderName);

  if (mode == BaseFolder::CreateWhenMissing)
    if (auto created = shell::create_folder_all(base); !created)
      return std::move(created).take_error();
  // Looking before opening lets a missing folder and a link get their own messages; anything else
  // is left to the open below.
  auto kind = shell::examine_path(base);
  SHELL_RETURN_IF_FAILED(kind);
  if (*kind == shell::EntryKind::Missing) return shell::fail_system(ENOENT);
  if (*kind == shell::EntryKind::Link) return shell::fail(messages::kBaseFolderNotPlain);
  auto opened = shell::open_folder(base);
  if (!opened) {
    // A link meanwhile.
    if (opened.system_error() == ELOOP) return shell::fail(messages::kBaseFolderNotPlain);
    return std::move(opened).take_error();
  }
  return ResultPlace{std::move(*opened), std::move(base), result_folder_name(title, id)};
}

}  // namespace quillmarch::export_
