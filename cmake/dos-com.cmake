# Toolchain for the DOS programs: clang's -m16 code (32-bit instructions with
# operand-size prefixes, run in x86 real mode on a 386 or later), linked by
# ld.lld into an ELF image placed at 100h, from which objcopy cuts the .COM
# file. Freestanding: the C runtime is platform/dos/libc.
#
# The host's flags are not for this target: the environment's CFLAGS,
# CXXFLAGS, CPPFLAGS and LDFLAGS (a distribution's hardening, say, which
# needs a C runtime this build does not have) are dropped before CMake reads
# them, here and in every check it compiles.
foreach(host_flags CFLAGS CXXFLAGS CPPFLAGS LDFLAGS)
  unset(ENV{${host_flags}})
endforeach()

set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)

find_program(DDCEDID_DOS_CXX NAMES clang++ clang++-14 REQUIRED)
find_program(DDCEDID_DOS_LD NAMES ld.lld ld.lld-14 REQUIRED)
find_program(DDCEDID_DOS_OBJCOPY NAMES objcopy llvm-objcopy REQUIRED)
set(CMAKE_CXX_COMPILER ${DDCEDID_DOS_CXX})

execute_process(COMMAND ${DDCEDID_DOS_CXX} -print-resource-dir
                OUTPUT_VARIABLE ddcedid_dos_resource_dir OUTPUT_STRIP_TRAILING_WHITESPACE)

# No host headers or libraries: the runtime's headers come first, then the
# compiler's own (stdint.h, limits.h, stddef.h, stdarg.h).
set(CMAKE_CXX_FLAGS_INIT
    "-m16 -march=i386 -Oz -ffreestanding -fno-builtin -fno-exceptions -fno-rtti -fno-pic \
-fno-asynchronous-unwind-tables -fno-threadsafe-statics -ffunction-sections -fdata-sections \
-nostdinc -nostdinc++ -isystem ${ddcedid_dos_resource_dir}/include")
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_CXX_LINK_EXECUTABLE
    "${DDCEDID_DOS_LD} -m elf_i386 --gc-sections <LINK_FLAGS> <OBJECTS> -o <TARGET> <LINK_LIBRARIES>")
