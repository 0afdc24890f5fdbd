# The Windows program file: a GUI-subsystem program carrying the resources of
# app/packaging/windows/ (version information, the application icon 32512, the manifest).

enable_language(RC)
add_executable(quillmarch-studio WIN32 ${CMAKE_CURRENT_LIST_DIR}/src/windows/main.cpp
                                       ${CMAKE_CURRENT_LIST_DIR}/packaging/windows/quillmarch-studio.rc)
# The script names its files relative to its own folder; wWinMain is the entry point.
set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/packaging/windows/quillmarch-studio.rc APPEND
             PROPERTY INCLUDE_DIRECTORIES ${CMAKE_CURRENT_LIST_DIR}/packaging/windows)
target_link_options(quillmarch-studio PRIVATE -municode)
# Where the Linux build puts its program too.
set_target_properties(quillmarch-studio PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/app)
