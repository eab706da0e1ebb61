# With no build type given, the programs are built optimized with debug
# information (RelWithDebInfo); one given on the command line is kept.
if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE RelWithDebInfo)
endif()
