# The short git revision the build was made from, for the editor's version text.
execute_process(
  COMMAND git rev-parse --short=7 HEAD
  WORKING_DIRECTORY "${CMAKE_SOURCE_DIR}"
  OUTPUT_VARIABLE QUENMIRA_GIT_REVISION
  OUTPUT_STRIP_TRAILING_WHITESPACE
  ERROR_QUIET
  RESULT_VARIABLE git_result)
if(NOT git_result EQUAL 0 OR QUENMIRA_GIT_REVISION STREQUAL "")
  set(QUENMIRA_GIT_REVISION "unknown")
endif()
set(QUENMIRA_VERSION_TEXT "0.5.1")
