#pragma once
// Locating and reading the user's settings file. Nothing here ever writes it.

#include <optional>
#include <string>
#include <string_view>

namespace quillmarch {

// "Quillmarch-Studio/config.json" under the user's home folder ($HOME, or the password
// database's entry when HOME is unset or empty); nothing when neither gives a folder.
std::optional<std::string> settings_file_path();

// The "cloud"."deviceId" string of a strict JSON text, decoded, when the text is valid JSON
// and has that shape; nothing otherwise. The value itself is not judged here.
std::optional<std::string> device_id_member(std::string_view json_text);

// Whether `text` can serve as a device identity: 8 to 80 bytes of ASCII letters, digits,
// "-" and "_".
bool is_valid_device_identity(std::string_view text);

}  // namespace quillmarch
