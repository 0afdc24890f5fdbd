# The desktop entry and the AppStream metainfo pass the validators that desktops and software
# centres use, and the Debian package holds what a fresh machine needs to run the program.
find_program(DESKTOP_FILE_VALIDATE desktop-file-validate REQUIRED)  # desktop-file-utils
find_program(APPSTREAMCLI appstreamcli REQUIRED)                    # appstream
find_program(DPKG_SHLIBDEPS dpkg-shlibdeps REQUIRED)                # dpkg-dev
find_package(Python3 3.11 REQUIRED COMPONENTS Interpreter)

set(_packaging ${PROJECT_SOURCE_DIR}/app/packaging)

add_test(NAME packaging.desktop_entry_validates
         COMMAND ${DESKTOP_FILE_VALIDATE} ${_packaging}/com.quillmarch.studio.desktop)
# The validator fails only on errors; a warning is a fault here too.
set_tests_properties(packaging.desktop_entry_validates PROPERTIES
  FAIL_REGULAR_EXPRESSION "warning")

add_test(NAME packaging.metainfo_validates
         COMMAND ${APPSTREAMCLI} validate --no-net --pedantic --no-color
                 ${_packaging}/com.quillmarch.studio.metainfo.xml)

add_test(NAME packaging.debian_package
         COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/check_deb.py
                 ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR} ${PROJECT_VERSION})
set_tests_properties(packaging.desktop_entry_validates packaging.metainfo_validates
                     packaging.debian_package PROPERTIES LABELS packaging TIMEOUT 300)
