#pragma once
// The studio origin the program was built for, and the addresses derived from it.

#include <string>
#include <string_view>

#include "shell/core/result.hpp"

namespace quillmarch {

struct StudioOrigin {
  std::string origin;        // "https://studio.example.com"
  std::string host;          // "studio.example.com"
  std::string page_address;  // "https://studio.example.com/my-studio/"
};

// Reads `text` as the studio origin: an https origin with a host and the default port,
// written in its canonical form (nothing after the host, lower case, no port).
shell::Result<StudioOrigin> read_studio_origin(std::string_view text);

// The origin fixed in the build configuration.
shell::Result<StudioOrigin> studio_origin();

}  // namespace quillmarch
