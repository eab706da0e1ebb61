# ddcedid_project_version(VAR): the version in the project() line of the top
# CMakeLists.txt, the one place it is written, for a build run on its own
# (the DOS programs').
function(ddcedid_project_version var)
  file(STRINGS ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../CMakeLists.txt line
       REGEX "^project\\(ddcedid VERSION [0-9.]+")
  string(REGEX REPLACE "^project\\(ddcedid VERSION ([0-9.]+).*" "\\1" version "${line}")
  if(NOT version MATCHES "^[0-9]+(\\.[0-9]+)*$")
    message(FATAL_ERROR "no version in the project() line of ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../CMakeLists.txt")
  endif()
  set(${var} ${version} PARENT_SCOPE)
endfunction()
