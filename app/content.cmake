# The program's local content: the boot page, from the folder the manifest names (relative to
# the manifest's own folder), and beside it the page shown when the studio cannot be shown,
# packed into quillmarch_main as quillmarch::local_content().

set(QUILLMARCH_TEST_LOCAL_CONTENT "" CACHE PATH
    "Test builds only: a folder whose files are packed into the local content too (empty in a release)")

set(QUILLMARCH_LOCAL_CONTENT_DIR "../loading")
set(QUILLMARCH_ERROR_PAGE_DIR "${PROJECT_SOURCE_DIR}/error-page")
set(quillmarch_manifest "${CMAKE_CURRENT_SOURCE_DIR}/manifest.json.in")
if(EXISTS "${quillmarch_manifest}")
  file(READ "${quillmarch_manifest}" quillmarch_manifest_text)
  string(JSON QUILLMARCH_LOCAL_CONTENT_DIR GET "${quillmarch_manifest_text}" localContent)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${quillmarch_manifest}")
endif()

shell_pack_content(
  TARGET quillmarch_main
  DIR "${QUILLMARCH_LOCAL_CONTENT_DIR}"
  EXTRA_DIR "${QUILLMARCH_ERROR_PAGE_DIR}" "${QUILLMARCH_TEST_LOCAL_CONTENT}"
  SYMBOL quillmarch::local_content)
