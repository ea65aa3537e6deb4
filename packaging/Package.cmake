# `make package`: the installation of Install.cmake as one Debian package,
# made by CPack. Its dependencies are the packages of the libraries the
# programs load (dpkg-shlibdeps) and what they read at run time without
# linking it; it runs no maintainer scripts.
set(VL_PACKAGE_MAINTAINER "Brenvik Software" CACHE STRING "The Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vormlink)
set(CPACK_PACKAGE_VENDOR "Brenvik Software")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "trading terminal for the gateways of exchange trading systems")
set(CPACK_PACKAGE_DESCRIPTION
    "Vormlink connects to the gateway of an exchange trading system and shows the exchange's tables \
as they change (securities, order books, orders, trades, positions and more), enters and withdraws \
orders, exports tables and draws charts with technical indicators. It offers its slots, tables and \
transactions to other programs on the session bus as org.vormlink.Terminal.\n\
The package also holds vormlink-automation, a small client of that bus interface, and \
vormlink-gateway and vormlink-history, a local test gateway with a simulated market and its \
history-data server, for trying the terminal without an exchange: vormlink-demo (\"Vormlink Demo\" in the \
desktop menus) starts both with the terminal on a demo profile of its own.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VL_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

# The package installs under /usr: the prefix is set at install time, so
# the activation file written then names /usr/bin/vormlink.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded by name, not linked: the command pictures come from the Breeze icon
# theme and our own SVGs, drawn by the Qt SVG plugins (an optimised terminal
# need not link Qt SVG itself), and chart text is drawn in DejaVu Sans.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6, breeze-icon-theme, fonts-dejavu-core")

include(CPack)
