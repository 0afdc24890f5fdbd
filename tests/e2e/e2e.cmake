# End-to-end tests: each tests/e2e/test_*.py is one ctest test that runs the real program in a
# real window under Xvfb, inside its own namespaces, against a local stand-in of the studio.
# Only a test build (one that trusts the test certificate) can reach the stand-in.
if(NOT QUILLMARCH_TRUSTED_TEST_CERT)
  return()
endif()

find_package(Python3 3.11 REQUIRED COMPONENTS Interpreter)

file(GLOB QUILLMARCH_E2E_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/test_*.py)
foreach(test_file IN LISTS QUILLMARCH_E2E_TESTS)
  get_filename_component(test_name ${test_file} NAME_WE)
  add_test(NAME e2e.${test_name}
           COMMAND Python3::Interpreter ${test_file}
                   --program $<TARGET_FILE:quillmarch-studio>
                   --build-dir ${PROJECT_BINARY_DIR}
                   --cert ${QUILLMARCH_TRUSTED_TEST_CERT}
                   --studio-origin ${QUILLMARCH_STUDIO_ORIGIN})
  set_tests_properties(e2e.${test_name} PROPERTIES LABELS e2e TIMEOUT 600)
endforeach()
