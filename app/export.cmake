# Report export: portable C++ that sees the portable core and the face of the platform
# (shell_platform) alone, the same sources on Linux and Windows. Compiled from a view of src/
# that shows export/ alone (cmake/source_view.cmake): nothing of the program's start-up
# (src/main) is within its reach.
include(${PROJECT_SOURCE_DIR}/cmake/source_view.cmake)
source_view(export ${CMAKE_CURRENT_LIST_DIR}/src export)
add_library(quillmarch_export STATIC ${SOURCE_VIEW_SOURCES})
target_include_directories(quillmarch_export PUBLIC ${SOURCE_VIEW})
target_link_libraries(quillmarch_export PUBLIC shell_core shell_platform PRIVATE PkgConfig::ICU)
