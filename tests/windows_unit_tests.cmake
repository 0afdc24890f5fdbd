# The tests of the Windows build: those of the portable core, in one program that runs under Wine
# (CMAKE_CROSSCOMPILING_EMULATOR), with GoogleTest built from the build machine's sources; and
# those of the program file.
include(GoogleTest)

# GoogleTest's own sources, built for Windows with their own warnings, not ours.
set(googletest_sources /usr/src/googletest)
if(NOT EXISTS ${googletest_sources}/CMakeLists.txt)
  message(FATAL_ERROR "${googletest_sources} is missing: Debian's package googletest has it")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
get_directory_property(our_compile_options COMPILE_OPTIONS)
set_directory_properties(PROPERTIES COMPILE_OPTIONS "")
add_subdirectory(${googletest_sources} googletest EXCLUDE_FROM_ALL SYSTEM)
set_directory_properties(PROPERTIES COMPILE_OPTIONS "${our_compile_options}")

set(core_unit_test_names
    args_decoder attached_bytes call_message command_invocation copied_handoff desktop_notification
    load_error navigation_judgement page_address page_policy page_state permission_asker
    permission_store result url_pattern url url_wpt zoom_steps command_line windows_file_name
    folder_path top_document_script web_message_call)
list(TRANSFORM core_unit_test_names PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/unit/ OUTPUT_VARIABLE
     core_unit_test_sources)
list(TRANSFORM core_unit_test_sources APPEND _test.cpp)

add_executable(core_unit_tests ${core_unit_test_sources})
target_include_directories(core_unit_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/unit
                                                   ${PROJECT_SOURCE_DIR}/shell/src)
target_link_libraries(core_unit_tests PRIVATE shell_core GTest::gtest GTest::gtest_main
                                              PkgConfig::ICU)
