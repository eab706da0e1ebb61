# Prints the size of each .COM file (cmake -DDIR=... -DFILES=a;b -P).
foreach(file ${FILES})
  file(SIZE ${DIR}/${file} bytes)
  math(EXPR kib "(${bytes} + 1023) / 1024")
  message(STATUS "${file}: ${bytes} bytes (${kib} KB of its 64 KB segment)")
endforeach()
