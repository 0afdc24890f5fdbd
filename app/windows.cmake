# The Windows program file: a GUI-subsystem program carrying the resources of
# app/packaging/windows/ (version information, the application icon 32512, the manifest).

# The program's start-up and window set-up: the same library as on Linux (app/main.cmake), with
# the manifest, the local content and the window icon built in as there.
include(${CMAKE_CURRENT_LIST_DIR}/main.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/manifest.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/content.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/icon.cmake)

# One file: the window is linked into the program (run_window_linked.cpp).
enable_language(RC)
add_executable(quillmarch-studio WIN32 ${CMAKE_CURRENT_LIST_DIR}/src/main/main.cpp
                                       ${CMAKE_CURRENT_LIST_DIR}/src/main/run_window_linked.cpp
                                       ${CMAKE_CURRENT_LIST_DIR}/packaging/windows/quillmarch-studio.rc)
target_link_libraries(quillmarch-studio PRIVATE quillmarch_main)
# The script names its files relative to its own folder.
set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/packaging/windows/quillmarch-studio.rc APPEND
             PROPERTY INCLUDE_DIRECTORIES ${CMAKE_CURRENT_LIST_DIR}/packaging/windows)
# Where the Linux build puts its program too.
set_target_properties(quillmarch-studio PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/app)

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
