// settings_file.h: the settings file's work with the file system, kept apart from the window.
// sdl::read_config reads through read_start and sdl::write_config writes through replace;
// nothing else calls them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace settings_file {

// The start of the regular file `name` (or of the regular file a link leads to), at most the
// first MiB; nothing when there is no such file or it cannot be read. A FIFO, a device or a
// folder in its place is never opened.
std::optional<std::string> read_start(const char* name);

// Writes the values, one a line with a flush after each, as the whole new content of `name`,
// keeping the file's links, owner, group, ACL and mode. False on any failure, and when the
// player may not write the file; the old bytes are then as they were, short of a disk that
// fails in the middle of a write in place (a file with more than one name).
bool replace(const char* name, const int32_t (&values)[4]);

}  // namespace settings_file
