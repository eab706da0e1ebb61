#pragma once

// The usage text, printed on every run that is not quiet.
void print_usage();
