#pragma once
// The device identity from the user's settings file, and the page script that hands it to
// the studio page.

#include <optional>
#include <string>

#include "shell/core/manifest.hpp"
#include "shell/core/result.hpp"

namespace quillmarch {

// The "cloud"."deviceId" value of ~/Quillmarch-Studio/config.json when it is valid; nothing
// otherwise, silently. The file is only read.
std::optional<std::string> load_device_identity();

// The device seeding script for the main window, or nothing when there is no identity or the
// window starts on local content.
shell::Result<std::optional<std::string>> device_seeding_script(
    const shell::WindowDecl& main_window);

}  // namespace quillmarch
