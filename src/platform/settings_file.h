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

// Writes the values, one a line, as the whole new content of `name`, keeping the file's links,
// and its owner, group, ACL and mode where the file system lets them be kept (one line on
// standard error names what was not). False on any failure, and when the player may not write
// the file or cannot read it; the old bytes are then as they were. A kill at any moment leaves
// the old four values or the new ones. Temporary files that killed saves left are removed.
bool replace(const char* name, const int32_t (&values)[4]);

}  // namespace settings_file
