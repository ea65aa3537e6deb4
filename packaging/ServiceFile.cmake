# Run when installing (install(SCRIPT) of Install.cmake): installs the session
# bus's activation file for the terminal of the prefix being installed.
# VL_SERVICE_TEMPLATE, VL_SERVICE_WORK, VL_INSTALL_BINDIR and
# VL_INSTALL_DATADIR come from the install code before it.
foreach(_dir BINDIR DATADIR)
  set(_${_dir} "${VL_INSTALL_${_dir}}")
  if(NOT IS_ABSOLUTE "${_${_dir}}")
    set(_${_dir} "${CMAKE_INSTALL_PREFIX}/${_${_dir}}")
  endif()
endforeach()
set(VL_INSTALLED_TERMINAL "${_BINDIR}/vormlink")
# The bus splits Exec like a shell: a path with blanks or quotes is quoted.
if(VL_INSTALLED_TERMINAL MATCHES "[ \"']")
  string(REPLACE "\\" "\\\\" VL_INSTALLED_TERMINAL "${VL_INSTALLED_TERMINAL}")
  string(REPLACE "\"" "\\\"" VL_INSTALLED_TERMINAL "${VL_INSTALLED_TERMINAL}")
  set(VL_INSTALLED_TERMINAL "\"${VL_INSTALLED_TERMINAL}\"")
endif()
# A folder of this installation's own: two installations of one build (the
# package's and another) may run at once.
string(RANDOM LENGTH 12 _run)
set(_work "${VL_SERVICE_WORK}/install-${_run}")
configure_file("${VL_SERVICE_TEMPLATE}" "${_work}/org.vormlink.Terminal.service" @ONLY)
# file(INSTALL) honours DESTDIR and lists the file in the install manifest.
file(INSTALL DESTINATION "${_DATADIR}/dbus-1/services" TYPE FILE FILES "${_work}/org.vormlink.Terminal.service")
file(REMOVE_RECURSE "${_work}")
