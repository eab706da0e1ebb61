# C++20 is the floor. A later standard given on the command line
# (-DCMAKE_CXX_STANDARD=23) is kept; an earlier one is refused.
if(NOT DEFINED CMAKE_CXX_STANDARD)
  set(CMAKE_CXX_STANDARD 20)
elseif(CMAKE_CXX_STANDARD MATCHES "^(98|11|14|17)$")
  message(FATAL_ERROR "ddcedid needs C++20 or later; CMAKE_CXX_STANDARD is ${CMAKE_CXX_STANDARD}")
endif()
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
