# Tests that need a tool the machine may lack (DOSBox, QEMU, a kernel, a
# part of the build) skip, with the reason printed, when it is missing: they
# exit with 77, CTest's skip status here. With DDCEDID_STRICT_TESTS (CI) the
# same exit is a failure.
set(DDCEDID_SKIP_CODE 77)

# ddcedid_may_skip(TEST...): these tests exit 77 when what they need is missing.
function(ddcedid_may_skip)
  if(NOT DDCEDID_STRICT_TESTS)
    set_tests_properties(${ARGN} PROPERTIES SKIP_RETURN_CODE ${DDCEDID_SKIP_CODE})
  endif()
endfunction()

# ddcedid_skipped_test(NAME REASON [LABEL...]): a test that only says why
# the real one cannot run here.
function(ddcedid_skipped_test name reason)
  set(said "skipped")
  if(DDCEDID_STRICT_TESTS)
    set(said "cannot run, and DDCEDID_STRICT_TESTS wants every test")
  endif()
  add_test(NAME ${name} COMMAND sh -c "echo \"${said}: $1\"; exit ${DDCEDID_SKIP_CODE}" sh "${reason}")
  ddcedid_may_skip(${name})
  if(ARGN)
    set_tests_properties(${name} PROPERTIES LABELS "${ARGN}")
  endif()
endfunction()
