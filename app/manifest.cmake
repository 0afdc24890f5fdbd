# The application manifest: app/manifest.json.in with the studio origin filled in, embedded in
# quillmarch_main as text (quillmarch::manifest_json). CMake re-runs when the template changes.

# The origin must be exactly an https origin: a scheme, a host, nothing after it.
if(NOT QUILLMARCH_STUDIO_ORIGIN MATCHES "^https://[^/?#@:]+$")
  message(FATAL_ERROR "QUILLMARCH_STUDIO_ORIGIN must be an https origin with a host and the "
                      "default port, such as https://studio.example.com "
                      "(got \"${QUILLMARCH_STUDIO_ORIGIN}\")")
endif()

# The Windows build includes this file from the top folder: the generated files go where the
# Linux build's app/ folder puts them.
set(QUILLMARCH_APP_GENERATED ${PROJECT_BINARY_DIR}/app/generated)
set(QUILLMARCH_MANIFEST_JSON ${QUILLMARCH_APP_GENERATED}/manifest.json)
configure_file(${CMAKE_CURRENT_LIST_DIR}/manifest.json.in ${QUILLMARCH_MANIFEST_JSON} @ONLY)

# The bytes as a C array: no quoting or character-set question can arise.
file(READ ${QUILLMARCH_MANIFEST_JSON} _manifest_hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," _manifest_bytes "${_manifest_hex}")
string(REPEAT "'[^']+'," 16 _sixteen)
string(REGEX REPLACE "(${_sixteen})" "\\1\n    " _manifest_bytes "${_manifest_bytes}")
file(CONFIGURE OUTPUT ${QUILLMARCH_APP_GENERATED}/manifest_data.cpp
     CONTENT [=[// Generated from app/manifest.json.in when the build is configured.
#include "main/manifest_data.hpp"

namespace quillmarch {
namespace {
constexpr char kManifest[] = {
    @_manifest_bytes@
};
}  // namespace

std::string_view manifest_json() { return {kManifest, sizeof kManifest}; }

}  // namespace quillmarch
]=] @ONLY)
# The Linux build's program library takes it; the Windows build names its program instead.
if(NOT DEFINED QUILLMARCH_MANIFEST_TARGET)
  set(QUILLMARCH_MANIFEST_TARGET quillmarch_main)
endif()
target_sources(${QUILLMARCH_MANIFEST_TARGET} PRIVATE ${QUILLMARCH_APP_GENERATED}/manifest_data.cpp)
