# DDCEDID.COM and VDISPLAY.COM, cross-built for DOS into build/dos/ by a
# sub-build with the toolchain of cmake/dos-com.cmake, which sets its own
# flags. DDCEDID_DOS (cmake/build_options.cmake) says whether to build them.
set(DDCEDID_DOS_DIR ${CMAKE_BINARY_DIR}/dos)
if(DDCEDID_DOS STREQUAL "OFF")
  set(DDCEDID_DOS_MISSING "DDCEDID_DOS is OFF")
  message(STATUS "DOS programs (DDCEDID.COM, VDISPLAY.COM): not built, ${DDCEDID_DOS_MISSING}")
  return()
endif()

find_program(DDCEDID_DOS_CXX NAMES clang++ clang++-14)
find_program(DDCEDID_DOS_LD NAMES ld.lld ld.lld-14)
find_program(DDCEDID_DOS_OBJCOPY NAMES objcopy llvm-objcopy)
set(missing)
foreach(tool DDCEDID_DOS_CXX DDCEDID_DOS_LD DDCEDID_DOS_OBJCOPY)
  if(NOT ${tool})
    list(APPEND missing ${tool})
  endif()
endforeach()
if(missing)
  list(TRANSFORM missing REPLACE "DDCEDID_DOS_CXX" "clang++")
  list(TRANSFORM missing REPLACE "DDCEDID_DOS_LD" "ld.lld")
  list(TRANSFORM missing REPLACE "DDCEDID_DOS_OBJCOPY" "objcopy")
  list(JOIN missing ", " missing)
  set(why "${missing} not found (Debian: clang lld binutils)")
  if(DDCEDID_DOS STREQUAL "ON")
    message(FATAL_ERROR "DDCEDID_DOS is ON but ${why}")
  endif()
  message(STATUS "DOS programs (DDCEDID.COM, VDISPLAY.COM): not built, ${why}")
  set(DDCEDID_DOS_MISSING "${why}")
  return()
endif()

message(STATUS "DOS programs (DDCEDID.COM, VDISPLAY.COM): built with ${DDCEDID_DOS_CXX} and ${DDCEDID_DOS_LD}")
include(ExternalProject)
ExternalProject_Add(ddcedid_dos SOURCE_DIR ${PROJECT_SOURCE_DIR}/platform/dos
  BINARY_DIR ${DDCEDID_DOS_DIR} INSTALL_COMMAND "" BUILD_ALWAYS ON
  CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/dos-com.cmake
             -DDDCEDID_DOS_CXX=${DDCEDID_DOS_CXX} -DDDCEDID_DOS_LD=${DDCEDID_DOS_LD}
             -DDDCEDID_DOS_OBJCOPY=${DDCEDID_DOS_OBJCOPY}
             -DDDCEDID_WERROR=${DDCEDID_WERROR} -DDDCEDID_VERSION=${PROJECT_VERSION})
