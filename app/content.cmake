# The program's local content: the boot page, from the folder the manifest names (relative to
# the manifest's own folder), and beside it the page shown when the studio cannot be shown,
# packed into QUILLMARCH_CONTENT_TARGET (quillmarch_main unless set) as
# quillmarch::local_content(). QUILLMARCH_LOCAL_CONTENT_FOLDERS keeps the folders packed, for a
# test that reads them back.

set(QUILLMARCH_TEST_LOCAL_CONTENT "" CACHE PATH
    "Test builds only: a folder whose files are packed into the local content too (empty in a release)")

set(QUILLMARCH_LOCAL_CONTENT_DIR "../loading")
set(QUILLMARCH_ERROR_PAGE_DIR "${PROJECT_SOURCE_DIR}/error-page")
set(quillmarch_manifest "${CMAKE_CURRENT_LIST_DIR}/manifest.json.in")
if(EXISTS "${quillmarch_manifest}")
  file(READ "${quillmarch_manifest}" quillmarch_manifest_text)
  string(JSON QUILLMARCH_LOCAL_CONTENT_DIR GET "${quillmarch_manifest_text}" localContent)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${quillmarch_manifest}")
endif()

# The manifest names the folder relative to its own.
cmake_path(ABSOLUTE_PATH QUILLMARCH_LOCAL_CONTENT_DIR BASE_DIRECTORY "${CMAKE_CURRENT_LIST_DIR}"
           NORMALIZE)
set(QUILLMARCH_LOCAL_CONTENT_FOLDERS "${QUILLMARCH_LOCAL_CONTENT_DIR}" "${QUILLMARCH_ERROR_PAGE_DIR}")
if(NOT DEFINED QUILLMARCH_CONTENT_TARGET)
  set(QUILLMARCH_CONTENT_TARGET quillmarch_main)
endif()
shell_pack_content(
  TARGET ${QUILLMARCH_CONTENT_TARGET}
  DIR "${QUILLMARCH_LOCAL_CONTENT_DIR}"
  EXTRA_DIR "${QUILLMARCH_ERROR_PAGE_DIR}" "${QUILLMARCH_TEST_LOCAL_CONTENT}"
  SYMBOL quillmarch::local_content)
