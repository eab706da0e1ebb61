// File name matching of command-line words on DOS.
#pragma once

#include "argument_list.h"

// True when the word holds *, ? or [.
bool has_wildcard(const char *word);

// Adds the names of the files the pattern matches, in sorted order, each with
// the pattern's drive and folder part; returns how many were added.
int add_matching_files(ArgumentList *list, const char *pattern);
