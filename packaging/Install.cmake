# Where an installation puts the programs and what the desktop needs of them:
# the programs, the demo's launcher, the application icon in the hicolor
# theme, the desktop entries (the terminal's and the demo's),
# the AppStream metadata, the session bus's activation file and a manual page
# per program. The help pages and the other pictures are built into the
# terminal: its data folder holds only the demo's profile template.
include(GNUInstallDirs)

set(VL_APP_ID org.vormlink.Terminal)
set(_vl_pkg_src ${CMAKE_CURRENT_LIST_DIR})
set(_vl_pkg_out ${CMAKE_BINARY_DIR}/packaging)

# The programs, with what each is to its manual page's NAME line.
set(_vl_programs)
set(_vl_program_vormlink "trading terminal for the gateways of exchange trading systems")
set(_vl_program_vormlink-automation "client of a running terminal's automation server on the session bus")
set(_vl_program_vormlink-gateway "local test gateway with a simulated exchange market")
set(_vl_program_vormlink-history "local history-data server with the past sessions of the test gateway's market")
foreach(_t vormlink vormlink-automation vormlink-gateway vormlink-history)
  if(TARGET ${_t})
    list(APPEND _vl_programs ${_t})
  endif()
endforeach()
install(TARGETS ${_vl_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The demo as `make run` starts it, from the installed programs: the
# launcher as vormlink-demo beside them, the profile template it fills in,
# and a desktop entry of its own. It needs the terminal and both servers.
set(_vl_demo OFF)
if(TARGET vormlink AND TARGET vormlink-gateway AND TARGET vormlink-history)
  set(_vl_demo ON)
  set(_vl_program_vormlink-demo "the terminal on the demo gateway's simulated market, the servers stopped with it")
  install(PROGRAMS ${CMAKE_SOURCE_DIR}/scripts/run-demo.sh DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME vormlink-demo)
  install(FILES ${CMAKE_SOURCE_DIR}/scripts/demo-profile.ini DESTINATION ${CMAKE_INSTALL_DATADIR}/vormlink)
  install(FILES ${_vl_pkg_src}/${VL_APP_ID}.Demo.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
endif()

set(_vl_generated)

# The icon: the drawing, and pictures of it at the sizes desktops ask for.
install(FILES ${_vl_pkg_src}/icons/${VL_APP_ID}.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
find_program(VL_RSVG_CONVERT rsvg-convert)
if(VL_RSVG_CONVERT)
  foreach(_size 16 22 24 32 48 64 128 256)
    set(_png ${_vl_pkg_out}/icons/${_size}x${_size}/${VL_APP_ID}.png)
    add_custom_command(OUTPUT ${_png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${_vl_pkg_out}/icons/${_size}x${_size}
      COMMAND ${VL_RSVG_CONVERT} --width=${_size} --height=${_size} --output=${_png} ${_vl_pkg_src}/icons/${VL_APP_ID}.svg
      DEPENDS ${_vl_pkg_src}/icons/${VL_APP_ID}.svg
      COMMENT "Drawing the application icon at ${_size} pixels" VERBATIM)
    list(APPEND _vl_generated ${_png})
    install(FILES ${_png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_size}x${_size}/apps)
  endforeach()
else()
  message(WARNING "rsvg-convert (librsvg2-bin) is missing: the installation has no icon pictures (scripts/install-deps.sh installs it)")
endif()

install(FILES ${_vl_pkg_src}/${VL_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${_vl_pkg_src}/${VL_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The manual pages, from each program's --help.
find_program(VL_HELP2MAN help2man)
if(VL_HELP2MAN)
  foreach(_t ${_vl_programs})
    set(_man ${_vl_pkg_out}/man/${_t}.1.gz)
    add_custom_command(OUTPUT ${_man}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${_vl_pkg_out}/man
      COMMAND sh ${_vl_pkg_src}/manpage.sh $<TARGET_FILE:${_t}> ${PROJECT_VERSION} ${_vl_program_${_t}} ${_man}
      DEPENDS ${_t} ${_vl_pkg_src}/manpage.sh
      COMMENT "Writing the manual page of ${_t}" VERBATIM)
    list(APPEND _vl_generated ${_man})
    install(FILES ${_man} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endforeach()
  # The launcher's page comes from its --help too, run under its installed name.
  if(_vl_demo)
    set(_vl_demo_copy ${_vl_pkg_out}/demo/vormlink-demo)
    set(_man ${_vl_pkg_out}/man/vormlink-demo.1.gz)
    add_custom_command(OUTPUT ${_man}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${_vl_pkg_out}/man ${_vl_pkg_out}/demo
      COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/scripts/run-demo.sh ${_vl_demo_copy}
      COMMAND sh ${_vl_pkg_src}/manpage.sh ${_vl_demo_copy} ${PROJECT_VERSION} ${_vl_program_vormlink-demo} ${_man}
      DEPENDS ${CMAKE_SOURCE_DIR}/scripts/run-demo.sh ${_vl_pkg_src}/manpage.sh
      COMMENT "Writing the manual page of vormlink-demo" VERBATIM)
    list(APPEND _vl_generated ${_man})
    install(FILES ${_man} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
else()
  message(WARNING "help2man is missing: the installation has no manual pages (scripts/install-deps.sh installs it)")
endif()

add_custom_target(vl_install_files ALL DEPENDS ${_vl_generated})

# The session bus's activation file names the installed terminal: it is
# written when installing, so that it follows the prefix the installation is
# made for (`cmake --install --prefix`, the package's), not the one configured.
if(TARGET vormlink)
  install(CODE "set(VL_SERVICE_TEMPLATE \"${_vl_pkg_src}/${VL_APP_ID}.service.in\")
set(VL_SERVICE_WORK \"${_vl_pkg_out}\")
set(VL_INSTALL_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
set(VL_INSTALL_DATADIR \"${CMAKE_INSTALL_DATADIR}\")")
  install(SCRIPT ${_vl_pkg_src}/ServiceFile.cmake)
endif()
