# Warnings are on in every build. They stop the build only with
# -DDDCEDID_WERROR=ON, which developers and CI use; a user's or a packager's
# build with another compiler or flags must not fail on a new warning.
option(DDCEDID_WERROR "Treat compiler warnings as errors" OFF)

add_compile_options(-Wall -Wextra -Wpedantic -Wshadow -Wconversion)
if(DDCEDID_WERROR)
  add_compile_options(-Werror)
endif()
