# embed_file(TARGET <target> FILE <path> NAMESPACE <ns> FUNCTION <name> HEADER <include> [REQUIRED])
#
# Builds a file's bytes into <target> as a C++ function
#   std::span<const unsigned char> <ns>::<name>();
# declared in the header <include>. The bytes are read when the target is built, so a changed
# file is picked up by the next build. A file that does not exist gives an empty span, or with
# REQUIRED stops the configuration.

set(EMBED_FILE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/embed_file_script.cmake)

function(embed_file)
  cmake_parse_arguments(EMBED "REQUIRED" "TARGET;FILE;NAMESPACE;FUNCTION;HEADER" "" ${ARGN})
  if(EMBED_REQUIRED AND NOT EXISTS ${EMBED_FILE})
    message(FATAL_ERROR "embed_file: no such file: ${EMBED_FILE}")
  endif()
  set(output ${CMAKE_CURRENT_BINARY_DIR}/generated/${EMBED_FUNCTION}.cpp)
  set(depends ${EMBED_FILE_SCRIPT})
  if(EXISTS ${EMBED_FILE})
    list(APPEND depends ${EMBED_FILE})
  endif()
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${EMBED_FILE} -DOUTPUT=${output}
            -DNAMESPACE=${EMBED_NAMESPACE} -DFUNCTION=${EMBED_FUNCTION} -DHEADER=${EMBED_HEADER}
            -P ${EMBED_FILE_SCRIPT}
    DEPENDS ${depends}
    COMMENT "Embedding ${EMBED_FILE}"
    VERBATIM)
  target_sources(${EMBED_TARGET} PRIVATE ${output})
  # A file added or removed later is noticed when CMake runs again.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${EMBED_FILE_SCRIPT})
endfunction()
