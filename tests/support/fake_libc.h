// fake_libc.h: seams in the C library, owned by the test.
// fake_libc.cpp defines rename and read; linked into a test executable it replaces the C library's
// for every call the game makes, and passes each call on to the library until a test arms it.
// fake_sdl::reset disarms these seams together with the SDL ones.
#pragma once

namespace fake_libc {

// While not 0, rename() fails with this error number (EXDEV: as across file systems);
// otherwise the library renames.
extern int rename_error;

// While not 0, read() of a regular file fails with this error number (EIO: a failing disk);
// reads of anything else, and every read while it is 0, go to the library.
extern int read_error;

// Every seam passes its calls on to the library.
void reset();

}  // namespace fake_libc
