# cmake -DWINDRES=<windres> -DPROGRAM=<program .exe> -DSCRIPT=<.rc> -DWORK=<folder>
#   -P check_resources.cmake
# The program file carries exactly the resources its script describes (windres reads both back
# as text), among them the application icon 32512, the manifest and the version information.
file(MAKE_DIRECTORY ${WORK})
cmake_path(GET SCRIPT PARENT_PATH script_folder)
execute_process(COMMAND ${WINDRES} -I ${script_folder} -i ${SCRIPT} -O res -o ${WORK}/expected.res
                COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${WINDRES} -i ${WORK}/expected.res -O rc OUTPUT_VARIABLE expected
                COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${WINDRES} -i ${PROGRAM} -O rc OUTPUT_VARIABLE carried
                COMMAND_ERROR_IS_FATAL ANY)
# A program file keeps no memory flags of 16-bit Windows, which a compiled script still has.
string(REGEX REPLACE " (MOVEABLE|FIXED|PURE|IMPURE|PRELOAD|LOADONCALL|DISCARDABLE)" "" expected
       "${expected}")

foreach(resource IN ITEMS "32512 14 /* RT_GROUP_ICON */" "1 24 /* RT_MANIFEST */" "1 VERSIONINFO")
  string(FIND "${carried}" "${resource}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${PROGRAM} carries no resource \"${resource}\"")
  endif()
endforeach()
if(NOT carried STREQUAL expected)
  file(WRITE ${WORK}/carried.rc "${carried}")
  file(WRITE ${WORK}/expected.rc "${expected}")
  message(FATAL_ERROR "the resources of ${PROGRAM} differ from ${SCRIPT}: compare "
                      "${WORK}/carried.rc with ${WORK}/expected.rc")
endif()
