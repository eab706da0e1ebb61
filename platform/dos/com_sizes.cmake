# Prints each .COM file's size and the memory it needs, and writes them to
# DIR/com_sizes.txt for the tests (cmake -DDIR=... -DNM=... -DPROGRAMS=a;b
# -DELFS=a.elf;b.elf -P). A program needs its block to reach from the
# program segment prefix to its lowest stack, __stack_floor: MS-DOS sets SP
# two bytes below the block's end and the start-up rounds it down to a
# multiple of 4, so a block of P paragraphs gives a stack top of 16P - 4.
set(table "")
foreach(program elf IN ZIP_LISTS PROGRAMS ELFS)
  file(SIZE ${DIR}/${program}.COM bytes)
  execute_process(COMMAND ${NM} ${elf} OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
  foreach(symbol __stack_floor __image_end)
    if(NOT symbols MATCHES "([0-9a-fA-F]+) [A-Za-z] ${symbol}\n")
      message(FATAL_ERROR "${elf}: no ${symbol}")
    endif()
    math(EXPR ${symbol} "0x${CMAKE_MATCH_1}")
  endforeach()
  math(EXPR need "(${__stack_floor} + 4 + 15) / 16")
  math(EXPR resident "(${__image_end} + 15) / 16")
  math(EXPR kib "(${bytes} + 1023) / 1024")
  message(STATUS "${program}.COM: ${bytes} bytes (${kib} KB of its 64 KB segment), "
                 "needs ${need} paragraphs free")
  string(APPEND table "${program} ${bytes} ${need} ${resident} ${__image_end} ${__stack_floor}\n")
endforeach()
file(WRITE ${DIR}/com_sizes.txt
     "# program, .COM bytes, paragraphs needed, paragraphs kept if it stays resident, "
     "image end and least stack pointer (offsets)\n${table}")
