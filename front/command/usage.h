#pragma once

// The usage text, printed on every run that is not quiet.
void print_usage();

// The help (--help, -?): every option the program takes, one line each
// (option_table.h).
void print_help(const char *program);
