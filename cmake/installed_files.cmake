# What is installed besides the programs.
#
# The man page, one for both programs, gzipped as Debian keeps man pages:
# ddcedid-sim.1.gz is a link to ddcedid.1.gz, whose title line takes the
# project's version. The README, the licence (as the Debian copyright file)
# and the changelog go with them.
find_program(DDCEDID_GZIP gzip REQUIRED)
set(ddcedid_docs ${PROJECT_BINARY_DIR}/docs)

# ddcedid_gzip(FILE): FILE.gz beside FILE, with no name or time stamp in it
# so that every build makes the same bytes.
function(ddcedid_gzip file)
  execute_process(COMMAND ${DDCEDID_GZIP} -9 -n -c ${file} OUTPUT_FILE ${file}.gz
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip ${file} failed: ${status}")
  endif()
endfunction()

configure_file(docs/ddcedid.1 ${ddcedid_docs}/ddcedid.1 @ONLY)
ddcedid_gzip(${ddcedid_docs}/ddcedid.1)
file(CREATE_LINK ddcedid.1.gz ${ddcedid_docs}/ddcedid-sim.1.gz SYMBOLIC)
install(FILES ${ddcedid_docs}/ddcedid.1.gz ${ddcedid_docs}/ddcedid-sim.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

include(debian_docs)
install(FILES README.md docs/virtual-display.md docs/design-choices.md ${ddcedid_docs}/copyright
              ${ddcedid_docs}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# udev rules for the real-display backend's /dev/i2c-* nodes: every *.rules
# file in platform/linux/ is installed where udev reads packaged rules.
if(TARGET ddcedid)
  file(GLOB udev_rules CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/platform/linux/*.rules)
  if(udev_rules)
    install(FILES ${udev_rules} DESTINATION lib/udev/rules.d)
  endif()
endif()
