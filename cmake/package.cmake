# `make deb`: a Debian package made by CPack from this build tree, so nothing
# is built twice. dpkg-shlibdeps computes the dependencies, the binaries are
# stripped (CPack's -dbgsym package of CMake 3.25 lists build-tree paths in its
# md5sums, so there is none), and the files Debian asks of every package
# (copyright, changelog) are installed for the package only.
# Icon cache, desktop database and man index are refreshed by the triggers of
# the packages that own them (gtk-update-icon-cache, desktop-file-utils,
# man-db), so the package needs no maintainer scripts.

set(IVREL_MAINTAINER "The Ivrel developers <developers@ivrel.app>")

set(IVREL_DEBIAN_DIR ${CMAKE_BINARY_DIR}/generated/debian)
configure_file(data/debian/changelog.in ${IVREL_DEBIAN_DIR}/changelog @ONLY)
add_custom_command(
  OUTPUT ${IVREL_DEBIAN_DIR}/changelog.gz
  COMMAND ${GZIP} -9nfk ${IVREL_DEBIAN_DIR}/changelog
  DEPENDS ${IVREL_DEBIAN_DIR}/changelog
  VERBATIM)
add_custom_target(ivrel_debian_changelog ALL DEPENDS ${IVREL_DEBIAN_DIR}/changelog.gz)
install(FILES data/debian/copyright ${IVREL_DEBIAN_DIR}/changelog.gz
  DESTINATION share/doc/ivrel COMPONENT debian EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ivrel)
set(CPACK_PACKAGE_VERSION ${IVREL_VERSION})
set(CPACK_PACKAGE_CONTACT ${IVREL_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "reader and light editor for Markdown and plain text")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL Unspecified debian)

set(CPACK_DEBIAN_PACKAGE_NAME ivrel)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${IVREL_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
# The summary above is the synopsis; CPack indents these lines under it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Ivrel opens Markdown and plain-text documents, one file at a time or a
whole folder shown as a tree of the text documents inside it. Markdown is
rendered as GitHub Flavored Markdown; the raw text can be edited and saved
back atomically. Documents take themes and export as standalone HTML, and a
document changed by another program while open is read again.")

include(CPack)
