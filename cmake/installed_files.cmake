# What is installed besides the programs.
#
# The man page, one for both programs; the README and the other documents,
# the licence (as the Debian copyright file) and the changelog go with it.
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

# The man page takes the project's version now and the install's own prefix
# when it is installed (cmake/install_man_page.cmake): its FILES section
# names the udev rule, its helper and the module list where they go.
# ddcedid-sim.1.gz is a link to it.
foreach(dir udev_dir modules_load_dir doc_dir)
  set(ddcedid_man_${dir} "@ddcedid_man_${dir}@")
endforeach()
configure_file(docs/ddcedid.1 ${ddcedid_docs}/ddcedid.1.in @ONLY)
file(CREATE_LINK ddcedid.1.gz ${ddcedid_docs}/ddcedid-sim.1.gz SYMBOLIC)
install(CODE "set(ddcedid_man_template \"${ddcedid_docs}/ddcedid.1.in\")
  set(ddcedid_gzip_program \"${DDCEDID_GZIP}\")
  set(ddcedid_man_dest \"${CMAKE_INSTALL_MANDIR}/man1\")
  set(ddcedid_doc_dir \"${CMAKE_INSTALL_DOCDIR}\")")
install(SCRIPT ${PROJECT_SOURCE_DIR}/cmake/install_man_page.cmake)
install(FILES ${ddcedid_docs}/ddcedid-sim.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The documents, gzipped as Debian keeps those over 4 KB; the copyright file
# stays as it is.
include(debian_docs)
set(gzipped_docs)
foreach(doc README.md docs/reference.md docs/building.md docs/virtual-display.md docs/design-choices.md)
  get_filename_component(name ${doc} NAME)
  configure_file(${doc} ${ddcedid_docs}/${name} COPYONLY)
  ddcedid_gzip(${ddcedid_docs}/${name})
  list(APPEND gzipped_docs ${ddcedid_docs}/${name}.gz)
endforeach()
install(FILES ${gzipped_docs} ${ddcedid_docs}/copyright ${ddcedid_docs}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# For the real-display backend: its udev rule for the /dev/i2c-* nodes of
# display connectors (every *.rules file in platform/linux/) where udev reads
# packaged rules, with the helper the rule runs beside it; i2c-dev listed for
# systemd-modules-load at every boot; the rule for a desktop seat (uaccess)
# as an example to copy.
if(TARGET ddcedid)
  file(GLOB udev_rules CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/platform/linux/*.rules)
  install(FILES ${udev_rules} DESTINATION lib/udev/rules.d)
  install(PROGRAMS ${PROJECT_SOURCE_DIR}/platform/linux/ddcedid-display-bus DESTINATION lib/udev)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/modules-load.conf DESTINATION lib/modules-load.d
          RENAME ddcedid.conf)
  install(FILES ${PROJECT_SOURCE_DIR}/platform/linux/udev-uaccess/70-ddcedid-uaccess.rules
          DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
endif()
