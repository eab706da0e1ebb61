# What is built, for a developer's and a packager's build alike:
#
#   -DDDCEDID_LINUX=AUTO|ON|OFF  ddcedid for real displays (needs libi2c)
#   -DDDCEDID_DOS=AUTO|ON|OFF    DDCEDID.COM and VDISPLAY.COM (needs clang, lld, objcopy)
#   -DBUILD_TESTING=ON|OFF       the tests (need GoogleTest)
#
# AUTO builds a part when what it needs is found and says on one line when it
# is not; ON stops the configure when it is missing; OFF leaves the part out.

# ddcedid_part_choice(VAR DOC): VAR as AUTO, ON or OFF (AUTO by default).
function(ddcedid_part_choice var doc)
  set(${var} AUTO CACHE STRING "${doc}: AUTO, ON or OFF")
  set_property(CACHE ${var} PROPERTY STRINGS AUTO ON OFF)
  string(TOUPPER "${${var}}" value)
  if(value MATCHES "^(ON|YES|TRUE|Y|1)$")
    set(value ON)
  elseif(value MATCHES "^(OFF|NO|FALSE|N|0)$")
    set(value OFF)
  elseif(NOT value STREQUAL "AUTO")
    message(FATAL_ERROR "${var} is '${${var}}'; it must be AUTO, ON or OFF")
  endif()
  set(${var} ${value} PARENT_SCOPE)
endfunction()

ddcedid_part_choice(DDCEDID_LINUX "Build ddcedid for real displays (needs libi2c)")
ddcedid_part_choice(DDCEDID_DOS "Build DDCEDID.COM and VDISPLAY.COM (needs clang, lld, objcopy)")
option(BUILD_TESTING "Build the tests (needs GoogleTest)" ON)

# CI turns every skip into a failure: a test whose tools are missing (DOSBox,
# QEMU, a kernel, lintian, a part left out) then fails instead of skipping.
option(DDCEDID_STRICT_TESTS "Fail, never skip, the tests whose tools or parts are missing" OFF)

# Debian's kernel for the QEMU proof, kept once per machine outside any
# build tree. tools/fetch-vm-kernel fills it (tools/install-deps runs it).
if(DEFINED ENV{XDG_CACHE_HOME} AND IS_ABSOLUTE "$ENV{XDG_CACHE_HOME}")
  set(ddcedid_cache_home "$ENV{XDG_CACHE_HOME}")
else()
  set(ddcedid_cache_home "$ENV{HOME}/.cache")
endif()
set(DDCEDID_QEMU_CACHE "${ddcedid_cache_home}/ddcedid/vm-kernel" CACHE PATH
    "Folder that keeps the unpacked Debian kernel for the QEMU proof")

# The Debian 12 image for the Debian guest walk, beside the kernel cache.
# tools/fetch-debian-root fills it (tools/install-deps runs it).
set(DDCEDID_DEBIAN_ROOT_CACHE "${ddcedid_cache_home}/ddcedid/debian-root" CACHE PATH
    "Folder that keeps the Debian image for the Debian guest walk")
