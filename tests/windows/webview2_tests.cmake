# The WebView2 glue's tests, with the WebView2 SDK only: a test program with the stand-in runtime
# beside it as its WebView2Loader.dll (windows/webview2_standin/), in a folder of their own, so
# that no other test program finds a loader beside it.
set(standin_folder ${CMAKE_CURRENT_BINARY_DIR}/webview2_standin)
set(standin_sources ${CMAKE_CURRENT_SOURCE_DIR}/windows/webview2_standin)

# Its base classes answer E_NOTIMPL for every method of the SDK's interfaces it stands in for.
find_package(Python3 3.11 REQUIRED COMPONENTS Interpreter)
set(standin_stubs ${standin_folder}/generated/stubs.hpp)
set(webview2_header ${QUILLMARCH_WINDOWS_WEBVIEW2_SDK}/build/native/include/WebView2.h)
add_custom_command(
  OUTPUT ${standin_stubs}
  COMMAND ${Python3_EXECUTABLE} ${standin_sources}/make_stubs.py ${webview2_header} ${standin_stubs}
          ICoreWebView2 ICoreWebView2Environment ICoreWebView2Controller ICoreWebView2Settings
          ICoreWebView2NavigationStartingEventArgs ICoreWebView2NavigationCompletedEventArgs
          ICoreWebView2NewWindowRequestedEventArgs ICoreWebView2WebMessageReceivedEventArgs
          ICoreWebView2PermissionRequestedEventArgs ICoreWebView2ProcessFailedEventArgs
          ICoreWebView2WebResourceRequestedEventArgs ICoreWebView2WebResourceRequest
          ICoreWebView2WebResourceResponse ICoreWebView2NewWindowRequestedEventArgs3
          ICoreWebView2FrameInfo ICoreWebView2ContentLoadingEventArgs
  DEPENDS ${standin_sources}/make_stubs.py ${webview2_header}
  VERBATIM)

add_library(webview2_standin SHARED ${standin_sources}/journal.cpp ${standin_sources}/objects.cpp
                                    ${standin_sources}/driver.cpp ${standin_stubs})
target_include_directories(webview2_standin PRIVATE ${standin_folder}/generated)
target_link_libraries(webview2_standin PRIVATE webview2_sdk nlohmann_json::nlohmann_json ole32)
# A DLL that needs no other beside it, as the programs.
target_link_options(webview2_standin PRIVATE -static)
set_target_properties(webview2_standin PROPERTIES PREFIX "" OUTPUT_NAME WebView2Loader
                      RUNTIME_OUTPUT_DIRECTORY ${standin_folder})

add_executable(webview2_glue_tests ${CMAKE_CURRENT_SOURCE_DIR}/windows/webview2/webview2_glue_test.cpp)
target_link_libraries(webview2_glue_tests PRIVATE shell_webview2 GTest::gtest GTest::gtest_main)
set_target_properties(webview2_glue_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${standin_folder})
add_dependencies(webview2_glue_tests webview2_standin)
gtest_discover_tests(webview2_glue_tests DISCOVERY_TIMEOUT 120)

# The glue sees the Win32 layer and the core; neither sees the glue.
layer_check(webview2_includes_win32 shell_webview2 shell/win32/web_view_loader.hpp compiles)
layer_check(win32_includes_no_webview2 shell_win32 shell/webview2/handler.hpp refused)
layer_check(core_includes_no_webview2 shell_core shell/webview2/handler.hpp refused)

# The Windows window's command bridge on the stand-in, with the command runner it shares with
# Linux.
add_executable(window_bridge_tests ${CMAKE_CURRENT_SOURCE_DIR}/windows/webview2/bridge_test.cpp
                                   ${CMAKE_CURRENT_SOURCE_DIR}/unit/command_runner_test.cpp)
target_include_directories(window_bridge_tests PRIVATE
                           ${PROJECT_BINARY_DIR}/source_views/win32_ui/src)
target_link_libraries(window_bridge_tests PRIVATE shell_win32_ui GTest::gtest GTest::gtest_main)
set_target_properties(window_bridge_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${standin_folder})
add_dependencies(window_bridge_tests webview2_standin)
gtest_discover_tests(window_bridge_tests DISCOVERY_TIMEOUT 120)
