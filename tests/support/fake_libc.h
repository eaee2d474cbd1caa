// fake_libc.h: seams in the C library, owned by the test.
// fake_libc.cpp defines rename, open and read; linked into a test executable they replace the
// C library's for every call the game makes, and pass each call on to the library until a
// test arms them. fake_sdl::reset disarms these seams together with the SDL ones.
#pragma once

namespace fake_libc {

// While not 0, rename() fails with this error number (EXDEV: as across file systems);
// otherwise the library renames.
extern int rename_error;

// Called with the path just before every open() of the game's thread, e.g. to swap the file
// for another kind between a check and the open; null: nothing.
extern void (*before_open)(const char* path);
// How often open() was asked for watched_path (null: none is watched).
extern const char* watched_path;
extern int watched_opens;

// The next read_interruptions calls of read() fail with EINTR, as a signal would make them,
// before the library is asked again.
extern int read_interruptions;

// Every seam passes its calls on to the library.
void reset();

}  // namespace fake_libc
