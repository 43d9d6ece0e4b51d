# Installs icinga2/orvasse.conf with vars.orvasse_binary naming the installed binary. Runs at
# install time (install(SCRIPT)), where CMAKE_INSTALL_PREFIX is the prefix really installed to;
# cmake/Install.cmake sets the ORVASSE_* variables.
set(binary ${ORVASSE_BINARY})
if(NOT IS_ABSOLUTE ${binary})
  set(binary ${CMAKE_INSTALL_PREFIX}/${binary})
endif()
cmake_path(NORMAL_PATH binary)
set(default_line "vars.orvasse_binary = \"/usr/local/bin/orvasse\"")
file(READ ${ORVASSE_ICINGA2_CONF} conf)
string(FIND "${conf}" "${default_line}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${ORVASSE_ICINGA2_CONF} no longer holds the line ${default_line}")
endif()
string(REPLACE "${default_line}" "vars.orvasse_binary = \"${binary}\"" conf "${conf}")
# One staging folder per destination, so that installs to different places may run at once.
string(MD5 destination_key "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(staged ${ORVASSE_STAGING_DIR}/${destination_key}/orvasse.conf)
file(WRITE ${staged} "${conf}")
set(destination ${ORVASSE_ICINGA2_CONF_DIR})
if(NOT IS_ABSOLUTE ${destination})
  set(destination ${CMAKE_INSTALL_PREFIX}/${destination})
endif()
file(INSTALL DESTINATION ${destination} TYPE FILE FILES ${staged})
