# A CPack pre-build script: adds the changelog a Debian package must carry to the staging folder,
# one entry naming the version and the commit it was built from (the history is git's). The
# CPACK_ORVASSE_* variables come from cmake/Packaging.cmake.
set(doc_dir ${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/${CPACK_ORVASSE_DOCDIR})
execute_process(COMMAND date -u -R -d ${CPACK_ORVASSE_SOURCE_DATE} OUTPUT_VARIABLE date
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set(built_from "the orvasse sources")
if(CPACK_ORVASSE_COMMIT)
  string(SUBSTRING ${CPACK_ORVASSE_COMMIT} 0 12 commit)
  set(built_from "commit ${commit} of the orvasse sources")
endif()
file(WRITE ${doc_dir}/changelog "orvasse (${CPACK_PACKAGE_VERSION}) unstable; urgency=medium

  * Built from ${built_from}.

 -- ${CPACK_PACKAGE_CONTACT}  ${date}
")
# As Debian compresses it: best compression, no name or time stamp in the header.
execute_process(COMMAND gzip -9nf ${doc_dir}/changelog COMMAND_ERROR_IS_FATAL ANY)
