# The Debian package, built by `make package` (cpack -G DEB in the build folder):
# quillet_<version>_amd64.deb with everything the install rules place under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillet)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Quillet developers")
set(CPACK_PACKAGE_CONTACT "Quillet developers <quillet@example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://quillet.github.io")
# Package paths and their permission bits as Debian policy wants them, whatever the
# umask of the build.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# Library dependencies as dpkg-shlibdeps finds them in the programs.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "password keeper with an encrypted database file")
# The summary above is the first line; this is the text under it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Quillet keeps one person's accounts in one encrypted database file:
categories holding accounts, each with a name, a user name, a password,
a URL and a remark. The file is written in full after every change.

The desktop application adds a password generator, an on-screen keyboard,
controls that refuse to hand secrets to other programs, a file encryption
tool and an MD5 tool, in Simplified Chinese, Traditional Chinese and
English. quillet-cli works on the same files from scripts.")
# The framework's own texts in Chinese come from Qt's translations; a Wayland session
# needs Qt's Wayland platform plugin, without which the window goes through XWayland.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "qt6-translations-l10n, fonts-wqy-microhei | fonts-noto-cjk, bash-completion, qt6-wayland")
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/cpack_project_config.cmake)
include(CPack)
