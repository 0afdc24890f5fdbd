# Script mode: writes OUTPUT, a C++ source defining NAMESPACE::FUNCTION() over INPUT's bytes.

if(EXISTS "${INPUT}")
  file(READ "${INPUT}" hex HEX)
else()
  set(hex "")
endif()

if(hex STREQUAL "")
  set(body "  return {};")
else()
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REPEAT "0x[0-9a-f][0-9a-f]," 16 sixteen)
  string(REGEX REPLACE "(${sixteen})" "\\1\n      " bytes "${bytes}")
  set(body "  static constexpr unsigned char kBytes[] = {\n      ${bytes}\n  };\n  return {kBytes, sizeof kBytes};")
endif()

file(WRITE "${OUTPUT}.tmp" "// Generated when the program is built: the bytes of ${INPUT}.
#include \"${HEADER}\"

namespace ${NAMESPACE} {

std::span<const unsigned char> ${FUNCTION}() {
${body}
}

}  // namespace ${NAMESPACE}
")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
