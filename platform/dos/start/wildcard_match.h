// Matching a file name against a command-line pattern.
#pragma once

// * matches any run of characters, ? one character, [set] one of a set
// (ranges a-z; a leading ! or ^ negates; a ] first in the set is itself; a
// [ without its ] is itself). Case is ignored, as DOS file names have none.
bool wildcard_match(const char *pattern, const char *name);
