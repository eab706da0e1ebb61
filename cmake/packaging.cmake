# A Debian package of what `cmake --install` puts in place:
#
#   cpack -G DEB --config build/CPackConfig.cmake
#
# The dependencies on shared libraries are worked out by dpkg-shlibdeps; the
# maintainer is DDCEDID_PACKAGE_CONTACT (cmake/debian_docs.cmake).
set(CPACK_PACKAGE_NAME ddcedid)
set(CPACK_PACKAGE_CONTACT ${DDCEDID_PACKAGE_CONTACT})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "read, check and reprogram a display's EDID over DDC")
# Lines of at most 80 columns, as Debian's policy wants them.
set(CPACK_PACKAGE_DESCRIPTION "\
ddcedid reads a display's whole EDID (the base block and the extension
blocks it announces) from its EEPROM over the DDC wires, backs it up to a
file, compares it with a file, rewrites it from a file with verification by
reading back, or repairs the base block's header.
ddcedid-sim is the same program on a built-in virtual display.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "i2c-tools, edid-decode")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
# With the real-display program: its udev rule applied to the nodes that
# exist when the package is installed and removed (packaging/postinst, postrm).
if(TARGET ddcedid)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/postinst
                                         ${PROJECT_SOURCE_DIR}/packaging/postrm)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
endif()
include(CPack)
