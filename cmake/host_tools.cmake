# The build-time tools of a cross build, built for the build machine (shell/tools/host) in
# <build folder>/host-tools. The target host_tools builds them, and again whenever a source of
# theirs changes; shell_pack_content (shell/tools/CMakeLists.txt) runs the one found here.

include(ExternalProject)
set(QUILLMARCH_HOST_TOOLS_DIR ${PROJECT_BINARY_DIR}/host-tools)
# The build machine's own compiler: the cross build's toolchain file is not passed on.
ExternalProject_Add(host_tools
  SOURCE_DIR ${PROJECT_SOURCE_DIR}/shell/tools/host
  BINARY_DIR ${QUILLMARCH_HOST_TOOLS_DIR}
  CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release
  INSTALL_COMMAND ""
  BUILD_ALWAYS TRUE
  BUILD_BYPRODUCTS ${QUILLMARCH_HOST_TOOLS_DIR}/pack_content)
set_property(GLOBAL PROPERTY SHELL_PACK_CONTENT_COMMAND ${QUILLMARCH_HOST_TOOLS_DIR}/pack_content)
set_property(GLOBAL PROPERTY SHELL_PACK_CONTENT_DEPENDS host_tools
                                   ${QUILLMARCH_HOST_TOOLS_DIR}/pack_content)
