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
ddcedid reads the 128-byte EDID base block from a display's EEPROM over
its DDC wires, compares it with a file, rewrites it from a file with
verification, or repairs its header.
ddcedid-sim is the same program on a built-in virtual display.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "i2c-tools, edid-decode")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
