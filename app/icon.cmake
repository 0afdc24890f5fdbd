# The window icon: app/icons/128x128.png built into quillmarch_main as
# quillmarch::window_icon_png(). Without the file the window has no icon of its own.
include(${PROJECT_SOURCE_DIR}/cmake/embed_file.cmake)
embed_file(TARGET quillmarch_main
           FILE ${CMAKE_CURRENT_SOURCE_DIR}/icons/128x128.png
           NAMESPACE quillmarch
           FUNCTION window_icon_png
           HEADER main/window_icon_data.hpp)
