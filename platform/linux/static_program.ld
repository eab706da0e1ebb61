/* lld places .init, .fini and the calls into the C library's chosen string
   functions (.iplt) after .text; every run executes them, so they go ahead
   of it, beside the functions laid out first. */
SECTIONS {
  .init : { KEEP(*(SORT_NONE(.init))) }
  .fini : { KEEP(*(SORT_NONE(.fini))) }
  .iplt : { *(.iplt) }
} INSERT BEFORE .text;
