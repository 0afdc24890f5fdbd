# Installing and packaging: `cmake --install` lays out the program, its desktop entry, its
# AppStream metainfo and its icons in the usual places; `cpack` turns the same layout into a
# Debian package. The Windows resource script in packaging/windows/ belongs to the Windows build
# and is not used here.

include(GNUInstallDirs)

set(QUILLMARCH_APP_ID com.quillmarch.studio)
set(QUILLMARCH_DESKTOP_ENTRY ${CMAKE_CURRENT_SOURCE_DIR}/packaging/${QUILLMARCH_APP_ID}.desktop)
set(QUILLMARCH_METAINFO ${CMAKE_CURRENT_SOURCE_DIR}/packaging/${QUILLMARCH_APP_ID}.metainfo.xml)

# The version lives in the project() call; the metainfo's newest release and the Windows version
# resource repeat it and must not fall behind.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${QUILLMARCH_METAINFO}
             ${CMAKE_CURRENT_SOURCE_DIR}/packaging/windows/quillmarch-studio.rc)
file(READ ${QUILLMARCH_METAINFO} _metainfo)
string(REGEX MATCH "<release version=\"([^\"]+)\"" _ "${_metainfo}")
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "The newest release in ${QUILLMARCH_METAINFO} is \"${CMAKE_MATCH_1}\", "
                      "the project's version is \"${PROJECT_VERSION}\": add a <release> for it")
endif()
file(READ ${CMAKE_CURRENT_SOURCE_DIR}/packaging/windows/quillmarch-studio.rc _resources)
string(REPLACE "." "\\." _dotted "${PROJECT_VERSION}")
string(REPLACE "." ", *" _commas "${PROJECT_VERSION}")
foreach(_expected IN ITEMS "FILEVERSION +${_commas}, *0" "PRODUCTVERSION +${_commas}, *0"
                           "\"FileVersion\", +\"${_dotted}\"" "\"ProductVersion\", +\"${_dotted}\"")
  if(NOT _resources MATCHES "${_expected}")
    message(FATAL_ERROR "packaging/windows/quillmarch-studio.rc does not match ${_expected}: "
                        "update its version information to ${PROJECT_VERSION}")
  endif()
endforeach()

install(TARGETS quillmarch-studio RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS quillmarch-studio-window LIBRARY DESTINATION ${QUILLMARCH_MODULE_DIR})
install(TARGETS shell_web_process LIBRARY DESTINATION ${QUILLMARCH_MODULE_DIR}/web-process)
install(FILES ${QUILLMARCH_DESKTOP_ENTRY} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${QUILLMARCH_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/icons/hicolor/
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)

# The Debian package. Its library dependencies come from dpkg-shlibdeps (dpkg-dev); what the
# program needs without linking it is named here: Mesa's drivers (the web view cannot create
# its GL display without them) and xdg-open (links to other sites, showing a saved report).
set(CPACK_GENERATOR DEB)
# The package's name and one-line description are the manifest's, and every icon file it lists
# must be there.
file(READ ${QUILLMARCH_MANIFEST_JSON} _manifest)
string(JSON CPACK_PACKAGE_NAME GET "${_manifest}" identity packageName)
string(JSON CPACK_PACKAGE_DESCRIPTION_SUMMARY GET "${_manifest}" identity description)
string(JSON _icon_count LENGTH "${_manifest}" icons)
if(_icon_count GREATER 0)
  math(EXPR _last_icon "${_icon_count} - 1")
  foreach(_i RANGE ${_last_icon})
    string(JSON _icon GET "${_manifest}" icons ${_i})
    if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_icon})
      message(FATAL_ERROR "the manifest's `icons` lists ${_icon}, which is not in app/")
    endif()
  endforeach()
endif()
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR quillmarch)
set(CPACK_PACKAGE_CONTACT "quillmarch" CACHE STRING "Maintainer of the Debian package")
set(CPACK_PACKAGE_DESCRIPTION [=[
The Quillmarch studio, a live 3D office of AI agents, in a window of its own,
with what a browser tab cannot give: one running window per user, the device
identity handed to the studio, links to other sites opened in the default
browser, and reports saved into a folder on the desktop.]=])
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://studio.quillmarch.com/)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1-mesa-dri, xdg-utils")
# The boot page's logo is an emoji.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-noto-color-emoji)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_SOURCE_GENERATOR "")
include(CPack)
