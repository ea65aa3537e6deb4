# Run when installing (install(SCRIPT) of Install.cmake): writes the session
# bus's activation file for the terminal of the prefix being installed.
# VL_SERVICE_TEMPLATE, VL_SERVICE_FILE and VL_INSTALL_BINDIR come from the
# install code before it.
set(_bindir "${VL_INSTALL_BINDIR}")
if(NOT IS_ABSOLUTE "${_bindir}")
  set(_bindir "${CMAKE_INSTALL_PREFIX}/${_bindir}")
endif()
set(VL_INSTALLED_TERMINAL "${_bindir}/vormlink")
# The bus splits Exec like a shell: a path with blanks or quotes is quoted.
if(VL_INSTALLED_TERMINAL MATCHES "[ \"']")
  string(REPLACE "\\" "\\\\" VL_INSTALLED_TERMINAL "${VL_INSTALLED_TERMINAL}")
  string(REPLACE "\"" "\\\"" VL_INSTALLED_TERMINAL "${VL_INSTALLED_TERMINAL}")
  set(VL_INSTALLED_TERMINAL "\"${VL_INSTALLED_TERMINAL}\"")
endif()
configure_file("${VL_SERVICE_TEMPLATE}" "${VL_SERVICE_FILE}" @ONLY)
