# The program's start-up and window set-up (quillmarch_main), the same sources for Linux and
# Windows: on the face of the platform and the core alone. The program's entry (main.cpp) and
# the ways to its window (run_window_*.cpp, window_module.cpp) are each build's own; tests link
# everything else.

# The studio page's path on the studio origin. The manifest's window address and grant, the
# page scripts and the navigation hook all take it from here.
set(QUILLMARCH_STUDIO_PAGE_PATH "/my-studio/")

# A test build packs the end-to-end tests' probe page, which the studio page may then open.
set(QUILLMARCH_TEST_PROBE_PAGE "")
if(QUILLMARCH_TEST_LOCAL_CONTENT)
  set(QUILLMARCH_TEST_PROBE_PAGE "/probe.html")
endif()

configure_file(${CMAKE_CURRENT_LIST_DIR}/build_config.hpp.in
               ${PROJECT_BINARY_DIR}/app/generated/build_config.hpp @ONLY)

file(GLOB QUILLMARCH_MAIN_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/src/main/*.cpp)
set(QUILLMARCH_ENTRY_SOURCES main.cpp window_module.cpp run_window_module.cpp run_window_linked.cpp)
list(TRANSFORM QUILLMARCH_ENTRY_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/src/main/)
list(REMOVE_ITEM QUILLMARCH_MAIN_SOURCES ${QUILLMARCH_ENTRY_SOURCES})
add_library(quillmarch_main STATIC ${QUILLMARCH_MAIN_SOURCES})
target_include_directories(quillmarch_main PUBLIC ${CMAKE_CURRENT_LIST_DIR}/src
                                           ${PROJECT_BINARY_DIR}/app/generated)
target_link_libraries(quillmarch_main PUBLIC quillmarch_export shell_app_backend)

