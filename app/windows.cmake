# The Windows program file: a GUI-subsystem program carrying the resources of
# app/packaging/windows/ (version information, the application icon 32512, the manifest). It
# runs the start-up up to the web view: the single-instance check and the web view's runtime.

# The manifest built into the program (app/manifest.cmake), for the application identifier.
set(QUILLMARCH_STUDIO_PAGE_PATH "/my-studio/")
set(QUILLMARCH_MANIFEST_TARGET quillmarch-studio)

enable_language(RC)
add_executable(quillmarch-studio WIN32 ${CMAKE_CURRENT_LIST_DIR}/src/windows/main.cpp
                                       ${CMAKE_CURRENT_LIST_DIR}/src/main/application_identifier.cpp
                                       ${CMAKE_CURRENT_LIST_DIR}/packaging/windows/quillmarch-studio.rc)
target_include_directories(quillmarch-studio PRIVATE ${CMAKE_CURRENT_LIST_DIR}/src
                                                     ${PROJECT_BINARY_DIR}/app/generated)
target_link_libraries(quillmarch-studio PRIVATE shell_platform shell_win32 nlohmann_json::nlohmann_json)
# The script names its files relative to its own folder; wWinMain is the entry point.
set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/packaging/windows/quillmarch-studio.rc APPEND
             PROPERTY INCLUDE_DIRECTORIES ${CMAKE_CURRENT_LIST_DIR}/packaging/windows)
target_link_options(quillmarch-studio PRIVATE -municode)
# Where the Linux build puts its program too.
set_target_properties(quillmarch-studio PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/app)

include(${CMAKE_CURRENT_LIST_DIR}/manifest.cmake)

# The local content, packed as the Linux build packs it (by the build machine's pack_content).
set(QUILLMARCH_CONTENT_TARGET quillmarch-studio)
include(${CMAKE_CURRENT_LIST_DIR}/content.cmake)

# The per-user installer, made with makensis (Debian's nsis): build-windows/
# quillmarch-studio-<version>-setup.exe.
find_program(MAKENSIS_EXECUTABLE makensis REQUIRED)
set(QUILLMARCH_INSTALLER ${PROJECT_BINARY_DIR}/quillmarch-studio-${PROJECT_VERSION}-setup.exe)
set(installer_script ${CMAKE_CURRENT_LIST_DIR}/packaging/windows/installer.nsi)
# The web view's loader and its licence go beside the program, when the build has the SDK.
set(installer_webview2)
if(QUILLMARCH_WINDOWS_WEBVIEW2_SDK)
  set(installer_webview2 -DWEBVIEW2_LOADER=${QUILLMARCH_WEBVIEW2_LOADER}
                         -DWEBVIEW2_LICENSE=${QUILLMARCH_WEBVIEW2_LICENSE})
endif()
add_custom_command(
  OUTPUT ${QUILLMARCH_INSTALLER}
  COMMAND ${MAKENSIS_EXECUTABLE} -V2 -DPROGRAM=$<TARGET_FILE:quillmarch-studio>
          -DICON=${CMAKE_CURRENT_LIST_DIR}/icons/icon.ico -DVERSION=${PROJECT_VERSION}
          -DOUTFILE=${QUILLMARCH_INSTALLER} ${installer_webview2} ${installer_script}
  DEPENDS quillmarch-studio ${installer_script} ${CMAKE_CURRENT_LIST_DIR}/icons/icon.ico
          ${QUILLMARCH_WEBVIEW2_LOADER}
  COMMENT "Making the installer ${QUILLMARCH_INSTALLER}"
  VERBATIM)
add_custom_target(quillmarch-studio-installer ALL DEPENDS ${QUILLMARCH_INSTALLER})
