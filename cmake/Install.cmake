# What `cmake --install` puts where. GNUInstallDirs throughout, so --prefix and DESTDIR are
# honoured; the manual page and the shell completions are written by the build from the command
# tree itself, so they say what the binary does.

set(ORVASSE_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
set(ORVASSE_MAN_PAGE ${ORVASSE_GENERATED_DIR}/orvasse.1)
add_custom_command(
  OUTPUT ${ORVASSE_MAN_PAGE} ${ORVASSE_MAN_PAGE}.gz
  COMMAND orvasse_man_page ${CMAKE_SOURCE_DIR}/docs/orvasse.1.md ${ORVASSE_MAN_PAGE} ${ORVASSE_SOURCE_DATE}
          ${ORVASSE_PACKAGE_VERSION}
  # No name or time stamp in the header, so the same page compresses to the same bytes.
  COMMAND gzip -9nkf ${ORVASSE_MAN_PAGE}
  DEPENDS orvasse_man_page ${CMAKE_SOURCE_DIR}/docs/orvasse.1.md
  COMMENT "Writing the manual page"
  VERBATIM)

set(ORVASSE_COMPLETIONS)
foreach(shell bash zsh fish)
  set(script ${ORVASSE_GENERATED_DIR}/completion.${shell})
  add_custom_command(
    OUTPUT ${script}
    COMMAND sh -c "\"$0\" completion ${shell} >\"$1\"" $<TARGET_FILE:orvasse> ${script}
    DEPENDS orvasse
    COMMENT "Writing the ${shell} completion"
    VERBATIM)
  list(APPEND ORVASSE_COMPLETIONS ${script})
endforeach()
add_custom_target(orvasse_generated_files ALL DEPENDS ${ORVASSE_MAN_PAGE}.gz ${ORVASSE_COMPLETIONS})

install(FILES ${ORVASSE_MAN_PAGE}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The folders where bash-completion, zsh (Debian's vendor folder) and fish look by themselves.
install(FILES ${ORVASSE_GENERATED_DIR}/completion.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME orvasse)
install(FILES ${ORVASSE_GENERATED_DIR}/completion.zsh DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions
        RENAME _orvasse)
install(FILES ${ORVASSE_GENERATED_DIR}/completion.fish DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d
        RENAME orvasse.fish)

# The Icinga 2 check commands, where `include <plugins-contrib>` finds them. Their one line that
# names the binary is rewritten at install time, when the prefix is known (the package's,
# or that of `cmake --install --prefix`).
install(CODE "set(ORVASSE_ICINGA2_CONF \"${CMAKE_SOURCE_DIR}/icinga2/orvasse.conf\")
set(ORVASSE_ICINGA2_CONF_DIR \"${CMAKE_INSTALL_DATADIR}/icinga2/include/plugins-contrib.d\")
set(ORVASSE_BINARY \"${CMAKE_INSTALL_BINDIR}/orvasse\")
set(ORVASSE_STAGING_DIR \"${ORVASSE_GENERATED_DIR}/install\")")
install(SCRIPT ${CMAKE_SOURCE_DIR}/cmake/InstallIcinga2Conf.cmake)

# What an operator reads: the README, the Icinga 2 and volume health guides.
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/docs/icinga2.md ${CMAKE_SOURCE_DIR}/docs/volumehealth.md
              ${CMAKE_SOURCE_DIR}/packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The Kubernetes manifests and the script that writes a kubeconfig from them are files to apply,
# not documentation: slim images strip the documentation folders.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/deploy/ DESTINATION ${CMAKE_INSTALL_DATADIR}/orvasse/deploy USE_SOURCE_PERMISSIONS)
