// Saving changed EEPROM contents back into a display description.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

struct SavedImage {
    std::size_t index; // position in the description's output list
    std::uint16_t port;
    std::span<const std::uint8_t> bytes;
};

// Puts the images into the description as "eeprom" strings of the outputs
// at their indexes, every other field left as it was. A description that
// listed no outputs (and so had the built-in ones) gains an "outputs" list
// holding every image given, each with its port.
void store_images(nlohmann::ordered_json &document, bool outputs_listed, const std::vector<SavedImage> &images);

// How the new file of a save is made: unnamed (O_TMPFILE) where the file
// system has such files, else under a name of its own from the start. The
// second way is there for the file systems without the first, and for
// tests.
enum class NewFileWay { unnamed_first, named_only };

// Replaces the file's contents by writing a new file beside it and renaming
// it over the old one, so that the file is always whole. The new file is
// written without a name where the system allows it (a run killed meanwhile
// leaves nothing behind) and linked to a unique name just before the rename;
// else it is created exclusively under an unguessable name. Neither way
// follows a link left at the name. The new file is flushed to the disk and
// keeps the old one's permissions; a symbolic link at the path itself is
// followed. Whatever the path resolves to that is not a regular file (a
// FIFO, a device) is left alone, and so is a file this user may not write
// (the folder's permission alone would let the rename replace it). Returns
// an empty string, or the fault.
std::string replace_file(const std::string &path, const std::string &text,
                         NewFileWay way = NewFileWay::unnamed_first);
