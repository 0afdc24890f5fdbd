# Report export: portable C++ that sees the portable core and the face of the platform
# (shell_platform) alone, the same sources on Linux and Windows.
file(GLOB QUILLMARCH_EXPORT_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/src/export/*.cpp)
add_library(quillmarch_export STATIC ${QUILLMARCH_EXPORT_SOURCES})
target_include_directories(quillmarch_export PUBLIC ${CMAKE_CURRENT_LIST_DIR}/src)
target_link_libraries(quillmarch_export PUBLIC shell_core shell_platform PRIVATE PkgConfig::ICU)
