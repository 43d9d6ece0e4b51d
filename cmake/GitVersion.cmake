# GitTag, GitBranch and GitCommit come from git at configure time when building from a checkout.
set(ORVASSE_GIT_TAG "")
set(ORVASSE_GIT_BRANCH "")
set(ORVASSE_GIT_COMMIT "")
find_package(Git QUIET)
if(GIT_FOUND AND EXISTS ${CMAKE_SOURCE_DIR}/.git)
  execute_process(COMMAND ${GIT_EXECUTABLE} describe --tags --exact-match
                  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE ORVASSE_GIT_TAG
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --abbrev-ref HEAD
                  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE ORVASSE_GIT_BRANCH
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse HEAD
                  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE ORVASSE_GIT_COMMIT
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(ORVASSE_GIT_BRANCH STREQUAL "HEAD")
    set(ORVASSE_GIT_BRANCH "")
  endif()
  # Re-run configure when HEAD moves so the version follows the checkout.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/.git/HEAD)
endif()
set(ORVASSE_VERSION_SOURCE ${CMAKE_BINARY_DIR}/generated/constants_values.cpp)
configure_file(${CMAKE_SOURCE_DIR}/cmake/constants_values.cpp.in ${ORVASSE_VERSION_SOURCE} @ONLY)
