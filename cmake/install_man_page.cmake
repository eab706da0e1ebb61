# Run by `cmake --install` (and cpack): the man page, whose FILES section
# names the udev rule, its helper and the module list where this install
# puts them, made for the prefix of the install itself (cpack installs with
# the package's /usr, cmake --install --prefix with the one given), gzipped
# as Debian keeps man pages. ddcedid_man_template, ddcedid_gzip_program,
# ddcedid_man_dest and ddcedid_doc_dir are set by installed_files.cmake.
set(ddcedid_man_udev_dir ${CMAKE_INSTALL_PREFIX}/lib/udev)
set(ddcedid_man_modules_load_dir ${CMAKE_INSTALL_PREFIX}/lib/modules-load.d)
set(ddcedid_man_doc_dir ${ddcedid_doc_dir})
if(NOT IS_ABSOLUTE "${ddcedid_man_doc_dir}")
  set(ddcedid_man_doc_dir ${CMAKE_INSTALL_PREFIX}/${ddcedid_man_doc_dir})
endif()
foreach(dir udev_dir modules_load_dir doc_dir)
  string(REPLACE "-" "\\-" ddcedid_man_${dir} "${ddcedid_man_${dir}}")
endforeach()
set(out "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${ddcedid_man_dest}")
if(IS_ABSOLUTE "${ddcedid_man_dest}")
  set(out "$ENV{DESTDIR}${ddcedid_man_dest}")
endif()
file(MAKE_DIRECTORY ${out})
configure_file(${ddcedid_man_template} ${out}/ddcedid.1 @ONLY)
execute_process(COMMAND ${ddcedid_gzip_program} -9 -n -f ${out}/ddcedid.1 RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gzip ${out}/ddcedid.1 failed: ${status}")
endif()
message(STATUS "Installing: ${out}/ddcedid.1.gz")
