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

// Writes the values, one a line with a flush after each, as the whole new content of `name`.
// False on any failure, which leaves the old file's bytes as they were.
bool replace(const char* name, const int32_t (&values)[4]);

}  // namespace settings_file
