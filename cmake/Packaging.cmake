# `cpack -G DEB` (or `cmake --workflow --preset package`) turns the install target into a
# Debian package: the program, its icon, the menu entry, the manual pages, the AppStream
# metadata, the README and Debian's copyright and changelog files.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kumorial)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Kumorial developers")
set(CPACK_PACKAGE_CONTACT "Kumorial developers <developers@kumorial.org>")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://kumorial.org/)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Editor for writing blog entries in Japanese")
# Debian shows these lines as they are: each stays within 80 columns.
set(CPACK_PACKAGE_DESCRIPTION
    "A small single-window editor for blog entries in Japanese: markup wrapped
around selections, registered phrases on Ctrl+0 to Ctrl+9, a symbol picker
and one command that copies the finished entry for the blog's web form.
Documents are Shift_JIS text with CR LF line breaks, or UTF-8, EUC-JP or
UTF-16; the menus and messages are in Japanese.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION editors)
# The library dependencies come from the binary itself; the Japanese font is what the
# editor's default font asks for, the SVG plugin draws the toolbar icons, and the keyring
# library loads libsecret only when it runs.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-ipafont-gothic, libqt6svg6, libsecret-1-0")
# The dictionary of the proofreading analyser (libmecab2 comes from the shared libraries),
# and the Markdown library that the preview opens by its soname, which the shared
# libraries cannot tell: Debian names its package after that version.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "mecab-ipadic-utf8")
if(CMARK_INCLUDE_DIR AND EXISTS ${CMARK_INCLUDE_DIR}/cmark_version.h)
    file(STRINGS ${CMARK_INCLUDE_DIR}/cmark_version.h cmark_version REGEX "define CMARK_VERSION_STRING")
    string(REGEX REPLACE "^.*\"(.+)\".*$" "\\1" cmark_version "${cmark_version}")
    string(APPEND CPACK_DEBIAN_PACKAGE_RECOMMENDS ", libcmark${cmark_version}")
endif()
set(CPACK_STRIP_FILES ON)

# Reproducible packages: the same permissions whatever the packager's umask, and every
# time stamp in the package taken from SOURCE_DATE_EPOCH. When the environment does not
# set it, it is the date of the newest changelog entry, as for any Debian package.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_KUMORIAL_CHANGELOG_EPOCH ${KUMORIAL_SOURCE_DATE_EPOCH})
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/PackagingDate.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/PackagingModes.cmake)
include(CPack)
