# The Windows build, cross-built with MinGW-w64 (cmake/mingw-w64-x86_64.cmake) by
# scripts/build-windows.sh: the portable core and its unit tests, which run under Wine, and the
# program file with its resources.

# ICU and Brotli built for Windows (scripts/windows/build-icu.sh, build-brotli.sh), each a folder
# with include/ and lib/.
set(QUILLMARCH_WINDOWS_ICU "" CACHE PATH "ICU built for Windows: a folder with include/ and lib/")
set(QUILLMARCH_WINDOWS_BROTLI "" CACHE PATH
    "Brotli built for Windows: a folder with include/ and lib/")

# windows_prebuilt_library(<target> <folder> <library names, in link order>...): the static
# libraries lib/lib<name>.a of <folder> with its include/, as <target>. The targets take the
# names the Linux build gets from pkg-config, so that the core's own lists stay the same.
function(windows_prebuilt_library target folder)
  set(archives)
  foreach(name IN LISTS ARGN)
    set(archive ${folder}/lib/lib${name}.a)
    if(NOT EXISTS ${archive})
      message(FATAL_ERROR "${archive} is missing: scripts/build-windows.sh builds it")
    endif()
    list(APPEND archives ${archive})
  endforeach()
  add_library(${target} INTERFACE IMPORTED)
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${folder}/include
                                             INTERFACE_LINK_LIBRARIES "${archives}")
endfunction()

# ICU's data library comes after the common library, which asks it for its one symbol.
windows_prebuilt_library(PkgConfig::ICU "${QUILLMARCH_WINDOWS_ICU}" icuuc icudata)
# A static ICU: its declarations must not ask for a DLL.
set_property(TARGET PkgConfig::ICU PROPERTY INTERFACE_COMPILE_DEFINITIONS U_STATIC_IMPLEMENTATION)
windows_prebuilt_library(PkgConfig::BROTLI "${QUILLMARCH_WINDOWS_BROTLI}" brotlidec brotlicommon)

# The WebView2 SDK (scripts/windows/fetch-webview2-sdk.sh): the package Microsoft.Web.WebView2,
# restored into a folder with build/native/include/WebView2.h and build/native/x64/
# WebView2Loader.dll. Empty, the build has no web view parts and no tests of them.
set(QUILLMARCH_WINDOWS_WEBVIEW2_SDK "" CACHE PATH
    "The Microsoft.Web.WebView2 package, restored; empty: no web view parts")
if(QUILLMARCH_WINDOWS_WEBVIEW2_SDK)
  set(QUILLMARCH_WEBVIEW2_LOADER ${QUILLMARCH_WINDOWS_WEBVIEW2_SDK}/build/native/x64/WebView2Loader.dll)
  set(QUILLMARCH_WEBVIEW2_LICENSE ${QUILLMARCH_WINDOWS_WEBVIEW2_SDK}/LICENSE.txt)
  foreach(file ${QUILLMARCH_WINDOWS_WEBVIEW2_SDK}/build/native/include/WebView2.h
               ${QUILLMARCH_WEBVIEW2_LOADER} ${QUILLMARCH_WEBVIEW2_LICENSE})
    if(NOT EXISTS ${file})
      message(FATAL_ERROR "${file} is missing: scripts/build-windows.sh fetches the WebView2 SDK")
    endif()
  endforeach()
  # The SDK's header with its own warnings, not ours; it includes "EventToken.h", which MinGW-w64
  # spells eventtoken.h: shell/include/webview2_sdk has the name.
  add_library(webview2_sdk INTERFACE IMPORTED)
  target_include_directories(webview2_sdk SYSTEM INTERFACE
                             ${QUILLMARCH_WINDOWS_WEBVIEW2_SDK}/build/native/include
                             ${PROJECT_SOURCE_DIR}/shell/include/webview2_sdk)
endif()

# nlohmann-json is headers alone: the build machine's, through a folder that shows only them, so
# that no other header of the build machine can come in.
find_path(NLOHMANN_JSON_INCLUDE_DIR nlohmann/json.hpp PATHS /usr/include NO_DEFAULT_PATH
          NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(nlohmann_json_view ${PROJECT_BINARY_DIR}/nlohmann_json_view)
file(MAKE_DIRECTORY ${nlohmann_json_view})
file(CREATE_LINK ${NLOHMANN_JSON_INCLUDE_DIR}/nlohmann ${nlohmann_json_view}/nlohmann SYMBOLIC)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
                      INTERFACE_INCLUDE_DIRECTORIES ${nlohmann_json_view})

# Test programs run under Wine, through a wrapper that gives them this build folder's own Wine
# prefix (cmake/wine_run.sh.in).
if(QUILLMARCH_BUILD_TESTS)
  find_program(WINE64_EXECUTABLE wine64 PATHS /usr/lib/wine REQUIRED)
  find_program(WINESERVER_EXECUTABLE NAMES wineserver64 wineserver PATHS /usr/lib/wine REQUIRED)
  set(QUILLMARCH_WINE_FOLDER ${PROJECT_BINARY_DIR}/wine)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/wine_run.sh.in ${PROJECT_BINARY_DIR}/wine-run
                 @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                 GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_BINARY_DIR}/wine-run)
endif()

# The build-time tools (pack_content) run on the build machine: built for it.
include(${CMAKE_CURRENT_LIST_DIR}/host_tools.cmake)

add_subdirectory(shell)
include(${PROJECT_SOURCE_DIR}/app/windows.cmake)
# The program loads the SDK's WebView2Loader.dll from its own folder: it goes beside it.
if(QUILLMARCH_WINDOWS_WEBVIEW2_SDK)
  add_custom_command(TARGET quillmarch-studio POST_BUILD
                     COMMAND ${CMAKE_COMMAND} -E copy_if_different ${QUILLMARCH_WEBVIEW2_LOADER}
                             $<TARGET_FILE_DIR:quillmarch-studio>
                     VERBATIM)
endif()
# Report export: the same sources as on Linux, on the Win32 layer behind the face.
include(${PROJECT_SOURCE_DIR}/app/export.cmake)

if(QUILLMARCH_BUILD_TESTS)
  enable_testing()
  add_subdirectory(tests)
endif()
