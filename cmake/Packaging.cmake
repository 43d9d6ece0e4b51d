# The Debian package, built by CPack: `cmake --build build --target package` (scripts/package
# builds and checks it). It holds what `cmake --install` installs, under /usr.

set(ORVASSE_PACKAGE_MAINTAINER "orvasse maintainers <orvasse@users.noreply.github.com>"
    CACHE STRING "the Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvasse)
set(CPACK_PACKAGE_VERSION ${ORVASSE_PACKAGE_VERSION})
set(CPACK_PACKAGE_CONTACT ${ORVASSE_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Icinga 2 check plugin for Kubernetes clusters")
set(CPACK_PACKAGE_DESCRIPTION
    "orvasse is a monitoring plugin for Icinga 2 (or any runner of monitoring
plugins) that inspects a Kubernetes cluster: pods, deployments, daemon sets,
stateful sets, replica sets, jobs, nodes, persistent volumes and their claims,
Velero backups and schedules, the TLS certificates and HTTP answers of ingress
hosts, and the health of the CSI volumes of the node it runs on. It only reads,
through a kubeconfig file or the service account of its pod.
.
The package holds the Icinga 2 check commands (include <plugins-contrib>), the
manual page, shell completions, and Kubernetes manifests for a read-only
service account.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
# Files are installed below DESTDIR with the real prefix, so the Icinga 2 definitions name
# /usr/bin/orvasse and not the staging folder.
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "icinga2")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The changelog every Debian package carries (the copyright file is installed for every install).
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/packaging/DebianChangelog.cmake)
set(CPACK_ORVASSE_DOCDIR ${CMAKE_INSTALL_DOCDIR})
set(CPACK_ORVASSE_SOURCE_DATE ${ORVASSE_SOURCE_DATE})
set(CPACK_ORVASSE_COMMIT ${ORVASSE_GIT_COMMIT})

include(CPack)