target_compile_definitions(core_unit_tests PRIVATE
  QUILLMARCH_TESTDATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
gtest_discover_tests(core_unit_tests DISCOVERY_TIMEOUT 120)

# The program file carries the resources of app/packaging/windows/.
add_test(NAME windows_program_carries_its_resources
         COMMAND ${CMAKE_COMMAND} -DWINDRES=${CMAKE_RC_COMPILER}
                 -DPROGRAM=$<TARGET_FILE:quillmarch-studio>
                 -DSCRIPT=${PROJECT_SOURCE_DIR}/app/packaging/windows/quillmarch-studio.rc
                 -DWORK=${CMAKE_CURRENT_BINARY_DIR}/program_resources
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/windows/check_resources.cmake)

# The Win32 layer behind the face of the platform, and report export on it: the export's naming
# table shared with Linux, and the Windows cases (reparse points, reserved names, UTF-16 name
# lengths), on files in a temporary folder of the Wine prefix.
add_executable(platform_unit_tests ${CMAKE_CURRENT_SOURCE_DIR}/windows/platform/platform_test.cpp)
target_include_directories(platform_unit_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/windows/platform)
target_link_libraries(platform_unit_tests PRIVATE shell_win32 GTest::gtest GTest::gtest_main)
gtest_discover_tests(platform_unit_tests DISCOVERY_TIMEOUT 120)

add_executable(export_unit_tests ${CMAKE_CURRENT_SOURCE_DIR}/unit/export_naming_test.cpp
                                 ${CMAKE_CURRENT_SOURCE_DIR}/windows/export/export_windows_test.cpp)
target_include_directories(export_unit_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/windows/platform)
target_link_libraries(export_unit_tests PRIVATE quillmarch_export GTest::gtest GTest::gtest_main)
gtest_discover_tests(export_unit_tests DISCOVERY_TIMEOUT 120)

# The layers on Windows: the Win32 layer sees the face and the core; the core sees neither;
# report export sees the face and the core, never the Win32 layer behind the face.
layer_check(win32_includes_platform shell_win32 shell/platform/folder.hpp compiles)
layer_check(core_includes_no_win32 shell_core shell/win32/utf16.hpp refused)
layer_check(export_includes_platform_on_windows quillmarch_export shell/platform/folder.hpp
                    compiles)
layer_check(export_includes_no_win32_on_windows quillmarch_export shell/win32/utf16.hpp
                    refused)
# The program's start-up and window set-up build for Windows from the face and the core alone.
layer_check(main_includes_platform_on_windows quillmarch_main shell/platform/app.hpp compiles)
layer_check(main_includes_no_win32_on_windows quillmarch_main shell/win32/utf16.hpp refused)
layer_check(main_includes_no_win32_ui quillmarch_main win32_ui/app_impl.hpp refused)
layer_check(win32_includes_no_win32_ui shell_win32 win32_ui/app_impl.hpp refused)

# The Windows backend's tests (windows/unit/), under Wine too; the single-instance ones start the
# probe as the other launch.
add_executable(single_instance_probe ${CMAKE_CURRENT_SOURCE_DIR}/windows/unit/single_instance_probe.cpp)
target_link_libraries(single_instance_probe PRIVATE shell_win32)
file(GLOB win32_unit_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/windows/unit/*_test.cpp)
add_executable(win32_unit_tests ${win32_unit_test_sources})
target_include_directories(win32_unit_tests PRIVATE ${PROJECT_SOURCE_DIR}/shell/src)
target_link_libraries(win32_unit_tests PRIVATE shell_win32 shell_core GTest::gtest GTest::gtest_main
                                               advapi32)
add_dependencies(win32_unit_tests single_instance_probe)
# The program's local content, packed on the build machine, read back on Windows.
list(GET QUILLMARCH_LOCAL_CONTENT_FOLDERS 0 boot_page_folder)
list(GET QUILLMARCH_LOCAL_CONTENT_FOLDERS 1 error_page_folder)
shell_pack_content(TARGET win32_unit_tests DIR ${boot_page_folder} EXTRA_DIR ${error_page_folder}
                   SYMBOL packed_app_content::content)
list(JOIN QUILLMARCH_LOCAL_CONTENT_FOLDERS "|" content_folders)
target_compile_definitions(win32_unit_tests PRIVATE
  QUILLMARCH_LOCAL_CONTENT_FOLDERS="${content_folders}")
gtest_discover_tests(win32_unit_tests DISCOVERY_TIMEOUT 120)

# End to end under Wine and Xvfb (windows/e2e/): the real program and its installer, each test
# in a Wine prefix and home folder of its own. window_texts reads windows back as Wine has them.
add_executable(window_texts ${CMAKE_CURRENT_SOURCE_DIR}/windows/e2e/window_texts.cpp)
target_link_libraries(window_texts PRIVATE shell_win32)
target_link_options(window_texts PRIVATE -municode)
# window_frame reads a window's frame and the foreground, and sizes it as another program would.
add_executable(window_frame ${CMAKE_CURRENT_SOURCE_DIR}/windows/e2e/window_frame.cpp)
target_link_options(window_frame PRIVATE -municode)
find_package(Python3 3.11 REQUIRED COMPONENTS Interpreter)
file(GLOB windows_e2e_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/windows/e2e/test_*.py)
# The studio window needs a web view runtime: the stand-in, built with the SDK alone.
set(windows_e2e_standin)
if(QUILLMARCH_WINDOWS_WEBVIEW2_SDK)
  set(windows_e2e_standin --standin $<TARGET_FILE:webview2_standin>)
else()
  list(FILTER windows_e2e_tests EXCLUDE REGEX "/test_studio_(window|page_policy)\\.py$")
endif()
foreach(test_file IN LISTS windows_e2e_tests)
  get_filename_component(test_name ${test_file} NAME_WE)
  # The interpreter by its path: a target would run through the Windows emulator.
  add_test(NAME wine_e2e.${test_name}
           COMMAND ${Python3_EXECUTABLE} ${test_file}
                   --program $<TARGET_FILE:quillmarch-studio>
                   --installer ${QUILLMARCH_INSTALLER}
                   --window-texts $<TARGET_FILE:window_texts>
                   --window-frame $<TARGET_FILE:window_frame>
                   --manifest ${QUILLMARCH_MANIFEST_JSON} ${windows_e2e_standin}
                   --wine ${WINE64_EXECUTABLE} --wineserver ${WINESERVER_EXECUTABLE}
                   --work ${CMAKE_CURRENT_BINARY_DIR}/wine_e2e/${test_name})
  set_tests_properties(wine_e2e.${test_name} PROPERTIES LABELS wine-e2e TIMEOUT 600
                       # The test starts its own Wine, not through the build's wrapper.
                       ENVIRONMENT "WINEDEBUG=-all")
endforeach()

# The Windows backend's layer: it sees the core and itself, and the core sees none of it.
layer_check(win32_includes_core_and_win32 shell_win32 shell/win32/instance_claim_parts.hpp compiles)
layer_check(win32_sees_core_sources shell_win32 core/handoff_message.hpp compiles)
layer_check(core_includes_no_win32_source shell_core win32/utf16.hpp refused)

# The WebView2 glue and the stand-in runtime (windows/webview2_tests.cmake), with the SDK only.
if(QUILLMARCH_WINDOWS_WEBVIEW2_SDK)
  include(${CMAKE_CURRENT_SOURCE_DIR}/windows/webview2_tests.cmake)
endif()
