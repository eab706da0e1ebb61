/* A DOS .COM image: one segment, loaded at offset 100h after the program
   segment prefix, the start-up code first. The stack grows down from the
   top of the program's memory block (at most the segment's); __stack_floor is
   the least SP the start-up accepts. */
ENTRY(_start)

/* 8 KB of stack unless the program asks for another room (--defsym
   stack_room_wanted=N). */
STACK_ROOM = DEFINED(stack_room_wanted) ? stack_room_wanted : 8K;

SECTIONS
{
    . = 0x100;
    .text : {
        KEEP(*(.start))
        *(.text .text.*)
    }
    .rodata : { *(.rodata .rodata.*) }
    .data : {
        *(.data .data.*)
        . = ALIGN(4);
        __init_array_start = .;
        KEEP(*(SORT(.init_array.*) .init_array))
        __init_array_end = .;
    }
    .bss (NOLOAD) : ALIGN(4) {
        __bss_start = .;
        *(.bss .bss.* COMMON)
        . = ALIGN(16);
        __bss_end = .;
    }
    __image_end = .;
    __stack_floor = __image_end + STACK_ROOM;
    /DISCARD/ : { *(.eh_frame*) *(.comment) *(.note*) }
}

ASSERT(__stack_floor <= 0xFFF0, "the program, its data and its stack do not fit in 64 KB")
