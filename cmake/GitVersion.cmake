# GitTag, GitBranch and GitCommit come from git at configure time when building from a checkout;
# the package's version comes from the same facts, and GitTag names it between tags.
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
  # Re-run configure when HEAD moves, by a checkout or by a commit to the branch, so the version
  # follows; git names the files (a worktree keeps its HEAD apart). Only files that exist count,
  # or every build would configure again.
  execute_process(COMMAND ${GIT_EXECUTABLE} symbolic-ref -q HEAD WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                  OUTPUT_VARIABLE head_ref OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  set(git_path_arguments --git-path HEAD --git-path packed-refs)
  if(head_ref)
    list(APPEND git_path_arguments --git-path ${head_ref})
  endif()
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --path-format=absolute ${git_path_arguments}
                  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE head_files
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  string(REPLACE "\n" ";" head_files "${head_files}")
  foreach(file IN LISTS head_files)
    if(EXISTS ${file})
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
    endif()
  endforeach()
endif()
# The date of the sources (the commit's, else the build's; SOURCE_DATE_EPOCH counts) and the
# version of packages and of the manual page, from the same git facts as `orvasse version`: the
# tag without its "v" (a "-" as "~", so 1.2.0-rc1 sorts before 1.2.0), else
# 0.0.0~git<date>.<commit>, which sorts before any release.
string(TIMESTAMP ORVASSE_SOURCE_DATE "%Y-%m-%d" UTC)
if(ORVASSE_GIT_COMMIT)
  execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%cs WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                  OUTPUT_VARIABLE commit_date OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(commit_date MATCHES "^[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]$")
    set(ORVASSE_SOURCE_DATE ${commit_date})
  endif()
endif()
string(REGEX REPLACE "^v" "" tag_version "${ORVASSE_GIT_TAG}")
string(REPLACE "-" "~" tag_version "${tag_version}")
string(REPLACE "-" "" compact_date "${ORVASSE_SOURCE_DATE}")
if(tag_version MATCHES "^[0-9][A-Za-z0-9.+~]*$")
  set(ORVASSE_PACKAGE_VERSION ${tag_version})
elseif(ORVASSE_GIT_COMMIT)
  string(SUBSTRING ${ORVASSE_GIT_COMMIT} 0 12 short_commit)
  set(ORVASSE_PACKAGE_VERSION 0.0.0~git${compact_date}.${short_commit})
else()
  set(ORVASSE_PACKAGE_VERSION 0.0.0~${compact_date})
endif()
if(ORVASSE_GIT_TAG AND NOT ORVASSE_PACKAGE_VERSION STREQUAL tag_version)
  message(WARNING "The tag ${ORVASSE_GIT_TAG} makes no Debian version; packages take ${ORVASSE_PACKAGE_VERSION}.")
endif()

# `orvasse version` names the same version: the tag, or between tags (and without git) the
# version derived above, which then stands in for the tag.
if(NOT ORVASSE_PACKAGE_VERSION STREQUAL tag_version)
  set(ORVASSE_GIT_TAG v${ORVASSE_PACKAGE_VERSION})
endif()
set(ORVASSE_VERSION_SOURCE ${CMAKE_BINARY_DIR}/generated/constants_values.cpp)
configure_file(${CMAKE_SOURCE_DIR}/cmake/constants_values.cpp.in ${ORVASSE_VERSION_SOURCE} @ONLY)
