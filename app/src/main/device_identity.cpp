#include "main/device_identity.hpp"

#include <exception>

#include "main/json_literal.hpp"
#include "main/settings_reader.hpp"
#include "shell/core/url.hpp"
#include "shell/platform/read_file.hpp"

namespace quillmarch {

std::optional<std::string> load_device_identity() {
  // Every problem on the way, running out of memory included, ends silently in "no
  // identity"; the file is never touched.
  try {
    auto path = settings_file_path();
    if (!path) return std::nullopt;
    auto bytes = shell::read_whole_file(*path);
    if (!bytes) return std::nullopt;
    auto value = device_id_member(*bytes);
    if (!value || !is_valid_device_identity(*value)) return std::nullopt;
    return value;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

shell::Result<std::optional<std::string>> device_seeding_script(
    const shell::WindowDecl& main_window) {
  auto identity = load_device_identity();
  // A window on the program's own content has no studio page storage to seed.
  if (!identity || !main_window.url_is_external) return std::optional<std::string>();

  auto start = shell::Url::parse(main_window.url);
  if (!start) {
    return shell::fail("the main window's start address \"" + main_window.url +
                       "\" is not a valid web address");
  }
  auto address_literal = json_string_literal(start->href());
  SHELL_RETURN_IF_FAILED(address_literal);
  auto identity_literal = json_string_literal(*identity);
  SHELL_RETURN_IF_FAILED(identity_literal);

  // Stores the identity only on the start address itself, and only while the page holds no
  // identity of its own: a non-empty stored value always wins.
  std::string script;
  script += "if (window.location.href === ";
  script += *address_literal;
  script +=
      " && !localStorage.getItem('qlm-studio-device')) { "
      "localStorage.setItem('qlm-studio-device', ";
  script += *identity_literal;
  script += "); }";
  return std::optional<std::string>(std::move(script));
}

}  // namespace quillmarch
