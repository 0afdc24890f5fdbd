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
    args_decoder attached_bytes call_message command_invocation desktop_notification load_error
    navigation_judgement page_address page_policy page_state permission_asker permission_store result
    url_pattern url url_wpt zoom_steps)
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

# The program file: it starts under Wine and ends (its window is yet to come), and it carries
# the resources of app/packaging/windows/.
add_test(NAME windows_program_starts_and_ends COMMAND quillmarch-studio)
add_test(NAME windows_program_carries_its_resources
         COMMAND ${CMAKE_COMMAND} -DWINDRES=${CMAKE_RC_COMPILER}
                 -DPROGRAM=$<TARGET_FILE:quillmarch-studio>
                 -DSCRIPT=${PROJECT_SOURCE_DIR}/app/packaging/windows/quillmarch-studio.rc
                 -DWORK=${CMAKE_CURRENT_BINARY_DIR}/program_resources
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/windows/check_resources.cmake)
