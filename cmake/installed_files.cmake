# What is installed besides the programs.
#
# The man page, one for both programs: ddcedid-sim.1 is a link to ddcedid.1,
# whose title line takes the project's version. The README goes with them.
configure_file(docs/ddcedid.1 ${PROJECT_BINARY_DIR}/docs/ddcedid.1 @ONLY)
file(CREATE_LINK ddcedid.1 ${PROJECT_BINARY_DIR}/docs/ddcedid-sim.1 SYMBOLIC)
install(FILES ${PROJECT_BINARY_DIR}/docs/ddcedid.1 ${PROJECT_BINARY_DIR}/docs/ddcedid-sim.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES README.md docs/virtual-display.md docs/design-choices.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

# udev rules for the real-display backend's /dev/i2c-* nodes: every *.rules
# file in platform/linux/ is installed where udev reads packaged rules.
if(TARGET ddcedid)
  file(GLOB udev_rules CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/platform/linux/*.rules)
  if(udev_rules)
    install(FILES ${udev_rules} DESTINATION lib/udev/rules.d)
  endif()
endif()
