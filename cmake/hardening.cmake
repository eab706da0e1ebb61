# Flags of the host programs (the DOS programs set their own, see
# cmake/dos-com.cmake).
#
# CMake takes CXXFLAGS and LDFLAGS from the environment on the first
# configure but not CPPFLAGS, where dpkg-buildflags puts -D_FORTIFY_SOURCE=2.
# DDCEDID_CPPFLAGS keeps them.
set(DDCEDID_CPPFLAGS "$ENV{CPPFLAGS}" CACHE STRING
    "Preprocessor flags of the host programs (CPPFLAGS of the first configure)")
separate_arguments(ddcedid_cppflags UNIX_COMMAND "${DDCEDID_CPPFLAGS}")
add_compile_options(${ddcedid_cppflags})

# Without such flags, an optimized build gets _FORTIFY_SOURCE=2 (it needs the
# optimizer, so Debug has none) and every build is linked with -z relro
# -z now. What the flags given already choose is left alone.
option(DDCEDID_HARDENING "Add _FORTIFY_SOURCE=2 and -z relro -z now where the flags given do not set them" ON)
set(DDCEDID_FORTIFY_ADDED NO)
set(DDCEDID_RELRO_ADDED NO)
set(DDCEDID_NOW_ADDED NO)
if(DDCEDID_HARDENING)
  set(optimized $<CONFIG:Release,RelWithDebInfo,MinSizeRel>)
  if(NOT "${CMAKE_CXX_FLAGS} ${DDCEDID_CPPFLAGS}" MATCHES "_FORTIFY_SOURCE")
    add_compile_options($<${optimized}:-U_FORTIFY_SOURCE> $<${optimized}:-D_FORTIFY_SOURCE=2>)
    set(DDCEDID_FORTIFY_ADDED YES)
  endif()
  if(NOT "${CMAKE_EXE_LINKER_FLAGS}" MATCHES "relro")
    add_link_options(LINKER:-z,relro)
    set(DDCEDID_RELRO_ADDED YES)
  endif()
  if(NOT "${CMAKE_EXE_LINKER_FLAGS}" MATCHES "(-z[, ]*|,)now")
    add_link_options(LINKER:-z,now)
    set(DDCEDID_NOW_ADDED YES)
  endif()
endif()
